/*
 * Tests the program's backup, restore, recovery after a stopped restore, and CSV and workbook
 * export, each against a small collection that init builds afresh in a temporary folder made
 * current. The helpers read results back without the program's own classes: SQLite counts, one map
 * holding a whole collection for comparison, and a Python reader for the workbook's XML. Backups
 * are named and stamped from the fixed moment m_now, so expected folder names and list order are
 * exact. Most tests force a failure (a lock, damage, a planted link, a full disk, a cancel) and
 * then check that the collection and the backups folder are exactly as before.
 */
#include "data/dm.h"
#include "exchange/backup.h"
#include "exchange/collectionfiles.h"
#include "exchange/csvexport.h"
#include "exchange/xlsxexport.h"
#include "files/ondisk.h"
#include "hostprograms.h"
#include "keptfiles.h"
#include "tablefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether two names are links to one file (on Windows too, where stat() gives no inode).
bool sameFile(const QString &one, const QString &other)
{
    // The error_code overload of equivalent reports a failure to look up either path as false
    // instead of throwing, so a missing file counts as not the same file.
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(one.toStdU16String()),
                                       std::filesystem::path(other.toStdU16String()), error);
}

// Runs a query that yields one integer on a read-only connection of its own. A result of -1 means
// the open, the prepare or the first step failed, which a test can tell apart from a real count of
// 0.
int countOf(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    // Both calls are reached on every path, including a failed open; SQLite accepts null handles
    // here, and it may hand back a handle even when opening fails, which still has to be closed.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// WriteOnly truncates, so the bytes replace any earlier content of the file. A failed open is
// recorded as a test failure, but QVERIFY returns only from this helper and the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A collection field by field: every table's records, the saved lists and every stamp
// picture's bytes.
QMap<QString, QStringList> collectionIn(const QString &data, const QString &pictures)
{
    // Each key's value is a list of strings, so two collections compare with one QCOMPARE and a
    // difference names its file. A missing saved-lists file maps to "none", which keeps "no file"
    // apart from "a file with no lists".
    QMap<QString, QStringList> collection;
    for (const QString &name : Backup::tableFiles())
        collection.insert(name, TableFiles::contents(QDir(data).filePath(name)));
    const QString kept = QDir(data).filePath(KeptSchema::fileName());
    collection.insert(KeptSchema::fileName(),
                      QFileInfo::exists(kept) ? KeptFiles::names(kept) : QStringList{u"none"_s});
    // Only numbered .jpg names count as stamp pictures, so the placeholder Ingen.jpg stays out of
    // the comparison. Each picture is compared by the hex of its digest, not by its bytes.
    static const QRegularExpression stampPicture(u"^[0-9]+\\.jpg$"_s);
    for (const QString &name : QDir(pictures).entryList(QDir::Files))
        if (stampPicture.match(name).hasMatch())
            collection.insert(
                name,
                {QString::fromLatin1(TableFiles::digest(QDir(pictures).filePath(name)).toHex())});
    return collection;
}

// Runs SQL on a table file as another program would, with its own connection.
bool runSql(const QString &path, const QString &sql)
{
    // True only when both the open and the whole script succeed. TableFiles::runSql, used
    // elsewhere, returns a message that is empty on success; this one gives a bool and its own
    // read-write connection, as a foreign program would have.
    sqlite3 *db = nullptr;
    bool ran = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                               nullptr) == SQLITE_OK &&
               sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are included, so leftover dot-named staging folders, scratch files or a
    // restore marker show up in a comparison. A folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A workbook's first sheet as a spreadsheet program reads it, from the XML inside the zip:
// {"cells": {"A1": {"type", "value", "formula", "bold", "format"}}, "pane": {its attributes},
// "columns": [{"min", "max", "width"}]}. The format is the number format's code.
QJsonObject sheetOf(const QString &workbook)
{
    // The script opens the workbook as a zip, resolves shared strings, takes a cell's kind from
    // its t attribute ("n" when absent) and its number format from the built-in ids it knows or
    // the workbook's own numFmts, writing "?" for any other id. A cell with a formula element
    // reports formula true.
    static const QString reader = uR"(
import json, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
book = zipfile.ZipFile(sys.argv[1])
assert book.testzip() is None
sheet = ET.fromstring(book.read('xl/worksheets/sheet1.xml'))
styles = ET.fromstring(book.read('xl/styles.xml'))
shared = []
if 'xl/sharedStrings.xml' in book.namelist():
    for si in ET.fromstring(book.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
codes = {0: 'General', 1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00'}
for f in styles.findall('m:numFmts/m:numFmt', ns):
    codes[int(f.get('numFmtId'))] = f.get('formatCode')
fonts = styles.findall('m:fonts/m:font', ns)
xfs = styles.findall('m:cellXfs/m:xf', ns)
cells = {}
for c in sheet.iter('{%s}c' % ns['m']):
    xf = xfs[int(c.get('s', '0'))]
    kind = c.get('t', 'n')
    if kind == 'inlineStr':
        value = ''.join(t.text or '' for t in c.iter('{%s}t' % ns['m']))
    elif kind == 's':
        value = shared[int(c.find('m:v', ns).text)]
    else:
        v = c.find('m:v', ns)
        value = v.text if v is not None else None
    cells[c.get('r')] = {
        'type': kind, 'value': value, 'formula': c.find('m:f', ns) is not None,
        'bold': fonts[int(xf.get('fontId', '0'))].find('m:b', ns) is not None,
        'format': codes.get(int(xf.get('numFmtId', '0')), '?')}
pane = sheet.find('m:sheetViews/m:sheetView/m:pane', ns)
columns = [{k: float(v) for k, v in c.attrib.items() if k in ('min', 'max', 'width')}
           for c in sheet.findall('m:cols/m:col', ns)]
print(json.dumps({'cells': cells, 'pane': dict(pane.attrib) if pane is not None else {},
                  'columns': columns}))
)"_s;
    // A missing python3, a run longer than 30 seconds or a non-zero exit logs the script's error
    // output and returns an empty object; callers check for that before reading cells.
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s, reader, workbook});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// Test slots run one by one, each with a fresh folder from init and torn down by cleanup. Every
// path the tests use is built through path(), so nothing touches the real program folder.
class TestExchange : public QObject
{
    Q_OBJECT

private:
    // Held through a pointer so init can make a new temporary folder for each test and cleanup can
    // delete it with reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The current folder at the start of a test, put back by cleanup.
    QString m_previousFolder;
    // A fixed moment instead of the clock: backup folder names are built from it to the minute and
    // Backup::list reports it as made, so tests can expect exact names and compare times.
    const QDateTime m_now{QDate(2026, 12, 11), QTime(14, 5)};

    // Resolves a name inside the test's temporary folder, for example "Data/Tmb_Mark.DB".
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    QMap<QString, QStringList> collection() const
    {
        // The live collection as a comparable map, read from the temporary folder's Data and
        // Billeder.
        return collectionIn(path(u"Data"_s), path(u"Billeder"_s));
    }
    Backup::Restored restore(const QString &backup, int minutesLater,
                             const Exchange::Progress &progress = {})
    {
        // Restores into the live folders and keeps the replaced collection in Sikkerhedskopier.
        // The time is minutesLater minutes after m_now and becomes the stamp of that kept copy, so
        // it is told apart from the backup being restored.
        return Backup::restore(backup, path(u"Data"_s), path(u"Billeder"_s),
                               path(u"Sikkerhedskopier"_s), m_now.addSecs(60 * minutesLater),
                               progress);
    }

private Q_SLOTS:
    // A program folder with a collection of three stamps in two countries, two saved lists,
    // two pictures and the placeholder.
    void init()
    {
        // The order matters: the temporary folder is made current before the data folder is
        // created, because TDM finds its Data folder from the current folder, as the later
        // path("Data/…") reads show.
        m_dir = std::make_unique<QTemporaryDir>();
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        QVERIFY(TDM::CreateDataFolderIfMissing());
        {
            // Scoped so dm closes its tables before the saved lists and pictures are written and
            // before any test opens the files with other connections.
            TDM dm;
            dm.OpenTables();
            // Two countries and three stamps give the counts the backup tests expect: 3 stamps and
            // 2 countries.
            for (const QString &country : {u"Danmark"_s, u"Norge"_s}) {
                dm.LandTable->Append();
                dm.LandTable->FieldByName(u"Land"_s)->setAsString(country);
                dm.LandTable->Post();
            }
            for (const QString &catalogue : {u"AFA 1"_s, u"AFA 2"_s, u"AFA 3"_s}) {
                dm.FrimTable->Append();
                dm.FrimTableKatalog->setAsString(catalogue);
                dm.FrimTable->Post();
            }
        }
        // Two saved lists with non-ASCII names, so a comparison would catch a name mangled in a
        // copy.
        QVERIFY(KeptFiles::make(path(u"Data/Albumino.db"_s), {u"Fyrtårne ø"_s, u"Ärzte"_s}));
        QVERIFY(QDir().mkdir(path(u"Billeder"_s)));
        writeFile(path(u"Billeder/1.jpg"_s), QByteArray(1000, 'a'));
        writeFile(path(u"Billeder/2.jpg"_s), QByteArray(2000, 'b'));
        // The placeholder picture: the backup neither takes nor counts it, and a restore leaves it
        // in place.
        writeFile(path(u"Billeder/Ingen.jpg"_s), QByteArray(500, 'c'));
    }

    void cleanup()
    {
        // The process leaves the temporary folder before it is deleted, so the deletion does not
        // remove the current working folder.
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    void aBackupHoldsTheWholeCollection()
    {
        // The program is open with the overview filtered and sorted and a stamp in edit.
        TDM dm;
        dm.OpenTables();
        // The open overview is filtered, sorted and has an edit pending; the backup must still
        // take every saved record, not the dataset's view of them.
        dm.FrimAllTable->setFilter(u"Katalog = 'AFA 2'"_s);
        dm.FrimAllTable->setFiltered(true);
        dm.FrimAllTable->setIndexName(u"IndexKatalog"_s);
        dm.FrimTable->Edit();
        dm.FrimTableKatalog->setAsString(u"Ændret"_s);
        const Backup::Info info = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                path(u"Sikkerhedskopier"_s), false, m_now);
        // The folder name is the program name with m_now's date and minute.
        QCOMPARE(QFileInfo(info.folder).fileName(), u"Albumino 2026-12-11 14.05"_s);
        QCOMPARE(info.stamps, 3);
        QCOMPARE(info.countries, 2);
        // Two, not three: only numbered pictures are counted, and the next check shows the
        // placeholder was not copied either.
        QCOMPARE(info.pictures, 2);
        for (const QString &file : Backup::tableFiles())
            QVERIFY2(QFileInfo::exists(QDir(info.folder).filePath(u"Data/"_s + file)),
                     qPrintable(file));
        QVERIFY(QFileInfo::exists(QDir(info.folder).filePath(u"Billeder/2.jpg"_s)));
        QVERIFY(!QFileInfo::exists(QDir(info.folder).filePath(u"Billeder/Ingen.jpg"_s)));
        // The saved lists come along and are listed with their size, as every file is; the
        // search index is made again from the stamps and stays behind.
        const QString kept = QDir(info.folder).filePath(u"Data/Albumino.db"_s);
        QCOMPARE(KeptFiles::names(kept), QStringList({u"Fyrtårne ø"_s, u"Ärzte"_s}));
        // The manifest lists each file with its size; the saved-lists entry must match the size of
        // the copy in the backup, not the live file's.
        const Backup::Files::Manifest manifest = Backup::Files::readManifest(info.folder);
        QVERIFY(std::any_of(manifest.files.cbegin(), manifest.files.cend(),
                            [&](const Backup::Files::Manifest::File &file) {
                                return file.name == u"Data/Albumino.db"_s &&
                                       file.size == QFileInfo(kept).size();
                            }));
        // The pending edit is the program's to save; the copy holds what was saved.
        const QString stamps = QDir(info.folder).filePath(u"Data/Tmb_Mark.DB"_s);
        QCOMPARE(countOf(stamps, "SELECT COUNT(*) FROM Tmb_Mark"), 3);
        // Zero rows with the edited value proves the unposted edit did not reach the copy.
        QCOMPARE(countOf(stamps, "SELECT COUNT(*) FROM Tmb_Mark WHERE Katalog = 'Ændret'"), 0);
        const QList<Backup::Info> listed = Backup::list(path(u"Sikkerhedskopier"_s));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().made, m_now);
        QCOMPARE(listed.first().stamps, 3);
        // The backup was written with automatic set to false, and the listing reads that back.
        QVERIFY(!listed.first().automatic);
    }

    void unchangedPicturesAreLinkedNotCopied()
    {
        const QString into = path(u"Sikkerhedskopier"_s);
        const Backup::Info first =
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, true, m_now);
        // 2.jpg changes between the two backups, with a new size; 1.jpg stays as it was.
        writeFile(path(u"Billeder/2.jpg"_s), QByteArray(2500, 'd'));
        // The last argument names the previous backup; only a picture unchanged since that backup
        // becomes a hard link to its file there.
        const Backup::Info second = Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, true,
                                                  m_now.addSecs(60), {}, first.folder);
        QVERIFY(sameFile(QDir(second.folder).filePath(u"Billeder/1.jpg"_s),
                         QDir(first.folder).filePath(u"Billeder/1.jpg"_s)));
        QVERIFY(!sameFile(QDir(second.folder).filePath(u"Billeder/2.jpg"_s),
                          QDir(first.folder).filePath(u"Billeder/2.jpg"_s)));
        // The changed picture is a new file of its own with the new 2500 bytes.
        QCOMPARE(QFileInfo(QDir(second.folder).filePath(u"Billeder/2.jpg"_s)).size(), 2500);
        // A second backup in the same minute gets a name of its own.
        const Backup::Info again =
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, true, m_now.addSecs(60));
        // The name taken by second gets the suffix " (2)" instead of being overwritten.
        QCOMPARE(QFileInfo(again.folder).fileName(), u"Albumino 2026-12-11 14.06 (2)"_s);
        // Without the program's own record of a backup, nothing is linked: a backup planted in
        // the folder with the user's picture sizes and times gives none of its bytes.
        QVERIFY(!sameFile(QDir(again.folder).filePath(u"Billeder/1.jpg"_s),
                          QDir(first.folder).filePath(u"Billeder/1.jpg"_s)));
    }

    void rotationKeepsTenAutomaticAndEveryManual()
    {
        const QString into = path(u"Sikkerhedskopier"_s);
        // i % 7 != 3 makes backups 3 and 10 manual and the other twelve automatic, one minute
        // apart from m_now onward.
        for (int i = 0; i < 14; ++i)
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, i % 7 != 3,
                          m_now.addSecs(60 * i));
        // Keeping ten automatic backups removes the two oldest automatic ones (minutes 0 and 1)
        // and no manual one: 10 + 2 = 12 remain.
        Backup::rotate(into, 10);
        const QList<Backup::Info> left = Backup::list(into);
        QCOMPARE(left.size(), 12);
        QCOMPARE(std::count_if(left.begin(), left.end(),
                               [](const Backup::Info &info) { return !info.automatic; }),
                 2);
        // The newest are kept.
        QCOMPARE(left.first().made, m_now.addSecs(60 * 13));
        QVERIFY(std::none_of(left.begin(), left.end(), [&](const Backup::Info &info) {
            return info.made == m_now; // the oldest, automatic
        }));
    }

    void aTableThatCannotBeReadLeavesNoBackup()
    {
        // Another program holds the stamp file.
        sqlite3 *locker = nullptr;
        // The locker opens an exclusive transaction with an uncommitted delete, so no other
        // connection can read the stamp file until it ends.
        QCOMPARE(sqlite3_open(QFile::encodeName(path(u"Data/Tmb_Mark.DB"_s)).constData(), &locker),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(locker, "BEGIN EXCLUSIVE; DELETE FROM Tmb_Mark;", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        const QString into = path(u"Sikkerhedskopier"_s);
        try {
            // The backup has to fail with a message naming the locked file, instead of copying a
            // table it could not read.
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, false, m_now);
            QFAIL("a backup of a locked table was reported as made");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"Tmb_Mark.DB"_s), error.what());
        }
        // The lock is released before the folder is checked; the rollback leaves the stamp file as
        // it was.
        sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(locker);
        // An empty list holds whether the backups folder was never made or was made and removed,
        // since a missing folder lists as empty.
        QCOMPARE(QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aRestoreBringsBackTheBackupAndKeepsWhatItReplaces()
    {
        const QString into = path(u"Sikkerhedskopier"_s);
        const Backup::Info saved =
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, true, m_now);
        // The collection at the moment of the backup, which the restore must bring back field for
        // field.
        const QMap<QString, QStringList> before = collection();
        // The collection changes after the backup.
        {
            TDM dm;
            dm.OpenTables();
            // Changes of every kind after the backup: a stamp added and one edited, a picture
            // removed, changed and added, a list removed, edited and added.
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"AFA 4"_s);
            dm.FrimTable->Post();
            dm.FrimTable->First();
            dm.FrimTable->Edit();
            dm.FrimTableMotiv->setAsString(u"Ændret"_s);
            dm.FrimTable->Post();
        }
        QVERIFY(QFile::remove(path(u"Billeder/1.jpg"_s)));
        writeFile(path(u"Billeder/2.jpg"_s), QByteArray(2500, 'd'));
        writeFile(path(u"Billeder/3.jpg"_s), QByteArray(300, 'e'));
        QVERIFY(TableFiles::runSql(path(u"Data/Albumino.db"_s),
                                   u"DELETE FROM lists WHERE name = 'Ärzte'; "
                                   "UPDATE lists SET search = 'fyr' WHERE name = 'Fyrtårne ø'; "
                                   "INSERT INTO lists VALUES ('nye', 'Nye', '', '', '')"_s)
                    .isEmpty());
        const QMap<QString, QStringList> changed = collection();
        // Guards the test itself: without a visible change, the comparison after the restore would
        // prove nothing.
        QVERIFY(changed != before);

        // One minute after the backup, so the kept copy of the replaced collection gets a later
        // name and time.
        const Backup::Restored restored = restore(saved.folder, 1);
        QCOMPARE(collection(), before);
        QCOMPARE(restored.restored.made, m_now);
        QCOMPARE(restored.restored.stamps, 3);
        // The placeholder is not in the backup, yet the restore leaves it where it was.
        QVERIFY(QFileInfo::exists(path(u"Billeder/Ingen.jpg"_s)));
        // The collection as it was is a backup of its own, made by hand, so never rotated
        // away; restoring it undoes the restore.
        QVERIFY(!restored.previous.automatic);
        // Four stamps: the three backed up plus the stamp added after the backup.
        QCOMPARE(restored.previous.stamps, 4);
        // The backup being restored and the kept copy of what it replaced.
        QCOMPARE(Backup::list(into).size(), 2);
        // Two minutes after m_now, so the copy kept by this second restore gets a name of its own.
        restore(restored.previous.folder, 2);
        QCOMPARE(collection(), changed);
        // No staging folder, folder set aside or restore marker is left beside the collection.
        QCOMPARE(entriesOf(m_dir->path()),
                 QStringList({u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));
        // A fresh TDM opens the files now in place and sees the four records of the changed
        // collection.
        TDM dm;
        dm.OpenTables();
        QCOMPARE(dm.FrimAllTable->RecordCount(), 4);
    }

    // A backup of a version that kept no lists restores a collection without any.
    void aBackupWithoutSavedListsRestoresNone()
    {
        const Backup::Info saved = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), true, m_now);
        // Removing the file and its manifest entry together makes the backup consistent, as one
        // made without saved lists would be, so it is not refused as damaged.
        QVERIFY(QFile::remove(QDir(saved.folder).filePath(u"Data/Albumino.db"_s)));
        Backup::Files::Manifest manifest = Backup::Files::readManifest(saved.folder);
        manifest.files.removeIf([](const Backup::Files::Manifest::File &file) {
            return file.name == u"Data/Albumino.db"_s;
        });
        Backup::Files::writeManifest(saved.folder, manifest);
        QMap<QString, QStringList> expected = collection();
        // After the restore the live saved-lists file must be gone too, not kept from the
        // collection it replaced.
        expected.insert(u"Albumino.db"_s, {u"none"_s});
        restore(saved.folder, 1);
        QCOMPARE(collection(), expected);
    }

    // A trigger another program planted in a file of the live collection is refused by the
    // backup, as the restore would refuse it: no backup is reported made that cannot be
    // restored.
    void aBackupIsNeverOneThatCannotBeRestored_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("saved lists") << u"Albumino.db"_s << u"lists"_s;
        QTest::newRow("stamps") << u"Tmb_Mark.DB"_s << u"Tmb_Mark"_s;
    }

    void aBackupIsNeverOneThatCannotBeRestored()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        // The trigger is planted in the live collection, before any backup is made.
        QVERIFY(
            TableFiles::runSql(path(u"Data/"_s + file), u"CREATE TRIGGER wipe AFTER INSERT ON %1 "
                                                        "BEGIN DELETE FROM %1; END"_s.arg(table))
                .isEmpty());
        const QString into = path(u"Sikkerhedskopier"_s);
        try {
            // The backup has to refuse the file and name both the file and the trigger.
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, false, m_now);
            QFAIL("a backup that cannot be restored was reported as made");
        } catch (const Backup::EBackupError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(file) && message.contains(u"trigger \"wipe\""_s),
                     error.what());
        }
        // The refused backup leaves nothing in the backups folder.
        QCOMPARE(entriesOf(into), QStringList());
    }

    void aBackupThatIsNotWholeIsNotRestored_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // Each row pairs a damage with the part of the message that must name it: a missing file,
        // a changed size, content that no longer reads, or no manifest at all.
        QTest::newRow("picture missing")
            << u"Billeder/2.jpg"_s << u"remove"_s << u"Billeder/2.jpg is missing"_s;
        QTest::newRow("table grown")
            << u"Data/Tmb_Land.db"_s << u"grow"_s << u"Data/Tmb_Land.db has changed"_s;
        QTest::newRow("table damaged")
            << u"Data/Tmb_Mark.DB"_s << u"noise"_s << u"Tmb_Mark.DB does not read whole"_s;
        QTest::newRow("no manifest")
            << u"manifest.json"_s << u"remove"_s << u"is not a backup of Albumino"_s;
        QTest::newRow("saved lists missing")
            << u"Data/Albumino.db"_s << u"remove"_s << u"Data/Albumino.db is missing"_s;
        QTest::newRow("saved lists damaged")
            << u"Data/Albumino.db"_s << u"noise"_s << u"Albumino.db does not read whole"_s;
    }

    void aBackupThatIsNotWholeIsNotRestored()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const Backup::Info saved = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), true, m_now);
        // Added after the backup, so the live collection differs from the backup; finding it
        // unchanged afterwards shows that nothing was restored.
        writeFile(path(u"Billeder/3.jpg"_s), QByteArray(300, 'e'));
        const QMap<QString, QStringList> before = collection();
        QFile damaged(QDir(saved.folder).filePath(file));
        if (damage == u"remove"_s) {
            QVERIFY(damaged.remove());
        } else {
            // "grow" adds a page; "noise" overwrites the last page, keeping the size.
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            // "grow" seeks to the end and appends 4096 bytes, so the size no longer matches the
            // manifest; "noise" seeks 4096 bytes before the end and overwrites them, so only a
            // read of the content can find the damage.
            QVERIFY(damaged.seek(damage == u"grow"_s ? damaged.size() : damaged.size() - 4096));
            damaged.write(QByteArray(4096, '\x5a'));
            damaged.close();
        }
        try {
            restore(saved.folder, 1);
            QFAIL("a damaged backup was restored");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
        // The refused restore leaves the live collection as it was and adds no kept copy or
        // leftover folder beside it.
        QCOMPARE(collection(), before);
        QCOMPARE(entriesOf(m_dir->path()),
                 QStringList({u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));
    }

    // A backup made by someone else, whose manifest agrees with its files, but whose table
    // file carries code or another program's schema: refused before anything is written.
    void aTableFileOfAnotherMakingIsNotRestored_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        // Each row plants code or a schema change that the program would never make; the refusal
        // must name the file and the object, or for a changed schema the column.
        QTest::newRow("trigger") << u"Tmb_Mark.DB"_s
                                 << u"CREATE TRIGGER wipe AFTER UPDATE ON Tmb_Mark "
                                    "BEGIN DELETE FROM Tmb_Mark; END"_s
                                 << u"trigger \"wipe\""_s;
        QTest::newRow("view") << u"Tmb_Land.db"_s
                              << u"CREATE VIEW lande AS SELECT * FROM Tmb_Land"_s
                              << u"view \"lande\""_s;
        // A view that would run without end if queried; it must be refused by name, like a plain
        // view.
        QTest::newRow("recursive view")
            << u"Tmb_Land.db"_s
            << u"CREATE VIEW forever AS WITH RECURSIVE n(x) AS "
               "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n"_s
            << u"view \"forever\""_s;
        QTest::newRow("extra table")
            << u"Tmb_Kata.db"_s << u"CREATE TABLE extra (a TEXT)"_s << u"table \"extra\""_s;
        QTest::newRow("foreign index")
            << u"Tmb_Mark.DB"_s << u"CREATE INDEX odd ON Tmb_Mark (Farve, Land)"_s
            << u"index \"odd\""_s;
        QTest::newRow("foreign schema")
            << u"Tmb_Kata.db"_s << u"DROP TABLE Tmb_Kata; CREATE TABLE Tmb_Kata (Navn TEXT)"_s
            << u"\"Navn\""_s;
        QTest::newRow("saved lists with a trigger")
            << u"Albumino.db"_s
            << u"CREATE TRIGGER wipe AFTER INSERT ON lists BEGIN DELETE FROM lists; END"_s
            << u"trigger \"wipe\""_s;
        QTest::newRow("saved lists with a view")
            << u"Albumino.db"_s << u"CREATE VIEW alle AS SELECT * FROM lists"_s
            << u"view \"alle\""_s;
        QTest::newRow("saved lists with an unknown table")
            << u"Albumino.db"_s << u"CREATE TABLE stickers (a TEXT)"_s << u"table \"stickers\""_s;
        QTest::newRow("saved lists of another schema")
            << u"Albumino.db"_s << u"ALTER TABLE lists ADD COLUMN script TEXT"_s << u"\"script\""_s;
    }

    void aTableFileOfAnotherMakingIsNotRestored()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QString, named);
        const Backup::Info saved = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), true, m_now);
        const QString planted = QDir(saved.folder).filePath(u"Data/"_s + file);
        // The SQL runs on the backup's copy through a connection of its own, as a backup made
        // elsewhere would arrive.
        QVERIFY(runSql(planted, sql));
        // The manifest is made to agree, as a planted backup's would.
        Backup::Files::Manifest manifest = Backup::Files::readManifest(saved.folder);
        // The size entry is corrected, so the manifest check passes and only the check of the
        // file's content can refuse it.
        for (Backup::Files::Manifest::File &entry : manifest.files)
            if (entry.name == u"Data/"_s + file)
                entry.size = QFileInfo(planted).size();
        Backup::Files::writeManifest(saved.folder, manifest);
        const QMap<QString, QStringList> before = collection();
        // Remembered so the test can show that a refused restore made no kept copy in the backups
        // folder.
        const QStringList backups = entriesOf(path(u"Sikkerhedskopier"_s));
        try {
            restore(saved.folder, 1);
            QFAIL("a foreign table file was restored");
        } catch (const Backup::EBackupError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(file) && message.contains(named) &&
                         message.contains(u"file of this program"_s),
                     error.what());
        }
        QCOMPARE(collection(), before);
        QCOMPARE(entriesOf(path(u"Sikkerhedskopier"_s)), backups);
        QCOMPARE(entriesOf(m_dir->path()),
                 QStringList({u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));
    }

    // Another program plants a trigger in the live stamp file while the program has it open:
    // the next save runs it not.
    void aTriggerPlantedInTheLiveFileNeverRuns()
    {
        // dm has the tables open before the triggers are planted, so the later edit and append go
        // through connections opened beforehand.
        TDM dm;
        dm.OpenTables();
        const int stamps = countOf(path(u"Data/Tmb_Mark.DB"_s), "SELECT COUNT(*) FROM Tmb_Mark");
        QVERIFY(stamps > 0);
        // One trigger empties the table after any update and the other after any insert.
        QVERIFY(runSql(path(u"Data/Tmb_Mark.DB"_s), u"CREATE TRIGGER wipe AFTER UPDATE ON Tmb_Mark "
                                                    "BEGIN DELETE FROM Tmb_Mark; END; "
                                                    "CREATE TRIGGER wipe2 AFTER INSERT ON Tmb_Mark "
                                                    "BEGIN DELETE FROM Tmb_Mark; END"_s));
        TTable &all = *dm.FrimAllTable;
        all.First();
        all.Edit();
        all.FieldByName(u"Katalog"_s)->setAsString(u"AFA 9"_s);
        all.Post();
        dm.FrimTable->Append();
        dm.FrimTableKatalog->setAsString(u"AFA 10"_s);
        dm.FrimTable->Post();
        // One more stamp than before proves that neither trigger ran on the edit or the append.
        QCOMPARE(countOf(path(u"Data/Tmb_Mark.DB"_s), "SELECT COUNT(*) FROM Tmb_Mark"), stamps + 1);
    }

    // A backup kept inside the folders a restore replaces would be lost by it: such a folder
    // is refused for a backup, for a restore's source and for the copy a restore keeps,
    // also when reached through a link.
    void backupsNeverLieInsideTheCollection_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("folder");
        // "write" backs up into the folder; "restore" takes a backup moved into it; "keep" names
        // it as the place for the kept copy of the replaced collection.
        QTest::newRow("backup into Data") << u"write"_s << u"Data/Kopier"_s;
        QTest::newRow("backup into Billeder") << u"write"_s << u"Billeder"_s;
