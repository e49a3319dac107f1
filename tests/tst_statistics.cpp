// The collection at a glance: the figures, the want list with its gaps and the swap list
// over the stamps the overview lists, read without writing anything.

#include "collection/collection.h"
#include "collection/statistics.h"
#include "data/dm.h"
#include "tablefiles.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Condition)

namespace {

// The writes the figures follow.
enum class Write
{
    StampSaved,
    StampAdded,
    StampDeleted,
    CountryRenamed,
    ManyAtOnce,
    Undone,
    AnotherProgram,
    TablesOpenedAgain,
};

} // namespace

Q_DECLARE_METATYPE(Write)

namespace {

// A stamp as the stamp page saves it; an empty count or value is saved as 0.
struct NewStamp
{
    QString country;
    QString catalogue;
    QString number;
    QString kind;
    QString quality;
    int year; // 0: left empty
    QString acquired;
    QString motif;
    int unused;
    double unusedValue;
    int used;
    double usedValue;
    int uncancelled;
    double uncancelledValue;
};

// Eight stamps of four countries, three of them with nothing but their name, year and text
// of acquisition; 10 copies worth 109,9833 in all.
const NewStamp kStamps[] = {
    {u"Danmark"_s, u"AFA"_s, u"1"_s, u"Frimærke"_s, u"Pæn"_s, 1851, u"12-03-1998"_s, u"Skilling"_s,
     1, 100.0, 0, 0, 0, 0},
    {u"Danmark"_s, u"AFA"_s, u"3"_s, u"Frimærke"_s, u"Pæn"_s, 1855, u"1998"_s, u"Skilling"_s, 0, 0,
     2, 2.5, 0, 0},
    {u"Danmark"_s,
     u"AFA"_s,
     u"4a"_s,
     u"Frimærke"_s,
     {},
     0,
     u"ukendt"_s,
     u"Krone"_s,
     0,
     0,
     0,
     0,
     0,
     0},
    {u"Færøerne"_s, u"AFA"_s, u"10"_s, u"Ark"_s, u"Pæn"_s, 1975, u"marts 2001"_s, u"Fyrtårn"_s, 3,
     1.25, 0, 0, 1, 0.5},
    {u"Færøerne"_s, u"Facit"_s, u"2"_s, u"Ark"_s, {}, 1979, {}, u"Fisk"_s, 0, 0, 0, 1.75, 0, 0},
    {u"Åland"_s, u"Facit"_s, u"7"_s, u"Frimærke"_s, u"Pæn"_s, 2001, u"12.3.01"_s, u"Fugl"_s, 0, 0,
     1, 0.3333, 2, 0.2},
    {u"Åland"_s,
     u"Facit"_s,
     u"12"_s,
     {},
     {},
     0,
     u"xx-yy"_s,
     u"Fyrtårn ved havnen"_s,
     0,
     0,
     0,
     0,
     0,
     0},
    {u"Østrig"_s,
     u"ANK"_s,
     u"5"_s,
     u"Frimærke"_s,
     {},
     1960,
     u"1960"_s,
     u"Alpe"_s,
     0,
     4.5,
     0,
     0,
     0,
     0},
};

QString groupText(const Statistics::Group &group)
{
    return u"%1 %2 %3 %4"_s.arg(group.name.isEmpty() ? u"-"_s : group.name)
        .arg(group.stamps)
        .arg(group.copies)
        .arg(group.value, 0, 'f', 4);
}

QStringList groupTexts(const std::vector<Statistics::Group> &groups)
{
    QStringList texts;
    for (const Statistics::Group &group : groups)
        texts.append(groupText(group));
    return texts;
}

QString stampText(const Statistics::Stamp &stamp)
{
    return u"%1 %2 %3"_s.arg(stamp.country, stamp.catalogue, stamp.number);
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
    Folders m_folders;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<Collection> m_collection;

    TDM &dm() { return *m_dm; }
    Collection &collection() { return *m_collection; }

    void addStamps()
    {
        QStringList countries;
        for (const NewStamp &stamp : kStamps)
            if (!countries.contains(stamp.country))
                countries.append(stamp.country);
        for (const QString &country : countries) {
            dm().LandTable->Append();
            dm().LandTable->FieldByName(u"Land"_s)->setAsString(country);
            dm().LandTable->Post();
            for (const NewStamp &stamp : kStamps) {
                if (stamp.country != country)
                    continue;
                dm().FrimTable->Append();
                dm().FrimTableKatalog->setAsString(stamp.catalogue);
                dm().FrimTableKatalognr->setAsString(stamp.number);
                dm().FrimTableArt->setAsString(stamp.kind);
                dm().FrimTableKvalitet->setAsString(stamp.quality);
                if (stamp.year != 0)
                    dm().FrimTableAarstal->setAsInteger(stamp.year);
                dm().FrimTableAnskaffet->setAsString(stamp.acquired);
                dm().FrimTableMotiv->setAsString(stamp.motif);
                dm().FrimTableUbrugt->setAsInteger(stamp.unused);
                dm().FrimTableVaerdiUbrugt->setAsFloat(stamp.unusedValue);
                dm().FrimTableStemplet->setAsInteger(stamp.used);
                dm().FrimTableVaerdiStemplet->setAsFloat(stamp.usedValue);
                dm().FrimTableUstemplet->setAsInteger(stamp.uncancelled);
                dm().FrimTableVaerdiUstemplet->setAsFloat(stamp.uncancelledValue);
                dm().FrimTable->Post();
            }
        }
        collection().showAllInOverview();
    }

    QMap<QString, QByteArray> dataDigests()
    {
        QMap<QString, QByteArray> digests;
        const QDir data(m_folders.data);
        for (const QString &name : data.entryList(QDir::Files))
            digests.insert(name, TableFiles::digest(data.filePath(name)));
        return digests;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(u"Program/Billeder"_s));
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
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
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    void figuresOfASmallCollection()
    {
        addStamps();
        const Statistics::Figures figures = collection().overviewStatistics();
        QCOMPARE(figures.stamps, qint64(8));
        QCOMPARE(figures.copies, qint64(10));
        QCOMPARE(QString::number(figures.value, 'f', 4), u"109.9833"_s);
        // The same sum, to the last digit, as the overview's "Værdi i alt".
        QCOMPARE(figures.value, collection().overviewSum());

        QCOMPARE(groupTexts(figures.countries),
                 QStringList({u"Danmark 3 3 105.0000"_s, u"Færøerne 2 4 4.2500"_s,
                              u"Åland 2 3 0.7333"_s, u"Østrig 1 0 0.0000"_s}));
        QCOMPARE(groupTexts(figures.catalogues),
                 QStringList({u"AFA 4 7 109.2500"_s, u"Facit 3 3 0.7333"_s, u"ANK 1 0 0.0000"_s}));
        QCOMPARE(groupTexts(figures.kinds),
                 QStringList({u"Frimærke 5 6 105.7333"_s, u"Ark 2 4 4.2500"_s, u"- 1 0 0.0000"_s}));
        QCOMPARE(groupTexts(figures.qualities),
                 QStringList({u"Pæn 4 10 109.9833"_s, u"- 4 0 0.0000"_s}));
        QCOMPARE(groupTexts(figures.decades),
                 QStringList({u"1850 2 3 105.0000"_s, u"1960 1 0 0.0000"_s, u"1970 2 4 4.2500"_s,
                              u"2000 1 3 0.7333"_s, u"- 2 0 0.0000"_s}));

        QCOMPARE(figures.unused.stamps, qint64(2));
        QCOMPARE(figures.unused.copies, qint64(4));
        QCOMPARE(figures.unused.value, 103.75);
        QCOMPARE(figures.used.stamps, qint64(2));
        QCOMPARE(figures.used.copies, qint64(3));
        QCOMPARE(figures.used.value, 5.3333);
        QCOMPARE(figures.uncancelled.stamps, qint64(2));
        QCOMPARE(figures.uncancelled.copies, qint64(3));
        QCOMPARE(figures.uncancelled.value, 0.9);

        QStringList growth;
        for (const Statistics::Growth &year : figures.growth)
            growth.append(u"%1 %2 %3 %4 %5"_s.arg(year.year)
                              .arg(year.stamps)
                              .arg(year.value, 0, 'f', 4)
                              .arg(year.stampsSoFar)
                              .arg(year.valueSoFar, 0, 'f', 4));
        QCOMPARE(growth, QStringList({u"1960 1 0.0000 1 0.0000"_s, u"1998 2 105.0000 3 105.0000"_s,
                                      u"2001 2 4.9833 5 109.9833"_s, u"0 3 0.0000 5 109.9833"_s}));

        QStringList valuable;
        for (const Statistics::Stamp &stamp : figures.mostValuable)
            valuable.append(stampText(stamp) + u' ' + QString::number(stamp.value));
        QCOMPARE(valuable, QStringList({u"Danmark AFA 1 100"_s, u"Danmark AFA 3 5"_s,
                                        u"Færøerne AFA 10 4.25"_s, u"Åland Facit 7 0.7333"_s,
                                        u"Danmark AFA 4a 0"_s, u"Færøerne Facit 2 0"_s,
                                        u"Åland Facit 12 0"_s, u"Østrig ANK 5 0"_s}));
        const Statistics::Stamp &first = figures.mostValuable.front();
        QCOMPARE(first.motif, u"Skilling"_s);
        QCOMPARE(first.year, 1851);
        QVERIFY(first.num > 0);
        QCOMPARE(figures.mostValuable[4].year, 0);
    }

    void anEmptyOverviewHasNoFigures()
    {
        const Statistics::Figures figures = collection().overviewStatistics();
        QCOMPARE(figures.stamps, qint64(0));
        QCOMPARE(figures.value, 0.0);
        QVERIFY(figures.countries.empty());
        QVERIFY(figures.growth.empty());
        QVERIFY(figures.mostValuable.empty());
        QVERIFY(collection().overviewWantList().stamps.empty());
        QVERIFY(collection().overviewSwapList().empty());
    }

    void theListsOfASmallCollection()
    {
        addStamps();
        const Statistics::WantList wanted = collection().overviewWantList();
        QStringList stamps;
        for (const Statistics::Stamp &stamp : wanted.stamps)
            stamps.append(stampText(stamp));
        // Ø before Å, as a Danish reader looks for them.
        QCOMPARE(stamps, QStringList({u"Danmark AFA 4a"_s, u"Færøerne Facit 2"_s, u"Østrig ANK 5"_s,
                                      u"Åland Facit 12"_s}));
        // A wanted stamp is worth what one copy is in the catalogue: unused, else used.
        QStringList values;
        for (const Statistics::Stamp &stamp : wanted.stamps)
            values.append(QString::number(stamp.value));
        QCOMPARE(values, QStringList({u"0"_s, u"1.75"_s, u"4.5"_s, u"0"_s}));
        QStringList gaps;
        for (const Statistics::Gaps &gap : wanted.gaps)
            gaps.append(
                u"%1 %2: %3 (%4)"_s.arg(gap.country, gap.catalogue, gap.missing).arg(gap.count));
        QCOMPARE(gaps, QStringList({u"Danmark AFA: 2 (1)"_s, u"Åland Facit: 8-11 (4)"_s}));

        QStringList swaps;
        for (const Statistics::Swap &swap : collection().overviewSwapList())
            swaps.append(u"%1: %2 %3 %4 %5"_s.arg(stampText(swap.stamp))
                             .arg(swap.unused)
                             .arg(swap.used)
                             .arg(swap.uncancelled)
                             .arg(swap.value));
        QCOMPARE(swaps, QStringList({u"Danmark AFA 3: 0 1 0 2.5"_s, u"Færøerne AFA 10: 2 0 0 2.5"_s,
                                     u"Åland Facit 7: 0 0 1 0.2"_s}));
    }

    void theListsFollowTheOverview_data()
    {
        using Test = Condition::Test;
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<Condition>>("conditions");
        QTest::addColumn<qint64>("stamps");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("gaps");
        QTest::addColumn<QStringList>("swaps");
        Condition after1900;
        after1900.test = Test::Greater;
        after1900.field = u"Aarstal"_s;
        after1900.number = 1900;
        Condition aland;
        aland.test = Test::Is;
        aland.field = u"Land"_s;
        aland.text = u"åland"_s;
        QTest::newRow("a search") << u"fyrtårn"_s << QList<Condition>() << qint64(2)
                                  << QStringList{u"Åland Facit 12"_s} << QStringList()
                                  << QStringList{u"Færøerne AFA 10"_s};
        QTest::newRow("a condition")
            << QString() << QList{after1900} << qint64(4)
            << QStringList{u"Færøerne Facit 2"_s, u"Østrig ANK 5"_s} << QStringList()
            << QStringList{u"Færøerne AFA 10"_s, u"Åland Facit 7"_s};
        QTest::newRow("a condition on a country")
            << QString() << QList{aland} << qint64(2) << QStringList{u"Åland Facit 12"_s}
            << QStringList{u"Åland Facit 8-11"_s} << QStringList{u"Åland Facit 7"_s};
        QTest::newRow("a search and a condition")
            << u"fyrtårn"_s << QList{after1900} << qint64(1) << QStringList() << QStringList()
            << QStringList{u"Færøerne AFA 10"_s};
    }

    void theListsFollowTheOverview()
    {
        QFETCH(QString, search);
        QFETCH(QList<Condition>, conditions);
        QFETCH(qint64, stamps);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, gaps);
        QFETCH(QStringList, swaps);
        addStamps();
        Conditions set;
        set.list = conditions;
        collection().setOverviewConditions(set);
        collection().searchInOverview(search);
        QCOMPARE(dm().FrimAllTable->RecordCount(), int(stamps));
        const Statistics::Figures figures = collection().overviewStatistics();
        QCOMPARE(figures.stamps, stamps);
        QCOMPARE(figures.value, collection().overviewSum());
        const Statistics::WantList list = collection().overviewWantList();
        QStringList wantedFound;
        for (const Statistics::Stamp &stamp : list.stamps)
            wantedFound.append(stampText(stamp));
        QCOMPARE(wantedFound, wanted);
        QStringList gapsFound;
        for (const Statistics::Gaps &gap : list.gaps)
            gapsFound.append(u"%1 %2 %3"_s.arg(gap.country, gap.catalogue, gap.missing));
        QCOMPARE(gapsFound, gaps);
        QStringList swapsFound;
        for (const Statistics::Swap &swap : collection().overviewSwapList())
            swapsFound.append(stampText(swap.stamp));
        QCOMPARE(swapsFound, swaps);
    }

