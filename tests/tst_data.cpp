/*
 * Tests TDM and the files of its collection, each run in a fresh temporary folder that init makes
 * the working folder, so the Data folder is built there and removed by cleanup. The tests cover a
 * first start, stamps tied to the current country, the order of catalogue numbers in each index,
 * the rebuilding of the indexes of an older stamp file, and the refusal of damaged files without
 * changing them. openAll opens the tables the way the program does. indexFields reads an index's
 * fields straight from the file through SQLite, outside TDM.
 */
#include "data/collectionschema.h"
#include "data/dm.h"
#include "store/databaseerror.h"
#include "tablefiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens the tables in the order the main window opens them.
void openAll(TDM &dm)
{
    // ConfigTable is opened before OpenTables, so every test sees the tables opened in the same
    // order as the program.
    dm.ConfigTable->Open();
    dm.OpenTables();
}

// The fields of an index of a table file, comma-separated.
QString indexFields(const QString &path, const char *index)
{
    // The file is opened read-only, so this check cannot itself change a file whose digest a test
    // compares afterwards.
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QStringList fields;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_prepare_v2(db, QByteArray("PRAGMA index_info(") + index + ')', -1, &stmt,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            fields.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2))));
    // sqlite3_finalize is a no-op on a null statement, so this is also right when the prepare
    // failed.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // For example, an index on (Katalog, Katalognr, Num) gives "Katalog,Katalognr,Num".
    return fields.join(u',');
}

} // namespace

class TestData : public QObject
{
    Q_OBJECT

private:
    // Made anew in init and released in cleanup, so every test starts from an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The working folder from before the test, restored in cleanup.
    QString m_previousFolder;

private Q_SLOTS:
    void init()
    {
        // A fixed Danish locale, so results don't depend on the regional settings of the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_previousFolder = QDir::currentPath();
        // The program finds its data relative to the working folder.
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // The old working folder is restored before the temporary folder is removed, so the
        // process never sits in a folder that no longer exists.
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    void firstStartCreatesTheCollection()
    {
        // What a first start killed half-way left behind.
        QVERIFY(QDir().mkpath(u".Data-new-a1B2c3/half"_s));
        // The first call builds the collection and returns true. The second finds Data already
        // there and returns false, leaving it alone.
        QVERIFY(TDM::CreateDataFolderIfMissing());
        QVERIFY(!TDM::CreateDataFolderIfMissing());
        // Data is expected to hold exactly nine files, one for each table file the collection is
        // made of.
        QCOMPARE(QDir(u"Data"_s).entryList(QDir::Files).size(), 9);
        // Nothing is left of the folder the tables were built in.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"Data"_s});

        TDM dm;
        // TDM names itself and its children, so findChild can reach a data source by its object
        // name, and a field object answers with the field's name.
        QCOMPARE(dm.objectName(), u"DM"_s);
        QCOMPARE(dm.findChild<TDataSource *>(u"FrimSource"_s), dm.FrimSource);
        QCOMPARE(dm.FrimTableKatalogvardi->FieldName(), u"Katalogvardi"_s);
        QCOMPARE(dm.FrimTableNotater->objectName(), u"FrimTableNotater"_s);
        openAll(dm);
        // A new configuration holds a single record with its starting values: height 768, width
        // 1024 and Sprog -1.
        QCOMPARE(dm.ConfigTable->RecordCount(), 1);
        QCOMPARE(dm.ConfigTable->FieldByName(u"Hojde"_s)->AsInteger(), 768);
        QCOMPARE(dm.ConfigTable->FieldByName(u"Bredde"_s)->AsInteger(), 1024);
        QCOMPARE(dm.ConfigTable->FieldByName(u"Sprog"_s)->AsInteger(), -1);
        for (TTable *table :
             {dm.LandTable, dm.FrimTable, dm.KataTable, dm.SerieTable, dm.FarveTable, dm.ArtTable,
              dm.TypeTable, dm.KvalitetTable, dm.FrimAllTable})
            QCOMPARE(table->RecordCount(), 0);
        // FrimAllTable is expected to expose 31 fields even while empty.
        QCOMPARE(dm.FrimAllTable->FieldCount(), 31);
    }

    void stampsFollowTheirCountry()
    {
        TDM::CreateDataFolderIfMissing();
        TDM dm;
        openAll(dm);
        for (const QString &name : {u"Danmark"_s, u"Norge"_s}) {
            // Two countries, so the test can move from one to the other and see the stamps change.
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(name);
            dm.LandTable->Post();
        }
        // Danmark is the current country from here on, and each stamp inserted below belongs to
        // it.
        dm.LandTable->First();
        std::set<int> numbers;
        for (int i = 0; i < 3; ++i) {
            dm.FrimTable->Insert();
            // A new stamp shows its country before anything is typed.
            QCOMPARE(dm.FrimTableLand->AsString(), u"Danmark"_s);
            // Katalog takes 20 characters. One more throws EDatabaseError instead of being cut
            // off.
            dm.FrimTableKatalog->setAsString(QString(20, u'k'));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     dm.FrimTableKatalog->setAsString(QString(21, u'k')));
            dm.FrimTable->Post();
            // Each Post assigns Num, and the set collects the three numbers to show they are
            // distinct.
            numbers.insert(dm.FrimTableNum->AsInteger());
        }
        QCOMPARE(numbers.size(), size_t(3));
        QCOMPARE(dm.FrimTable->RecordCount(), 3);
        dm.FrimTable->First();
        // The std::set holds the numbers in ascending order. After the first record is deleted,
        // the current record is the one whose Num is the second smallest of the three.
        dm.FrimTable->Delete();
        QCOMPARE(dm.FrimTableNum->AsInteger(), *std::next(numbers.begin()));

        dm.LandTable->Last();
        // With Norge current, FrimTable shows none of the stamps of Danmark.
        QCOMPARE(dm.FrimTable->RecordCount(), 0);
        dm.FrimAllTable->Close();
        // FrimAllTable is reopened before it is counted. Three stamps were posted and one deleted,
        // which leaves 2.
        dm.FrimAllTable->Open();
        QCOMPARE(dm.FrimAllTable->RecordCount(), 2);
    }

