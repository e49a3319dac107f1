#include "backup.h"
#include "collectionfiles.h"

#include "data/keptschema.h"
#include "files/ondisk.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// A restore puts the backup's copy of each folder beside it under a temporary name
// (".Data-restored"), then writes a marker file beside the data folder: from that moment the
// restore is decided. Each folder is then moved aside (".Data-replaced") and its copy moved
// in, the marker removed and the folders moved aside deleted. Every step is a rename or can
// be repeated, so the next start finishes a decided restore and removes an undecided one.

namespace Backup {

using namespace Files;

namespace {

constexpr char16_t kMarker[] = u".albumino-restore";

QString besideFolder(const QString &folder, const QString &suffix)
{
    const QFileInfo info(folder);
    return QDir(info.absolutePath()).filePath(u'.' + info.fileName() + suffix);
}

QString staged(const QString &folder)
{
    return besideFolder(folder, u"-restored"_s);
}

QString replaced(const QString &folder)
{
    return besideFolder(folder, u"-replaced"_s);
}

QString markerOf(const QString &dataFolder)
{
    return QDir(QFileInfo(dataFolder).absolutePath()).filePath(QString::fromUtf16(kMarker));
}

void renameFolder(const QString &from, const QString &to)
{
    const QString refused = ::Files::moveFolder(from, to);
    if (!refused.isEmpty())
        fail(u"%1 cannot be renamed to %2: %3"_s.arg(QDir::toNativeSeparators(from),
                                                     QDir::toNativeSeparators(to), refused));
}

// Moves the folder's restored copy into its place and the folder aside. Repeated after a
// crash, it does what is left.
void swapIn(const QString &folder)
{
    if (!QFileInfo::exists(staged(folder)))
        return;
    if (QFileInfo::exists(folder)) {
        QDir(replaced(folder)).removeRecursively();
        renameFolder(folder, replaced(folder));
    }
    renameFolder(staged(folder), folder);
}

// Puts back what a swap that stopped half-way moved: the restored copy aside again and the
// collection's folder in its place. A folder whose copy still waits beside it was not moved.
void swapBack(const QString &folder)
{
    const bool moved = !QFileInfo::exists(folder) || !QFileInfo::exists(staged(folder));
    if (!moved || !QFileInfo(replaced(folder)).isDir())
        return;
    if (QFileInfo::exists(folder))
        renameFolder(folder, staged(folder));
    renameFolder(replaced(folder), folder);
}

// Every file the manifest names is there with its size, and the nine table files are among
// them; before anything is changed.
void checkComplete(const Manifest &manifest, const QString &backupFolder)
{
    const QString shown = QDir::toNativeSeparators(backupFolder);
    if (!manifest.info.made.isValid())
        fail(u"%1 is not a backup of Albumino"_s.arg(shown));
    // Only plain folders and files come in: a link is never followed.
    for (const QString &folder : {u"Data"_s, u"Billeder"_s})
        if (!isPlainFolder(QDir(backupFolder).filePath(folder)))
            fail(u"The backup %1 cannot be restored: %2 is not a plain folder (a link or a "
                 "file)"_s.arg(shown, folder));
    for (const Manifest::File &file : manifest.files)
        if (QFileInfo::exists(QDir(backupFolder).filePath(file.name)) &&
            !isPlainFile(QDir(backupFolder).filePath(file.name)))
            fail(u"The backup %1 cannot be restored: %2 is not a plain file (a link, a device, "
                 "a pipe or a folder)"_s.arg(shown, file.name));
    QStringList missingTables = tableFiles();
    for (const Manifest::File &file : manifest.files) {
        const QFileInfo present(QDir(backupFolder).filePath(file.name));
        if (!present.isFile())
            fail(u"The backup %1 is not whole: %2 is missing"_s.arg(shown, file.name));
        if (present.size() != file.size)
            fail(u"The backup %1 is not whole: %2 has changed"_s.arg(shown, file.name));
        if (file.name.startsWith(u"Data/"_s))
            missingTables.removeAll(file.name.mid(5));
    }
    if (!missingTables.isEmpty())
        fail(u"The backup %1 is not whole: %2 is missing"_s.arg(shown, missingTables.first()));
}

} // namespace

Restored restore(const QString &backupFolder, const QString &dataFolder,
                 const QString &picturesFolder, const QString &keepInto, const QDateTime &now,
                 const Exchange::Progress &progress)
{
    recover(dataFolder, picturesFolder);
    checkOutside(backupFolder, dataFolder, picturesFolder);
    if (!keepInto.isEmpty())
        checkOutside(keepInto, dataFolder, picturesFolder);
    const Manifest manifest = readManifest(backupFolder);
    checkComplete(manifest, backupFolder);
    const QDir backup(backupFolder);
    // A table file of another program's making is refused before anything is written.
    for (const QString &name : tableFiles()) {
        try {
            checkOwnSchema(backup.filePath(u"Data/"_s + name), name);
        } catch (const EBackupError &error) {
            fail(u"The backup %1 cannot be restored: %2"_s.arg(
                QDir::toNativeSeparators(backupFolder), QString::fromUtf8(error.what())));
        }
    }
    // What the program keeps beside the tables comes along when the backup has it; a backup
    // of an older version has not, and the collection then starts without.
    const QString keptName = u"Data/"_s + KeptSchema::fileName();
    const bool withKept =
        std::any_of(manifest.files.cbegin(), manifest.files.cend(),
                    [&](const Manifest::File &file) { return file.name == keptName; });
    if (withKept) {
        try {
            checkKeptFile(backup.filePath(keptName));
        } catch (const EBackupError &error) {
            fail(u"The backup %1 cannot be restored: %2"_s.arg(
                QDir::toNativeSeparators(backupFolder), QString::fromUtf8(error.what())));
        }
    }
    QStringList pictures;
    for (const Manifest::File &file : manifest.files)
        if (file.name.startsWith(u"Billeder/"_s) && isStampPicture(file.name.mid(9)))
            pictures.append(file.name);
    const int restoreSteps = int(tableFiles().size() + pictures.size()) + (withKept ? 1 : 0);

    // The collection as it is, first; its steps count in the same progress.
    int keepSteps = 0;
    Restored result;
    if (!keepInto.isEmpty())
        result.previous =
            write(dataFolder, picturesFolder, keepInto, false, now, [&](int done, int total) {
                keepSteps = total;
                return !progress || progress(done, total + restoreSteps);
            });
    int done = keepSteps;
    const int steps = keepSteps + restoreSteps;

    TemporaryFolder newData(staged(dataFolder));
    TemporaryFolder newPictures(staged(picturesFolder));
    if (!QDir().mkpath(newData.path()) || !QDir().mkpath(newPictures.path()))
        fail(u"The folder %1 cannot be written"_s.arg(
            QDir::toNativeSeparators(QFileInfo(newData.path()).absolutePath())));
    for (const QString &name : tableFiles()) {
        const QString copy = QDir(newData.path()).filePath(name);
        copyFile(QFileInfo(backup.filePath(u"Data/"_s + name)), copy);
        int count = 0;
        try {
            checkOwnSchema(copy, name);
            count =
                checkedRecordCount(copy, name, [&] { return !progress || progress(done, steps); });
        } catch (const EBackupError &error) {
            fail(u"The backup %1 is not whole: %2"_s.arg(QDir::toNativeSeparators(backupFolder),
                                                         QString::fromUtf8(error.what())));
        }
        if ((name == u"Tmb_Mark.DB"_s && count != manifest.info.stamps) ||
            (name == u"Tmb_Land.db"_s && count != manifest.info.countries))
            fail(u"The backup %1 is not whole: %2 does not hold every record"_s.arg(
                QDir::toNativeSeparators(backupFolder), name));
        Exchange::advance(progress, ++done, steps);
    }
    if (withKept) {
        const QString copy = QDir(newData.path()).filePath(KeptSchema::fileName());
        copyFile(QFileInfo(backup.filePath(keptName)), copy);
        try {
            checkKeptFile(copy);
        } catch (const EBackupError &error) {
            fail(u"The backup %1 is not whole: %2"_s.arg(QDir::toNativeSeparators(backupFolder),
                                                         QString::fromUtf8(error.what())));
        }
        Exchange::advance(progress, ++done, steps);
    }
    for (const QString &name : pictures) {
        const QFileInfo picture(backup.filePath(name));
        const QString copy = QDir(newPictures.path()).filePath(picture.fileName());
        copyFile(picture, copy);
        if (QFileInfo(copy).size() != picture.size())
            fail(u"%1: the copy is not whole"_s.arg(picture.fileName()));
        Exchange::advance(progress, ++done, steps);
    }
    // The program's own pictures (the placeholder) stay.
    for (const QFileInfo &own : QDir(picturesFolder).entryInfoList(QDir::Files))
        if (!isStampPicture(own.fileName()))
            copyFile(own, QDir(newPictures.path()).filePath(own.fileName()));
    ::Files::writeOut(newData.path());
    ::Files::writeOut(newPictures.path());

    // Decided: from here the restore is finished, now or at the next start.
    QSaveFile marker(markerOf(dataFolder));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        marker.write(QFile::encodeName(backupFolder)) < 0 || !marker.commit())
        fail(u"The restore cannot be started: %1"_s.arg(marker.errorString()));
    newData.release();
    newPictures.release();
    try {
        recover(dataFolder, picturesFolder);
    } catch (const EBackupError &error) {
        // Windows moves no folder while a program (a virus scanner, a picture viewer) holds a
        // file in it open. The swap is undone, so that the collection stays whole as it was;
        // only when that fails too does the next start finish the restore.
        try {
            swapBack(picturesFolder);
            swapBack(dataFolder);
        } catch (const EBackupError &) {
            fail(u"%1. The restore cannot be finished now: Albumino finishes it when it starts "
                 "the next time."_s.arg(QString::fromUtf8(error.what())));
        }
        QDir(staged(dataFolder)).removeRecursively();
        QDir(staged(picturesFolder)).removeRecursively();
        QFile::remove(markerOf(dataFolder));
        fail(u"%1. The folder cannot be moved (a file in it may be open in another program): "
             "the backup was not restored, and the collection is as it was. Close the other "
             "program and restore again."_s.arg(QString::fromUtf8(error.what())));
    }
    result.restored = manifest.info;
    return result;
}

void recover(const QString &dataFolder, const QString &picturesFolder)
{
    const QString marker = markerOf(dataFolder);
    if (QFileInfo::exists(marker)) {
        swapIn(dataFolder);
        swapIn(picturesFolder);
        if (!QFile::remove(marker))
            fail(u"%1 cannot be removed"_s.arg(QDir::toNativeSeparators(marker)));
    }
    // What an undecided restore copied, and what a finished one moved aside.
    for (const QString &folder : {dataFolder, picturesFolder}) {
        QDir(staged(folder)).removeRecursively();
        if (QFileInfo::exists(folder))
            QDir(replaced(folder)).removeRecursively();
    }
}

} // namespace Backup