    void nothingIsWrittenAndAnEditStaysPending()
    {
        addStamps();
        TTable &overview = *dm().FrimAllTable;
        overview.First();
        overview.Next();
        const int place = overview.RecNo();
        const QString number = dm().FrimAllTable->FieldByName(u"Katalognr"_s)->AsString();
        overview.Edit();
        overview.FieldByName(u"Ubrugt"_s)->setAsInteger(40);
        const QMap<QString, QByteArray> before = dataDigests();
        QVERIFY(!before.isEmpty());

        const Statistics::Figures figures = collection().overviewStatistics();
        const Statistics::WantList wanted = collection().overviewWantList();
        const std::vector<Statistics::Swap> swaps = collection().overviewSwapList();

        // What is saved counts; the edit waits as it was.
        QCOMPARE(figures.copies, qint64(10));
        QCOMPARE(wanted.stamps.size(), size_t(4));
        QCOMPARE(swaps.size(), size_t(3));
        QCOMPARE(overview.State(), TDataSetState::Edit);
        QCOMPARE(overview.RecNo(), place);
        QCOMPARE(overview.FieldByName(u"Katalognr"_s)->AsString(), number);
        QCOMPARE(overview.FieldByName(u"Ubrugt"_s)->AsInteger(), 40);
        QCOMPARE(dataDigests(), before);
        overview.Cancel();
        QCOMPARE(dataDigests(), before);
    }