#ifndef Q_OS_WIN
        // Windows' QFile::link makes a shortcut file, which no folder path goes through.
        QTest::newRow("backup through a link") << u"write"_s << u"Genvej/Kopier"_s;
#endif
        QTest::newRow("restore from Billeder") << u"restore"_s << u"Billeder/Kopier"_s;
        QTest::newRow("restore keeping into Data") << u"keep"_s << u"Data/Gemt"_s;
    }

    void backupsNeverLieInsideTheCollection()
    {
        QFETCH(QString, use);
        QFETCH(QString, folder);
        // A link named Genvej to the data folder is made for every row; only the row that backs up
        // through Genvej uses it.
        QVERIFY(QFile::link(path(u"Data"_s), path(u"Genvej"_s)));
        const Backup::Info saved = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), false, m_now);
        if (use == u"restore"_s)
            QVERIFY(QDir().rename(saved.folder, path(folder)));
        const QMap<QString, QStringList> before = collection();
        const QStringList data = entriesOf(path(u"Data"_s));
        const QStringList pictures = entriesOf(path(u"Billeder"_s));
        try {
            if (use == u"write"_s)
                Backup::write(path(u"Data"_s), path(u"Billeder"_s), path(folder), false, m_now);
            else
                Backup::restore(use == u"restore"_s ? path(folder) : saved.folder, path(u"Data"_s),
                                path(u"Billeder"_s),
                                use == u"keep"_s ? path(folder) : path(u"Sikkerhedskopier"_s),
                                m_now.addSecs(60));
            QFAIL("a folder inside the collection was taken");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"inside the collection's folder"_s),
                     error.what());
        }
        // The refusal comes before anything changes: the collection and the entries of both of its
        // folders are as before.
        QCOMPARE(collection(), before);
        QCOMPARE(entriesOf(path(u"Data"_s)), data);
        QCOMPARE(entriesOf(path(u"Billeder"_s)), pictures);
    }

    // The check of a table file asks now and then whether it is still wanted: a Cancel or a
    // closed window stops even the check of a large file.
    // Only plain files and folders come in from a backup: a link is never followed (what it
    // names would become the collection's and go into every later backup), a pipe never read
    // (the read would never end). Each is refused by name before anything changes.
    void onlyPlainFilesComeIn_data()
    {
        // Each row names an entry in the backup and what it is turned into: a link, a named pipe
        // or a folder.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
#ifndef Q_OS_WIN
        // Links and named pipes in the file system are POSIX's.
        QTest::newRow("a picture linked to a file elsewhere") << u"Billeder/2.jpg"_s << u"link"_s;
        QTest::newRow("the stamp file linked elsewhere") << u"Data/Tmb_Mark.DB"_s << u"link"_s;
        QTest::newRow("the pictures folder linked elsewhere") << u"Billeder"_s << u"link"_s;
        QTest::newRow("a pipe for a picture") << u"Billeder/2.jpg"_s << u"pipe"_s;
#endif
        QTest::newRow("a folder for a picture") << u"Billeder/2.jpg"_s << u"folder"_s;
    }

    void onlyPlainFilesComeIn()
    {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        const Backup::Info saved = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), false, m_now);
        const QString planted = QDir(saved.folder).filePath(entry);
        const QString elsewhere = path(u"Andetsteds"_s);
        // The real file or folder is moved out and the link points back at it, so a followed link
        // would still read the right bytes; only the kind of entry can make the restore refuse.
        QVERIFY(QDir().rename(planted, elsewhere));
