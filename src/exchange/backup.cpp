#include "backup.h"

#include "collectionfiles.h"
#include "data/collectionschema.h"
#include "data/keptschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace Backup {

using namespace Files;

namespace {

// A backup being written; never taken for a backup, and removed by the next one.
constexpr char16_t kPartialPrefix[] = u".albumino-backup-";

// Takes the same picture from the previous backup when it is unchanged (same size and time):
// a hard link costs nothing. Elsewhere, and where links are refused, a copy with the
// picture's time, so that the next backup can tell it is unchanged.
void placePicture(const QFileInfo &source, const QString &target, const QString &previous)
{
    const QFileInfo earlier(previous);
    if (!previous.isEmpty() && isPlainFile(previous) && earlier.size() == source.size() &&
        earlier.lastModified() == source.lastModified()) {
        std::error_code refused;
        std::filesystem::create_hard_link(std::filesystem::path(previous.toStdU16String()),
                                          std::filesystem::path(target.toStdU16String()), refused);
        if (!refused)
            return;
    }
    copyFile(source, target);
}

QString backupName(const QDateTime &made)
{
    return u"Albumino "_s + made.toString(u"yyyy-MM-dd hh.mm"_s);
}

} // namespace

const QStringList &tableFiles()
{
    static const QStringList files = [] {
        QStringList names;
        for (const TTableDef *table : CollectionSchema::all())
            names.append(table->fileName);
        return names;
    }();
    return files;
}

namespace {

// The place a path names, links resolved, also when its last parts do not exist yet.
QString realPath(const QString &path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    QStringList rest;
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isRoot() && !existing.isEmpty()) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty())
        real = existing;
    for (const QString &part : rest)
        real = QDir(real).filePath(part);
    return QDir::cleanPath(real);
}

bool within(const QString &path, const QString &folder)
{
#ifdef Q_OS_WIN
    // Windows takes a name in any case for the same file.
    constexpr Qt::CaseSensitivity sameName = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sameName = Qt::CaseSensitive;
#endif
    return path.compare(folder, sameName) == 0 || path.startsWith(folder + u'/', sameName);
}

} // namespace

void checkOutside(const QString &folder, const QString &dataFolder, const QString &picturesFolder)
{
    const QString real = realPath(folder);
    for (const QString &collection : {dataFolder, picturesFolder})
        if (within(real, realPath(collection)))
            fail(u"The folder %1 lies inside the collection's folder %2, which a restore "
                 "replaces: backups kept there would be lost. Choose a folder outside it."_s.arg(
                     QDir::toNativeSeparators(folder),
                     QDir::toNativeSeparators(QFileInfo(collection).absoluteFilePath())));
}