    // The figures over the listed stamps as SQLite counts them from the stamp file: stamps,
    // copies and value, each country's, the stamps wanted and those to swap.
    QStringList figuresInTheFile()
    {
        QStringList figures;
        const QString copies = u"IFNULL(Ubrugt, 0) + IFNULL(Stemplet, 0) + IFNULL(Ustemplet, 0)"_s;
        const auto add = [&](const std::vector<QVariant> &row) {
            QStringList values;
            for (const QVariant &value : row)
                values.append(value.toString());
            figures.append(values.join(u' '));
        };
        TTable &overview = *dm().FrimAllTable;
        overview.Aggregate(
            u"'all', COUNT(*), SUM(%1), SUM(albumino_scaled(Ialt, 10000))"_s.arg(copies), QString(),
            add);
        overview.Aggregate(u"IFNULL(Land, ''), COUNT(*), SUM(%1), "
                           "SUM(albumino_scaled(Ialt, 10000))"_s.arg(copies),
                           u"GROUP BY 1 ORDER BY 1"_s, add);
        overview.Aggregate(u"'wanted', COUNT(*)"_s, u"%1 = 0"_s.arg(copies), QString(), add);
        overview.Aggregate(u"'to swap', COUNT(*)"_s,
                           u"Ubrugt > 1 OR Stemplet > 1 OR Ustemplet > 1"_s, QString(), add);
        return figures;
    }