    void catalogueNumbersFollowTheirNaturalOrder()
    {
        // Catalogue numbers as collectors write them, in the order they should be listed.
        const QStringList ordered{QString(), u"0"_s,   u"1"_s,    u"1-4"_s, u"2"_s,   u"2a"_s,
                                  u"2B"_s,   u" 3"_s,  u"007"_s,  u"10"_s,  u"12"_s,  u"12 a"_s,
                                  u"12a"_s,  u"100"_s, u"1001"_s, u"D4"_s,  u"D38"_s, u"II"_s,
                                  u"III"_s,  u"IV"_s,  u"MS12"_s};
        // Entered in a muddled order, half before the overview opens and half while it is
        // open, so that both the full sort and the placing of one record are checked.
        QStringList entered = ordered;
        // Reversing and then rotating by 7 makes the 21 numbers start at "100", "12a", "12 a" and
        // end with "D38", "D4", "1001".
        std::reverse(entered.begin(), entered.end());
        std::rotate(entered.begin(), entered.begin() + 7, entered.end());
        QVERIFY(TDM::CreateDataFolderIfMissing());
        TDM dm;
        openAll(dm);
        dm.LandTable->Append();
        dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
        dm.LandTable->Post();
        const auto enter = [&](const QString &catalogue, const QString &number,
                               const QString &series) {
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(catalogue);
            dm.FrimTableSerie->setAsString(series);
            // A null number leaves Katalognr unset. In the listings it reads back as a null
            // QString, which is the first entry of ordered.
            if (!number.isNull())
                dm.FrimTableKatalognr->setAsString(number);
            dm.FrimTable->Post();
        };
        // Another catalogue and another series, which come after within each order.
        enter(u"Facit"_s, u"1"_s, u"Zebra"_s);
        for (qsizetype i = 0; i < entered.size(); ++i) {
            // With 21 numbers the index is set at i == 10, so "1-4" and the ten numbers after it
            // are placed while FrimAllTable is open and sorted.
            if (i == entered.size() / 2) {
                dm.FrimAllTable->setIndexName(u"IndexKatalog"_s);
                dm.FrimAllTable->First();
            }
            enter(u"AFA"_s, entered[i], u"Dyr"_s);
        }
        const auto listed = [&](const QString &index) {
            TTable &all = *dm.FrimAllTable;
            all.setIndexName(index);
            QStringList numbers;
            // The loop runs from First until Eof, so it reads every record of the table in the
            // order of the chosen index.
            for (all.First(); !all.Eof(); all.Next())
                numbers.append(all.FieldByName(u"Katalognr"_s)->IsNull()
                                   ? QString()
                                   : all.FieldByName(u"Katalognr"_s)->AsString());
            return numbers;
        };
        // The 21 AFA numbers in their order, followed by the one Facit record.
        const QStringList expected = ordered + QStringList{u"1"_s};
        QCOMPARE(listed(u"IndexKatalog"_s), expected);
        // Within a series (and a kind) the same order, catalogue by catalogue.
        QCOMPARE(listed(u"IndexSerie"_s), expected);
        // Only the first 21 entries are compared, so the Facit record's place under IndexArt is
        // not checked.
        QCOMPARE(listed(u"IndexArt"_s).mid(0, ordered.size()), ordered);
        dm.FrimAllTable->Close();
        // The index is chosen while the table is closed, to check that it applies when the table
        // opens, not only when it is switched on an open table.
        dm.FrimAllTable->setIndexName(u"IndexKatalog"_s);
        dm.FrimAllTable->Open();
        QCOMPARE(listed(u"IndexKatalog"_s), expected);
    }

