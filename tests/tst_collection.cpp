// The collection's commands without a window: they work in the program's own folders
// wherever the process was started, and they leave the tables as the windows expect them.

#include "collection/collection.h"
#include "collection/picturefile.h"
#include "data/collectionschema.h"
#include "data/dm.h"
#include "exchange/collectionfiles.h"
#include "keptfiles.h"
#include "store/databaseerror.h"
#include "store/recordlist.h"
#include "tablefiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

// Registers Condition as a meta-type so data rows can carry Condition values and lists of them
// through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Condition)

namespace {

// Lists the folder's names, hidden ones included, without "." and "..". A QDir made from a path
// sorts by name ignoring case, so callers can compare against a fixed list such as Albumino.ini,
// Billeder, Data, Sikkerhedskopier.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A small picture as a scanner or camera would write it.
// A small picture of one colour in the given format ("JPG", "PNG", "BMP").
QByteArray pictureOf(Qt::GlobalColor colour, const char *format = "JPG")
{
    // A 32 by 24 image filled with one colour, so any pixel read back later carries that colour,
    // within what JPEG compression leaves of it.
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The picture is encoded into memory rather than a file, so callers can hand the bytes
    // straight to addPictures or to writeFile.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// The same dark green 32 by 24 JPEG at quality 90 as pictureOf(Qt::darkGreen). Dark green is not
// among the colours shownPictures names, so such a picture shows as "?" there.
QByteArray smallJpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Conditions of "Avanceret søgning".
Condition onText(Condition::Test test, const QString &field, const QString &text = {})
{
    // Only the test, the field and the text are set; number and upTo keep Condition's defaults.
    Condition condition;
    condition.test = test;
    condition.field = field;
    condition.text = text;
    return condition;
}

// upTo is the upper end for a Between test, as in the row that asks for 1934 to 1935; every other
// test leaves it at 0.
Condition onNumber(Condition::Test test, const QString &field, double number, double upTo = 0)
{
    Condition condition;
    condition.test = test;
    condition.field = field;
    condition.number = number;
    condition.upTo = upTo;
    return condition;
}

// A condition with neither a field nor a value, for tests on the stamp as a whole: its copies or
// its pictures.
Condition onStamp(Condition::Test test)
{
    Condition condition;
    condition.test = test;
    return condition;
}

// A relative path resolves against the current folder, which init sets to Elsewhere, so
// writeFile(u"chosen.jpg"_s, ...) lands there. A failed open records a test failure but returns
// only from this helper, so the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the order in which lists() hands the lists over, so a caller can compare it directly or
// sort it first.
QStringList namesOf(const QList<SavedList> &lists)
{
    QStringList names;
    for (const SavedList &list : lists)
        names.append(list.name);
    return names;
}

} // namespace

// Each test slot runs between init and cleanup on a fresh temporary tree, with its own Program
// folder and its own current folder.
class TestCollection : public QObject
{
    Q_OBJECT

private:
    // Root of the tree that holds Program and Elsewhere. Resetting the pointer deletes the whole
    // tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The process's current folder before init changed it. cleanup goes back to it before the
    // temporary tree is deleted.
    QString m_previousFolder;
    // Program folder paths derived by Folders::inProgramFolder. The tests use data, pictures,
    // backups, program and settingsFile from it.
    Folders m_folders;
    // The working folder, apart from the program folder as a start from a terminal has it.
    QString m_elsewhere;
    // The tables, opened on m_folders.data. m_collection holds a reference to it, so it must
    // outlive m_collection.
    std::unique_ptr<TDM> m_dm;
    // Built on *m_dm and m_folders; cleanup and theIndexCatchesUpWithWhateverHappened reset it
    // before m_dm.
    std::unique_ptr<Collection> m_collection;

    TDM &dm() { return *m_dm; }
    Collection &collection() { return *m_collection; }

    // "Côte d'Ivoire" with stamps AFA 0..3 and "Danmark" with AFA 0; stamp i has i + 1
    // unused copies at 1,25. The first stamp's series is "Children's Day", the rest "Europa".
    void addStamps()
    {
        // Five stamps in all, four under Côte d'Ivoire and one under Danmark. The unused copies
        // run 1+2+3+4 = 10 and 1, so at 1.25 each the countries sum to 12.5 and 1.25, and the
        // collection to 13.75.
        for (const auto &[country, count] :
             {std::pair{u"Côte d'Ivoire"_s, 4}, std::pair{u"Danmark"_s, 1}}) {
            // Each country is posted before its stamps are appended.
            dm().LandTable->Append();
            dm().LandTable->FieldByName(u"Land"_s)->setAsString(country);
            dm().LandTable->Post();
            for (int i = 0; i < count; ++i) {
                dm().FrimTable->Append();
                // The catalogue text runs from "AFA 0" up, so both countries have an "AFA 0" and a
                // catalogue value is not unique across the collection.
                dm().FrimTableKatalog->setAsString(u"AFA %1"_s.arg(i));
                // The count > 1 check keeps Danmark's single stamp under "Europa". "Europa"
                // therefore holds Côte d'Ivoire's three stamps with 2, 3 and 4 copies plus
                // Danmark's one copy: 10 copies, 12.5.
                dm().FrimTableSerie->setAsString(i == 0 && count > 1 ? u"Children's Day"_s
                                                                     : u"Europa"_s);
                dm().FrimTableUbrugt->setAsInteger(i + 1);
                dm().FrimTableVaerdiUbrugt->setAsFloat(1.25);
                dm().FrimTable->Post();
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        // Program/Billeder exists before prepare runs. Elsewhere becomes the current folder,
        // standing apart from the program folder.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(u"Program/Billeder"_s));
        QVERIFY(QDir(m_dir->path()).mkpath(u"Elsewhere"_s));
        m_elsewhere = QDir(m_dir->path()).filePath(u"Elsewhere"_s);
        // Saved before the folder changes, so cleanup can go back even when a later QVERIFY in
        // init fails.
        m_previousFolder = QDir::currentPath();
        // With the current folder moved away from Program, any file a command writes by a relative
        // path turns up in Elsewhere, where everyCommandWorksInTheProgramFolder looks for it.
        QVERIFY(QDir::setCurrent(m_elsewhere));
        m_folders = Folders::inProgramFolder(QDir(m_dir->path()).filePath(u"Program"_s));
        // prepare has to succeed before the tables are built on the data folder.
        QVERIFY(Collection::prepare(m_folders));
        m_dm = std::make_unique<TDM>(m_folders.data);
        m_collection = std::make_unique<Collection>(*m_dm, m_folders);
        // The configuration table is opened before the other tables. The reopening in
        // theIndexCatchesUpWithWhateverHappened and aCountryOnlyStampsNameJoinsTheList follows the
        // same order.
        dm().ConfigTable->Open();
        dm().OpenTables();
    }

    void cleanup()
    {
        // Teardown runs in reverse order of building: the collection before the tables it refers
        // to, then the current folder back, and only then the temporary tree, because the current
        // folder lies inside it.
        m_collection.reset();
        m_dm.reset();
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    // Runs the commands that write files, one after another, and then checks that their files went
    // to the program folder and not to the folder the process started in.
    void everyCommandWorksInTheProgramFolder()
    {
        addStamps();
        writeFile(u"chosen.jpg"_s, smallJpeg());
        // The source file is named by an absolute path in Elsewhere. The stored copy is named
        // after the current stamp's Num with a ".jpg" ending.
        const QString picture =
            collection().fetchPicture(QDir::current().filePath(u"chosen.jpg"_s));
        QCOMPARE(picture, dm().FrimTableNum->AsString() + u".jpg"_s);
        QVERIFY(QFileInfo::exists(QDir(m_folders.pictures).filePath(picture)));
        // The backup's folder is created directly inside m_folders.backups and counts all five
        // stamps.
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        QCOMPARE(QFileInfo(backup.folder).absolutePath(), m_folders.backups);
        QCOMPARE(backup.stamps, 5);
        collection().storeWindowSettings({QSize(900, 700), 2});
        QCOMPARE(collection().storedWindowSettings().outerSize, QSize(900, 700));
        // Only the path is remembered; no "Kopier" folder is made, as the listing of Elsewhere
        // below shows.
        collection().rememberBackupFolder(QDir::current().filePath(u"Kopier"_s));
        QVERIFY(QFileInfo::exists(m_folders.settingsFile));
        // The folder the process was started in gets only what the user put there.
        QCOMPARE(entriesOf(QDir::currentPath()), QStringList{u"chosen.jpg"_s});
        // Exactly the settings file and three folders, in case-insensitive name order, so nothing
        // else was created beside them.
        QCOMPARE(entriesOf(m_folders.program),
                 QStringList({u"Albumino.ini"_s, u"Billeder"_s, u"Data"_s, u"Sikkerhedskopier"_s}));
    }

    void aStamplessCountryGetsNoPicture()
    {
        // A country with no stamps, so there is no current stamp for a picture to belong to.
        dm().LandTable->Append();
        dm().LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
        dm().LandTable->Post();
        writeFile(u"chosen.jpg"_s, "a picture");
        // saveStampForPicture returns false and fetchPicture throws ENoCurrentStamp, and the
        // pictures folder stays empty.
        QVERIFY(!collection().saveStampForPicture());
        QVERIFY_THROWS_EXCEPTION(Collection::ENoCurrentStamp,
                                 collection().fetchPicture(u"chosen.jpg"_s));
        QCOMPARE(entriesOf(m_folders.pictures), QStringList());
    }

    // Each row either selects one field value or chooses nothing, and gives the stamps and the
    // unused value expected. For the apostrophe rows, Côte d'Ivoire's copies 1+2+3+4 = 10 at 1.25
    // give 12.5.
    void selectionsTakeQuotesAndTotalsFollowThem_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("total");
        QTest::newRow("a country with an apostrophe")
            << u"Land"_s << u"Côte d'Ivoire"_s << 4 << (1 + 2 + 3 + 4) * 1.25;
        QTest::newRow("a series with an apostrophe")
            << u"Serie"_s << u"Children's Day"_s << 1 << 1.25;
        QTest::newRow("a series of both countries") << u"Serie"_s << u"Europa"_s << 4 << 12.5;
        // An empty field makes the slot call showAllInOverview instead: all five stamps and 13.75.
        QTest::newRow("nothing chosen") << QString() << QString() << 5 << 13.75;
    }

    void selectionsTakeQuotesAndTotalsFollowThem()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, count);
        QFETCH(double, total);
        addStamps();
        if (field.isEmpty())
            collection().showAllInOverview();
        else
            collection().selectInOverview(field, value);
        // RecordCount is the overview's count under the selection, compared before the total is
        // taken.
        QCOMPARE(dm().FrimAllTable->RecordCount(), count);
        QCOMPARE(collection().overviewTotal(), total);
        // The total leaves the overview on its last stamp.
        QCOMPARE(dm().FrimAllTable->RecNo(), count);
    }

    void theStampPageShowsTheCurrentCountry()
    {
        addStamps();
        // Locate makes Côte d'Ivoire the current country before the stamp page is asked to show
        // it.
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Côte d'Ivoire"_s));
        collection().showCountryStamps();
        QCOMPARE(dm().FrimTable->RecordCount(), 4);
        // 12.5 is the four stamps' 10 copies at 1.25.
        QCOMPARE(collection().countryTotal(), 12.5);
        // Unlike overviewTotal, countryTotal leaves the stamp page on its first stamp.
        QCOMPARE(dm().FrimTable->RecNo(), 1);
    }

    // --- "Søg" ----------------------------------------------------------------------------