    QStringList figuresCounted()
    {
        const Statistics::Figures counted = collection().overviewStatistics();
        const auto units = [](double money) { return QString::number(qRound64(money * 10000)); };
        QStringList figures{
            u"all %1 %2 %3"_s.arg(counted.stamps).arg(counted.copies).arg(units(counted.value))};
        std::vector<Statistics::Group> countries = counted.countries;
        std::sort(countries.begin(), countries.end(),
                  [](const auto &a, const auto &b) { return a.name < b.name; });
        for (const Statistics::Group &country : countries)
            figures.append(u"%1 %2 %3 %4"_s.arg(country.name)
                               .arg(country.stamps)
                               .arg(country.copies)
                               .arg(units(country.value)));
        figures.append(u"wanted %1"_s.arg(collection().overviewWantList().stamps.size()));
        figures.append(u"to swap %1"_s.arg(collection().overviewSwapList().size()));
        return figures;
    }

    void write(Write how)
    {
        TTable &overview = *dm().FrimAllTable;
        const QString stampFile = QDir(m_folders.data).filePath(overview.TableName());
        switch (how) {
        case Write::StampSaved:
        case Write::Undone:
            overview.First();
            overview.Edit();
            overview.FieldByName(u"Ubrugt"_s)->setAsInteger(7);
            overview.FieldByName(u"Land"_s)->setAsString(u"Åland"_s);
            overview.Post();
            if (how == Write::Undone)
                collection().undo();
            break;
        case Write::StampAdded:
            overview.Append();
            overview.FieldByName(u"Land"_s)->setAsString(u"Grønland"_s);
            overview.FieldByName(u"Stemplet"_s)->setAsInteger(3);
            overview.FieldByName(u"VaerdiStemplet"_s)->setAsFloat(2.25);
            overview.Post();
            break;
        case Write::StampDeleted:
            overview.Last();
            overview.Delete();
            break;
        case Write::CountryRenamed:
            overview.ReplaceValues(u"Land"_s, u"Danmark"_s, u"Dänemark"_s);
            break;
        case Write::ManyAtOnce: {
            std::vector<TRecordChange> changes;
            for (const qint64 key : overview.keysInOrder()) {
                TRecordChange change;
                change.key = key;
                change.before = overview.StoredRecords({key}).front();
                change.after = change.before;
                change.after[size_t(overview.FieldByName(u"Ustemplet"_s)->Index())] = 4;
                changes.push_back(std::move(change));
            }
            overview.WriteRecords(changes);
            break;
        }
        case Write::AnotherProgram:
            QCOMPARE(TableFiles::runSql(stampFile, u"UPDATE Tmb_Mark SET Ubrugt = 9, "
                                                   "Land = 'Norge' WHERE Land = 'Åland'"_s),
                     QString());
            break;
        case Write::TablesOpenedAgain:
            dm().CloseTables();
            QCOMPARE(
                TableFiles::runSql(stampFile, u"DELETE FROM Tmb_Mark WHERE Land = 'Danmark'"_s),
                QString());
            dm().OpenTables();
            collection().showAllInOverview();
            break;
        }
    }