    void aCollectionOfAnEarlierVersionGetsTheNewOrders()
    {
        // The stamp file as earlier versions made it: the orders by catalogue, series and
        // kind ended with the number alone.
        QVERIFY(TDM::CreateDataFolderIfMissing());
        const QString stamps = u"Data/Tmb_Mark.DB"_s;
        // runSql returns an empty string when the SQL ran without error. These two statements
        // leave IndexKatalog and IndexSerie ending with Num alone.
        QCOMPARE(TableFiles::runSql(stamps,
                                    u"DROP INDEX IndexKatalog; DROP INDEX IndexSerie; "
                                    u"CREATE INDEX IndexKatalog ON Tmb_Mark (Katalog, Num); "
                                    u"CREATE INDEX IndexSerie ON Tmb_Mark (Serie, Num)"_s),
                 QString());
        {
            // The inner block destroys dm before the file is inspected, so the opening has
            // finished and its tables are closed.
            TDM dm;
            openAll(dm);
        }
        const auto fieldsOf = [&](const char *index) { return indexFields(stamps, index); };
        // After one opening, each of the three indexes lists Katalognr between Katalog and Num.
        QCOMPARE(fieldsOf("IndexKatalog"), u"Katalog,Katalognr,Num"_s);
        QCOMPARE(fieldsOf("IndexSerie"), u"Serie,Katalog,Katalognr,Num"_s);
        QCOMPARE(fieldsOf("IndexArt"), u"Art,Katalog,Katalognr,Num"_s);
        // Once up to date, opening writes nothing.
        const QByteArray before = TableFiles::digest(stamps);
        {
            TDM dm;
            openAll(dm);
        }
        // The digest is taken after a second opening and must equal the one from before it, byte
        // for byte.
        QCOMPARE(TableFiles::digest(stamps), before);
    }

    void aDamagedCollectionIsRefusedAndKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        // The damage column names what TableFiles::damage does to the file: remove it, empty it,
        // fill it with random bytes, cut it short, or drop a field.
        QTest::newRow("missing file") << "Tmb_Seri.db"
                                      << "remove";
        QTest::newRow("zero bytes") << "Tmb_Mark.DB"
                                    << "empty";
        QTest::newRow("random bytes") << "Tmb_Mark.DB"
                                      << "random";
        QTest::newRow("truncated") << "Tmb_Mark.DB"
                                   << "truncate";
        QTest::newRow("a field missing") << "Tmb_Mark.DB"
                                         << "drop Ialt";
        QTest::newRow("configuration without Sprog") << "Config.DB"
                                                     << "drop Sprog";
    }

    void aDamagedCollectionIsRefusedAndKept()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QVERIFY(TDM::CreateDataFolderIfMissing());
        {
            TDM dm;
            openAll(dm);
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
            dm.LandTable->Post();
            // 400 records with 200-character notes give the stamp file enough stored data for the
            // truncate damage to cut into.
            for (int i = 0; i < 400; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableNotater->setAsString(QString(200, u'n'));
                dm.FrimTable->Post();
            }
        }
        const QString path = QDir(u"Data"_s).filePath(file);
        // The data module of the block above is already destroyed here, so no table holds the file
        // while it is damaged.
        QVERIFY(TableFiles::damage(path, damage));
        // Digests of every file in Data, taken after the damage, to show later that refusing the
        // collection changed nothing.
        const auto before = TableFiles::folderDigests(u"Data"_s);

        // A damaged collection still counts as present, so nothing is rebuilt over it.
        QVERIFY(!TDM::CreateDataFolderIfMissing());
        TDM dm;
        try {
            openAll(dm);
            // A truncated file may open; reading all of it must then fail.
            for (dm.FrimAllTable->First(); !dm.FrimAllTable->Eof(); dm.FrimAllTable->Next())
                dm.FrimAllTable->FieldByName(u"Notater"_s)->AsString();
            // Reached only when the opening and the full read both succeed, which means the damage
            // went unnoticed.
            QFAIL("the damage should have been reported");
        } catch (const EDatabaseError &error) {
            // The error must name the damaged file. The message is printed when it does not.
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        }
        // Every file, damaged or not, is left exactly as it was.
        QCOMPARE(TableFiles::folderDigests(u"Data"_s), before);
    }
};

// Runs the tests without creating a GUI application, since no widgets are used here.
QTEST_GUILESS_MAIN(TestData)

#include "tst_data.moc"