#ifndef Q_OS_WIN
        if (kind == u"link"_s)
            QVERIFY(QFile::link(elsewhere, planted));
        else if (kind == u"pipe"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
        else
#endif
            QVERIFY(QDir().mkdir(planted));
        const QMap<QString, QStringList> before = collection();
        const QStringList backups = entriesOf(path(u"Sikkerhedskopier"_s));
        try {
            restore(saved.folder, 1);
            QFAIL("something other than a plain file came in");
        } catch (const Backup::EBackupError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(entry) && message.contains(u"plain"_s), error.what());
        }
        QCOMPARE(collection(), before);
        QCOMPARE(entriesOf(path(u"Sikkerhedskopier"_s)), backups);
    }

    // Among the collection's own pictures a pipe is no picture and is left out (its read
    // would never end); a link ends the backup with its name, as it would bring in a file
    // from elsewhere.
    void aBackupTakesOnlyPlainPictures()
    {
#ifdef Q_OS_WIN
        QSKIP("Links and named pipes in the file system are POSIX's");
#else
        // A named pipe given a picture's name; reading it would block, so the backup has to leave
        // it out.
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"Billeder/7.jpg"_s)).constData(), 0600), 0);
        const Backup::Info made = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                path(u"Sikkerhedskopier"_s), false, m_now);
        // Still two pictures: the pipe was neither counted nor copied.
        QCOMPARE(made.pictures, 2);
        // A picture name linked to a table file, which would bring that file into the backup as a
        // picture.
        QVERIFY(QFile::link(path(u"Data/Tmb_Land.db"_s), path(u"Billeder/8.jpg"_s)));
        try {
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), path(u"Sikkerhedskopier"_s), false,
                          m_now.addSecs(60));
            QFAIL("a link was backed up");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"8.jpg"_s), error.what());
        }
        // Only the first backup is listed; the refused one left no folder.
        QCOMPARE(Backup::list(path(u"Sikkerhedskopier"_s)).size(), 1);