    void theFiguresFollowEveryWrite_data()
    {
        QTest::addColumn<Write>("how");
        QTest::newRow("a stamp saved") << Write::StampSaved;
        QTest::newRow("a stamp added") << Write::StampAdded;
        QTest::newRow("a stamp deleted") << Write::StampDeleted;
        QTest::newRow("a country renamed in its stamps") << Write::CountryRenamed;
        QTest::newRow("many stamps at once") << Write::ManyAtOnce;
        QTest::newRow("a save undone") << Write::Undone;
        QTest::newRow("another program") << Write::AnotherProgram;
        QTest::newRow("the tables opened again") << Write::TablesOpenedAgain;
    }

    void theFiguresFollowEveryWrite()
    {
        QFETCH(Write, how);
        addStamps();
        QCOMPARE(figuresCounted(), figuresInTheFile());
        const QStringList before = figuresInTheFile();
        write(how);
        if (how != Write::Undone)
            QVERIFY(figuresInTheFile() != before);
        QCOMPARE(figuresCounted(), figuresInTheFile());
        // And again, with nothing written between.
        QCOMPARE(figuresCounted(), figuresInTheFile());
    }

    void readingInStepsMeetsWrites()
    {
        addStamps();
        TTable &overview = *dm().FrimAllTable;
        int steps = 0;
        while (!collection().catchUpStatistics(2)) {
            const double read = collection().statisticsReadFraction();
            QVERIFY(read >= 0 && read <= 1);
            // Between the steps: a stamp already read changes, one after it goes, and one is
            // added after the last.
            if (++steps == 1) {
                overview.First();
                overview.Edit();
                overview.FieldByName(u"Stemplet"_s)->setAsInteger(5);
                overview.Post();
                overview.Last();
                overview.Delete();
                overview.Append();
                overview.FieldByName(u"Land"_s)->setAsString(u"Island"_s);
                overview.FieldByName(u"Ubrugt"_s)->setAsInteger(2);
                overview.Post();
            }
        }
        QVERIFY(steps >= 3);
        QCOMPARE(figuresCounted(), figuresInTheFile());
    }

