// A collector's spreadsheet into the collection: each row read with the record rules of a
// save, the overview's export coming back as it went, and the import written as one step,
// all of it or none.

#include "collection/collection.h"
#include "data/collectionschema.h"
#include "data/dm.h"
#include "exchange/exportrecords.h"
#include "store/databaseerror.h"
#include "tablefiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestSheetImport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Folders m_folders;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<Collection> m_collection;

    TDM &dm() { return *m_dm; }
    Collection &collection() { return *m_collection; }

    // "Danmark" with AFA 1..5 ("Julemærker" the first, "Europa" the rest); stamp i has i
    // unused copies at 2,50. "Sverige" has Facit 10.
    void addStamps()
    {
        const auto country = [&](const QString &name) {
            dm().LandTable->Append();
            dm().LandTable->FieldByName(u"Land"_s)->setAsString(name);
            dm().LandTable->Post();
        };
        const auto stamp = [&](const QString &catalogue, const QString &number,
                               const QString &series, int unused) {
            dm().FrimTable->Append();
            dm().FrimTableKatalog->setAsString(catalogue);
            dm().FrimTableKatalognr->setAsString(number);
            dm().FrimTableSerie->setAsString(series);
            dm().FrimTableUbrugt->setAsInteger(unused);
            dm().FrimTableVaerdiUbrugt->setAsFloat(2.5);
            dm().FrimTableNotater->setAsString(u"Fra \"onkel\";\nhæftet"_s);
            dm().FrimTable->Post();
        };
        country(u"Danmark"_s);
        for (int i = 1; i <= 5; ++i)
            stamp(u"AFA"_s, QString::number(i), i == 1 ? u"Julemærker"_s : u"Europa"_s, i);
        country(u"Sverige"_s);
        stamp(u"Facit"_s, u"10"_s, u"Kungar"_s, 1);
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Danmark"_s));
    }

    QMap<QString, QStringList> collectionRows()
    {
        QMap<QString, QStringList> rows;
        for (const TTableDef *table : CollectionSchema::all())
            rows.insert(table->fileName,
                        TableFiles::contents(QDir(m_folders.data).filePath(table->fileName)));
        return rows;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_dir->path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // A request for the CSV text: the first row heads the columns, which name these fields.
    SheetImport::Request requestFor(const QByteArray &csv, const QStringList &fields)
    {
        SheetImport::Request request;
        request.path = writeFile(u"stamps.csv"_s, csv);
        request.columnFields = fields;
        request.defaultCountry = u"Danmark"_s;
        return request;
    }

    QString stampValue(const std::vector<QVariant> &stamp, const QString &field)
    {
        return TField::textOf(stamp.at(size_t(dm().FrimAllTable->FieldByName(field)->Index())),
                              dm().FrimAllTable->FieldByName(field)->DataType());
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(u"Program/Billeder"_s));
        m_folders = Folders::inProgramFolder(QDir(m_dir->path()).filePath(u"Program"_s));
        QVERIFY(Collection::prepare(m_folders));
        m_dm = std::make_unique<TDM>(m_folders.data);
        m_collection = std::make_unique<Collection>(*m_dm, m_folders);
        dm().ConfigTable->Open();
        dm().OpenTables();
    }

    void cleanup()
    {
        m_collection.reset();
        m_dm.reset();
        m_dir.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Each cell read as the stamp page would take it typed, in the regional settings' form or
    // the plain one, or the row refused with the reason; the record rules fill in the rest.
    void rowsAreReadAsTheStampPageReadsThem_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("row"); // Katalog;Katalognr;Ubrugt;Værdi ubrugt
        QTest::addColumn<QString>("unused");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("problem"); // -1: none

        const int none = -1;
        const auto problem = [](SheetImport::Problem p) { return int(p); };
        QTest::newRow("decimal comma") << u"da_DK"_s << QByteArray("AFA;7;3;12,50") << u"3"_s
                                       << u"12.5"_s << u"37.5"_s << none;
        QTest::newRow("decimal point under Danish settings")
            << u"da_DK"_s << QByteArray("AFA;7;3;12.50") << u"3"_s << u"12.5"_s << u"37.5"_s
            << none;
        QTest::newRow("grouped, with kr after") << u"da_DK"_s << QByteArray("AFA;7;2;1.250,00 kr.")
                                                << u"2"_s << u"1250"_s << u"2500"_s << none;
        QTest::newRow("kr before") << u"da_DK"_s << QByteArray("AFA;7;1;kr 4,75") << u"1"_s
                                   << u"4.75"_s << u"4.75"_s << none;
        QTest::newRow("decimal comma under English settings")
            << u"en_GB"_s << QByteArray("AFA;7;3;12,50") << u"3"_s << u"12.5"_s << u"37.5"_s
            << none;
        QTest::newRow("plain form, C settings")
            << u"C"_s << QByteArray("AFA;7;4;0.25") << u"4"_s << u"0.25"_s << u"1"_s << none;
        QTest::newRow("empty count and value become 0")
            << u"da_DK"_s << QByteArray("AFA;7;;") << u"0"_s << u"0"_s << u"0"_s << none;
        QTest::newRow("catalogue number longer than its field")
            << u"da_DK"_s << QByteArray("AFA;12345678901;1;1") << QString() << QString()
            << QString() << problem(SheetImport::Problem::TooLong);
        QTest::newRow("a word where a count belongs")
            << u"da_DK"_s << QByteArray("AFA;7;tre;1") << QString() << QString() << QString()
            << problem(SheetImport::Problem::NotANumber);
        QTest::newRow("a count with decimals")
            << u"da_DK"_s << QByteArray("AFA;7;2,5;1") << QString() << QString() << QString()
            << problem(SheetImport::Problem::NotWhole);
        QTest::newRow("a count beyond the field")
            << u"da_DK"_s << QByteArray("AFA;7;40000;1") << QString() << QString() << QString()
            << problem(SheetImport::Problem::OutOfRange);
        QTest::newRow("a value that is no amount")
            << u"da_DK"_s << QByteArray("AFA;7;1;12,50 euro") << QString() << QString() << QString()
            << problem(SheetImport::Problem::NotANumber);
    }

    void rowsAreReadAsTheStampPageReadsThem()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, row);
        QFETCH(QString, unused);
        QFETCH(QString, value);
        QFETCH(QString, total);
        QFETCH(int, problem);
        QLocale::setDefault(QLocale(locale));
        addStamps();
        const SheetImport::Plan plan = collection().planSheetImport(
            requestFor("Katalog;Katalognr.;Ubrugt;V\xC3\xA6rdi ubrugt\r\n" + row + "\r\n",
                       {u"Katalog"_s, u"Katalognr"_s, u"Ubrugt"_s, u"VaerdiUbrugt"_s}));
        if (problem >= 0) {
            QCOMPARE(plan.refused, 1);
            QCOMPARE(plan.added, 0);
            QVERIFY(!plan.problems.empty());
            QCOMPARE(int(plan.problems.front().problem), problem);
            QCOMPARE(plan.problems.front().row, 1);
            return;
        }
        QCOMPARE(plan.added, 1);
        QCOMPARE(plan.stamps.size(), size_t(1));
        QLocale::setDefault(QLocale::c());
        const std::vector<QVariant> &stamp = plan.stamps.front().after;
        QCOMPARE(stampValue(stamp, u"Land"_s), u"Danmark"_s);
        QCOMPARE(stampValue(stamp, u"Ubrugt"_s), unused);
        QCOMPARE(stampValue(stamp, u"VaerdiUbrugt"_s), value);
        QCOMPARE(stampValue(stamp, u"Ialt"_s), total);
        for (const QString &zero : {u"Stemplet"_s, u"Ustemplet"_s, u"VaerdiStemplet"_s})
            QCOMPARE(stampValue(stamp, zero), u"0"_s);
    }

    // New countries join the country list and new values their pick lists, each once and
    // whatever its letter case; a country the collection has is written as it has it.
    void countriesAndPickListsFollowTheStamps()
    {
        addStamps();
        const QMap<QString, QStringList> before = collectionRows();
        SheetImport::Plan plan = collection().planSheetImport(
            requestFor("Land,Katalog,Katalognr,Serie,Farve\n"
                       "Norge,NK,1,Haakon,R\xC3\xB8"
                       "d\n"
                       "norge,NK,2,haakon,R\xC3\xB8"
                       "d\n"
                       "DANMARK,afa,6,EUROPA,\n"
                       ",AFA,7,Europa,Bl\xC3\xA5\n"
                       "\n"
                       ",,,,\n",
                       {u"Land"_s, u"Katalog"_s, u"Katalognr"_s, u"Serie"_s, u"Farve"_s}));
        QCOMPARE(plan.added, 4);
        QCOMPARE(plan.refused, 0);
        QCOMPARE(plan.newCountries, QStringList{u"Norge"_s});
        const std::vector<std::pair<QString, QString>> values{{u"Katalog"_s, u"NK"_s},
                                                              {u"Serie"_s, u"Haakon"_s},
                                                              {u"Farve"_s, u"Rød"_s},
                                                              {u"Farve"_s, u"Blå"_s}};
        QCOMPARE(plan.newValues, values);
        QCOMPARE(stampValue(plan.stamps[2].after, u"Land"_s), u"Danmark"_s);
        QCOMPARE(stampValue(plan.stamps[3].after, u"Land"_s), u"Danmark"_s);
        QCOMPARE(collectionRows(), before); // nothing is written by a plan

        collection().importSheet(plan);
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Norge"_s));
        QCOMPARE(dm().FrimTable->RecordCount(), 2);
        QVERIFY(dm().FarveTable->Locate(u"Farve"_s, u"Blå"_s));
        QCOMPARE(dm().SerieTable->RecordCount(), 4); // Julemærker, Europa, Kungar, Haakon
        QCOMPARE(dm().FrimAllTable->RecordCount(), 10);

        // Without a country to put them in, stamps that name none are refused.
        SheetImport::Request request = requestFor("Katalog\nAFA\n", {u"Katalog"_s});
        request.defaultCountry.clear();
        plan = collection().planSheetImport(request);
        QCOMPARE(plan.refused, 1);
        QCOMPARE(plan.problems.front().problem, SheetImport::Problem::NoCountry);
    }

    // The overview's export comes back as it went; three stamps changed since are put back as
    // the file has them, and the import is one step that is taken back and again.
    void theExportComesBackAsItWent_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("CSV") << u"oversigt.csv"_s;
        QTest::newRow("Excel workbook") << u"oversigt.xlsx"_s;
    }

    void theExportComesBackAsItWent()
    {
        QFETCH(QString, fileName);
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        addStamps();
        QList<Export::Column> columns;
        QStringList fields;
        for (const QString &field :
             {u"Land"_s, u"Katalog"_s, u"Katalognr"_s, u"Ubrugt"_s, u"Stemplet"_s, u"Serie"_s,
              u"Aarstal"_s, u"Ialt"_s, u"VaerdiUbrugt"_s, u"VaerdiStemplet"_s, u"Num"_s,
              u"Notater"_s}) {
            columns.append({field, field});
            fields.append(field == u"Ialt"_s ? QString() : field);
        }
        const QString path = QDir(m_dir->path()).filePath(fileName);
        QCOMPARE(collection().exportOverview(columns, path, QLocale()), 6);
        const QMap<QString, QStringList> exported = collectionRows();

        SheetImport::Request request;
        request.path = path;
        request.columnFields = fields;
        request.defaultCountry = u"Danmark"_s;
        SheetImport::Plan plan = collection().planSheetImport(request);
        QCOMPARE(plan.changed, 0);
        QCOMPARE(plan.unchanged, 6);
        QCOMPARE(plan.added + plan.refused, 0);

        // Another program changes three stamps: a count, a value and a text.
        const QString stamps = QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s);
        QCOMPARE(TableFiles::runSql(stamps, u"UPDATE Tmb_Mark SET Ubrugt = 9 WHERE Katalognr = '2';"
                                            u"UPDATE Tmb_Mark SET VaerdiUbrugt = 7 WHERE "
                                            u"Katalognr = '3';"
                                            u"UPDATE Tmb_Mark SET Serie = 'Jul' WHERE "
                                            u"Katalognr = '10'"_s),
                 QString());
        dm().FrimAllTable->Refresh();
        const QMap<QString, QStringList> changed = collectionRows();
        plan = collection().planSheetImport(request);
        QCOMPARE(plan.changed, 3);
        QCOMPARE(plan.unchanged, 3);
        QVERIFY(plan.newCountries.isEmpty());
        collection().importSheet(plan);
        // Put back as exported, after a backup of the collection as it was.
        QCOMPARE(collectionRows(), exported);
        QVERIFY(!collection().backups(collection().backupFolder()).isEmpty());
        QCOMPARE(collection().stepToUndo()->kind, Change::Kind::SheetImported);
        QCOMPARE(collection().stepToUndo()->what, fileName);
        collection().undo();
        QCOMPARE(collectionRows(), changed);
        collection().redo();
        QCOMPARE(collectionRows(), exported);
    }

    // A number names the stamp a row updates; one the collection lacks, or a second row with
    // the same number, is refused.
    void numbersNameTheStampsTheyUpdate()
    {
        addStamps();
        const qint64 first = dm().FrimTableNum->AsInteger();
        const SheetImport::Plan plan = collection().planSheetImport(
            requestFor(u"Nummer;Motiv\n%1;Skib\n%1;Tog\n99999;Fly\n;Bil\n"_s.arg(first).toUtf8(),
                       {u"Num"_s, u"Motiv"_s}));
        QCOMPARE(plan.changed, 1);
        QCOMPARE(plan.added, 1);
        QCOMPARE(plan.refused, 2);
        QCOMPARE(plan.problems.size(), size_t(2));
        QCOMPARE(plan.problems[0].problem, SheetImport::Problem::RepeatedStamp);
        QCOMPARE(plan.problems[0].row, 2);
        QCOMPARE(plan.problems[1].problem, SheetImport::Problem::UnknownStamp);
        QCOMPARE(plan.problems[1].row, 3);
        QCOMPARE(stampValue(plan.stamps[1].after, u"Motiv"_s), u"Skib"_s);
    }

    // A stamp another program changed after the plan was made stops the import whole: no
    // stamp, country or pick-list value is written, and there is no step.
    void nothingIsWrittenWhenAStampChangedMeanwhile()
    {
        addStamps();
        const qint64 first = dm().FrimTableNum->AsInteger();
        SheetImport::Plan plan = collection().planSheetImport(requestFor(
            u"Nummer;Land;Katalog;Serie\n%1;Island;AFA;Ny\n;Island;Facit;Nyere\n"_s.arg(first)
                .toUtf8(),
            {u"Num"_s, u"Land"_s, u"Katalog"_s, u"Serie"_s}));
        QCOMPARE(plan.changed + plan.added, 2);
        const QString stamps = QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s);
        QCOMPARE(TableFiles::runSql(
                     stamps, u"UPDATE Tmb_Mark SET Motiv = 'Ørn' WHERE Num = %1"_s.arg(first)),
                 QString());
        const QMap<QString, QStringList> before = collectionRows();
        const HistoryStep *last = collection().stepToUndo();
        QVERIFY_THROWS_EXCEPTION(EChangedMeanwhile, collection().importSheet(plan));
        QCOMPARE(collectionRows(), before);
        QCOMPARE(collection().stepToUndo(), last);
    }

    // Cancelled while it backs up or writes, the import leaves the collection as it was: with a
    // single stamp the only report of the writing is its last, which must still stop it.
    void aCancelledImportWritesNothing_data()
    {
        QTest::addColumn<bool>("whileWriting");
        QTest::newRow("during the backup") << false;
        QTest::newRow("while the stamps are written") << true;
    }

    void aCancelledImportWritesNothing()
    {
        QFETCH(bool, whileWriting);
        addStamps();
        SheetImport::Plan plan = collection().planSheetImport(
            requestFor("Land;Katalog\nFinland;Facit\n", {u"Land"_s, u"Katalog"_s}));
        QCOMPARE(plan.added, 1);
        const QMap<QString, QStringList> before = collectionRows();
        const HistoryStep *last = collection().stepToUndo();
        bool writing = false;
        QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled,
                                 collection().importSheet(plan, [&](int done, int total) {
                                     // The backup reports the first half.
                                     writing = done >= total / 2;
                                     return whileWriting && !writing;
                                 }));
        QCOMPARE(writing, whileWriting);
        QCOMPARE(collectionRows(), before);
        QCOMPARE(collection().stepToUndo(), last);
    }

    // An import of new stamps taken back removes them with the countries and values they
    // brought; taken again, they come back under their own numbers.
    void addedStampsGoAndComeBackWithTheirNumbers()
    {
        addStamps();
        const QMap<QString, QStringList> before = collectionRows();
        SheetImport::Plan plan = collection().planSheetImport(
            requestFor("Land;Katalog;Katalognr\nFinland;Facit;1\nFinland;Facit;2\n",
                       {u"Land"_s, u"Katalog"_s, u"Katalognr"_s}));
        collection().importSheet(plan);
        const QMap<QString, QStringList> after = collectionRows();
        QVERIFY(after != before);
        collection().undo();
        QCOMPARE(collectionRows(), before);
        collection().redo();
        QCOMPARE(collectionRows(), after);
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Finland"_s));
        QCOMPARE(dm().FrimTable->RecordCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