#endif
    }

    // Another program deletes or replaces a table file while it is open: a save says so and
    // what to do, not that the file is read-only.
    void aTableFileRemovedWhileOpenIsSaidToBe_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced") << true;
    }

    void aTableFileRemovedWhileOpenIsSaidToBe()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows refuses to delete or rename a table file that is open");
#endif
        QFETCH(bool, replaced);
        TDM dm;
        dm.OpenTables();
        const QString stamps = path(u"Data/Tmb_Mark.DB"_s);
        // "replaced" moves the file out and copies it back, so the name holds a different file
        // than the one the program has open.
        if (replaced)
            QVERIFY(QFile::rename(stamps, path(u"Tmb_Mark.old"_s)) &&
                    QFile::copy(path(u"Tmb_Mark.old"_s), stamps));
        else
            QVERIFY(QFile::remove(stamps));
        TTable &all = *dm.FrimAllTable;
        all.First();
        all.Edit();
        all.FieldByName(u"Katalog"_s)->setAsString(u"AFA 9"_s);
        try {
            // The save has to throw a message naming the file, saying it was removed or replaced
            // and pointing to a backup, not a read-only error.
            all.Post();
            QFAIL("a save into a removed file was reported as done");
        } catch (const EDatabaseError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(u"Tmb_Mark.DB"_s) &&
                         message.contains(u"removed or replaced"_s) &&
                         message.contains(u"restore a backup"_s),
                     error.what());
        }
        // Takes the table out of edit state after the failed save, before dm goes out of scope.
        all.Cancel();
    }

    void aLongCheckCanBeStopped()
    {
        const QString stamps = path(u"Data/Tmb_Mark.DB"_s);
        // 20000 extra records make the check long enough that the callback is asked at least once
        // along the way.
        QVERIFY(runSql(stamps, u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                               "WHERE x < 20000) INSERT INTO Tmb_Mark (Katalog, Farve) "
                               "SELECT 'AFA ' || x, 'rød' FROM n"_s));
        const int all = countOf(stamps, "SELECT COUNT(*) FROM Tmb_Mark");
        int asked = 0;
        // While the callback answers true the check runs to the end and returns the table's record
        // count.
        QCOMPARE(Backup::Files::checkedRecordCount(stamps, u"Tmb_Mark.DB"_s,
                                                   [&] {
                                                       ++asked;
                                                       return true;
                                                   }),
                 all);
        QVERIFY(asked > 0);
        asked = 0;
        try {
            Backup::Files::checkedRecordCount(stamps, u"Tmb_Mark.DB"_s, [&] {
                ++asked;
                return false;
            });
            QFAIL("the check went on");
        } catch (const Exchange::Cancelled &) {
        }
        // The first false answer stops the check with Exchange::Cancelled, without asking again.
        QCOMPARE(asked, 1);
    }

    void cancellingLeavesNothingHalfMade_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("backupsLeft");
        // The collection as it is takes 13 steps to back up (nine tables, the saved lists,
        // three pictures); the restore's own copy follows.
        QTest::newRow("while the collection is backed up") << 2 << 1;
        QTest::newRow("while the backup is copied") << 14 << 2;
    }

    void cancellingLeavesNothingHalfMade()
    {
        QFETCH(int, steps);
        QFETCH(int, backupsLeft);
        const QString into = path(u"Sikkerhedskopier"_s);
        const Backup::Info saved =
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), into, true, m_now);
        writeFile(path(u"Billeder/3.jpg"_s), QByteArray(300, 'e'));
        const QMap<QString, QStringList> before = collection();
        int told = 0;
        QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled,
                                 restore(saved.folder, 1, [&](int done, int total) {
                                     told = total;
                                     return done < steps;
                                 }));
        // 13 steps back up the live collection; the saved backup was made before 3.jpg existed and
        // holds one picture fewer, so copying it in takes 12 steps.
        QCOMPARE(told, 13 + 12);
        // Whichever phase the cancel comes in, the live collection is unchanged and no staging
        // folder is left beside it.
        QCOMPARE(collection(), before);
        QCOMPARE(entriesOf(m_dir->path()),
                 QStringList({u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));
        QCOMPARE(Backup::list(into).size(), backupsLeft);
        QCOMPARE(entriesOf(into).size(), backupsLeft);
    }

    void theNextStartFinishesADecidedRestoreOnly_data()
    {
        // How far a restore came when the program stopped: the marker file written or not,
        // and each folder "staged" (its copy beside it), "aside" (the folder moved away, the
        // copy not yet in), "swapped" (the copy in, the folder moved away) or "done".
        QTest::addColumn<bool>("decided");
        // "none" leaves the folder as it was, with no staged copy.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<QString>("expected");
        QTest::newRow("copying") << false << u"staged"_s << u"none"_s << u"old"_s;
        QTest::newRow("copied") << false << u"staged"_s << u"staged"_s << u"old"_s;
        QTest::newRow("decided") << true << u"staged"_s << u"staged"_s << u"new"_s;
        QTest::newRow("data aside") << true << u"aside"_s << u"staged"_s << u"new"_s;
        QTest::newRow("data in") << true << u"swapped"_s << u"staged"_s << u"new"_s;
        QTest::newRow("pictures aside") << true << u"swapped"_s << u"aside"_s << u"new"_s;
        QTest::newRow("both in") << true << u"swapped"_s << u"swapped"_s << u"new"_s;
        QTest::newRow("cleaning up") << false << u"swapped"_s << u"swapped"_s << u"new"_s;
    }

    void theNextStartFinishesADecidedRestoreOnly()
    {
        QFETCH(bool, decided);
        QFETCH(QString, data);
        QFETCH(QString, pictures);
        QFETCH(QString, expected);
        const QDir root(m_dir->path());
        // Builds one folder's state on disk; each folder gets a file "which" holding "old" or
        // "new", so afterwards the test can tell which side ended up in place.
        const auto place = [&](const QString &folder, const QString &state) {
            // The staged copy and the set-aside folder lie beside the folder under dot-prefixed
            // names.
            const QString staged = u'.' + folder + u"-restored"_s;
            const QString aside = u'.' + folder + u"-replaced"_s;
            const auto mark = [&](const QString &name, const QByteArray &which) {
                QVERIFY(root.mkpath(name));
                writeFile(root.filePath(name + u"/which"_s), which);
            };
            // The folder init made is removed first, so only the state of the row exists.
            QVERIFY(QDir(root.filePath(folder)).removeRecursively());
            if (state == u"none"_s)
                mark(folder, "old");
            if (state == u"staged"_s) {
                mark(folder, "old");
                mark(staged, "new");
            } else if (state == u"aside"_s) {
                mark(aside, "old");
                mark(staged, "new");
            } else if (state == u"swapped"_s) {
                mark(aside, "old");
                mark(folder, "new");
            }
        };
        place(u"Data"_s, data);
        place(u"Billeder"_s, pictures);
        // The marker file is what marks a restore as decided; without it an unfinished restore is
        // undone, unless both folders are already swapped, as in the last row.
        if (decided)
            writeFile(root.filePath(u".albumino-restore"_s), "backup");

        // Recovery, as at the program's next start, either finishes the restore or undoes it.
        Backup::recover(path(u"Data"_s), path(u"Billeder"_s));
        for (const QString &folder : {u"Data"_s, u"Billeder"_s}) {
            QFile which(root.filePath(folder + u"/which"_s));
            QVERIFY2(which.open(QIODevice::ReadOnly), qPrintable(folder));
            QCOMPARE(QString::fromLatin1(which.readAll()), expected);
        }
        // Whatever the row, recovery leaves only the two folders: no staged copy, no set-aside
        // folder and no marker.
        QCOMPARE(entriesOf(root.path()), QStringList({u"Billeder"_s, u"Data"_s}));
    }

    void aFolderIsMovedOnlyToAFreeName_data()
    {
        // A restore moves whole folders by name; the name they go to is never taken from a
        // folder that is there, an empty one included (which rename(2) would replace).
        QTest::addColumn<QString>("there");
        QTest::addColumn<bool>("moved");
        QTest::newRow("free name") << u"nothing"_s << true;
        QTest::newRow("empty folder") << u"empty"_s << false;
        QTest::newRow("folder with files") << u"files"_s << false;
    }

    void aFolderIsMovedOnlyToAFreeName()
    {
        QFETCH(QString, there);
        QFETCH(bool, moved);
        const QDir root(m_dir->path());
        // A name with non-ASCII letters, so the move is tested with such a name.
        QVERIFY(root.mkpath(u"Kilde æøå"_s));
        writeFile(root.filePath(u"Kilde æøå/which"_s), "moved");
        if (there != u"nothing"_s)
            QVERIFY(root.mkpath(u"Mål"_s));
        if (there == u"files"_s)
            writeFile(root.filePath(u"Mål/which"_s), "kept");

        // An empty message means the folder was moved; a refusal comes back as a message and moves
        // nothing.
        const QString refused =
            Files::moveFolder(root.filePath(u"Kilde æøå"_s), root.filePath(u"Mål"_s));
        QCOMPARE(refused.isEmpty(), moved);
        QCOMPARE(QFileInfo::exists(root.filePath(u"Kilde æøå/which"_s)), !moved);
        QFile which(root.filePath(u"Mål/which"_s));
        // In the "empty" row the empty target stays empty: the source was not moved into it or
        // over it.
        if (there == u"empty"_s) {
            QVERIFY(!which.exists());
        } else {
            QVERIFY(which.open(QIODevice::ReadOnly));
            QCOMPARE(which.readAll(), moved ? "moved" : "kept");
        }
    }

    void aFullDiskLeavesNothingHalfMade()
    {
        // A small disk of its own, which only root may mount.
        const QString disk = path(u"disk"_s);
        QVERIFY(QDir().mkdir(disk));
        // Mounting a 400 KiB memory file system needs root; other users skip the test.
        if (QProcess::execute(
                u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=400k"_s, u"tmpfs"_s, disk}) != 0)
            QSKIP("a small file system cannot be mounted here");
        // A lazy unmount runs on every way out of the test, a failed check included, so the
        // temporary folder can be deleted.
        const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {u"-l"_s, disk}); });
        // Either the system's message or SQLite's may report the full disk, depending on which
        // write fails first.
        const auto isDiskFull = [](const char *message) {
            const QString text = QString::fromUtf8(message);
            return text.contains(u"No space left on device"_s) ||
                   text.contains(u"database or disk is full"_s);
        };
        // The collection with a picture larger than the disk does not fit in a backup there.
        writeFile(path(u"Billeder/3.jpg"_s), QByteArray(500 * 1024, 'e'));
        const QString onDisk = QDir(disk).filePath(u"Sikkerhedskopier"_s);
        try {
            Backup::write(path(u"Data"_s), path(u"Billeder"_s), onDisk, false, m_now);
            QFAIL("a backup onto a full disk was reported as made");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(isDiskFull(error.what()), error.what());
        }
        // The failed backup leaves its folder on the disk empty.
        QCOMPARE(entriesOf(onDisk), QStringList());

        // A collection on the disk has no room for a restored copy beside it.
        const Backup::Info large = Backup::write(path(u"Data"_s), path(u"Billeder"_s),
                                                 path(u"Sikkerhedskopier"_s), false, m_now);
        const QString data = QDir(disk).filePath(u"Data"_s);
        const QString pictures = QDir(disk).filePath(u"Billeder"_s);
        // A collection on the small disk with the table files and one picture; the restore has to
        // stage a copy of the larger backup beside it.
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(pictures));
        for (const QString &name : Backup::tableFiles())
            QVERIFY(QFile::copy(path(u"Data/"_s + name), QDir(data).filePath(name)));
        QVERIFY(QFile::copy(path(u"Billeder/1.jpg"_s), QDir(pictures).filePath(u"1.jpg"_s)));
        const QMap<QString, QStringList> before = collectionIn(data, pictures);
        try {
            Backup::restore(large.folder, data, pictures, path(u"Sikkerhedskopier"_s),
                            m_now.addSecs(60));
            QFAIL("a restore onto a full disk was reported as done");
        } catch (const Backup::EBackupError &error) {
            QVERIFY2(isDiskFull(error.what()), error.what());
        }
        QCOMPARE(collectionIn(data, pictures), before);
        // No staging or set-aside folder remains; the backups folder left empty by the first
        // attempt is the only other entry.
        QCOMPARE(entriesOf(disk), QStringList({u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));

        // The export onto the full disk says so, and leaves no file; a workbook written
        // there before stays as it was.
        const QString workbook = QDir(disk).filePath(u"oversigt.xlsx"_s);
        writeFile(workbook, "tidligere");
        // This file takes up the room left on the disk, so both exports run out of space.
        writeFile(QDir(disk).filePath(u"fyld"_s), QByteArray(400 * 1024, 'f'));
        TDM dm;
        dm.OpenTables();
        const QString csv = QDir(disk).filePath(u"oversigt.csv"_s);
        try {
            CsvExport::write(*dm.FrimAllTable, {{u"Katalog"_s, u"Katalog"_s}}, csv, QLocale::c());
            QFAIL("an export onto a full disk was reported as written");
        } catch (const CsvExport::ECsvExportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"the disk is full"_s), error.what());
        }
        // The failed CSV export leaves no file, not even a partial one.
        QVERIFY(!QFileInfo::exists(csv));
        try {
            XlsxExport::write(*dm.FrimAllTable, {{u"Katalog"_s, u"Katalog"_s}}, workbook);
            QFAIL("a workbook onto a full disk was reported as written");
        } catch (const Export::EExportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"the disk is full"_s), error.what());
        }
        // No scratch file is left on the disk, and the earlier workbook is still there.
        QCOMPARE(entriesOf(disk), QStringList({u"Billeder"_s, u"Data"_s, u"fyld"_s,
                                               u"oversigt.xlsx"_s, u"Sikkerhedskopier"_s}));
        QFile earlier(workbook);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("tidligere"));
    }

    // --- the export to a spreadsheet -----------------------------------------------------

    void csvFollowsTheSpreadsheetRules_data()
    {
        // Each locale brings its own delimiter and decimal separator; the value 1234.5678 has to
        // come out in full in that locale's form.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("money");
        QTest::newRow("Danish") << QLocale(QLocale::Danish, QLocale::Denmark) << u";"_s
                                << u"1234,5678"_s;
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << u","_s
                                 << u"1234.5678"_s;
    }

    void csvFollowsTheSpreadsheetRules()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        QFETCH(QLocale, locale);
        QFETCH(QString, delimiter);
        QFETCH(QString, money);
        TDM dm;
        dm.OpenTables();
        // Texts a spreadsheet must take apart correctly, on the first stamp.
        TTable &all = *dm.FrimAllTable;
        // The texts hold the delimiter, quotes, a comma and a CRLF line break, which the CSV has
        // to quote so a reader takes them apart correctly.
        QVERIFY(all.Locate(u"Katalog"_s, u"AFA 1"_s));
        all.Edit();
        all.FieldByName(u"Motiv"_s)->setAsString(u"Æbler; \"Øer\", og å"_s);
        all.FieldByName(u"Notater"_s)->setAsString(u"Første linje\r\nAnden linje"_s);
        all.FieldByName(u"Antal"_s)->setAsInteger(12);
        all.FieldByName(u"VaerdiUbrugt"_s)->setAsFloat(1234.5678);
        all.Post();
        // The overview as the user left it: two of the three stamps.
        all.setFilter(u"Katalog <> 'AFA 2'"_s);
        all.setFiltered(true);
        all.setIndexFieldNames(u"Katalog"_s);
        all.Last();
        const qint64 current = all.FieldByName(u"Num"_s)->AsInteger();
        const QList<CsvExport::Column> columns{
            {u"Katalog"_s, u"Katalog"_s}, {u"Motiv"_s, u"Motiv"_s},
            {u"Antal"_s, u"Antal"_s},     {u"VaerdiUbrugt"_s, u"Værdi, ubrugt"_s},
            {u"Notater"_s, u"Notater"_s}, {u"Land"_s, u"Land"_s}};
        const QString csv = path(u"Oversigt.csv"_s);
        // The return value is the number of records written, two after the filter.
        QCOMPARE(CsvExport::write(all, columns, csv, locale), 2);
        // The cursor stays where the user had it.
        QCOMPARE(all.FieldByName(u"Num"_s)->AsInteger(), current);

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file begins with the UTF-8 byte-order mark, which the reader below strips with the
        // utf-8-sig encoding.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), 3 + 1); // three lines, and the break inside a note
        QVERIFY(bytes.endsWith("\r\n"));
        // Read back as a spreadsheet program reads it: Python's csv module, same dialect.
        QProcess python;
        // The delimiter of the row is passed to the reader, so a file written with the wrong one
        // would not split into the expected fields.
        python.start(u"python3"_s,
                     {u"-c"_s,
                      u"import csv, json, sys\n"
                      u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                      u"    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))"_s,
                      csv, delimiter});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QList<QStringList> read;
        for (const QJsonValue &row : rows) {
            QStringList fields;
            for (const QJsonValue &field : row.toArray())
                fields.append(field.toString());
            read.append(fields);
        }
        const QList<QStringList> expected{
            {u"Katalog"_s, u"Motiv"_s, u"Antal"_s, u"Værdi, ubrugt"_s, u"Notater"_s, u"Land"_s},
            {u"AFA 1"_s, u"Æbler; \"Øer\", og å"_s, u"12"_s, money,
             u"Første linje\r\nAnden linje"_s, u"Norge"_s},
            // The stamp rules saved the value as 0; the count they leave empty stays empty.
            {u"AFA 3"_s, QString(), QString(), locale.toString(0.0, 'f', 2), QString(),
             u"Norge"_s}};
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[0], expected[0]);
        QCOMPARE(read[1], expected[1]);
        QCOMPARE(read[2], expected[2]);
    }

    // A text a spreadsheet would run as a formula is written with the text mark; numbers,
    // negative ones too, never are; and the reading rule of csvexport.h gives every text back.
    void csvTextIsNeverAFormula_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("sum") << u"=SUM(A1:A3) er ikke en formel"_s
                             << QByteArray("\"'=SUM(A1:A3) er ikke en formel\"");
        QTest::newRow("telephone") << u"+45 12 34 56 78 ring til Jens"_s
                                   << QByteArray("\"'+45 12 34 56 78 ring til Jens\"");
        QTest::newRow("minus") << u"-5 øre i rabat"_s << QByteArray("\"'-5 øre i rabat\"");
        QTest::newRow("at") << u"@Jens"_s << QByteArray("\"'@Jens\"");
        QTest::newRow("tab") << u"\tfra Jens"_s << QByteArray("\"'\tfra Jens\"");
        QTest::newRow("carriage return")
            << u"\r\nanden linje"_s << QByteArray("\"'\r\nanden linje\"");
        QTest::newRow("quotes and delimiter")
            << u"=HYPERLINK(\"x\";\"y\")"_s << QByteArray("\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"");
        // The text's own apostrophes before such a character are told from the mark.
        QTest::newRow("apostrophe and equals") << u"'=1"_s << QByteArray("\"''=1\"");
        QTest::newRow("apostrophes and plus") << u"''+2"_s << QByteArray("\"'''+2\"");
        QTest::newRow("apostrophe and text") << u"'45 takket"_s << QByteArray("'45 takket");
        QTest::newRow("apostrophe alone") << u"'"_s << QByteArray("'");
        // A sign later in the text, a leading space or a hyphen inside a word leaves the text
        // unmarked.
        QTest::newRow("sign later") << u"1=1 og 2+2"_s << QByteArray("1=1 og 2+2");
        QTest::newRow("space first") << u" =1"_s << QByteArray(" =1");
        QTest::newRow("hyphenated") << u"Fri-mærke"_s << QByteArray("Fri-mærke");
    }

    void csvTextIsNeverAFormula()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        TDM dm;
        dm.OpenTables();
        TTable &all = *dm.FrimAllTable;
        // The filter leaves only AFA 1, so the file holds a title line and one record.
        all.setFilter(u"Katalog = 'AFA 1'"_s);
        all.setFiltered(true);
        all.Edit();
        all.FieldByName(u"Motiv"_s)->setAsString(text);
        all.FieldByName(u"Notater"_s)->setAsString(text);
        // Negative numbers start with a minus too, but must be written as plain numbers.
        all.FieldByName(u"VaerdiUbrugt"_s)->setAsFloat(-12.5);
        all.FieldByName(u"Antal"_s)->setAsInteger(-3);
        all.Post();
        const QList<CsvExport::Column> columns{{u"Motiv"_s, u"Motiv"_s},
                                               {u"Notater"_s, u"Notater"_s},
                                               {u"VaerdiUbrugt"_s, u"Værdi ubrugt"_s},
                                               {u"Antal"_s, u"Antal"_s}};
        const QString csv = path(u"Oversigt.csv"_s);
        QCOMPARE(CsvExport::write(all, columns, csv, QLocale(QLocale::Danish, QLocale::Denmark)),
                 1);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray titles = "\xEF\xBB\xBFMotiv;Notater;Værdi ubrugt;Antal\r\n";
        QVERIFY2(bytes.startsWith(titles), bytes.constData());
        // The same text goes into both text columns, so the expected line is the written field
        // twice, then the Danish numbers unmarked.
        QCOMPARE(bytes.mid(titles.size()), written + ';' + written + ";-12,50;-3\r\n");

        // A reader of the file gets the written field, and the reading rule the text.
        QProcess python;
        python.start(u"python3"_s,
                     {u"-c"_s,
                      u"import csv, json, sys\n"
                      u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                      u"    print(json.dumps(list(csv.reader(f, delimiter=';'))[1]))"_s,
                      csv});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray fields = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(fields.size(), 4);
        for (int column = 0; column < 2; ++column)
            QCOMPARE(CsvExport::textFromField(fields[column].toString()), text);
        QCOMPARE(fields[2].toString(), u"-12,50"_s);
    }

    void aCsvFileIsWholeOrNotThere()
    {
        TDM dm;
        dm.OpenTables();
        const QList<CsvExport::Column> columns{{u"Katalog"_s, u"Katalog"_s}};
        const QLocale danish(QLocale::Danish, QLocale::Denmark);
        // An earlier file of the name stays as it was when the export is cancelled.
        const QString csv = path(u"Oversigt.csv"_s);
        writeFile(csv, "tidligere");
        // A progress callback that answers false cancels at once.
        QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled,
                                 CsvExport::write(*dm.FrimAllTable, columns, csv, danish,
                                                  [](int, int) { return false; }));
        QFile earlier(csv);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("tidligere"));
        // A folder that does not exist: the message names the file, and nothing is made.
        const QString missing = path(u"Findes ikke/Oversigt.csv"_s);
        try {
            CsvExport::write(*dm.FrimAllTable, columns, missing, danish);
            QFAIL("an export into a missing folder was reported as written");
        } catch (const CsvExport::ECsvExportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"Oversigt.csv cannot be written"_s),
                     error.what());
        }
        // The export does not create the missing folder.
        QVERIFY(!QFileInfo::exists(path(u"Findes ikke"_s)));
        // The pattern also catches scratch files with a suffix after .csv, hidden ones included;
        // only the earlier file remains.
        QCOMPARE(QDir(m_dir->path()).entryList({u"*.csv*"_s}, QDir::Files | QDir::Hidden),
                 QStringList({u"Oversigt.csv"_s}));
    }

    // The overview as a workbook, read back from the sheet's XML as a spreadsheet reads it.
    void aWorkbookHoldsNumbersAsNumbersAndTextsAsText()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        TDM dm;
        dm.OpenTables();
        TTable &all = *dm.FrimAllTable;
        // A note with a line break, longer than the column width limit.
        const QString note = u"Købt hos Jens på Østerbro, med stempel fra Ærø og "_s
                             u"et tydeligt vandmærke i øverste hjørne\nAnden linje"_s;
        QVERIFY(all.Locate(u"Katalog"_s, u"AFA 1"_s));
        all.Edit();
        all.FieldByName(u"Motiv"_s)->setAsString(u"=SUM(A1:A3) er ikke en formel"_s);
        all.FieldByName(u"Farve"_s)->setAsString(u"rød, blå & grøn <æøå ÆØÅ>"_s);
        all.FieldByName(u"Aarstal"_s)->setAsInteger(1990);
        all.FieldByName(u"Ubrugt"_s)->setAsInteger(3);
        all.FieldByName(u"VaerdiUbrugt"_s)->setAsFloat(1234.5678);
        all.FieldByName(u"Udgivet"_s)->setAsString(u"1.2.1990"_s);
        all.FieldByName(u"Notater"_s)->setAsString(note);
        all.Post();
        QVERIFY(all.Locate(u"Katalog"_s, u"AFA 3"_s));
        all.Edit();
        all.FieldByName(u"VaerdiUbrugt"_s)->setAsFloat(-12.5);
        all.Post();
        // The overview as the user left it: two of the three stamps, the last first.
        all.setFilter(u"Katalog <> 'AFA 2'"_s);
        all.setFiltered(true);
        all.setIndexFieldNames(u"Katalog"_s);
        all.First();
        const qint64 current = all.FieldByName(u"Num"_s)->AsInteger();
        const QList<Export::Column> columns{
            {u"Katalog"_s, u"Katalog"_s}, {u"Motiv"_s, u"Motiv"_s},
            {u"Farve"_s, u"Farve"_s},     {u"Aarstal"_s, u"Årstal"_s},
            {u"Ubrugt"_s, u"Ubrugt"_s},   {u"VaerdiUbrugt"_s, u"Værdi ubrugt"_s},
            {u"Udgivet"_s, u"Udgivet"_s}, {u"Num"_s, u"Nummer"_s},
            {u"Notater"_s, u"Notater"_s}};
        const QString workbook = path(u"Oversigt.xlsx"_s);
        int told = 0;
        // The callback records the last count of done records and never cancels; the call returns
        // the two records written.
        QCOMPARE(XlsxExport::write(all, columns, workbook,
                                   [&](int done, int total) {
                                       told = done;
                                       return done <= total;
                                   }),
                 2);
        // The callback was last told 2, the count of records written.
        QCOMPARE(told, 2);
        QCOMPARE(all.FieldByName(u"Num"_s)->AsInteger(), current);
        QCOMPARE(entriesOf(m_dir->path()),
                 QStringList({u"Billeder"_s, u"Data"_s, u"Oversigt.xlsx"_s}));

        const QJsonObject sheet = sheetOf(workbook);
        QVERIFY(!sheet.isEmpty());
        const QJsonObject cells = sheet[u"cells"_s].toObject();
        // The first row: the titles, bold, and frozen above the rows that scroll.
        const QStringList letters{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s,
                                  u"F"_s, u"G"_s, u"H"_s, u"I"_s};
        // Each title in row 1 holds the column's title and is bold.
        for (qsizetype column = 0; column < columns.size(); ++column) {
            const QJsonObject title = cells[letters[column] + u'1'].toObject();
            QCOMPARE(title[u"value"_s].toString(), columns[column].title);
            QVERIFY(title[u"bold"_s].toBool());
        }
        const QJsonObject pane = sheet[u"pane"_s].toObject();
        // The pane freezes only the title row: the split is below row 1, scrolling starts at A2,
        // and no columns are frozen.
        QCOMPARE(pane[u"state"_s].toString(), u"frozen"_s);
        QCOMPARE(pane[u"ySplit"_s].toString(), u"1"_s);
        QCOMPARE(pane[u"topLeftCell"_s].toString(), u"A2"_s);
        QVERIFY(!pane.contains(u"xSplit"_s));

        // Every cell of the rows: its kind, its value and how it is shown. A text is a string
        // whatever it begins with; an empty field has no cell.
        const QString number = u"number"_s;
        const QString text = u"text"_s;
        const QList<QStringList> expected{
            {u"A2"_s, text, u"AFA 1"_s, u"General"_s},
            {u"B2"_s, text, u"=SUM(A1:A3) er ikke en formel"_s, u"General"_s},
            {u"C2"_s, text, u"rød, blå & grøn <æøå ÆØÅ>"_s, u"General"_s},
            {u"D2"_s, number, u"1990"_s, u"0"_s},
            {u"E2"_s, number, u"3"_s, u"0"_s},
            {u"F2"_s, number, u"1234.5678"_s, u"#,##0.00"_s},
            {u"G2"_s, text, u"1.2.1990"_s, u"General"_s},
            {u"H2"_s, number, u"1"_s, u"0"_s},
            {u"I2"_s, text, note, u"General"_s},
            {u"A3"_s, text, u"AFA 3"_s, u"General"_s},
            // The stamp rules saved a count of 0 with the value.
            {u"E3"_s, number, u"0"_s, u"0"_s},
            {u"F3"_s, number, u"-12.5"_s, u"#,##0.00"_s},
            {u"H3"_s, number, u"3"_s, u"0"_s},
        };
        // One title cell per column plus the 13 expected data cells; AFA 3's empty fields have no
        // cell at all.
        QCOMPARE(cells.size(), columns.size() + expected.size());
        for (const QStringList &cell : expected) {
            const QJsonObject read = cells[cell[0]].toObject();
            QVERIFY2(!read.isEmpty(), qPrintable(cell[0]));
            const QString type = read[u"type"_s].toString();
            // Numbers must be numeric cells; a text may be inline or shared, but never a number,
            // whatever it starts with.
            QVERIFY2(cell[1] == number ? type == u"n"_s : type == u"inlineStr"_s || type == u"s"_s,
                     qPrintable(cell[0] + u' ' + type));
            QVERIFY2(!read[u"formula"_s].toBool(), qPrintable(cell[0]));
            QCOMPARE(read[u"value"_s].toString(), cell[2]);
            QCOMPARE(read[u"format"_s].toString(), cell[3]);
            QVERIFY(!read[u"bold"_s].toBool());
        }

        // Each column as wide as its longest text (the title's included), the note's no
        // wider than the limit.
        const QJsonArray widths = sheet[u"columns"_s].toArray();
        QMap<int, double> width;
        for (const QJsonValue &column : widths)
            for (int at = column[u"min"_s].toInt(); at <= column[u"max"_s].toInt(); ++at)
                width[at] = column[u"width"_s].toDouble();
        QCOMPARE(width.size(), columns.size());
        // The longest text per column, titles included: Motiv's 29 is the formula-like text,
        // longer than its title; Årstal's 6 is the title, longer than 1990.
        const QList<qsizetype> longest{7, 29, 26, 6, 6, 12, 8, 6};
        for (qsizetype column = 0; column < longest.size(); ++column) {
            QVERIFY2(width[int(column) + 1] >= double(longest[column]),
                     qPrintable(columns[column].title));
            QVERIFY2(width[int(column) + 1] <= double(longest[column]) + 4,
                     qPrintable(columns[column].title));
        }
        // (A spreadsheet adds a little padding to the width it is given.)
        QVERIFY(width[9] >= XlsxExport::kWidestColumn && width[9] < XlsxExport::kWidestColumn + 1);
    }

    void aWorkbookIsWholeOrNotThere_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("note");
        // Each row makes the workbook fail a different way: a cancel, a folder that is read-only,
        // a folder that does not exist, or a note too long for a cell.
        QTest::newRow("cancelled") << u"Eksport"_s << false << true << QString();
        QTest::newRow("a folder that cannot be written")
            << u"Eksport"_s << true << false << QString();
        QTest::newRow("a folder that is not there")
            << u"Findes ikke"_s << false << false << QString();
        // A spreadsheet's cell holds at most 32,767 characters.
        QTest::newRow("a note longer than a cell holds")
            << u"Eksport"_s << false << false << QString(32768, u'ø');
    }

    void aWorkbookIsWholeOrNotThere()
    {
        QFETCH(QString, folder);
        QFETCH(bool, readOnly);
        QFETCH(bool, cancelled);
        QFETCH(QString, note);
        const QString into = path(folder);
        const QString workbook = QDir(into).filePath(u"Oversigt.xlsx"_s);
        if (folder == u"Eksport"_s) {
            QVERIFY(QDir().mkdir(into));
            // An earlier workbook of the same name, which every row must leave as it was.
            writeFile(workbook, "tidligere");
        }
        const auto makeWritable = [&] {
            // Owner read, write and search; it is put back even when a check fails early, so the
            // temporary folder can be deleted.
            QFile::setPermissions(into, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        };
        const auto writableAtLast = qScopeGuard(makeWritable);
        if (readOnly) {
            QVERIFY(QFile::setPermissions(into, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QFile probe(QDir(into).filePath(u"prøve"_s));
            // A user allowed to write in a read-only folder, such as root, cannot show this
            // failure, so the row is skipped.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this user may write into a read-only folder");
            }
        }
        TDM dm;
        dm.OpenTables();
        // The long note goes on the last record, so the failure comes at the end of the rows.
        if (!note.isEmpty()) {
            TTable &all = *dm.FrimAllTable;
            all.Last();
            all.Edit();
            all.FieldByName(u"Notater"_s)->setAsString(note);
            all.Post();
        }
        const QList<Export::Column> columns{{u"Katalog"_s, u"Katalog"_s},
                                            {u"Notater"_s, u"Notater"_s}};
        try {
            // Only the "cancelled" row answers false; the other rows have to fail with an error
            // naming the workbook.
            XlsxExport::write(*dm.FrimAllTable, columns, workbook,
                              [&](int, int) { return !cancelled; });
            QFAIL("the workbook was reported as written");
        } catch (const Exchange::Cancelled &) {
            QVERIFY(cancelled);
        } catch (const Export::EExportError &error) {
            QVERIFY(!cancelled);
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"Oversigt.xlsx cannot be written"_s),
                     error.what());
        }
        // The permissions are put back before the checks below, not only when the guard runs at
        // the end.
        makeWritable();
#ifdef Q_OS_LINUX
        // Nor is a scratch file held open there, unseen once it is unlinked.
        QDirIterator open(u"/proc/self/fd"_s, QDir::AllEntries | QDir::System);
        // Each entry under /proc/self/fd links to a file this process has open; any target inside
        // the export folder would be a scratch file still held open.
        while (open.hasNext()) {
            const QString file = QFileInfo(open.next()).symLinkTarget();
            QVERIFY2(!file.startsWith(into + u'/'), qPrintable(file));
        }
#endif
        // An earlier file of the name is as it was, and nothing else is left.
        if (folder == u"Eksport"_s) {
            QCOMPARE(entriesOf(into), QStringList({u"Oversigt.xlsx"_s}));
            QFile earlier(workbook);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("tidligere"));
        } else {
            QVERIFY(!QFileInfo::exists(into));
        }
        // Billeder and Data, plus Eksport in the rows that made it; no backups folder exists, as
        // this test makes no backup.
        QCOMPARE(entriesOf(m_dir->path()).size(), folder == u"Eksport"_s ? 3 : 2);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestExchange)

#include "tst_exchange.moc"