    void countingInTheBackground()
    {
        addStamps();
        QVERIFY(collection().catchUpStatistics(std::numeric_limits<int>::max()));
        const Statistics::Figures expected = collection().overviewStatistics();
        QThread *const main = QThread::currentThread();
        QThread *countedOn = nullptr;
        Statistics::Figures counted;
        std::optional<std::exception_ptr> ended;
        QVERIFY(collection().countStatisticsInBackground(
            [&](Statistics::Counter &counter, const std::vector<qint64> &keys) {
                countedOn = QThread::currentThread();
                counted = counter.figures(keys);
            },
            [&](std::exception_ptr failure) {
                QCOMPARE(QThread::currentThread(), main);
                ended = failure;
            }));
        // One count at a time; the figures asked meanwhile wait for it.
        QVERIFY(!collection().countStatisticsInBackground(
            [](Statistics::Counter &, const std::vector<qint64> &) {}, [](std::exception_ptr) {}));
        QCOMPARE(groupTexts(collection().overviewStatistics().countries),
                 groupTexts(expected.countries));
        QTRY_VERIFY(ended.has_value());
        QVERIFY(!*ended);
        QVERIFY(countedOn && countedOn != main);
        QCOMPARE(groupTexts(counted.countries), groupTexts(expected.countries));
        QCOMPARE(counted.value, expected.value);

        // What the count throws reaches the end, on this thread.
        ended.reset();
        QVERIFY(collection().countStatisticsInBackground(
            [](Statistics::Counter &, const std::vector<qint64> &) {
                throw std::runtime_error("out of memory");
            },
            [&](std::exception_ptr failure) { ended = failure; }));
        QTRY_VERIFY(ended.has_value());
        QVERIFY(*ended);

        // A collection closed while a count runs waits for it, and its end is not told.
        bool told = false;
        QVERIFY(collection().countStatisticsInBackground(
            [](Statistics::Counter &counter, const std::vector<qint64> &keys) {
                QThread::msleep(50);
                counter.swapList(keys);
            },
            [&](std::exception_ptr) { told = true; }));
        m_collection.reset();
        QTest::qWait(100);
        QVERIFY(!told);
    }