    // Stamps with the texts a search must find, and must not.
    void addSearchedStamps()
    {
        addStamps();
        // One row per stamp, its texts kept as UTF-16 literals so æ, ø and å come through
        // unchanged.
        struct Searched
        {
            const char16_t *motif;
            const char16_t *colour;
            const char16_t *catalogueNumber;
            int year;
            const char16_t *notes;
        };
        // The catalogue numbers 12a, 12, 7 and 120 let numeric conditions tell numbers from text.
        // The notes hold a leading "=" and a double-quoted word, and the letter case of "grøn" and
        // "GRØN" differs.
        const Searched stamps[] = {
            {u"Fyrtårn ved Skagen", u"grøn", u"12a", 1934, u"Købt på Frimærkemessen"},
            {u"Fyrtårn", u"Rød", u"12", 1935, u""},
            {u"Æbletræ", u"GRØN", u"7", 2001, u"= ikke en formel"},
            {u"Nordlys over fyret", u"blå", u"120", 1999, u"\"kantfejl\" i hjørnet"},
        };
        // Moves the stamp page to its first stamp before the four are appended.
        dm().FrimTable->First();
        for (const Searched &stamp : stamps) {
            dm().FrimTable->Append();
            // All four get the catalogue "Facit", which aStepTakenBackKeepsToTheList selects on.
            dm().FrimTableKatalog->setAsString(u"Facit"_s);
            dm().FrimTable->FieldByName(u"Motiv"_s)->setAsString(QString::fromUtf16(stamp.motif));
            dm().FrimTable->FieldByName(u"Farve"_s)->setAsString(QString::fromUtf16(stamp.colour));
            dm().FrimTable->FieldByName(u"Katalognr"_s)
                ->setAsString(QString::fromUtf16(stamp.catalogueNumber));
            // The years 1934 and 1935 are the two ends of the Between row; 2001 is the only one
            // above 2000.
            dm().FrimTable->FieldByName(u"Aarstal"_s)->setAsInteger(stamp.year);
            dm().FrimTable->FieldByName(u"Notater"_s)->setAsString(QString::fromUtf16(stamp.notes));
            dm().FrimTable->Post();
        }
    }

    // Reads the overview's "Motiv" column row by row in its current order, by row number and field
    // index through valueAt. The stamps from addStamps have no motif and show up as empty strings.
    QStringList listedMotifs()
    {
        TTable &all = *dm().FrimAllTable;
        QStringList motifs;
        // The field's index is looked up once, before the rows are walked.
        const int motif = all.FieldByName(u"Motiv"_s)->Index();
        for (int row = 0; row < all.RecordCount(); ++row)
            motifs.append(all.valueAt(row, motif).toString());
        return motifs;
    }

    // A search finds text inside any field of a stamp, ignoring case, and needs every word. Where
    // a row expects several motifs, they follow the overview's key order.
    void searchFindsEveryWordAnywhere_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("motifs"); // of the stamps listed, in key order
        const QString skagen = u"Fyrtårn ved Skagen"_s;
        const QString lighthouse = u"Fyrtårn"_s;
        const QString apple = u"Æbletræ"_s;
        const QString aurora = u"Nordlys over fyret"_s;
        QTest::newRow("inside a word, any case")
            << u"fyr"_s << QStringList{skagen, lighthouse, aurora};
        QTest::newRow("every word") << u"FYRTÅRN grøn"_s << QStringList{skagen};
        QTest::newRow("æøå are letters") << u"æble"_s << QStringList{apple};
        QTest::newRow("ø is not o") << u"grOn"_s << QStringList();
        QTest::newRow("letter case of æøå") << u"GRØN"_s << QStringList{skagen, apple};
        // "12a" is found only in Skagen's catalogue number; "12" is found in 12a, 12 and 120.
        QTest::newRow("a catalogue number") << u"12a"_s << QStringList{skagen};
        QTest::newRow("two letters") << u"12"_s << QStringList{skagen, lighthouse, aurora};
        QTest::newRow("a year") << u"1935"_s << QStringList{lighthouse};
        // A quoted phrase must appear with its words in that order: "ved skagen" matches, "skagen
        // ved" does not.
        QTest::newRow("a phrase") << u"\"ved skagen\""_s << QStringList{skagen};
        QTest::newRow("a phrase not found as such") << u"\"skagen ved\""_s << QStringList();
        QTest::newRow("a quote in the notes") << u"kantfejl"_s << QStringList{aurora};
        QTest::newRow("a formula's sign") << u"= ikke"_s << QStringList{apple};
        // The motif of Skagen's stamp ends in "Skagen" and its colour is "grøn", yet "skagengrøn"
        // finds nothing, so fields are not joined without a gap.
        QTest::newRow("no field runs into the next") << u"skagengrøn"_s << QStringList();
        // The four rows are Côte d'Ivoire's stamps from addStamps, which have no motif.
        QTest::newRow("a country") << u"ivoire"_s << QStringList(4, QString());
        // Only blanks means no search at all; the slot checks this case by count instead of by
        // motifs.
        QTest::newRow("blanks only") << u"   "_s << QStringList();
    }