Info write(const QString &dataFolder, const QString &picturesFolder, const QString &into,
           bool automatic, const QDateTime &now, const Exchange::Progress &progress,
           const QString &linkFrom)
{
    checkOutside(into, dataFolder, picturesFolder);
    QDir target(into);
    if (!target.exists() && !QDir().mkpath(into))
        fail(u"The folder %1 cannot be made"_s.arg(QDir::toNativeSeparators(into)));
    // What an interrupted backup left behind.
    for (const QString &left :
         target.entryList({QString::fromUtf16(kPartialPrefix) + u'*'}, QDir::Dirs | QDir::Hidden))
        QDir(target.filePath(left)).removeRecursively();
    const QString previousPictures =
        linkFrom.isEmpty() || !isPlainFolder(QDir(linkFrom).filePath(u"Billeder"_s))
            ? QString()
            : QDir(linkFrom).filePath(u"Billeder"_s);

    TemporaryFolder partial(target.filePath(QString::fromUtf16(kPartialPrefix) +
                                            QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const QDir written(partial.path());
    if (!QDir().mkpath(written.filePath(u"Data"_s)) ||
        !QDir().mkpath(written.filePath(u"Billeder"_s)))
        fail(u"The folder %1 cannot be written"_s.arg(QDir::toNativeSeparators(into)));

    QFileInfoList pictures = QDir(picturesFolder).entryInfoList(QDir::Files);
    pictures.removeIf([](const QFileInfo &file) { return !isStampPicture(file.fileName()); });
    // What the program keeps beside the tables, when it has kept anything yet.
    const QString kept = QDir(dataFolder).filePath(KeptSchema::fileName());
    const bool withKept = QFileInfo::exists(kept);
    const int steps = int(tableFiles().size() + pictures.size()) + (withKept ? 1 : 0);
    int done = 0;

    Manifest manifest;
    Info &info = manifest.info;
    info.made = now;
    info.automatic = automatic;
    for (const QString &name : tableFiles()) {
        const QString source = QDir(dataFolder).filePath(name);
        const QString copy = written.filePath(u"Data/"_s + name);
        if (!QFileInfo::exists(source))
            fail(u"%1: the table file does not exist"_s.arg(name));
        copyTable(source, copy, name);
        // A file another program gave a trigger or a table of its own would be refused by a
        // restore: such a backup is not made, rather than made and found useless later.
        checkOwnSchema(copy, name);
        // The copy must read whole and hold what the file held.
        const int count =
            checkedRecordCount(copy, name, [&] { return !progress || progress(done, steps); });
        if (count != recordCount(source, name))
            fail(u"%1: the copy does not hold every record"_s.arg(name));
        if (name == u"Tmb_Mark.DB"_s)
            info.stamps = count;
        else if (name == u"Tmb_Land.db"_s)
            info.countries = count;
        manifest.files.append({u"Data/"_s + name, QFileInfo(copy).size()});
        Exchange::advance(progress, ++done, steps);
    }
    if (withKept) {
        // Checked as a restore checks it, so that no backup is made that cannot be restored.
        const QString name = u"Data/"_s + KeptSchema::fileName();
        const QString copy = written.filePath(name);
        copyTable(kept, copy, KeptSchema::fileName());
        checkKeptFile(copy);
        manifest.files.append({name, QFileInfo(copy).size()});
        Exchange::advance(progress, ++done, steps);
    }
    for (const QFileInfo &picture : pictures) {
        const QString name = u"Billeder/"_s + picture.fileName();
        const QString copy = written.filePath(name);
        placePicture(picture, copy,
                     previousPictures.isEmpty()
                         ? QString()
                         : QDir(previousPictures).filePath(picture.fileName()));
        if (QFileInfo(copy).size() != picture.size())
            fail(u"%1: the copy in the backup is not whole"_s.arg(picture.fileName()));
        manifest.files.append({name, picture.size()});
        ++info.pictures;
        Exchange::advance(progress, ++done, steps);
    }
    writeManifest(written.path(), manifest);

    // The dated name, with a number when one of the same minute exists.
    QString name = backupName(now);
    for (int n = 2; target.exists(name); ++n)
        name = backupName(now) + u" (%1)"_s.arg(n);
    if (!target.rename(written.dirName(), name))
        fail(u"The backup cannot be named %1"_s.arg(name));
    partial.release();
    info.folder = target.filePath(name);
    return info;
}

QList<Info> list(const QString &folder)
{
    QList<Info> backups;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"Albumino *"_s}, QDir::Dirs)) {
        Info info = readManifest(dir.filePath(name)).info;
        if (info.made.isValid())
            backups.append(info);
    }
    std::sort(backups.begin(), backups.end(), [](const Info &a, const Info &b) {
        return a.made != b.made ? a.made > b.made : a.folder > b.folder;
    });
    return backups;
}

void rotate(const QString &folder, int keep)
{
    int automatic = 0;
    for (const Info &info : list(folder))
        if (info.automatic && ++automatic > keep)
            QDir(info.folder).removeRecursively();
}

} // namespace Backup