    void acquisitionYears_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        const int century = QDate::currentDate().year() / 100 * 100;
        const int nextTwoDigits = (QDate::currentDate().year() + 1) % 100;
        QTest::newRow("day-month-year") << u"12-03-1998"_s << 1998;
        QTest::newRow("short with dots") << u"12.3.98"_s << 1998;
        QTest::newRow("short this century") << u"1.1.05"_s << 2005;
        QTest::newRow("a year alone") << u"1998"_s << 1998;
        QTest::newRow("a Danish month") << u"marts 1998"_s << 1998;
        QTest::newRow("an English month") << u"March 1998"_s << 1998;
        QTest::newRow("a month's name, short year") << u"Okt 98"_s << 1998;
        QTest::newRow("year first") << u"1998-03-12"_s << 1998;
        QTest::newRow("month and short year") << u"3/98"_s << 1998;
        QTest::newRow("spaces around") << u"  1998 "_s << 1998;
        QTest::newRow("next year's two digits are last century's")
            << u"1.1.%1"_s.arg(nextTwoDigits, 2, 10, QChar(u'0'))
            << (nextTwoDigits == 0 ? century : century - 100 + nextTwoDigits);
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("a word") << u"ukendt"_s << 0;
        QTest::newRow("two digits alone") << u"98"_s << 0;
        QTest::newRow("no day of the month") << u"45.13.98"_s << 0;
        QTest::newRow("too many digits") << u"199812"_s << 0;
        QTest::newRow("letters for digits") << u"xx-yy-zz"_s << 0;
        QTest::newRow("a word that is no month") << u"arkiv 98"_s << 0;
    }

    void acquisitionYears()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QCOMPARE(Statistics::acquisitionYear(text), year);
    }

    void gaps_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("count");
        QTest::newRow("none missing") << QStringList{u"1"_s, u"2"_s, u"3"_s} << QString() << 0;
        QTest::newRow("one and a range")
            << QStringList{u"40"_s, u"42"_s, u"56"_s, u"60"_s} << u"41, 43-55, 57-59"_s << 17;
        QTest::newRow("two in a row") << QStringList{u"1"_s, u"4"_s} << u"2-3"_s << 2;
        QTest::newRow("in any order") << QStringList{u"9"_s, u"5"_s, u"7"_s} << u"6, 8"_s << 2;
        QTest::newRow("nothing before the lowest nor after the highest")
            << QStringList{u"100"_s, u"102"_s} << u"101"_s << 1;
        QTest::newRow("a letter stands for its number")
            << QStringList{u"102"_s, u"103a"_s, u"104"_s} << QString() << 0;
        QTest::newRow("letters at the ends") << QStringList{u"5b"_s, u"8A"_s} << u"6-7"_s << 2;
        QTest::newRow("leading zeros") << QStringList{u"007"_s, u"9"_s} << u"8"_s << 1;
        QTest::newRow("duplicates") << QStringList{u"3"_s, u"3"_s, u"03"_s, u"5"_s} << u"4"_s << 1;
        QTest::newRow("text before the digits")
            << QStringList{u"AFA 12"_s, u"AFA 14"_s} << u"13"_s << 1;
        QTest::newRow("non-numbers left out")
            << QStringList{u"1"_s, u"Blok"_s, QString(), u"-"_s, u"3"_s} << u"2"_s << 1;
        QTest::newRow("only non-numbers") << QStringList{u"Blok"_s, u"?"_s} << QString() << 0;
        QTest::newRow("one number") << QStringList{u"12"_s} << QString() << 0;
        QTest::newRow("none") << QStringList() << QString() << 0;
        QTest::newRow("zero counts") << QStringList{u"0"_s, u"2"_s} << u"1"_s << 1;
        QTest::newRow("a typing error is counted, not listed")
            << QStringList{u"1"_s, u"2"_s, u"9999999"_s} << QString() << 9999996;
        QTest::newRow("the widest span still listed")
            << QStringList{u"1"_s, u"100000"_s} << u"2-99999"_s << 99998;
        QTest::newRow("digits beyond any number left out")
            << QStringList{u"1"_s, u"3"_s, u"123456789012345678901234"_s} << u"2"_s << 1;
    }

    void gaps()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, missing);
        QFETCH(int, count);
        int found = -1;
        QCOMPARE(Statistics::gapsOf(numbers, &found), missing);
        QCOMPARE(found, count);
        QCOMPARE(Statistics::gapsOf(numbers), missing);
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