    void searchFindsEveryWordAnywhere()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, motifs);
        addSearchedStamps();
        collection().searchInOverview(typed);
        // Nine is all of them: five from addStamps and four searched stamps.
        if (typed.trimmed().isEmpty()) {
            QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
            return;
        }
        QCOMPARE(listedMotifs(), motifs);
        // The kept sum is the listed stamps' own.
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
    }

    // --- taking changes back -----------------------------------------------------------------

    // Every record of the nine files, by file.
    QMap<QString, QStringList> collectionRows()
    {
        // A snapshot of each table file's rows read through TableFiles::contents, keyed by the
        // file name in CollectionSchema. Comparing two snapshots shows whether a step left every
        // file exactly as it was.
        QMap<QString, QStringList> rows;
        for (const TTableDef *table : CollectionSchema::all())
            rows.insert(table->fileName,
                        TableFiles::contents(QDir(m_folders.data).filePath(table->fileName)));
        return rows;
    }

    // "named" is the text the history step shows for each kind of change. An added stamp is named
    // by its catalogue and catalogue number ("Ny 7"), a rename by the new name, a changed
    // pick-list value by its new text, a deleted one by its old text.
    void everyStepIsTakenBackAndAgain_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("named");
        QTest::newRow("a stamp added, with a new catalogue") << u"add"_s << u"Ny 7"_s;
        QTest::newRow("a stamp changed on the stamp page") << u"change"_s << u"AFA 0"_s;
        QTest::newRow("a stamp changed in the overview") << u"grid"_s << u"AFA 3"_s;
        QTest::newRow("a stamp deleted") << u"delete"_s << u"AFA 0"_s;
        QTest::newRow("a pick-list value changed") << u"value"_s << u"Facit"_s;
        QTest::newRow("a pick-list value deleted") << u"value gone"_s << u"AFA 0"_s;
        QTest::newRow("a country added") << u"country"_s << u"Norge"_s;
        QTest::newRow("a country renamed, with its stamps") << u"rename"_s << u"Danemark"_s;
        QTest::newRow("a country deleted, with its stamps")
            << u"country gone"_s << u"Côte d'Ivoire"_s;
    }

    void everyStepIsTakenBackAndAgain()
    {
        QFETCH(QString, step);
        QFETCH(QString, named);
        addStamps();
        TTable &stamps = *dm().FrimTable;
        TTable &all = *dm().FrimAllTable;
        TTable &catalogues = *dm().KataTable;
        // Taken after addStamps, so only the single step below stands between before and after.
        const QMap<QString, QStringList> before = collectionRows();
        if (step == u"add"_s) {
            stamps.Append();
            dm().FrimTableKatalog->setAsString(u"Ny"_s);
            dm().FrimTableKatalognr->setAsString(u"7"_s);
            dm().FrimTableUbrugt->setAsInteger(2);
            stamps.Post();
        } else if (step == u"change"_s) {
            stamps.First();
            stamps.Edit();
            dm().FrimTableSerie->setAsString(u"Jul"_s);
            stamps.Post();
        } else if (step == u"grid"_s) {
            // In the overview rather than on the stamp page; "AFA 3" exists only under Côte
            // d'Ivoire.
            QVERIFY(all.Locate(u"Katalog"_s, u"AFA 3"_s));
            all.Edit();
            all.FieldByName(u"Ubrugt"_s)->setAsInteger(9);
            all.Post();
        } else if (step == u"delete"_s) {
            stamps.First();
            stamps.Delete();
        } else if (step == u"value"_s) {
            catalogues.First();
            catalogues.Edit();
            // The first field of the catalogue table holds the value itself.
            catalogues.Fields().front()->setAsString(u"Facit"_s);
            catalogues.Post();
        } else if (step == u"value gone"_s) {
            // Finds the pick-list value by that first field's name, whatever the field is called.
            QVERIFY(catalogues.Locate(catalogues.Fields().front()->FieldName(), u"AFA 0"_s));
            catalogues.Delete();
        } else if (step == u"country"_s) {
            dm().LandTable->Append();
            dm().LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
            dm().LandTable->Post();
        } else if (step == u"rename"_s) {
            QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Danmark"_s));
            dm().LandTable->Edit();
            dm().LandTable->FieldByName(u"Land"_s)->setAsString(u"Danemark"_s);
            dm().LandTable->Post();
        } else {
            QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Côte d'Ivoire"_s));
            // deleteCurrentCountry returns the number of stamps it removed with the country: Côte
            // d'Ivoire's four.
            QCOMPARE(collection().deleteCurrentCountry(), 4);
        }
        const QMap<QString, QStringList> after = collectionRows();
        // Makes sure the step changed a file, so the undo comparisons below can show something.
        QVERIFY(after != before);
        const HistoryStep *taken = collection().stepToUndo();
        QVERIFY(taken);
        QCOMPARE(taken->what, named);
        // Recorded after the step so that the redo below can be checked against it.
        const double sum = collection().overviewSum();

        // Undo, redo and undo again must each give back exactly the rows of before and after, and
        // the kept sum must follow every move.
        collection().undo();
        QCOMPARE(collectionRows(), before);
        QVERIFY(collection().stepToRedo());
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
        collection().redo();
        QCOMPARE(collectionRows(), after);
        QCOMPARE(collection().overviewSum(), sum);
        collection().undo();
        QCOMPARE(collectionRows(), before);
        // The overview, reopened after the steps, holds as many rows as the stamp file does.
        QCOMPARE(dm().FrimAllTable->RecordCount(),
                 TableFiles::contents(QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s)).size());
        // Nothing is left to be finished at the next start.
        QVERIFY(collection().kept().unfinished().isEmpty());
    }

    // The kept file of an earlier version, made before steps were kept while written, gets
    // the table for them and keeps its lists.
    void anEarlierKeptFileGainsWhatStepsNeed()
    {
        addStamps();
        KeptData &kept = collection().kept();
        const QString path = kept.path();
        // Closed before its file is removed, so the old-style file can be put in its place.
        kept.close();
        QFile::remove(path);
        QVERIFY(!QFileInfo::exists(path));
        // A file with only the lists table at user_version 1 and a list named "Fyr". runSql
        // returns an empty string when it succeeds.
        QCOMPARE(TableFiles::runSql(path,
                                    KeptSchema::createStatement(KeptSchema::lists()) +
                                        u"; PRAGMA user_version = 1;"
                                        "INSERT INTO lists VALUES ('fyr', 'Fyr', 'fyr', '', '')"_s),
                 QString());
        // A rename is a step and has to be written into the kept file, so it is this save that
        // first needs the table the old file lacks.
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Danmark"_s));
        dm().LandTable->Edit();
        dm().LandTable->FieldByName(u"Land"_s)->setAsString(u"Danemark"_s);
        dm().LandTable->Post();
        const QMap<QString, QStringList> renamed = collectionRows();
        // The step written into the upgraded file can still be taken back.
        collection().undo();
        QVERIFY(collectionRows() != renamed);
        QCOMPARE(KeptFiles::names(path), QStringList{u"Fyr"_s});
        // The old file was upgraded in place; nothing was moved aside.
        QVERIFY(kept.takeMovedAside().isEmpty());
        // Made, empty, and the file says it is of this version now.
        sqlite3 *db = nullptr;
        sqlite3_stmt *stmt = nullptr;
        // Opened read-only so that the check itself writes nothing.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                 nullptr),
                 SQLITE_OK);
        // One row returns both the number of unfinished steps and the file's user_version.
        QCOMPARE(sqlite3_prepare_v2(db,
                                    "SELECT (SELECT count(*) FROM unfinished), user_version "
                                    "FROM pragma_user_version",
                                    -1, &stmt, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(stmt, 0), 0);
        QCOMPARE(sqlite3_column_int(stmt, 1), KeptSchema::kVersion);
        // The statement is finalized before the connection is closed.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // A stamp taken back under a search, a selection and an order comes back where they
    // place it, with the sums; one they leave out stays out of the list.
    void aStepTakenBackKeepsToTheList()
    {
        addSearchedStamps();
        // The catalogue "Facit" selects the four searched stamps; the search "fyr" narrows them to
        // three, ordered by IndexKatalog.
        collection().selectInOverview(u"Katalog"_s, u"Facit"_s);
        collection().searchInOverview(u"fyr"_s);
        collection().orderOverview(u"IndexKatalog"_s);
        const QStringList listed = listedMotifs();
        QCOMPARE(listed.size(), 3);
        TTable &all = *dm().FrimAllTable;
        // "Fyrtårn" is one of the three listed, so deleting it changes the list.
        QVERIFY(all.Locate(u"Motiv"_s, u"Fyrtårn"_s));
        all.Delete();
        QCOMPARE(listedMotifs().size(), 2);
        collection().undo();
        QCOMPARE(listedMotifs(), listed);
        QCOMPARE(all.FieldByName(u"Motiv"_s)->AsString(), u"Fyrtårn"_s);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
        collection().redo();
        QCOMPARE(listedMotifs().size(), 2);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
    }

    // "Hent" is a step: the earlier picture comes back, or none; a picture replaced since is
    // not taken back.
    void aFetchedPictureIsTakenBack()
    {
        addStamps();
        // The source picture lies in the temporary root, outside both the program folder and
        // Elsewhere.
        const QString chosen = QDir(m_dir->path()).filePath(u"chosen.jpg"_s);
        const QByteArray first = smallJpeg();
        writeFile(chosen, first);
        const QString name = collection().fetchPicture(chosen);
        const QString picture = collection().picturePath(name);
        // Fetching a picture is recorded as a step of its own kind, named by the current stamp's
        // catalogue text.
        QCOMPARE(collection().stepToUndo()->kind, Change::Kind::PictureFetched);
        QCOMPARE(collection().stepToUndo()->what, u"AFA 0"_s);
        collection().undo();
        // The stamp had no picture before, so taking the step back removes the file.
        QVERIFY(!QFileInfo::exists(picture));
        collection().redo();
        // TableFiles::digest returns a SHA-256 hash, as the comparisons with QCryptographicHash
        // below show; redo brings back the same bytes as the chosen file.
        QCOMPARE(TableFiles::digest(picture), TableFiles::digest(chosen));

        // A different picture, 40 by 30 and red, written over the chosen file and fetched again,
        // so the stored picture is replaced.
        QImage other(40, 30, QImage::Format_RGB32);
        other.fill(Qt::red);
        QVERIFY(other.save(chosen, "JPG"));
        collection().fetchPicture(chosen);
        QVERIFY(TableFiles::digest(picture) !=
                QCryptographicHash::hash(first, QCryptographicHash::Sha256));
        // Undo puts back the first picture's exact bytes.
        collection().undo();
        QCOMPARE(TableFiles::digest(picture),
                 QCryptographicHash::hash(first, QCryptographicHash::Sha256));

        // Replaced by another program since: refused, the picture stays.
        writeFile(picture, QByteArray("not the step's"));
        QVERIFY_THROWS_EXCEPTION(EChangedMeanwhile, collection().redo());
        QCOMPARE(TableFiles::digest(picture), QCryptographicHash::hash(QByteArray("not the step's"),
                                                                       QCryptographicHash::Sha256));
    }

    // The current stamp's pictures in their order: each as the colour it was made of (the
    // mean of its pixels, to the nearest named colour) and its caption.
    QStringList shownPictures()
    {
        QStringList shown;
        const std::pair<Qt::GlobalColor, const char *> colours[] = {
            {Qt::red, "red"}, {Qt::green, "green"}, {Qt::blue, "blue"}, {Qt::yellow, "yellow"}};
        for (const QString &name : collection().currentPictures()) {
            QImage image(collection().picturePath(name));
            const QColor pixel = image.pixelColor(image.width() / 2, image.height() / 2);
            QString colour = u"?"_s;
            for (const auto &[known, word] : colours) {
                const QColor wanted(known);
                if (std::abs(pixel.red() - wanted.red()) < 40 &&
                    std::abs(pixel.green() - wanted.green()) < 40 &&
                    std::abs(pixel.blue() - wanted.blue()) < 40)
                    colour = QString::fromLatin1(word);
            }
            const QString caption = collection().pictureCaption(name);
            // Pictures belong to the current stamp, so its Num is the prefix to cut from each
            // picture's name.
            const QString num = dm().FrimTableNum->AsString();
            // Strips the Num, so "<Num>-2.jpg" becomes "N-2.jpg", then adds the colour and, when
            // present, the caption after a space.
            shown.append(u'N' + name.mid(num.size()) + u' ' + colour +
                         (caption.isEmpty() ? QString() : u' ' + caption));
        }
        return shown;
    }

    // Each change to a stamp's pictures names its files as they stand after it, and is a
    // step taken back and again whole, captions with the files.
    void picturesAreArrangedAndTakenBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("two added after the first")
            << u"add"_s
            << QStringList{u"N.jpg red Forside"_s, u"N-2.jpg green Bagside"_s, u"N-3.jpg blue"_s,
                           u"N-4.jpg yellow"_s, u"N-5.jpg red"_s};
        // A PNG and a BMP are stored as .jpg like the others; the BMP's green comes out as green.
        QTest::newRow("a PNG and a BMP become JPEGs")
            << u"add other formats"_s
            << QStringList{u"N.jpg red Forside"_s, u"N-2.jpg green Bagside"_s, u"N-3.jpg blue"_s,
                           u"N-4.jpg yellow"_s, u"N-5.jpg green"_s};
        // Removing -2 moves the blue third picture up to -2, with no caption.
        QTest::newRow("the second removed: the third moves up")
            << u"remove"_s << QStringList{u"N.jpg red Forside"_s, u"N-2.jpg blue"_s};
        QTest::newRow("the first removed: the second is first")
            << u"remove first"_s << QStringList{u"N.jpg green Bagside"_s, u"N-2.jpg blue"_s};
        // Making the third picture first shifts the other two down by one, their captions with
        // them.
        QTest::newRow("the third made first")
            << u"first"_s
            << QStringList{u"N.jpg blue"_s, u"N-2.jpg red Forside"_s, u"N-3.jpg green Bagside"_s};
        QTest::newRow("a caption changed")
            << u"caption"_s
            << QStringList{u"N.jpg red Forside"_s, u"N-2.jpg green Attest"_s, u"N-3.jpg blue"_s};
        QTest::newRow("a caption removed")
            << u"no caption"_s
            << QStringList{u"N.jpg red"_s, u"N-2.jpg green Bagside"_s, u"N-3.jpg blue"_s};
    }

    void picturesAreArrangedAndTakenBack()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        addStamps();
        dm().FrimTable->First();
        const QString num = dm().FrimTableNum->AsString();
        // addPictures returns the stored names in order: Num.jpg, then Num-2.jpg and Num-3.jpg.
        // The names passed with the pictures are the original file names.
        QCOMPARE(collection().addPictures(
                     {pictureOf(Qt::red), pictureOf(Qt::green), pictureOf(Qt::blue)},
                     {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}),
                 (QStringList{num + u".jpg"_s, num + u"-2.jpg"_s, num + u"-3.jpg"_s}));
        collection().setPictureCaption(num + u".jpg"_s, u"Forside"_s);
        // The blanks around "Bagside" are dropped when the caption is stored, as the expected
        // "N-2.jpg green Bagside" shows.
        collection().setPictureCaption(num + u"-2.jpg"_s, u" Bagside "_s);
        const QStringList before = shownPictures();
        QCOMPARE(before, (QStringList{u"N.jpg red Forside"_s, u"N-2.jpg green Bagside"_s,
                                      u"N-3.jpg blue"_s}));
        if (change == u"add"_s)
            collection().addPictures({pictureOf(Qt::yellow), pictureOf(Qt::red)}, {});
        else if (change == u"add other formats"_s)
            collection().addPictures({pictureOf(Qt::yellow, "PNG"), pictureOf(Qt::green, "BMP")},
                                     {});
        else if (change == u"remove"_s)
            collection().removePicture(num + u"-2.jpg"_s);
        else if (change == u"remove first"_s)
            collection().removePicture(num + u".jpg"_s);
        else if (change == u"first"_s)
            collection().makePictureFirst(num + u"-3.jpg"_s);
        else if (change == u"caption"_s)
            collection().setPictureCaption(num + u"-2.jpg"_s, u"Attest"_s);
        else
            collection().setPictureCaption(num + u".jpg"_s, QString());
        QCOMPARE(shownPictures(), after);
        // Every picture change is named by the stamp's catalogue text.
        QCOMPARE(collection().stepToUndo()->what, u"AFA 0"_s);
        collection().undo();
        QCOMPARE(shownPictures(), before);
        collection().redo();
        QCOMPARE(shownPictures(), after);
        collection().undo();
        QCOMPARE(shownPictures(), before);
    }

    // A picture that cannot be read is refused by name, and none of those given with it is
    // added; a stamp takes no more than its pictures' number.
    void aBadPictureAddsNone_data()
    {
        // Three bytes that cannot be read as a picture: plain text, a JPEG cut to its first 200
        // bytes, and nothing at all.
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("no picture") << QByteArray("Kære samler, dette er ingen JPEG.");
        QTest::newRow("a JPEG cut short") << smallJpeg().left(200);
        QTest::newRow("empty") << QByteArray();
    }

    void aBadPictureAddsNone()
    {
        QFETCH(QByteArray, bad);
        addStamps();
        dm().FrimTable->First();
        const QString num = dm().FrimTableNum->AsString();
        // A picture added first, so there is an earlier step whose pointer must stay the step to
        // undo after the refusal.
        collection().addPictures({pictureOf(Qt::red)}, {u"a.jpg"_s});
        const HistoryStep *last = collection().stepToUndo();
        try {
            // The good green picture comes first; the bad one is named "brev.jpg" by its position
            // in the list of names.
            collection().addPictures({pictureOf(Qt::green), bad}, {u"b.jpg"_s, u"brev.jpg"_s});
            QFAIL("a bad picture was added");
        } catch (const EPictureCopyError &error) {
            QVERIFY2(QString::fromStdString(error.what()).contains(u"brev.jpg"_s), error.what());
        }
        // The green picture that came first in the refused call was not kept either.
        QCOMPARE(collection().currentPictures(), QStringList{num + u".jpg"_s});
        // No step was recorded for the refused call.
        QCOMPARE(collection().stepToUndo(), last);

        // With one picture already there, kMaxPictures more would go over the limit and are
        // refused.
        QList<QByteArray> many(Collection::kMaxPictures, pictureOf(Qt::blue));
        QVERIFY_THROWS_EXCEPTION(EPictureCopyError, collection().addPictures(many, {}));
        // One fewer fills the stamp exactly: the returned names count kMaxPictures - 1, and the
        // last is numbered kMaxPictures.
        many.removeLast();
        QCOMPARE(collection().addPictures(many, {}).size(), Collection::kMaxPictures - 1);
        QCOMPARE(collection().currentPictures().last(),
                 num + u"-%1.jpg"_s.arg(Collection::kMaxPictures));
    }

    // The catalogue numbers of a series: the number counts, the text around it stays.
    void seriesNumbersRunFromFirstToLast_data()
    {
        // The number inside the text is counted from first to last while the text around it is
        // kept. Blanks around the ends are ignored, and zeros in front keep the width.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("plain") << u"100"_s << u"103"_s
                               << QStringList{u"100"_s, u"101"_s, u"102"_s, u"103"_s};
        QTest::newRow("one") << u" 7 "_s << u"7"_s << QStringList{u"7"_s};
        QTest::newRow("a letter after")
            << u"12a"_s << u"14a"_s << QStringList{u"12a"_s, u"13a"_s, u"14a"_s};
        QTest::newRow("a text before")
            << u"B 9"_s << u"B 11"_s << QStringList{u"B 9"_s, u"B 10"_s, u"B 11"_s};
        QTest::newRow("leading zeros")
            << u"008"_s << u"010"_s << QStringList{u"008"_s, u"009"_s, u"010"_s};
        // Backwards ranges, texts that differ around the number, texts without a number and an
        // empty first give no numbers.
        QTest::newRow("backwards") << u"103"_s << u"100"_s << QStringList();
        QTest::newRow("other letters") << u"12a"_s << u"14b"_s << QStringList();
        QTest::newRow("no number") << u"A"_s << u"B"_s << QStringList();
        QTest::newRow("empty") << QString() << u"5"_s << QStringList();
        // 1 to 501 would be 501 numbers, more than are allowed, so none are given.
        QTest::newRow("too many") << u"1"_s << u"501"_s << QStringList();
    }

    void seriesNumbersRunFromFirstToLast()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, numbers);
        QCOMPARE(Collection::seriesNumbers(first, last), numbers);
    }

    // A series is laid out in the stamp page's country as one step, with the rules of a save;
    // a number the country has in that catalogue already is left out.
    void aSeriesIsAddedAsOneStep()
    {
        addStamps();
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Côte d'Ivoire"_s));
        // The stamp page follows the current country, Côte d'Ivoire.
        collection().followCurrentCountry();
        const QMap<QString, QStringList> before = collectionRows();
        const int stamps = dm().FrimTable->RecordCount();
        // The catalogue "AFA", numbers "0" to "3", the series "Fugle" and the year "1975"; the
        // last two fields are left empty.
        Collection::Series series{u"AFA"_s,  u"0"_s,    u"3"_s,   u"Fugle"_s,
                                  u"1975"_s, QString(), QString()};
        // "AFA 0" is the country's already.
        QVERIFY(dm().FrimTable->Locate(u"Katalog"_s, u"AFA 0"_s));
        dm().FrimTable->Edit();
        dm().FrimTableKatalog->setAsString(u"AFA"_s);
        dm().FrimTableKatalognr->setAsString(u"0"_s);
        dm().FrimTable->Post();
        // The state after that edit, which one undo of the series should give back.
        const QMap<QString, QStringList> edited = collectionRows();
        // Only 1, 2 and 3 are added, because 0 exists already.
        QCOMPARE(collection().addSeries(series), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(dm().FrimTable->RecordCount(), stamps + 3);
        // The new series value joins the series pick list, as a save would add it.
        QVERIFY(dm().SerieTable->Locate(u"Serie"_s, u"Fugle"_s));
        QVERIFY(dm().FrimTable->Locate(u"Katalognr"_s, u"2"_s));
        QCOMPARE(dm().FrimTableSerie->AsString(), u"Fugle"_s);
        QCOMPARE(dm().FrimTableAarstal->AsString(), u"1975"_s);
        // The added stamps have no copies.
        QCOMPARE(dm().FrimTableUbrugt->AsString(), u"0"_s);
        QCOMPARE(collection().stepToUndo()->kind, Change::Kind::SeriesAdded);
        // The step is named by the catalogue and the range of numbers.
        QCOMPARE(collection().stepToUndo()->what, u"AFA 0-3"_s);
        const QMap<QString, QStringList> after = collectionRows();
        collection().undo();
        QCOMPARE(collectionRows(), edited);
        collection().redo();
        QCOMPARE(collectionRows(), after);
        // Two undos, the series and then the edit, bring back the rows from before both.
        collection().undo();
        collection().undo();
        QCOMPARE(collectionRows(), before);
    }

    // A step whose record was changed since is refused whole: nothing is taken back, and the
    // step stays to be taken back once the record is as it was.
    void aStepChangedSinceIsRefused()
    {
        addStamps();
        TTable &stamps = *dm().FrimTable;
        stamps.First();
        stamps.Edit();
        dm().FrimTableSerie->setAsString(u"Jul"_s);
        stamps.Post();
        // Another program changes the stamp afterwards.
        const QString file = QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s);
        // runSql edits the stamp file directly, bypassing the collection, and returns an empty
        // string on success.
        QCOMPARE(
            TableFiles::runSql(file, u"UPDATE Tmb_Mark SET Serie = 'Påske' WHERE Serie = 'Jul'"_s),
            QString());
        const QMap<QString, QStringList> rows = collectionRows();
        QVERIFY_THROWS_EXCEPTION(EChangedMeanwhile, collection().undo());
        QCOMPARE(collectionRows(), rows);
        QVERIFY(collection().stepToUndo());
        // Once the file is back as the step left it, the same undo goes through.
        QCOMPARE(
            TableFiles::runSql(file, u"UPDATE Tmb_Mark SET Serie = 'Jul' WHERE Serie = 'Påske'"_s),
            QString());
        collection().undo();
        QVERIFY(collection().stepToRedo());
        // The stamp's series, read from the fourth "|"-separated part of the file's first row, is
        // back to the value addStamps gave it.
        QCOMPARE(TableFiles::contents(file).first().section(u'|', 3, 3), u"3:Children's Day"_s);
    }

    // A restore replaces the collection whole: its steps cannot be taken back.
    void aRestoreClearsTheHistory()
    {
        addStamps();
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        dm().FrimTable->First();
        // A delete after the backup, so there is a step to undo before the restore.
        dm().FrimTable->Delete();
        QVERIFY(collection().stepToUndo());
        collection().restore(backup, collection().backupFolder());
        QVERIFY(!collection().stepToUndo() && !collection().stepToRedo());
    }

    // A backup carries every picture of a stamp and their captions; a restore brings them back
    // as they were.
    void aRestoreBringsBackEveryPictureAndCaption()
    {
        addStamps();
        dm().FrimTable->First();
        const QString num = dm().FrimTableNum->AsString();
        // Three pictures without captions: Num.jpg, Num-2.jpg and Num-3.jpg.
        collection().addPictures({pictureOf(Qt::red), pictureOf(Qt::green), pictureOf(Qt::blue)},
                                 {});
        collection().setPictureCaption(num + u"-3.jpg"_s, u"Attest"_s);
        const QStringList before = shownPictures();
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        // The backup counts all three pictures.
        QCOMPARE(backup.pictures, 3);
        // Removing -2 renames the third to -2, and the caption set next then lands on that
        // picture.
        collection().removePicture(num + u"-2.jpg"_s);
        collection().setPictureCaption(num + u"-2.jpg"_s, u"Bagside"_s);
        QVERIFY(shownPictures() != before);
        // The current country's name is kept because the restore reopens the tables; the country
        // and the stamp are located again before the pictures are compared.
        const QString country = dm().LandTable->FieldByName(u"Land"_s)->AsString();
        collection().restore(backup, collection().backupFolder());
        QVERIFY(dm().LandTable->Locate(u"Land"_s, country));
        QVERIFY(dm().FrimTable->Locate(u"Num"_s, num));
        QCOMPARE(shownPictures(), before);
    }

    // --- "Avanceret søgning" ------------------------------------------------------------------

    void conditionsListTheStampsThatMeetThem_data()
    {
        using Test = Condition::Test;
        QTest::addColumn<QList<Condition>>("conditions");
        QTest::addColumn<bool>("any");
        QTest::addColumn<QStringList>("motifs"); // of the stamps listed, in key order
        const QString skagen = u"Fyrtårn ved Skagen"_s;
        const QString lighthouse = u"Fyrtårn"_s;
        const QString apple = u"Æbletræ"_s;
        const QString aurora = u"Nordlys over fyret"_s;
        const QList<Condition> green{onText(Test::Is, u"Farve"_s, u"grøn"_s)};
        // "grøn" or later than 2000: only Æbletræ meets both, Skagen and Æbletræ meet at least
        // one.
        const QList<Condition> greenOrNew{green.first(),
                                          onNumber(Test::Greater, u"Aarstal"_s, 2000)};

        QTest::newRow("contains, any case") << QList{onText(Test::Contains, u"Motiv"_s, u"FYR"_s)}
                                            << false << QStringList{skagen, lighthouse, aurora};
        QTest::newRow("is, æøå in any case") << green << false << QStringList{skagen, apple};
        QTest::newRow("begins") << QList{onText(Test::BeginsWith, u"Motiv"_s, u"fyr"_s)} << false
                                << QStringList{skagen, lighthouse};
        // "n's d" is found in the series "Children's Day", held by one stamp from addStamps, which
        // has no motif.
        QTest::newRow("a quote") << QList{onText(Test::Contains, u"Serie"_s, u"n's d"_s)} << false
                                 << QStringList{QString()};
        // The five stamps from addStamps have no motif.
        QTest::newRow("is empty") << QList{onText(Test::IsEmpty, u"Motiv"_s)} << false
                                  << QStringList(5, QString());
        // Catalogue numbers are compared as numbers: 12 equals "12" only; "12a" does not count as
        // 12 and "120" is larger.
        QTest::newRow("a number, not 12a nor 120")
            << QList{onNumber(Test::Equal, u"Katalognr"_s, 12)} << false << QStringList{lighthouse};
        // Only "7" lies below 12. The empty catalogue numbers of addStamps' stamps are not taken
        // as 0.
        QTest::newRow("below, as numbers, empty is none")
            << QList{onNumber(Test::Less, u"Katalognr"_s, 12)} << false << QStringList{apple};
        QTest::newRow("above, as numbers")
            << QList{onNumber(Test::Greater, u"Katalognr"_s, 12)} << false << QStringList{aurora};
        QTest::newRow("between, ends included")
            << QList{onNumber(Test::Between, u"Aarstal"_s, 1934, 1935)} << false
            << QStringList{skagen, lighthouse};
        // Every stamp from addStamps has 1.25, none of the searched ones has an amount.
        QTest::newRow("an amount") << QList{onNumber(Test::Equal, u"VaerdiUbrugt"_s, 1.25)} << false
                                   << QStringList(5, QString());
        QTest::newRow("all") << greenOrNew << false << QStringList{apple};
        QTest::newRow("at least one") << greenOrNew << true << QStringList{skagen, apple};
        // The four searched stamps were given no copies.
        QTest::newRow("no copies") << QList{onStamp(Test::NoCopies)} << false
                                   << QStringList{skagen, lighthouse, apple, aurora};
        // The stamps from addStamps with 2, 3 and 4 copies.
        QTest::newRow("more than one copy")
            << QList{onStamp(Test::SeveralCopies)} << false << QStringList(3, QString());
    }

    void conditionsListTheStampsThatMeetThem()
    {
        QFETCH(QList<Condition>, conditions);
        QFETCH(bool, any);
        QFETCH(QStringList, motifs);
        addSearchedStamps();
        Conditions set;
        set.list = conditions;
        set.any = any;
        // Applies the set to the overview and relists it.
        collection().setOverviewConditions(set);
        QCOMPARE(listedMotifs(), motifs);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
        // A saved list reads them back as they were.
        QCOMPARE(Conditions::fromText(set.toText()), set);
    }

    // Conditions keep to the selection and the search; a save joins or leaves the list with
    // its sum, "Vis alle" ends them, and a field nobody knows leaves those in force.
    void conditionsCombineWithSelectionAndSearch()
    {
        addSearchedStamps();
        Conditions copies;
        copies.list = {onStamp(Condition::Test::NoCopies)};
        // Conditions, search and selection are set in that order, and each keeps the ones set
        // before.
        collection().setOverviewConditions(copies);
        collection().searchInOverview(u"fyr"_s);
        // "Rød" leaves only Fyrtårn among the three found by "fyr" with no copies.
        collection().selectInOverview(u"Farve"_s, u"Rød"_s);
        QCOMPARE(listedMotifs(), QStringList{u"Fyrtårn"_s});
        // A new selection replaces the colour selection, while the conditions and search stay:
        // Danmark has the three searched stamps found by "fyr" with no copies.
        collection().selectInOverview(u"Land"_s, u"Danmark"_s);
        QCOMPARE(listedMotifs().size(), 3);

        TTable &all = *dm().FrimAllTable;
        QVERIFY(all.Locate(u"Motiv"_s, u"Fyrtårn"_s));
        all.Edit();
        // One copy makes Fyrtårn fail the "no copies" condition, so the save drops it from the
        // list.
        all.FieldByName(u"Ubrugt"_s)->setAsInteger(1);
        all.Post();
        QCOMPARE(listedMotifs().size(), 2);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());

        Conditions unknown;
        // "Lund" is a field the table does not have.
        unknown.list = {onText(Condition::Test::Contains, u"Lund"_s, u"x"_s)};
        QVERIFY_THROWS_EXCEPTION(EFilterError, collection().setOverviewConditions(unknown));
        // The refused set leaves the earlier conditions in force and the list as it was.
        QCOMPARE(collection().overviewConditions(), copies);
        QCOMPARE(listedMotifs().size(), 2);

        // "Vis alle" clears the conditions too, and all nine stamps are listed again.
        collection().showAllInOverview();
        QVERIFY(collection().overviewConditions().isEmpty());
        QCOMPARE(all.RecordCount(), 9);
    }

    // A saved list lists what the overview listed when it was saved, whatever the overview
    // shows when it is applied; an order the file lacks is the key's, and a field nobody
    // knows leaves the overview as it was.
    void aSavedListListsWhatItKept()
    {
        addSearchedStamps();
        Conditions recent;
        // Later than 1934 leaves out Skagen, so of the stamps found by "fyr" only Fyrtårn and
        // Nordlys remain.
        recent.list = {onNumber(Condition::Test::Greater, u"Aarstal"_s, 1934)};
        collection().setOverviewConditions(recent);
        collection().searchInOverview(u"fyr"_s);
        collection().orderOverview(u"IndexKatalog"_s);
        const QStringList listed = listedMotifs();
        QCOMPARE(listed, (QStringList{u"Fyrtårn"_s, u"Nordlys over fyret"_s}));
        // The list is saved under "Fyr" with the search, conditions and order in force.
        collection().kept().saveList(collection().overviewAsList(u"Fyr"_s));

        // The overview is moved away from the saved state: no search, no conditions, no order, and
        // a country selected.
        collection().showAllInOverview();
        collection().orderOverview({});
        collection().selectInOverview(u"Land"_s, u"Côte d'Ivoire"_s);
        // Looked up as "FYR": saved lists are found by name regardless of letter case.
        collection().applyList(*collection().kept().list(u"FYR"_s));
        QCOMPARE(listedMotifs(), listed);
        QCOMPARE(dm().FrimAllTable->IndexName(), u"IndexKatalog"_s);
        QCOMPARE(collection().searchText(), u"fyr"_s);
        QCOMPARE(collection().overviewConditions(), recent);
        QVERIFY(!collection().overviewUnselected());
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());

        // A SavedList holds a name, a search, conditions and an order, here an index the table
        // does not have.
        SavedList odd{u"Odd"_s, {}, {}, u"IndexFindesIkke"_s};
        collection().applyList(odd);
        // An unknown index leaves the overview in key order; with no search and no conditions all
        // nine stamps are listed.
        QCOMPARE(dm().FrimAllTable->IndexName(), QString());
        QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
        Conditions unknown;
        unknown.list = {onText(Condition::Test::Contains, u"Lund"_s, u"x"_s)};
        // An unknown field in the conditions makes applyList throw EFilterError, and the overview
        // keeps its nine rows.
        odd.conditions = unknown.toText();
        QVERIFY_THROWS_EXCEPTION(EFilterError, collection().applyList(odd));
        QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
    }

    // Whether a stamp has a picture is read from the pictures folder; "Hent" moves a stamp
    // from the list of those without to the list of those with.
    void conditionsOnPictures()
    {
        addSearchedStamps();
        TTable &stamps = *dm().FrimTable;
        QVERIFY(stamps.Locate(u"Motiv"_s, u"Fyrtårn"_s));
        const QString lighthouse = stamps.FieldByName(u"Num"_s)->AsString();
        // Three files: one under Fyrtårn's Num, one under the same Num with a leading "0", and a
        // numbered second picture.
        writeFile(collection().picturePath(lighthouse + u".jpg"_s), smallJpeg());
        writeFile(collection().picturePath(u"0"_s + lighthouse + u".jpg"_s), smallJpeg());
        writeFile(collection().picturePath(lighthouse + u"-2.jpg"_s), smallJpeg());

        Conditions with;
        with.list = {onStamp(Condition::Test::HasPicture)};
        collection().setOverviewConditions(with);
        // Only Fyrtårn has a picture: the file with the leading zero does not count for any stamp.
        QCOMPARE(listedMotifs(), QStringList{u"Fyrtårn"_s});
        Conditions without;
        without.list = {onStamp(Condition::Test::HasNoPicture)};
        collection().setOverviewConditions(without);
        // Eight of the nine stamps have no picture.
        QCOMPARE(dm().FrimAllTable->RecordCount(), 8);

        QVERIFY(stamps.Locate(u"Motiv"_s, u"Æbletræ"_s));
        const QString picture = QDir(m_dir->path()).filePath(u"chosen.jpg"_s);
        writeFile(picture, smallJpeg());
        // Fetching a picture for Æbletræ moves it out of the list of stamps without a picture, and
        // the kept sum follows.
        collection().fetchPicture(picture);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 7);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
    }

    // The search keeps to the selection and the order; a save, a delete and "Vis alle"
    // follow it, and so do the sums.
    void searchCombinesWithSelectionAndFollowsSaves()
    {
        addSearchedStamps();
        collection().searchInOverview(u"fyr"_s);
        collection().selectInOverview(u"Farve"_s, u"Rød"_s);
        QCOMPARE(listedMotifs(), QStringList{u"Fyrtårn"_s});
        // "Vis alle" ends the search as well as the selection.
        collection().showAllInOverview();
        QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
        QVERIFY(collection().searchText().isEmpty());

        collection().searchInOverview(u"fyr"_s);
        collection().orderOverview(u"IndexKatalog"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 3);
        const double before = collection().overviewSum();
        // A stamp saved with the word joins the list and its sum; one that loses it leaves.
        dm().FrimTable->Append();
        dm().FrimTable->FieldByName(u"Motiv"_s)->setAsString(u"Fyrskib"_s);
        dm().FrimTableUbrugt->setAsInteger(2);
        dm().FrimTableVaerdiUbrugt->setAsFloat(10);
        dm().FrimTable->Post();
        QCOMPARE(dm().FrimAllTable->RecordCount(), 4);
        QCOMPARE(collection().overviewSum(), before + 20);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
        TTable &all = *dm().FrimAllTable;
        QVERIFY(all.Locate(u"Motiv"_s, u"Fyrtårn"_s));
        all.Edit();
        // The new motif no longer contains "fyr", so the save takes the stamp out of the list.
        all.FieldByName(u"Motiv"_s)->setAsString(u"Havn"_s);
        all.Post();
        QCOMPARE(all.RecordCount(), 3);
        QCOMPARE(collection().overviewSum(), collection().overviewTotal());
    }

    // A restore replaces the stamps under a search: the overview lists the restored
    // collection whole, and the next search finds in it, not in the index of the old one.
    void aRestoreEndsTheSearchAndTheIndexFollows()
    {
        addSearchedStamps();
        // Backed up before Fyrskib is added, so the restored collection has nine stamps and three
        // found by "fyr".
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        collection().searchInOverview(u"fyr"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 3);
        dm().FrimTable->Append();
        dm().FrimTable->FieldByName(u"Motiv"_s)->setAsString(u"Fyrskib"_s);
        dm().FrimTable->Post();
        QCOMPARE(dm().FrimAllTable->RecordCount(), 4);
        collection().restore(backup, collection().backupFolder());
        QVERIFY(collection().searchText().isEmpty());
        QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
        // The fresh search finds three, not the four the old index included Fyrskib in.
        collection().searchInOverview(u"fyr"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 3);
    }

    // Building the index tells its progress; a cancelled build searches nothing and leaves
    // no index to trust, so the next search builds it again.
    void buildingTheIndexCanBeCancelled()
    {
        addSearchedStamps();
        // Before any search there is no index; blanks need none.
        QVERIFY(collection().searchNeedsIndexing(u"fyr"_s));
        QVERIFY(!collection().searchNeedsIndexing(u"  "_s));
        int told = 0;
        try {
            // The progress callback returns false only at 9 of 9, which cancels. That it was
            // called once shows progress is reported here only at the end of the nine stamps.
            collection().searchInOverview(u"fyr"_s, [&](int done, int total) {
                ++told;
                return !(done == 9 && total == 9);
            });
            QFAIL("a cancelled build searched");
        } catch (const Exchange::Cancelled &) {
        }
        QCOMPARE(told, 1);
        // The cancelled search changed nothing: all nine stamps listed, no search text, and the
        // index still needs building.
        QCOMPARE(dm().FrimAllTable->RecordCount(), 9);
        QVERIFY(collection().searchText().isEmpty());
        QVERIFY(collection().searchNeedsIndexing(u"fyr"_s));
        collection().searchInOverview(u"fyr"_s, [](int, int) { return true; });
        QCOMPARE(dm().FrimAllTable->RecordCount(), 3);
        // Once built, the index serves other words as well.
        QVERIFY(!collection().searchNeedsIndexing(u"skagen"_s));
    }

    // The index lives beside the table files and is never trusted: another program's write
    // to the stamp file, a damaged index file or a missing one are all caught up with.
    void theIndexCatchesUpWithWhateverHappened_data()
    {
        QTest::addColumn<QString>("happening");
        QTest::newRow("another program adds a stamp") << u"write"_s;
        QTest::newRow("the index file is damaged") << u"damage"_s;
        QTest::newRow("the index file is gone") << u"remove"_s;
        QTest::newRow("an index of an earlier making") << u"earlier"_s;
    }

    void theIndexCatchesUpWithWhateverHappened()
    {
        QFETCH(QString, happening);
        addSearchedStamps();
        // This search builds the index file beside the table files, and the empty search after it
        // ends the search.
        collection().searchInOverview(u"fyr"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 3);
        collection().searchInOverview({});
        const QString index = QDir(m_folders.data).filePath(u"Soegeindeks.db"_s);
        QVERIFY(QFileInfo::exists(index));
        // The collection is dropped before the tables, as in cleanup, so that the files are free
        // to be changed while nothing has them open.
        m_collection.reset();
        m_dm.reset();
        if (happening == u"write"_s) {
            // A second later, as another program's save comes.
            QTest::qWait(1100);
            sqlite3 *db = nullptr;
            QCOMPARE(
                sqlite3_open(
                    QFile::encodeName(QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s)).constData(),
                    &db),
                SQLITE_OK);
            // Fyrskib under Danmark contains "fyr", so the rebuilt index finds four stamps.
            QCOMPARE(sqlite3_exec(db,
                                  "INSERT INTO Tmb_Mark (Land, Motiv) VALUES ('Danmark', "
                                  "'Fyrskib')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        } else if (happening == u"earlier"_s) {
            // Of the same stamp file by its mark as it was written then, but empty.
            const QFileInfo stamps(QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s));
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(index).constData(), &db), SQLITE_OK);
            // Replaces the index's text table with one made differently and sets the saved mark of
            // the stamp file to its current size and modification time. The mark then matches, yet
            // the index must still be rebuilt.
            const QByteArray sql =
                u"DROP TABLE texts; CREATE VIRTUAL TABLE texts USING fts5(text, tokenize = "
                "'trigram case_sensitive 1'); UPDATE state SET value = '%1:%2' WHERE name = "
                "'stamps'"_s.arg(stamps.size())
                    .arg(stamps.lastModified().toMSecsSinceEpoch())
                    .toUtf8();
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else if (happening == u"damage"_s) {
            // The write-ahead and shared-memory files are removed before the index file is
            // overwritten with 8192 bytes of 'x'.
            for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
                QFile::remove(index + suffix);
            writeFile(index, QByteArray(8192, 'x'));
        } else {
            QVERIFY(QFile::remove(index));
        }
        // Reopened in the same order as in init.
        m_dm = std::make_unique<TDM>(m_folders.data);
        m_collection = std::make_unique<Collection>(*m_dm, m_folders);
        dm().ConfigTable->Open();
        dm().OpenTables();
        collection().searchInOverview(u"fyr"_s);
        // Every case finds three stamps again, or four where the stamp file gained Fyrskib.
        QCOMPARE(dm().FrimAllTable->RecordCount(), happening == u"write"_s ? 4 : 3);
    }

    // Whether changedSinceLastBackup should report a change after the given step, counted from an
    // automatic backup.
    void changesSinceTheLastBackup_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("backedUp");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a stamp saved") << u"stamp"_s << true;
        QTest::newRow("the window's size") << u"window"_s << false;
        QTest::newRow("a picture") << u"picture"_s << true;
        QTest::newRow("no backup yet") << u"first"_s << true;
        // A backup folder may hold backups the program did not write: one dated in 2030 does
        // not make a saved stamp look backed up.
        QTest::newRow("a stamp saved, a backup from 2030 planted") << u"planted"_s << true;
    }

    void changesSinceTheLastBackup()
    {
        QFETCH(QString, change);
        QFETCH(bool, backedUp);
        addStamps();
        // Every case except "first" starts from a fresh automatic backup.
        if (change != u"first"_s)
            QVERIFY(collection().backUpAutomatically().automatic);
        // File times have a second's resolution on some file systems.
        QTest::qWait(1100);
        if (change == u"planted"_s) {
            // Backup::write puts a backup with a later time in the backup folder directly. It must
            // not count as newer than the saved stamp.
            const Backup::Info planted =
                Backup::write(m_folders.data, m_folders.pictures, collection().backupFolder(), true,
                              QDateTime(QDate(2030, 1, 1), QTime(12, 0)));
            QVERIFY(QFileInfo(planted.folder).isDir());
        }
        if (change == u"stamp"_s || change == u"planted"_s) {
            dm().FrimTable->Edit();
            dm().FrimTableMotiv->setAsString(u"Fyrtårn"_s);
            dm().FrimTable->Post();
        } else if (change == u"window"_s) {
            collection().storeWindowSettings({QSize(800, 600), 1});
        } else if (change == u"picture"_s) {
            // A file appearing in the pictures folder counts as a change.
            writeFile(QDir(m_folders.pictures).filePath(u"1.jpg"_s), "a picture");
        }
        // A stored window size counts as no change.
        QCOMPARE(collection().changedSinceLastBackup(), backedUp);
    }

    void aRenamedCountryTakesItsStampsAlong()
    {
        addStamps();
        TTable &countries = *dm().LandTable;
        QVERIFY(countries.Locate(u"Land"_s, u"Côte d'Ivoire"_s));
        // The stamp page shows the country's four stamps before it is renamed.
        collection().showCountryStamps();
        QCOMPARE(dm().FrimTable->RecordCount(), 4);
        countries.Edit();
        countries.FieldByName(u"Land"_s)->setAsString(u"Elfenbenskysten"_s);
        countries.Post();
        // Every cursor shows the stamps under the new name; none is left under the old one.
        const QString stampFile = QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s);
        // The rename rewrote the stamp file itself, with none of its rows left under the old name.
        QCOMPARE(TableFiles::contents(stampFile).filter(u"Côte d'Ivoire"_s).size(), 0);
        QCOMPARE(TableFiles::contents(stampFile).filter(u"Elfenbenskysten"_s).size(), 4);
        collection().followCurrentCountry();
        QCOMPARE(dm().FrimTable->RecordCount(), 4);
        QCOMPARE(dm().FrimTableLand->AsString(), u"Elfenbenskysten"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 5);
        // The kept country sum is still 10 copies at 1.25.
        QCOMPARE(collection().countrySum(), 12.5);
        // Changing only the letters' case is a rename too; another field's change is not.
        countries.Edit();
        countries.FieldByName(u"Land"_s)->setAsString(u"ELFENBENSKYSTEN"_s);
        countries.Post();
        QCOMPARE(TableFiles::contents(stampFile).filter(u"ELFENBENSKYSTEN"_s).size(), 4);
    }

    void aCountryOnlyStampsNameJoinsTheList()
    {
        // Written by another program: a stamp of a country the list does not have.
        addStamps();
        // The tables are closed before the stamp file is written directly.
        dm().CloseTables();
        const QString stampFile = QDir(m_folders.data).filePath(u"Tmb_Mark.DB"_s);
        // Two stamps under "Færøerne", a country missing from the country table.
        QCOMPARE(TableFiles::runSql(stampFile, u"INSERT INTO Tmb_Mark (Land, Katalog) VALUES "
                                               u"('Færøerne', 'AFA'), ('Færøerne', 'Facit')"_s),
                 QString());
        dm().ConfigTable->Open();
        // Opened through the collection, not the tables alone, so that the missing country is
        // added on the way; the stamp page then shows its two stamps.
        collection().openTables();
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Færøerne"_s));
        QCOMPARE(dm().LandTable->RecordCount(), 3);
        QCOMPARE(dm().FrimTable->RecordCount(), 2);
        // Once is enough.
        QCOMPARE(collection().addCountriesThatOnlyStampsName(), 0);
    }

    void anEmptyCollectionHasNothingToBackUp()
    {
        // As on the very first start: no country, no stamp.
        QVERIFY(!collection().changedSinceLastBackup());
        dm().LandTable->Append();
        dm().LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
        dm().LandTable->Post();
        // Adding one country is already a change that calls for a backup.
        QVERIFY(collection().changedSinceLastBackup());
    }

    void theContentsAreTheCollectionsWhateverTheOverviewLists()
    {
        addStamps();
        // The selection lists only one stamp, yet contents counts all five stamps and both
        // countries.
        collection().selectInOverview(u"Serie"_s, u"Children's Day"_s);
        QCOMPARE(dm().FrimAllTable->RecordCount(), 1);
        const Collection::Contents contents = collection().contents();
        QCOMPARE(contents.stamps, 5);
        QCOMPARE(contents.countries, 2);
    }

    void keptSumsAreFreshSums_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("every stamp") << QString();
        QTest::newRow("one series") << u"Europa"_s;
    }

    void keptSumsAreFreshSums()
    {
        // Amounts whose sum in binary drifts: the kept sums must show a fresh sum's cents.
        QFETCH(QString, selection);
        addStamps();
        if (!selection.isEmpty())
            collection().selectInOverview(u"Serie"_s, selection);
        QVERIFY(dm().LandTable->Locate(u"Land"_s, u"Côte d'Ivoire"_s));
        // Both sums are taken before the edits, so after them they are the ones kept as the edits
        // went on.
        collection().overviewSum();
        collection().countrySum();
        TTable &stamps = *dm().FrimTable;
        const double values[] = {0.1, 0.2, 0.3, 1.005, 2.675, 1234.5678};
        int i = 0;
        // i is incremented before the copies are set, so the first stamp gets 0.1 with 3 copies,
        // the second 0.2 with 6 and the third 0.3 with 9, and so on.
        for (stamps.First(); !stamps.Eof(); stamps.Next()) {
            stamps.Edit();
            dm().FrimTableVaerdiUbrugt->setAsFloat(values[i++ % 6]);
            dm().FrimTableUbrugt->setAsInteger(i * 3);
            stamps.Post();
        }
        // An appended stamp whose value lies in the other pair of fields: 7 copies at 0.07.
        stamps.Append();
        dm().FrimTableSerie->setAsString(u"Europa"_s);
        dm().FrimTableVaerdiStemplet->setAsFloat(0.07);
        dm().FrimTableStemplet->setAsInteger(7);
        stamps.Post();
        // Deleting the first stamp also takes its value out of the kept sums.
        stamps.First();
        stamps.Delete();
        const double keptOverview = collection().overviewSum();
        const double keptCountry = collection().countrySum();
        // The text form is compared first, so a difference in cents shows before the exact
        // comparison of the doubles.
        QCOMPARE(Collection::totalText(keptOverview),
                 Collection::totalText(collection().overviewTotal()));
        QCOMPARE(keptOverview, collection().overviewTotal());
        QCOMPARE(keptCountry, collection().countryTotal());
    }

    void aRestoreOpensTheCollectionAgainWhateverHappens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("restored") << u"restored"_s;
        QTest::newRow("cancelled") << u"cancelled"_s;
        QTest::newRow("failed") << u"failed"_s;
    }

    void aRestoreOpensTheCollectionAgainWhateverHappens()
    {
        QFETCH(QString, how);
        addStamps();
        // The backup holds five stamps; the stamp added after it makes six.
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        dm().FrimTable->Append();
        dm().FrimTableKatalog->setAsString(u"AFA 9"_s);
        dm().FrimTable->Post();
        // A selection and an order in force, which every outcome must clear.
        collection().selectInOverview(u"Serie"_s, u"Europa"_s);
        collection().orderOverview(u"IndexKatalog"_s);
        Backup::Info restoring = backup;
        // A folder that does not exist, so the restore fails.
        if (how == u"failed"_s)
            restoring.folder = QDir(m_folders.program).filePath(u"Borte"_s);
        // A progress callback that returns false cancels the restore.
        const Exchange::Progress cancel = [](int, int) { return false; };
        const auto restore = [&] {
            collection().restore(restoring, collection().backupFolder(),
                                 how == u"cancelled"_s ? cancel : Exchange::Progress());
        };
        // Every outcome, restored, cancelled or failed, must leave every table open, the overview
        // unfiltered and in key order.
        if (how == u"restored"_s)
            restore();
        else if (how == u"cancelled"_s)
            QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled, restore());
        else
            QVERIFY_THROWS_EXCEPTION(std::exception, restore());
        for (TTable *table : dm().tables())
            QVERIFY2(table->Active(), qPrintable(table->objectName()));
        QVERIFY(!dm().FrimAllTable->Filtered());
        QCOMPARE(dm().FrimAllTable->IndexName(), QString());
        // Five when the backup came back, six when the collection stayed as it was.
        QCOMPARE(dm().FrimAllTable->RecordCount(), how == u"restored"_s ? 5 : 6);
    }

    // Windows renames no folder that holds an open file: whatever the program had open on
    // the collection (a print preview's records, a search, the statistics) is closed before
    // the restore moves the folders. Linux shows each file the process holds.
    void aRestoreLeavesNoFileOfTheCollectionOpen_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("the tables") << u"tables"_s;
        QTest::newRow("a print preview") << u"preview"_s;
        QTest::newRow("a search") << u"search"_s;
        QTest::newRow("the statistics") << u"statistics"_s;
    }

    void aRestoreLeavesNoFileOfTheCollectionOpen()
    {
#ifndef Q_OS_LINUX
        QSKIP("The open files are read from Linux's /proc/self/fd");
#else
        QFETCH(QString, open);
        addStamps();
        collection().addPictures({smallJpeg()}, {u"sommerfugl.jpg"_s});
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        // A record list taken from the overview stays open on the stamp file until the restore
        // closes it.
        std::shared_ptr<TRecordList> preview;
        if (open == u"preview"_s) {
            preview = dm().FrimAllTable->recordList({u"Katalog"_s, u"Serie"_s});
            QCOMPARE(preview->text(0, 0), u"AFA 0"_s);
        } else if (open == u"search"_s) {
            collection().searchInOverview(u"europa"_s);
            QCOMPARE(dm().FrimAllTable->RecordCount(), 4);
        } else if (open == u"statistics"_s) {
            // catchUpStatistics(100) brings the statistics up to date, which opens their files
            // too.
            QVERIFY(collection().catchUpStatistics(100));
            QCOMPARE(collection().overviewStatistics().stamps, qint64(5));
        }
        // Collects every file the process has open under the data and pictures folders. The
        // entries of /proc/self/fd are links to the open files.
        const auto underCollection = [&] {
            QStringList found;
            // Canonical paths ending in "/" so that a folder whose name merely begins the same way
            // does not match.
            const QStringList folders{QFileInfo(m_folders.data).canonicalFilePath() + u'/',
                                      QFileInfo(m_folders.pictures).canonicalFilePath() + u'/'};
            for (const QFileInfo &link :
                 QDir(u"/proc/self/fd"_s).entryInfoList(QDir::AllEntries | QDir::System)) {
                const QString target = link.symLinkTarget();
                for (const QString &folder : folders)
                    if (target.startsWith(folder))
                        found.append(target);
            }
            return found;
        };
        // The copies are made, the renames are next.
        QStringList openAtTheRenames;
        bool copied = false;
        // The first call with done equal to total falls after the copies and before the folders
        // are renamed; the list of open files is taken then, once.
        collection().restore(backup, collection().backupFolder(), [&](int done, int total) {
            if (done == total && !copied) {
                copied = true;
                openAtTheRenames = underCollection();
            }
            return true;
        });
        QVERIFY(copied);
        QVERIFY2(openAtTheRenames.isEmpty(), qPrintable(openAtTheRenames.join(u", "_s)));
        // The list the preview shows reads as empty once its file has closed; the collection
        // is open again on the restored files.
        if (preview)
            QCOMPARE(preview->text(0, 0), QString());
        QCOMPARE(dm().FrimAllTable->RecordCount(), 5);
#endif
    }

    // A folder the system refuses to move (on Windows, one with a file another program holds
    // open) ends the restore with the collection as it was, whole: the data folder that was
    // already swapped goes back, and the next start has nothing left to finish. Linux refuses
    // to move the pictures' folder onto a file of the name it is moved aside to.
    void aRefusedRenameLeavesTheCollectionAsItWas()
    {
        addStamps();
        collection().addPictures({smallJpeg()}, {u"sommerfugl.jpg"_s});
        // The backup holds five stamps and one picture; a sixth stamp and a second picture are
        // added after it.
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        dm().FrimTable->Append();
        dm().FrimTableKatalog->setAsString(u"AFA 9"_s);
        dm().FrimTable->Post();
        collection().addPictures({pictureOf(Qt::red)}, {u"rød.jpg"_s});
        const QString programFolder = m_folders.program;
        const QStringList data = entriesOf(m_folders.data);
        const QStringList pictures = entriesOf(m_folders.pictures);
        // A file under the name the pictures folder would be moved aside to, standing in the way
        // of that rename.
        const QString blocker = QDir(programFolder).filePath(u".Billeder-replaced"_s);
        writeFile(blocker, "in the way");
        QString reported;
        try {
            collection().restore(backup, collection().backupFolder());
        } catch (const Backup::EBackupError &error) {
            reported = QString::fromUtf8(error.what());
        }
        // The message says the backup was not restored.
        QVERIFY2(reported.contains(u"the backup was not restored"_s), qPrintable(reported));
        // Six stamps, and the data and pictures folders have the same entries as before the
        // restore.
        QCOMPARE(dm().FrimAllTable->RecordCount(), 6);
        QCOMPARE(entriesOf(m_folders.data), data);
        QCOMPARE(entriesOf(m_folders.pictures), pictures);
        QVERIFY(QFile::remove(blocker));
        // No dot-named folder from the half-done restore is left in the program folder.
        for (const QString &entry : entriesOf(programFolder))
            QVERIFY2(!entry.startsWith(u'.'), qPrintable(entry));
        // The next start finds nothing to finish; the restore then goes through.
        QVERIFY(!Collection::prepare(m_folders));
        // prepare left the data folder as it was.
        QCOMPARE(entriesOf(m_folders.data), data);
        collection().restore(backup, collection().backupFolder());
        // With the path free the same backup restores, with its five stamps.
        QCOMPARE(dm().FrimAllTable->RecordCount(), 5);
    }

    void savedListsAreKeptByTheirNames()
    {
        KeptData &kept = collection().kept();
        QVERIFY(kept.lists().isEmpty());
        // A list with a search, conditions and an order, under a name with ø and å.
        const SavedList lighthouses{u"Fyrtårne ø"_s, u"fyr \"røde tårn\""_s, u"Land = 'Danmark'"_s,
                                    u"IndexKatalog"_s};
        kept.saveList(lighthouses);
        // Blanks around a name are dropped.
        kept.saveList({u"  Ärzte "_s, u"arzt"_s, {}, {}});
        for (const QString &name : {u"gamma"_s, u"alfa"_s, u"Beta"_s})
            kept.saveList({name, {}, {}, {}});
        // The same name in another letter case is the same list, replaced.
        kept.saveList({u"ärzte"_s, u"læge"_s, {}, u"IndexAarstal"_s});
        // Lookups ignore blanks around the name and letter case, æ, ø, å and ä included.
        QCOMPARE(kept.list(u"FYRTÅRNE Ø "_s), lighthouses);
        QCOMPARE(kept.list(u"ÄRZTE"_s), SavedList({u"ärzte"_s, u"læge"_s, {}, u"IndexAarstal"_s}));
        // Five lists: the lighthouse list, ärzte, gamma, alfa and Beta.
        QCOMPARE(kept.lists().size(), 5);
        QStringList plain = namesOf(kept.lists());
        // Keeps only names with a plain "a". They come back as alfa, Beta, gamma, so lists()
        // orders by name ignoring case.
        plain.removeIf([](const QString &name) { return !name.contains(u'a'); });
        QCOMPARE(plain, QStringList({u"alfa"_s, u"Beta"_s, u"gamma"_s}));
        // A name of blanks alone is refused with EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, kept.saveList({u" "_s, u"fyr"_s, {}, {}}));

        // A rename may change the letter case of the list's own name.
        kept.renameList(u"beta"_s, u" Bølger "_s);
        kept.renameList(u"ÄRZTE"_s, u"Ärzte"_s);
        QVERIFY(!kept.list(u"Beta"_s));
        QCOMPARE(kept.list(u"BØLGER"_s)->name, u"Bølger"_s);
        QCOMPARE(kept.list(u"ärzte"_s)->name, u"Ärzte"_s);
        QCOMPARE(kept.list(u"ärzte"_s)->search, u"læge"_s);
        // Removing ignores letter case; removing a list that does not exist raises nothing.
        kept.removeList(u"ALFA"_s);
        kept.removeList(u"Ingen"_s);
        QVERIFY(!kept.list(u"alfa"_s));

        // Closed, as around a restore, and opened again; or read by the next start.
        const QList<SavedList> before = kept.lists();
        QCOMPARE(before.size(), 4);
        // After close, lists() still answers, and a fresh KeptData on the same path reads the same
        // lists.
        kept.close();
        QVERIFY(!kept.isOpen());
        QCOMPARE(kept.lists(), before);
        QCOMPARE(KeptData(kept.path()).lists(), before);
        QCOMPARE(kept.takeMovedAside(), QString());
    }

    void aRenameOntoAnotherListOrNoNameIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // The message quotes the taken name with its blanks dropped.
        QTest::newRow("taken") << u"Fyrtårne ø"_s << u"ÄRZTE "_s << u"is named \"ÄRZTE\""_s;
        QTest::newRow("no name") << u"Fyrtårne ø"_s << u"  "_s << u"needs a name"_s;
        QTest::newRow("no such list") << u"Fyr"_s << u"Tårne"_s << u"no saved list \"Fyr\""_s;
    }

    void aRenameOntoAnotherListOrNoNameIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        KeptData &kept = collection().kept();
        kept.saveList({u"Fyrtårne ø"_s, u"fyr"_s, {}, {}});
        kept.saveList({u"Ärzte"_s, u"arzt"_s, {}, {}});
        const QList<SavedList> before = kept.lists();
        // Each refused rename throws EDatabaseError whose message begins with the kept file's name
        // and names the reason; the lists stay unchanged.
        try {
            kept.renameList(from, to);
            QFAIL("the rename was made");
        } catch (const EDatabaseError &error) {
            QVERIFY2(error.message().startsWith(u"Albumino.db: "_s) &&
                         error.message().contains(message),
                     error.what());
        }
        QCOMPARE(kept.lists(), before);
    }

    // A file that is not the program's is moved aside, never deleted, and a new one made.
    void aDamagedKeptFileIsMovedAside_data()
    {
        // movedAside says whether opening the damaged file moves it aside. A file made but never
        // given its tables, and a later version's file with an extra table, an extra column and a
        // higher user_version, are kept and used.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("movedAside");
        QTest::newRow("no database") << u"random"_s << true;
        QTest::newRow("another program's") << u"CREATE TABLE lists (a TEXT)"_s << true;
        QTest::newRow("a trigger planted")
            << u"CREATE TRIGGER wipe AFTER INSERT ON lists BEGIN DELETE FROM lists; END"_s << true;
        QTest::newRow("made, but never given its tables") << u"empty"_s << false;
        QTest::newRow("a later version's")
            << u"CREATE TABLE stickers (a TEXT); ALTER TABLE lists ADD COLUMN colour TEXT "
               "NOT NULL DEFAULT ''; PRAGMA user_version = 99"_s
            << false;
    }

    void aDamagedKeptFileIsMovedAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, movedAside);
        KeptData &kept = collection().kept();
        const QString path = kept.path();
        kept.saveList({u"Fyrtårne"_s, {}, {}, {}});
        kept.close();
        if (damage == u"random"_s || damage == u"empty"_s) {
            QVERIFY(TableFiles::damage(path, damage));
        } else {
            // The existing file is removed first, so that the lists table is created there with a
            // different shape.
            if (damage.startsWith(u"CREATE TABLE lists"_s))
                QVERIFY(QFile::remove(path));
            QCOMPARE(TableFiles::runSql(path, damage), QString());
        }
        // The file's SHA-256 hash before opening, to show the file moved aside is the same file,
        // byte for byte.
        const QByteArray bytes = TableFiles::digest(path);
        kept.open();
        // takeMovedAside hands the moved file's path over once; the second call returns an empty
        // string.
        const QString aside = kept.takeMovedAside();
        QCOMPARE(!aside.isEmpty(), movedAside);
        if (movedAside) {
            // The moved file keeps the kept file's name with "beskadiget-" and more added.
            QVERIFY2(QFileInfo(aside).fileName().startsWith(u"Albumino.db.beskadiget-"_s),
                     qPrintable(aside));
            QCOMPARE(TableFiles::digest(aside), bytes);
            // The new file starts with no lists.
            QVERIFY(kept.lists().isEmpty());
        }
        QCOMPARE(kept.takeMovedAside(), QString());
        // The file works, now and after the next start, and a backup takes it.
        kept.saveList({u"Ärzte"_s, u"arzt"_s, {}, {}});
        kept.close();
        QCOMPARE(kept.list(u"ärzte"_s)->search, u"arzt"_s);
        // A backup takes it, a later version's too, and a restore brings it back.
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        QVERIFY(!backup.folder.isEmpty());
        // Removed after the backup, so only the restore can bring it back.
        kept.removeList(u"Ärzte"_s);
        collection().restore(backup, collection().backupFolder());
        QCOMPARE(kept.list(u"ärzte"_s)->search, u"arzt"_s);
    }

    void savedListsFollowBackupsAndRestores()
    {
        addStamps();
        KeptData &kept = collection().kept();
        kept.saveList({u"Fyrtårne ø"_s, u"fyr"_s, {}, {}});
        kept.saveList({u"Ärzte"_s, u"arzt"_s, {}, {}});
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        kept.removeList(u"Ärzte"_s);
        kept.saveList({u"Nye"_s, {}, u"Aarstal > 2000"_s, {}});

        // restore returns in previous the backup of the collection it replaced, so that backup can
        // be restored in its turn.
        const Backup::Restored restored = collection().restore(backup, collection().backupFolder());
        QStringList names = namesOf(kept.lists());
        names.sort();
        // The lists as they were at the backup: Ärzte back, Nye gone.
        QCOMPARE(names, QStringList({u"Fyrtårne ø"_s, u"Ärzte"_s}));
        // Restoring previous goes back to the lists from before the first restore.
        collection().restore(restored.previous, collection().backupFolder());
        QCOMPARE(kept.lists().size(), 2);
        QVERIFY(!kept.list(u"Ärzte"_s));
        QCOMPARE(kept.list(u"nye"_s)->conditions, u"Aarstal > 2000"_s);

        // A backup of a version that kept no lists: no lists, and no error.
        QVERIFY(QFile::remove(QDir(backup.folder).filePath(u"Data/Albumino.db"_s)));
        Backup::Files::Manifest manifest = Backup::Files::readManifest(backup.folder);
        manifest.files.removeIf([](const Backup::Files::Manifest::File &file) {
            return file.name == u"Data/Albumino.db"_s;
        });
        Backup::Files::writeManifest(backup.folder, manifest);
        collection().restore(backup, collection().backupFolder());
        // Such a restore leaves no lists and moves nothing aside, and a list can be saved again.
        QVERIFY(kept.lists().isEmpty());
        QCOMPARE(kept.takeMovedAside(), QString());
        kept.saveList({u"Igen"_s, {}, {}, {}});
        QCOMPARE(namesOf(kept.lists()), QStringList{u"Igen"_s});
    }

    void everyChangeIsToldByItsKind_data()
    {
        using Kind = Change::Kind;
        // Each change emits changed once per record it writes, in order: the save first, then what
        // the rules added. Each carries the table file written, or an empty name for changes that
        // are not one table's.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<Kind>>("kinds");
        QTest::addColumn<QStringList>("tables");
        // The catalogue "Facit" and the series "Fyrtårne" are new, so the save adds one value to
        // each pick list.
        QTest::newRow("a stamp added, with new pick-list values")
            << u"add stamp"_s
            << QList<Kind>{Kind::StampAdded, Kind::PickListValueAdded, Kind::PickListValueAdded}
            << QStringList{u"Tmb_Mark.DB"_s, u"Tmb_Kata.db"_s, u"Tmb_Seri.db"_s};
        QTest::newRow("a stamp changed") << u"change stamp"_s << QList<Kind>{Kind::StampChanged}
                                         << QStringList{u"Tmb_Mark.DB"_s};
        QTest::newRow("a stamp deleted") << u"delete stamp"_s << QList<Kind>{Kind::StampDeleted}
                                         << QStringList{u"Tmb_Mark.DB"_s};
        QTest::newRow("a row of the overview changed")
            << u"change overview"_s << QList<Kind>{Kind::StampChanged}
            << QStringList{u"Tmb_Mark.DB"_s};
        QTest::newRow("a row of the overview deleted")
            << u"delete overview"_s << QList<Kind>{Kind::StampDeleted}
            << QStringList{u"Tmb_Mark.DB"_s};
        QTest::newRow("a country added")
            << u"add country"_s << QList<Kind>{Kind::CountryAdded} << QStringList{u"Tmb_Land.db"_s};
        QTest::newRow("a country renamed")
            << u"rename country"_s << QList<Kind>{Kind::CountryRenamed}
            << QStringList{u"Tmb_Land.db"_s};
        QTest::newRow("a country deleted")
            << u"delete country"_s << QList<Kind>{Kind::CountryDeleted}
            << QStringList{u"Tmb_Land.db"_s};
        QTest::newRow("a pick-list value changed")
            << u"change value"_s << QList<Kind>{Kind::PickListValueChanged}
            << QStringList{u"Tmb_Seri.db"_s};
        QTest::newRow("a pick-list value deleted")
            << u"delete value"_s << QList<Kind>{Kind::PickListValueDeleted}
            << QStringList{u"Tmb_Seri.db"_s};
        QTest::newRow("a picture fetched")
            << u"picture"_s << QList<Kind>{Kind::PictureFetched} << QStringList{QString()};
        QTest::newRow("a backup restored")
            << u"restore"_s << QList<Kind>{Kind::CollectionRestored} << QStringList{QString()};
        // Reading and storing the window's settings tells nothing.
        QTest::newRow("the window's settings") << u"settings"_s << QList<Kind>() << QStringList();
    }

    void everyChangeIsToldByItsKind()
    {
        QFETCH(QString, change);
        QFETCH(QList<Change::Kind>, kinds);
        QFETCH(QStringList, tables);
        addStamps();
        TTable &series = *dm().SerieTable;
        // The series table stands on "Europa", so the pick-list rows change and delete that value.
        QVERIFY(series.Locate(u"Serie"_s, u"Europa"_s));
        // Taken before the slot is connected, for the "restore" row.
        const Backup::Info backup = collection().backUp(collection().backupFolder());
        writeFile(u"chosen.jpg"_s, smallJpeg());
        QList<Change> told;
        // Collects every Change emitted; this is the connection's context object.
        connect(&collection(), &Collection::changed, this,
                [&](const Change &each) { told.append(each); });
        TTable &stamps = *dm().FrimTable;
        TTable &overview = *dm().FrimAllTable;
        TTable &countries = *dm().LandTable;
        if (change == u"add stamp"_s) {
            stamps.Append();
            dm().FrimTableKatalog->setAsString(u"Facit"_s);
            dm().FrimTableSerie->setAsString(u"Fyrtårne"_s);
            stamps.Post();
        } else if (change == u"change stamp"_s || change == u"change overview"_s) {
            TTable &table = change == u"change stamp"_s ? stamps : overview;
            table.Edit();
            table.FieldByName(u"Motiv"_s)->setAsString(u"Fyrtårn"_s);
            table.Post();
        } else if (change == u"delete stamp"_s) {
            stamps.Delete();
        } else if (change == u"delete overview"_s) {
            overview.Delete();
        } else if (change == u"add country"_s) {
            countries.Append();
            countries.FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
            countries.Post();
        } else if (change == u"rename country"_s || change == u"change value"_s) {
            // The first field is the value itself, in the country table and the series table
            // alike.
            TTable &table = change == u"change value"_s ? series : countries;
            table.Edit();
            table.Fields().front()->setAsString(u"Ny"_s);
            table.Post();
        } else if (change == u"delete country"_s) {
            countries.Delete();
        } else if (change == u"delete value"_s) {
            series.Delete();
        } else if (change == u"picture"_s) {
            collection().fetchPicture(QDir::current().filePath(u"chosen.jpg"_s));
        } else if (change == u"restore"_s) {
            collection().restore(backup, collection().backupFolder());
        } else if (change == u"settings"_s) {
            // The settings are read and then stored; neither emits a change.
            collection().storedWindowSettings();
            collection().storeWindowSettings({QSize(800, 600), 1});
        }
        QList<Change::Kind> toldKinds;
        QStringList toldTables;
        for (const Change &each : told) {
            toldKinds.append(each.kind);
            toldTables.append(each.tableFile);
        }
        QCOMPARE(toldKinds, kinds);
        QCOMPARE(toldTables, tables);
        // The rules' additions are part of the save before them.
        for (qsizetype i = 0; i < told.size(); ++i)
            QCOMPARE(told[i].byRule, i > 0);
    }

    void aChangeCarriesTheRecordBeforeAndAfter()
    {
        addStamps();
        QList<Change> told;
        connect(&collection(), &Collection::changed, this,
                [&](const Change &each) { told.append(each); });
        TTable &stamps = *dm().FrimTable;
        const int motif = dm().FrimTableMotiv->Index();
        const int catalogue = dm().FrimTableKatalog->Index();
        // The stamp's key is its Num, read as an integer before the edit.
        const qint64 key = dm().FrimTableNum->AsInteger();
        stamps.Edit();
        dm().FrimTableMotiv->setAsString(u"Fyrtårn"_s);
        stamps.Post();
        stamps.Delete();
        // An edit and a delete, two changes.
        QCOMPARE(told.size(), 2);
        const TRecordChange &edited = told[0].record;
        QCOMPARE(edited.key, key);
        // before and after are the whole record, by field index. The motif starts empty because
        // addStamps sets none, and the unchanged catalogue is in after too.
        QCOMPARE(edited.before.at(motif).toString(), QString());
        QCOMPARE(edited.after.at(motif).toString(), u"Fyrtårn"_s);
        QCOMPARE(edited.after.at(catalogue).toString(), u"AFA 0"_s);
        const TRecordChange &deleted = told[1].record;
        QCOMPARE(deleted.key, key);
        QCOMPARE(deleted.before.at(motif).toString(), u"Fyrtårn"_s);
        // A delete has no after.
        QVERIFY(deleted.after.empty());
    }

    void aConfigurationThatCannotBeWrittenIsLeftClosed()
    {
        // Another program holds the configuration's file: storing fails and says so, and the
        // configuration is closed and unchanged, so the program can close all the same.
        const QString file = QDir(m_folders.data).filePath(u"Config.DB"_s);
        {
            // take returns an empty string once the lock is held. The lock lasts until the end of
            // this block.
            TableFiles::ExclusiveLock lock(file);
            QCOMPARE(lock.take(), QString());
            // Storing fails with EDatabaseError while the file is locked, and the configuration
            // table is left closed.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     collection().storeWindowSettings({QSize(640, 480), 3}));
            QVERIFY(!dm().ConfigTable->Active());
        }
        // After the lock is gone, reading gives -1, so the 3 from the refused store was never
        // written, and the file still holds one row.
        QCOMPARE(collection().storedWindowSettings().language, -1);
        QCOMPARE(TableFiles::contents(file).size(), 1);
    }
};

// Runs the slots with a core application and no GUI application object.
QTEST_GUILESS_MAIN(TestCollection)

#include "tst_collection.moc"
