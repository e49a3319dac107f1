// Measures the overview's export of a 100,000-stamp collection as an Excel workbook, beside
// the CSV export of the same stamps and raw SQLite reading the same fields of every stamp.

#include "benchsupport.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "exchange/csvexport.h"
#include "exchange/xlsxexport.h"
#include "store/databaseerror.h"
#include "store/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The overview grid's 23 fields, then the number and the notes, as the export writes them.
constexpr const char *kFields[] = {
    "Land",      "Katalog", "Katalognr",    "Ubrugt",         "Stemplet",        "Ustemplet",
    "Serie",     "Art",     "Paalydende",   "Ekstra",         "Aarstal",         "Udgivet",
    "Anskaffet", "Motiv",   "Type",         "Farve",          "Takning",         "Kvalitet",
    "Vandmarke", "Ialt",    "VaerdiUbrugt", "VaerdiStemplet", "VaerdiUstemplet", "Num",
    "Notater"};

// Every stamp's fields as text, in the number's order, as a program reading the file itself
// would: the floor under any export.
int readRaw(const QString &stampFile)
{
    // Builds one SELECT of every field in kFields, each followed by ", ", so the chop below
    // removes the trailing separator left after the last field.
    QByteArray sql = "SELECT ";
    for (const char *field : kFields)
        sql += QByteArray(field) + ", ";
    sql.chop(2);
    sql += " FROM Tmb_Mark ORDER BY Num";
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // The path goes through QFile::encodeName so that non-ASCII folder names reach SQLite as the
    // file system's bytes; the file is opened read-only, so the measurement never writes.
    if (sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        // SQLite asks for the handle to be closed even when opening failed, and closing a null
        // handle does nothing, so this one close covers a failed open and a failed prepare.
        sqlite3_close(db);
        throw EDatabaseError(u"raw SQLite: %1 cannot be read"_s.arg(stampFile));
    }
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Each sqlite3_column_text call makes SQLite turn the value into text, which is the work
        // being timed; the returned pointer is not needed.
        for (int column = 0; column < sqlite3_column_count(stmt); ++column)
            sqlite3_column_text(stmt, column);
        ++rows;
    }
    // rows counts every row stepped; run compares it with the overview's record count to check
    // that both read the same stamps.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// One operation's timing over all its runs, in milliseconds.
struct Figure
{
    double median = 0;
    double fastest = 0;
};

// Runs work `repeat` times and keeps each run's time; repeat must be at least 1, since the fastest
// run is the smallest element of the list.
Figure measure(int repeat, const std::function<void()> &work)
{
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i)
        runs.push_back(millisecondsOf(work));
    return {median(runs), *std::min_element(runs.begin(), runs.end())};
}

void report(const char *operation, Figure figure, double raw, long peakRise, qint64 fileBytes,
            double goalMs)
{
    // Prints one table row: median, fastest, the median as a multiple of raw (2400 ms against raw
    // 800 ms prints 3.0x), the rise in peak memory, the file size in MB, and a verdict only when
    // goalMs is positive.
    std::printf("%-34s %9.0f %9.0f %7.1fx %6ld MB %7.1f MB  %s\n", operation, figure.median,
                figure.fastest, figure.median / raw, peakRise, double(fileBytes) / 1e6,
                goalMs <= 0               ? ""
                : figure.median <= goalMs ? "ok (goal <= 3000 ms)"
                                          : "MISSED");
}

int run(const QString &folder, int repeat)
{
    // readRaw's path Data/Tmb_Mark.DB is relative, so the current folder must be the collection
    // folder before anything is read.
    if (!QDir::setCurrent(folder))
        throw EDatabaseError(u"%1: no such collection folder"_s.arg(folder));
    TDM dm;
    dm.OpenTables();
    TTable &all = *dm.FrimAllTable;
    QList<Export::Column> columns;
    for (const char *field : kFields)
        columns.append({QString::fromLatin1(field), QString::fromLatin1(field)});
    // Only the CSV export takes a locale; the workbook export is called without one.
    const QLocale danish(QLocale::Danish, QLocale::Denmark);
    // The temporary folder and both exported files are removed when run returns.
    const QTemporaryDir out;
    const QString csv = QDir(out.path()).filePath(u"Oversigt.csv"_s);
    const QString workbook = QDir(out.path()).filePath(u"Oversigt.xlsx"_s);
    // Returns true whatever it is given; both exports receive it.
    const auto always = [](int, int) { return true; };

    std::printf("%d stamps, %d columns, median and fastest of %d runs\n\n", all.RecordCount(),
                int(columns.size()), repeat);
    std::printf("%-34s %9s %9s %8s %9s %10s\n", "", "median ms", "fastest", "÷ raw", "peak rise",
                "file");
    // The peak is read again before each operation, so each row shows only how far that operation
    // raised it.
    long peak = peakMemoryMegabytes();
    int rows = 0;
    // rows keeps the count from the last run, checked against RecordCount when run returns.
    const Figure raw = measure(repeat, [&] { rows = readRaw(u"Data/Tmb_Mark.DB"_s); });
    // Raw is divided by itself here, so its ratio always prints 1.0x; it has no file and no goal.
    report("raw SQLite reads the same fields", raw, raw.median, peakMemoryMegabytes() - peak, 0, 0);
    peak = peakMemoryMegabytes();
    const Figure asCsv =
        measure(repeat, [&] { CsvExport::write(all, columns, csv, danish, always); });
    report("export as CSV", asCsv, raw.median, peakMemoryMegabytes() - peak, QFileInfo(csv).size(),
           0);
    peak = peakMemoryMegabytes();
    const Figure asWorkbook =
        measure(repeat, [&] { XlsxExport::write(all, columns, workbook, always); });
    // Only the workbook row has a goal, 3000 ms, so only it can print ok or MISSED.
    report("export as an Excel workbook", asWorkbook, raw.median, peakMemoryMegabytes() - peak,
           QFileInfo(workbook).size(), 3000);
    std::printf("\npeak memory of the process: %ld MB\n", peakMemoryMegabytes());
    // Exit code 1 when raw SQLite read a different number of rows than the overview's table holds.
    return rows == all.RecordCount() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    try {
        // Used only when the command line names no folder; then a fresh collection is generated
        // into it.
        QTemporaryDir scratch;
        return run(benchProgramFolder(scratch.path()), 3);
    } catch (const EDatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const Exchange::Cancelled &) {
        return 1;
    }
}
