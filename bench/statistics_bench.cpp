// Measures the collection at a glance over every stamp of a generated collection: all the
// figures of the statistics window together, the want list with its gaps and the swap list,
// each beside raw SQLite grouping the same file by country.
//
// Usage: albumino_statistics_bench [--stamps N] [--repeat R] [--folder F]
// (F: a program folder generated before, "Data" in it; else a collection of N stamps,
// 100,000 by default, is generated in a scratch folder)

#include "benchsupport.h"
#include "collection/collection.h"
#include "collection/folders.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "store/databaseerror.h"
#include "store/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The median time raw SQLite takes for `sql` over the stamp file, each value read as text.
double rawQuery(const QString &stampFile, const char *sql, int repeat)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw EDatabaseError(u"raw SQLite: %1 cannot be read"_s.arg(stampFile));
    }
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i)
        runs.push_back(millisecondsOf([&] {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int column = 0; column < sqlite3_column_count(stmt); ++column)
                    sqlite3_column_text(stmt, column);
            sqlite3_reset(stmt);
        }));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return median(runs);
}

void report(const char *what, double ms, double raw, double goal)
{
    std::printf("%-44s %9.1f %7.1fx  %s (goal <= %.0f ms)\n", what, ms, ms / raw,
                ms <= goal ? "ok" : "MISSED", goal);
}

int run(const QString &program, int stamps, int repeat)
{
    const Folders folders = Folders::inProgramFolder(program);
    if (!QDir::setCurrent(program))
        throw EDatabaseError(u"%1: no such collection folder"_s.arg(program));
    TDM dm(folders.data);
    dm.OpenTables();
    Collection collection(dm, folders);
    const bool large = stamps > 200000;

    const QString stampFile = QDir(folders.data).filePath(u"Tmb_Mark.DB"_s);
    const double raw = rawQuery(stampFile,
                                "SELECT Land, COUNT(*), SUM(IFNULL(Ubrugt, 0) + "
                                "IFNULL(Stemplet, 0) + IFNULL(Ustemplet, 0)), SUM(Ialt) "
                                "FROM Tmb_Mark GROUP BY Land",
                                repeat);
    // Every field the figures group or add up, read once in one pass without a sort: what
    // any way of counting them all must read.
    const double onePass = rawQuery(stampFile,
                                    "SELECT Land, Katalog, Art, Kvalitet, Aarstal, Anskaffet, "
                                    "Ubrugt, Stemplet, Ustemplet, Ialt, VaerdiUbrugt, "
                                    "VaerdiStemplet, VaerdiUstemplet FROM Tmb_Mark",
                                    repeat);
    // The first figures read the stamp fields into memory; later ones count from there.
    const double firstRead =
        millisecondsOf([&] { collection.catchUpStatistics(std::numeric_limits<int>::max()); });
    std::vector<double> figures;
    std::vector<double> wanted;
    std::vector<double> swaps;
    qint64 listed = 0;
    size_t wantedStamps = 0;
    size_t gaps = 0;
    size_t swapStamps = 0;
    for (int i = 0; i < repeat; ++i) {
        figures.push_back(millisecondsOf([&] { listed = collection.overviewStatistics().stamps; }));
        wanted.push_back(millisecondsOf([&] {
            const Statistics::WantList list = collection.overviewWantList();
            wantedStamps = list.stamps.size();
            gaps = list.gaps.size();
        }));
        swaps.push_back(millisecondsOf([&] { swapStamps = collection.overviewSwapList().size(); }));
    }
    // A save between the figures: the copy takes that one stamp from the file.
    std::vector<double> afterSave;
    TTable &overview = *dm.FrimAllTable;
    for (int i = 0; i < repeat; ++i) {
        overview.First();
        overview.Edit();
        overview.FieldByName(u"Ubrugt"_s)->setAsInteger(i % 3);
        overview.Post();
        afterSave.push_back(millisecondsOf([&] { collection.overviewStatistics(); }));
    }
    std::printf("%lld stamps listed: %zu wanted, %zu catalogues with gaps, %zu to swap; "
                "median of %d runs\n\n",
                static_cast<long long>(listed), wantedStamps, gaps, swapStamps, repeat);
    std::printf("%-44s %9s %8s\n", "", "median ms", "÷ raw");
    std::printf("%-44s %9.1f\n", "raw SQLite: GROUP BY Land over every stamp", raw);
    std::printf("%-44s %9.1f\n", "raw SQLite: one pass over the fields counted", onePass);
    std::printf("%-44s %9.1f %7.1fx  (once, in steps the window spreads out)\n",
                "reading the stamp fields into memory", firstRead, firstRead / raw);
    report("every figure of the statistics", median(figures), raw, large ? 500 : 60);
    report("a save, then every figure again", median(afterSave), raw, large ? 500 : 60);
    report("the want list with its gaps", median(wanted), raw, large ? 500 : 60);
    report("the swap list", median(swaps), raw, large ? 200 : 60);
    std::printf("\npeak memory of the process: %ld MB\n", peakMemoryMegabytes());
    return listed == dm.FrimAllTable->RecordCount() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int stamps = 100000;
    int repeat = 5;
    QString folder;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--stamps"_s)
            stamps = arguments[i + 1].toInt();
        else if (arguments[i] == u"--repeat"_s)
            repeat = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == u"--folder"_s)
            folder = arguments[i + 1];
    }
    try {
        QTemporaryDir scratch;
        if (folder.isEmpty()) {
            folder = scratch.path();
            CollectionSize size;
            size.stamps = stamps;
            generateCollection(QDir(folder).filePath(u"Data"_s), size);
        }
        return run(QDir(folder).absolutePath(), stamps, repeat);
    } catch (const EDatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
