// The import of an older collection's Paradox tables. The fixtures are written by
// tests/paradox/make_paradox.py, which encodes text with Python's own codecs and lists every
// value it wrote in expected.json; the import is compared with that list field by field.

#include "data/dm.h"
#include "exchange/backup.h"
#include "exchange/paradoximport.h"
#include "exchange/paradoxtable.h"
#include "exchange/progress.h"
#include "keptfiles.h"
#include "tablefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <climits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Windows has no Python to write the old collections: the machine that runs the suite under
// Wine writes them beforehand (scripts/windows/check.sh), one for each code page of the stamp
// table, as make_paradox.py --fixture full --pictures assets/about.jpg --codepage <page>
// writes them, into <ALBUMINO_PARADOX_SAMPLES>/<page>.
QString oldCollectionSamples()
{
    return qEnvironmentVariable("ALBUMINO_PARADOX_SAMPLES");
}

// Copies the folder `from` with everything below it to `to`.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

#define SKIP_WITHOUT_OLD_COLLECTIONS()                                                             \
    do {                                                                                           \
        if (oldCollectionSamples().isEmpty())                                                      \
            QSKIP("Needs the old collections that Python writes (ALBUMINO_PARADOX_SAMPLES)");      \
    } while (false)
#else
#define SKIP_WITHOUT_OLD_COLLECTIONS()                                                             \
    do {                                                                                           \
    } while (false)
#endif

// Writes an old collection into `folder` (Data/, Billeder/, expected.json).
bool makeOldCollection(const QString &folder, const QStringList &options)
{
#ifdef Q_OS_WIN
    const qsizetype codePage = options.indexOf(u"--codepage"_s);
    const QString sample = QDir(oldCollectionSamples())
                               .filePath(codePage >= 0 ? options.value(codePage + 1) : u"1252"_s);
    if (!QFileInfo::exists(QDir(sample).filePath(u"expected.json"_s))) {
        qWarning("No old collection in %s", qPrintable(QDir::toNativeSeparators(sample)));
        return false;
    }
    return copyFolder(sample, folder);
#else
    QProcess python;
    python.start(u"python3"_s,
                 QStringList{QStringLiteral(ALBUMINO_PARADOX_WRITER), folder} + options);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return false;
    }
    return true;
#endif
}

QJsonObject expectedIn(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"expected.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The records of a table file as JSON values by field name, in the order of `orderBy`.
QList<QJsonObject> recordsOf(const QString &path, const QString &orderBy)
{
    QList<QJsonObject> records;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = "SELECT * FROM \"" + QFileInfo(path).completeBaseName().toUtf8() +
                           "\" ORDER BY " + orderBy.toUtf8();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QJsonObject record;
            for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                const QString name = QString::fromUtf8(sqlite3_column_name(stmt, column));
                switch (sqlite3_column_type(stmt, column)) {
                case SQLITE_NULL:
                    record.insert(name, QJsonValue::Null);
                    break;
                case SQLITE_INTEGER:
                    record.insert(name, qint64(sqlite3_column_int64(stmt, column)));
                    break;
                case SQLITE_FLOAT:
                    record.insert(name, sqlite3_column_double(stmt, column));
                    break;
                case SQLITE_BLOB:
                    record.insert(
                        name, QString::fromLatin1(QByteArray(static_cast<const char *>(
                                                                 sqlite3_column_blob(stmt, column)),
                                                             sqlite3_column_bytes(stmt, column))
                                                      .toBase64()));
                    break;
                default:
                    record.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(
                                            sqlite3_column_text(stmt, column))));
                }
            }
            records.append(record);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return records;
}

QString sqlValue(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// A field as the collection holds it and as the old table held it are the same value: the
// same text, the same number (money to the last bit), both empty.
bool sameValue(const QJsonValue &imported, const QJsonValue &old)
{
    if (old.isNull() || imported.isNull())
        return old.isNull() && imported.isNull();
    if (old.isDouble())
        return imported.isDouble() && imported.toDouble() == old.toDouble();
    return imported.toString() == old.toString();
}

// Every file of a folder and below with its digest.
QMap<QString, QByteArray> digestsBelow(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        digests.insert(root.relativeFilePath(file), TableFiles::digest(file));
    }
    return digests;
}

void patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray littleShort(int value)
{
    return QByteArray(1, char(value & 0xff)) + char((value >> 8) & 0xff);
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
    const QDateTime m_now{QDate(2026, 12, 12), QTime(10, 30)};

    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    QString old(const QString &name = {}) const { return path(u"Gammel/"_s + name); }
    // The window asks for a backup only when the collection holds something.
    ParadoxImport::Imported import(const ParadoxImport::Found &found, bool withPictures = true,
                                   const Exchange::Progress &progress = {}, bool keep = true)
    {
        return ParadoxImport::import(
            found, withPictures, path(u"Program/Data"_s), path(u"Program/Billeder"_s),
            keep ? path(u"Program/Sikkerhedskopier"_s) : QString(), m_now, progress);
    }
    // The collection in the program folder: every file but the backups.
    QMap<QString, QByteArray> collection() const
    {
        QMap<QString, QByteArray> files = digestsBelow(path(u"Program/Data"_s));
        files.insert(digestsBelow(path(u"Program/Billeder"_s)));
        return files;
    }

private Q_SLOTS:
    // A program folder with an empty collection and the placeholder picture; an old
    // collection with every kind of field, and four of its pictures, beside it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir().mkpath(path(u"Program/Billeder"_s)));
        QVERIFY(QFile::copy(QStringLiteral(ALBUMINO_ASSETS_DIR "/Ingen.jpg"),
                            path(u"Program/Billeder/Ingen.jpg"_s)));
        QVERIFY(QDir::setCurrent(path(u"Program"_s)));
        QVERIFY(TDM::CreateDataFolderIfMissing());
        SKIP_WITHOUT_OLD_COLLECTIONS();
        QVERIFY(makeOldCollection(old(), {u"--fixture"_s, u"full"_s, u"--pictures"_s,
                                          QStringLiteral(ALBUMINO_ASSETS_DIR "/about.jpg")}));
    }

    void cleanup()
    {
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    // Every table comes in field by field: text in its code page, empty fields empty, money
    // to the cent, memos of any length whole; the stamps keep their numbers and new ones
    // continue after the old table's counter; pick lists hold each value once; the old
    // files are untouched.
    void everyFieldComesInAsItWas_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::newRow("Windows-1252") << 1252;
        QTest::newRow("DOS 850") << 850;
        QTest::newRow("DOS 865") << 865;
    }
    void everyFieldComesInAsItWas()
    {
        QFETCH(int, codePage);
        if (codePage != 1252) {
            QDir(old()).removeRecursively();
            QVERIFY(makeOldCollection(old(), {u"--fixture"_s, u"full"_s, u"--codepage"_s,
                                              QString::number(codePage), u"--pictures"_s,
                                              QStringLiteral(ALBUMINO_ASSETS_DIR "/about.jpg")}));
        }
        const QJsonObject expected = expectedIn(old());
        const QJsonObject tables = expected[u"tables"_s].toObject();
        const QMap<QString, QByteArray> oldFiles = digestsBelow(old());

        const ParadoxImport::Found found = ParadoxImport::examine(old());
        QCOMPARE(found.dataFolder, QDir(old(u"Data"_s)).absolutePath());
        QCOMPARE(found.picturesFolder, QDir(old(u"Billeder"_s)).absolutePath());
        QCOMPARE(found.tables.size(), 9);
        QVERIFY(found.missing.isEmpty());
        QVERIFY(found.skipped.isEmpty());
        const QJsonArray oldStamps = tables[u"Tmb_Mark.DB"_s][u"records"_s].toArray();
        QCOMPARE(found.stamps, oldStamps.size());
        QCOMPARE(found.pictures, expected[u"pictureCount"_s].toInt());
        QVERIFY(found.oldestYear > 1800 && found.newestYear >= found.oldestYear);

        const ParadoxImport::Imported imported = import(found, true, {}, false);
        QVERIFY(imported.previous.folder.isEmpty());
        QCOMPARE(imported.stamps, oldStamps.size());
        QCOMPARE(imported.pictures, found.pictures);
        QCOMPARE(digestsBelow(old()), oldFiles);

        // The stamps, by number.
        const QString data = path(u"Program/Data/"_s);
        const QList<QJsonObject> stamps = recordsOf(data + u"Tmb_Mark.DB"_s, u"Num"_s);
        QCOMPARE(stamps.size(), oldStamps.size());
        QList<QJsonObject> oldByNumber;
        for (const QJsonValue &stamp : oldStamps)
            oldByNumber.append(stamp.toObject());
        std::sort(oldByNumber.begin(), oldByNumber.end(), [](const auto &a, const auto &b) {
            return a[u"Num"_s].toInt() < b[u"Num"_s].toInt();
        });
        int longestNote = 0;
        for (int i = 0; i < stamps.size(); ++i) {
            for (auto field = oldByNumber[i].begin(); field != oldByNumber[i].end(); ++field)
                QVERIFY2(
                    sameValue(stamps[i].value(field.key()), field.value()),
                    qPrintable(
                        u"stamp %1, %2: %3 instead of %4"_s.arg(oldByNumber[i][u"Num"_s].toInt())
                            .arg(field.key(), stamps[i].value(field.key()).toVariant().toString(),
                                 field.value().toVariant().toString())));
            longestNote = std::max(longestNote, int(stamps[i][u"Notater"_s].toString().size()));
        }
        QVERIFY(longestNote > 10000);

        // The countries: the old list and each country a stamp names, once.
        QStringList countries;
        for (const QJsonValue &country : tables[u"Tmb_Land.db"_s][u"records"_s].toArray())
            if (!countries.contains(country[u"Land"_s].toString()))
                countries.append(country[u"Land"_s].toString());
        for (const QJsonObject &stamp : oldByNumber)
            if (!stamp[u"Land"_s].isNull() && !countries.contains(stamp[u"Land"_s].toString()))
                countries.append(stamp[u"Land"_s].toString());
        QStringList importedCountries;
        for (const QJsonObject &country : recordsOf(data + u"Tmb_Land.db"_s, u"rowid"_s))
            importedCountries.append(country[u"Land"_s].toString());
        std::sort(countries.begin(), countries.end());
        std::sort(importedCountries.begin(), importedCountries.end());
        QCOMPARE(importedCountries, countries);

        // The pick lists: each value once whatever its letter case, in the old order.
        for (const auto &[file, field] : {std::pair{u"Tmb_Kata.db"_s, u"Katalog"_s},
                                          {u"Tmb_Seri.db"_s, u"Serie"_s},
                                          {u"Tmb_Farv.db"_s, u"Farve"_s},
                                          {u"Tmb_Art.db"_s, u"Art"_s},
                                          {u"Tmb_Type.db"_s, u"Type"_s},
                                          {u"Tmb_Kval.db"_s, u"Kvalitet"_s}}) {
            QStringList values;
            QStringList folded;
            for (const QJsonValue &record : tables[file][u"records"_s].toArray()) {
                const QString value = record[field].toString();
                if (!record[field].isNull() && !folded.contains(value.toCaseFolded())) {
                    values.append(value);
                    folded.append(value.toCaseFolded());
                }
            }
            QStringList importedValues;
            for (const QJsonObject &record : recordsOf(data + file, u"rowid"_s))
                importedValues.append(record[field].toString());
            QCOMPARE(importedValues, values);
        }

        // The window's size and language.
        const QJsonObject config = tables[u"Config.DB"_s][u"records"_s][0].toObject();
        const QList<QJsonObject> configuration = recordsOf(data + u"Config.DB"_s, u"rowid"_s);
        QCOMPARE(configuration.size(), 1);
        for (const QString &field : {u"Hojde"_s, u"Bredde"_s, u"Sprog"_s})
            QCOMPARE(configuration.front()[field].toInt(), config[field].toInt());

        // The pictures, under the same numbers; the placeholder stays.
        for (const QJsonValue &number : expected[u"pictures"_s].toArray())
            QCOMPARE(TableFiles::digest(path(u"Program/Billeder/%1.jpg"_s.arg(number.toInt()))),
                     TableFiles::digest(old(u"Billeder/%1.jpg"_s.arg(number.toInt()))));
        QVERIFY(QFile::exists(path(u"Program/Billeder/Ingen.jpg"_s)));

        // A new stamp continues after the old table's counter.
        const int counter = tables[u"Tmb_Mark.DB"_s][u"autoIncrement"_s].toInt();
        QVERIFY(counter > oldByNumber.last()[u"Num"_s].toInt());
        {
            TDM dm;
            dm.OpenTables();
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"AFA"_s);
            dm.FrimTable->Post();
            QCOMPARE(dm.FrimTable->FieldByName(u"Num"_s)->AsInteger(), counter + 1);
        }
        QCOMPARE(QDir(path(u"Program"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({u"Billeder"_s, u"Data"_s}));
    }

    // A collection that holds stamps is written as a backup before the import replaces it;
    // without the old pictures, only the placeholder is left.
    void aCollectionWithStampsIsBackedUpFirst()
    {
        {
            TDM dm;
            dm.OpenTables();
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
            dm.LandTable->Post();
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"NK 1"_s);
            dm.FrimTable->Post();
        }
        QFile::copy(QStringLiteral(ALBUMINO_ASSETS_DIR "/about.jpg"),
                    path(u"Program/Billeder/1.jpg"_s));
        const ParadoxImport::Imported imported = import(ParadoxImport::examine(old()), false);
        QVERIFY(!imported.previous.folder.isEmpty());
        QCOMPARE(imported.previous.stamps, 1);
        QCOMPARE(imported.previous.pictures, 1);
        QCOMPARE(Backup::list(path(u"Program/Sikkerhedskopier"_s)).size(), 1);
        QCOMPARE(imported.pictures, 0);
        QCOMPARE(QDir(path(u"Program/Billeder"_s)).entryList(QDir::Files),
                 QStringList{u"Ingen.jpg"_s});
        QCOMPARE(sqlValue(path(u"Program/Data/Tmb_Land.db"_s),
                          u"SELECT COUNT(*) FROM Tmb_Land WHERE Land = 'Norge'"_s),
                 u"0"_s);
    }

    // The saved lists are the collector's, not the old tables': they stay, and the backup of
    // the collection as it was holds them too.
    void theSavedListsStay()
    {
        const QStringList lists{u"Fyrtårne ø"_s, u"Ärzte"_s};
        QVERIFY(KeptFiles::make(path(u"Program/Data/Albumino.db"_s), lists));
        {
            TDM dm;
            dm.OpenTables();
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"NK 1"_s);
            dm.FrimTable->Post();
        }
        const ParadoxImport::Imported imported = import(ParadoxImport::examine(old()), false);
        QVERIFY(imported.stamps > 1);
        QCOMPARE(KeptFiles::names(path(u"Program/Data/Albumino.db"_s)), lists);
        QCOMPARE(KeptFiles::names(QDir(imported.previous.folder).filePath(u"Data/Albumino.db"_s)),
                 lists);
        // Without saved lists there are none after the import either.
        QVERIFY(QFile::remove(path(u"Program/Data/Albumino.db"_s)));
        import(ParadoxImport::examine(old()), false, {}, false);
        QVERIFY(!QFileInfo::exists(path(u"Program/Data/Albumino.db"_s)));
    }

    // A table that does not read whole is named with what is wrong, and nothing changes:
    // neither when it is examined nor when it breaks between the question and the import.
    void aDamagedTableStopsEverything_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a table")
            << u"Tmb_Mark.DB"_s << u"text"_s << u"Tmb_Mark.DB: the file is not a Paradox table"_s;
        QTest::newRow("cut short") << u"Tmb_Mark.DB"_s << u"truncate"_s << u"Tmb_Mark.DB: block"_s;
        QTest::newRow("record count") << u"Tmb_Mark.DB"_s << u"count"_s
                                      << u"Tmb_Mark.DB: the table holds 12 records, its header "
                                         u"says 13"_s;
        QTest::newRow("blocks in a circle")
            << u"Tmb_Mark.DB"_s << u"circle"_s
            << u"Tmb_Mark.DB: the chain of blocks runs in a circle"_s;
        QTest::newRow("password") << u"Tmb_Kata.db"_s << u"password"_s
                                  << u"Tmb_Kata.db: the table is protected by a password"_s;
        QTest::newRow("code page") << u"Tmb_Seri.db"_s << u"codepage"_s
                                   << u"Tmb_Seri.db: the code page 1251 cannot be read"_s;
        QTest::newRow("record size")
            << u"Tmb_Land.db"_s << u"recordsize"_s << u"Tmb_Land.db: the fields take 30 bytes"_s;
        QTest::newRow("memo file missing")
            << u"Tmb_Mark.MB"_s << u"remove"_s << u"Tmb_Mark.DB: the memo of field "_s;
        QTest::newRow("memo file cut short")
            << u"Tmb_Mark.MB"_s << u"memotruncate"_s << u"Tmb_Mark.DB: the memo of field "_s;
    }
    void aDamagedTableStopsEverything()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const QString target = old(u"Data/"_s + file);
        const ParadoxImport::Found intact = ParadoxImport::examine(old());
        const QMap<QString, QByteArray> before = collection();

        QFile bytes(target);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        const QByteArray header = bytes.read(0x80);
        bytes.close();
        const int headerSize = uchar(header[2]) | uchar(header[3]) << 8;
        const int firstBlock = uchar(header[0x0e]) | uchar(header[0x0f]) << 8;
        const int blockSize = uchar(header[5]) * 1024;
        if (damage == u"text")
            QVERIFY(TableFiles::damage(target, u"random"_s));
        else if (damage == u"truncate")
            QVERIFY(bytes.resize(headerSize + blockSize + 100));
        else if (damage == u"count")
            patch(target, 0x06, QByteArray("\x0d\x00\x00\x00", 4));
        else if (damage == u"circle")
            patch(target, headerSize + qint64(firstBlock - 1) * blockSize, littleShort(firstBlock));
        else if (damage == u"password")
            patch(target, 0x25, QByteArray("\x12\x34\x56\x78", 4));
        else if (damage == u"codepage")
            patch(target, 0x6a, littleShort(1251));
        else if (damage == u"recordsize")
            patch(target, 0x00, littleShort(31));
        else if (damage == u"remove")
            QVERIFY(bytes.remove());
        else if (damage == u"memotruncate")
            QVERIFY(bytes.resize(6000));

        try {
            ParadoxImport::examine(old());
            QFAIL("the damaged table was read");
        } catch (const ParadoxImport::EImportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(message), error.what());
        }
        try {
            import(intact);
            QFAIL("the damaged table was imported");
        } catch (const ParadoxImport::EImportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(message), error.what());
        }
        QCOMPARE(collection(), before);
        QCOMPARE(QDir(path(u"Program"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({u"Billeder"_s, u"Data"_s}));
    }

    // A folder without the tables, and one that holds them in Data/, as the old program
    // folder does.
    void theOldFolderIsFoundEitherWay()
    {
        QCOMPARE(ParadoxImport::examine(old(u"Data"_s)).dataFolder,
                 QDir(old(u"Data"_s)).absolutePath());
        try {
            ParadoxImport::examine(old(u"Billeder"_s));
            QFAIL("a folder without tables was taken");
        } catch (const ParadoxImport::EImportError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"holds no table"_s), error.what());
        }
        // Only some of the tables: the rest are named, the lists stay empty.
        QVERIFY(QFile::remove(old(u"Data/Tmb_Type.db"_s)));
        QVERIFY(QFile::rename(old(u"Data/Tmb_Kval.db"_s), old(u"Data/TMB_KVAL.DB"_s)));
        const ParadoxImport::Found found = ParadoxImport::examine(old());
        QCOMPARE(found.missing, QStringList{u"Tmb_Type.db"_s});
        QCOMPARE(found.tables.size(), 8);
        import(found);
        QCOMPARE(sqlValue(path(u"Program/Data/Tmb_Type.db"_s), u"SELECT COUNT(*) FROM Tmb_Type"_s),
                 u"0"_s);
        QVERIFY(sqlValue(path(u"Program/Data/Tmb_Kval.db"_s), u"SELECT COUNT(*) FROM Tmb_Kval"_s)
                    .toInt() > 0);
    }

    // Cancelled while the new collection is built or while it is put in place: the collection
    // stays as it was and nothing is left beside it.
    void aCancelLeavesTheCollectionAsItWas_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("building") << 1;
        QTest::newRow("putting in place") << 4;
    }
    void aCancelLeavesTheCollectionAsItWas()
    {
        QFETCH(int, cancelAt);
        const ParadoxImport::Found found = ParadoxImport::examine(old());
        const QMap<QString, QByteArray> before = collection();
        int steps = 0;
        QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled,
                                 import(found, true, [&](int, int) { return ++steps < cancelAt; }));
        QCOMPARE(collection(), before);
        QCOMPARE(QDir(path(u"Program"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({u"Billeder"_s, u"Data"_s}));
    }

    // The restore's progress counts as the second half of an import's, which counts one
    // for each picture: tens of thousands of pictures must not overflow the share.
    void progressIsScaledWithoutOverflow_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("scaled");
        QTest::newRow("none done") << 0 << 50 << 50000 << 0;
        QTest::newRow("half") << 25 << 50 << 50001 << 25000;
        QTest::newRow("all of 50,000 pictures") << 50000 << 50000 << 50000 << 50000;
        QTest::newRow("most of 100,000 pictures") << 99999 << 100000 << 100000 << 99999;
        QTest::newRow("the largest counts") << INT_MAX - 1 << INT_MAX << INT_MAX << INT_MAX - 1;
        QTest::newRow("an empty total") << 0 << 0 << 50000 << 0;
    }
    void progressIsScaledWithoutOverflow()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, span);
        QFETCH(int, scaled);
        QCOMPARE(Exchange::scaled(done, total, span), scaled);
    }

    // Every input that once made the fuzzer fail reads or is refused: the table's length in
    // the first four bytes, the table, then its memo file.
    void everyFuzzFindingReadsOrIsRefused()
    {
        QDirIterator files(QStringLiteral(ALBUMINO_PARADOX_REGRESSIONS_DIR), QDir::Files);
        int count = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.size() >= 4);
            const auto tableSize = qsizetype(
                qMin<quint32>(quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 |
                                  quint32(uchar(bytes[2])) << 16 | quint32(uchar(bytes[3])) << 24,
                              quint32(bytes.size() - 4)));
            try {
                const Paradox::Table table(file.fileName(), bytes.mid(4, tableSize),
                                           bytes.mid(4 + tableSize));
                table.forEachRecord([](const QVariantList &) {});
            } catch (const Paradox::EParadoxError &) {
            }
            ++count;
        }
        QVERIFY(count > 0);
    }

    // The reader alone: a field the collection has no place for, or whose kind does not fit
    // the collection's, is reported and left out.
    void fieldsThatDoNotFitAreReported()
    {
        // The stamp table's Ialt field declared as text, in the copy of the old folder.
        const QString stamps = old(u"Data/Tmb_Mark.DB"_s);
        const Paradox::Table before = Paradox::Table::open(stamps);
        const int ialt = before.fieldIndex(u"Ialt"_s);
        QVERIFY(ialt > 0);
        const int fieldInfo = 0x78;
        // Alpha fields of 8 bytes are as long as the money field they replace.
        patch(stamps, fieldInfo + 2 * ialt, QByteArray("\x01\x08", 2));
        const ParadoxImport::Found found = ParadoxImport::examine(old());
        QCOMPARE(found.skipped.size(), 1);
        QCOMPARE(found.skipped.front().table, u"Tmb_Mark.DB"_s);
        QCOMPARE(found.skipped.front().field, u"Ialt"_s);
        QCOMPARE(found.skipped.front().type, u"A"_s);
        QVERIFY(!found.skipped.front().noPlace);
        import(found);
        QCOMPARE(sqlValue(path(u"Program/Data/Tmb_Mark.DB"_s),
                          u"SELECT COUNT(*) FROM Tmb_Mark WHERE Ialt IS NOT NULL"_s),
                 u"0"_s);
    }
};

QTEST_GUILESS_MAIN(TestImport)

#include "tst_import.moc"
