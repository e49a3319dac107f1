// Measures "Importér regneark..." on the overview's export of a generated collection, as CSV
// and as an Excel workbook: the preview once the file is chosen, the reading and checking of
// every row, and the writing after confirmation, into an empty collection (every row a new
// stamp) and back into the collection it came from (every row unchanged). Beside them raw
// SQLite inserting the same rows in one transaction with one prepared statement.
//
// Usage: albumino_sheetimport_bench [--stamps N] [--repeat R]

#include "benchsupport.h"
#include "collection/collection.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "store/databaseerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The overview grid's fields, then the number and the notes, as the export writes them.
const QStringList kFields{u"Land"_s,
                          u"Katalog"_s,
                          u"Katalognr"_s,
                          u"Ubrugt"_s,
                          u"Stemplet"_s,
                          u"Ustemplet"_s,
                          u"Serie"_s,
                          u"Art"_s,
                          u"Paalydende"_s,
                          u"Ekstra"_s,
                          u"Aarstal"_s,
                          u"Udgivet"_s,
                          u"Anskaffet"_s,
                          u"Motiv"_s,
                          u"Type"_s,
                          u"Farve"_s,
                          u"Takning"_s,
                          u"Kvalitet"_s,
                          u"Vandmarke"_s,
                          u"Ialt"_s,
                          u"VaerdiUbrugt"_s,
                          u"VaerdiStemplet"_s,
                          u"VaerdiUstemplet"_s,
                          u"Num"_s,
                          u"Notater"_s};

// Owns a data module and the collection built on it. Members are destroyed in reverse order of
// declaration, so the collection goes before dm even when close() is not called; close() does the
// same at once, before the Opened leaves scope.
struct Opened
{
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Collection> collection;
    // The collection's commands before the tables they work on.
    void close()
    {
        collection.reset();
        dm.reset();
    }
};

// Makes the picture folder, prepares the folders, then builds the data module and the collection
// on it, and opens the configuration table before the collection's tables. A folder with no Data
// in it gives an empty collection's files, which the raw and target runs rely on.
Opened open(const QString &programFolder)
{
    Opened opened;
    QDir().mkpath(QDir(programFolder).filePath(u"Billeder"_s));
    const Folders folders = Folders::inProgramFolder(programFolder);
    Collection::prepare(folders);
    opened.dm = std::make_unique<TDM>(folders.data);
    opened.collection = std::make_unique<Collection>(*opened.dm, folders);
    opened.dm->ConfigTable->Open();
    opened.collection->openTables();
    return opened;
}

// The stamps' fields the export writes (the total aside, which a save works out) read into
// memory, then inserted into an empty stamp file in one transaction: the floor under an import.
double rawInsert(const QString &from, const QString &into)
{
    // Ialt and Num are left out because the import does not map them either: the request in run()
    // gives both columns an empty field. That leaves 23 of the 25 fields.
    QStringList fields = kFields;
    fields.removeAll(u"Ialt"_s);
    fields.removeAll(u"Num"_s);
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *insert = nullptr;
    const QByteArray columns = fields.join(u", "_s).toUtf8();
    // One placeholder per field, so the 23 fields give "?, ?, … ?" with 23 marks.
    QByteArray marks;
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks += i ? ", ?" : "?";
    // Either file failing to open or either statement failing to prepare ends the benchmark with
    // an EDatabaseError, which main() prints before returning 1.
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK ||
        sqlite3_open(QFile::encodeName(into).constData(), &target) != SQLITE_OK ||
        sqlite3_prepare_v2(source, "SELECT " + columns + " FROM Tmb_Mark", -1, &select, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(target, "INSERT INTO Tmb_Mark (" + columns + ") VALUES (" + marks + ")",
                           -1, &insert, nullptr) != SQLITE_OK)
        throw EDatabaseError(u"raw SQLite: %1 cannot be copied"_s.arg(from));
    // Every source row is copied into memory before timing starts, so reading the source is not
    // part of the measure. The copies lie flat in row order: with 23 fields, row 2's first column
    // is at index 46.
    std::vector<sqlite3_value *> values;
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int column = 0; column < fields.size(); ++column)
            values.push_back(sqlite3_value_dup(sqlite3_column_value(select, column)));
    // Only the inserts are timed, between BEGIN and COMMIT, so every row goes in as one
    // transaction.
    const double ms = millisecondsOf([&] {
        sqlite3_exec(target, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t row = 0; row < values.size(); row += size_t(fields.size())) {
            for (int column = 0; column < fields.size(); ++column)
                sqlite3_bind_value(insert, column + 1, values[row + size_t(column)]);
            sqlite3_step(insert);
            // Resetting lets the one prepared statement run again, and every column is bound
            // afresh for each row.
            sqlite3_reset(insert);
        }
        sqlite3_exec(target, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The duplicated values own their memory and are freed only after timing.
    for (sqlite3_value *value : values)
        sqlite3_value_free(value);
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    sqlite3_close(source);
    sqlite3_close(target);
    return ms;
}

// The ratio is printed as 0.0 when raw is 0 or less, as for the preview, which has no raw
// counterpart. The verdict is ok or MISSED only when the goal is above 0, and blank otherwise.
void line(const char *what, double ms, double raw, double goal)
{
    std::printf("  %-44s %9.0f ms %7.1fx raw  %s\n", what, ms, raw > 0 ? ms / raw : 0.0,
                goal <= 0    ? ""
                : ms <= goal ? "ok"
                             : "MISSED");
}

int run(const QString &scratch, int stamps, int repeat)
{
    // The default locale is Danish, so the QLocale() handed to both exports below is Danish.
    QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
    const QString sourceFolder = QDir(scratch).filePath(u"source"_s);
    QDir().mkpath(sourceFolder);
    CollectionSize size;
    size.stamps = stamps;
    generateCollection(QDir(sourceFolder).filePath(u"Data"_s), size);
    QString csv = QDir(scratch).filePath(u"oversigt.csv"_s);
    QString xlsx = QDir(scratch).filePath(u"oversigt.xlsx"_s);
    {
        Opened source = open(sourceFolder);
        // All 25 columns go into both files in kFields' order, and request.columnFields below maps
        // them by that same order.
        QList<Export::Column> columns;
        for (const QString &field : kFields)
            columns.append({field, field});
        source.collection->exportOverview(columns, csv, QLocale());
        source.collection->exportOverview(columns, xlsx, QLocale());
    }
    std::printf("%d stamps; CSV %.1f MB, xlsx %.1f MB; median of %d runs\n\n", stamps,
                double(QFileInfo(csv).size()) / 1e6, double(QFileInfo(xlsx).size()) / 1e6, repeat);

    std::vector<double> raws;
    for (int i = 0; i < repeat; ++i) {
        // Each raw run gets its own fresh folder, raw-0, raw-1 and so on, so every insert goes
        // into an empty table.
        const QString empty = QDir(scratch).filePath(u"raw-%1"_s.arg(i));
        open(empty).close(); // an empty collection's files
        raws.push_back(rawInsert(QDir(sourceFolder).filePath(u"Data/Tmb_Mark.DB"_s),
                                 QDir(empty).filePath(u"Data/Tmb_Mark.DB"_s)));
    }
    const double raw = median(raws);
    std::printf("raw SQLite inserts the rows in one transaction: %.0f ms\n", raw);

    // Up to 100,000 stamps the read-check-write goal is 3 s; above that it is 30 s.
    const double goal = stamps <= 100000 ? 3000 : 30000;
    // Numbers the target folders across both formats. With a repeat of 3, the CSV runs use
    // target-0 to target-2 and the workbook runs use target-3 to target-5, so each import starts
    // from an empty collection.
    int run = 0;
    for (const QString &path : {csv, xlsx}) {
        std::printf("\n%s\n", path == csv ? "CSV" : "Excel workbook");
        std::vector<double> previews, plans, writes, undos, sames;
        long peak = 0;
        for (int i = 0; i < repeat; ++i) {
            Opened target = open(QDir(scratch).filePath(u"target-%1"_s.arg(run++)));
            SheetImport::Request request;
            request.path = path;
            request.defaultCountry = u"Danmark"_s;
            // Ialt and Num are mapped to nothing, so into the empty target every row is a new
            // stamp.
            for (const QString &field : kFields)
                request.columnFields.append(field == u"Ialt"_s || field == u"Num"_s ? QString()
                                                                                    : field);
            // Rows are read until 21 have arrived, the heading and 20 rows. On the 21st call
            // ++read is 21 and the callback returns false, which stops forEachRow. Then the
            // preview is built from those rows.
            previews.push_back(millisecondsOf([&] {
                Spreadsheet::Sheet first;
                qint64 read = 0;
                Spreadsheet::forEachRow(path, 0,
                                        [&](qint64 row, std::vector<Spreadsheet::Cell> &cells) {
                                            // The sheet grows to the row's index, so each row sits
                                            // at the index forEachRow gives it.
                                            first.rows.resize(size_t(row) + 1);
                                            first.rows[size_t(row)] = std::move(cells);
                                            return ++read < 21;
                                        });
                target.collection->previewSheetImport(request, first);
            }));
            SheetImport::Plan plan;
            plans.push_back(
                millisecondsOf([&] { plan = target.collection->planSheetImport(request); }));
            // Into an empty collection, every generated stamp must come out of the plan as an
            // addition; any other count ends the run.
            if (plan.added != stamps)
                throw EDatabaseError(u"the plan adds %1 stamps"_s.arg(plan.added));
            // The write's time includes counting the records and letting pending events run, which
            // is the "cursors following" of its report line.
            writes.push_back(millisecondsOf([&] {
                target.collection->importSheet(plan);
                target.dm->FrimAllTable->RecordCount();
                waitUntilIdle();
            }));
            // Peak memory is taken after the write and before the undo, and the highest of the
            // runs for this format is kept.
            peak = std::max(peak, peakMemoryMegabytes());
            undos.push_back(millisecondsOf([&] { target.collection->undo(); }));
            // The export read back into the collection it came from: every row unchanged.
            target.close();
            Opened source = open(sourceFolder);
            // Now Num is mapped as well, and every row of the export must come out of the plan as
            // unchanged.
            request.columnFields[kFields.indexOf(u"Num"_s)] = u"Num"_s;
            sames.push_back(millisecondsOf([&] {
                // Only the planning is timed; nothing is written back to the source.
                const SheetImport::Plan same = source.collection->planSheetImport(request);
                if (same.unchanged != stamps)
                    throw EDatabaseError(u"%1 rows unchanged"_s.arg(same.unchanged));
            }));
        }
        line("preview of the first 20 rows", median(previews), 0, 500);
        line("read and check every row (before the summary)", median(plans), raw, 0);
        line("write after confirmation, cursors following", median(writes), raw, 0);
        // The goal is checked against the sum of the read-and-check median and the write median.
        line("reading, checking and writing", median(plans) + median(writes), raw, goal);
        line("undo of the import", median(undos), raw, 0);
        line("read back into its collection: all unchanged", median(sames), raw, 0);
        std::printf("  peak memory of the process so far: %ld MB\n", peak);
    }
    return 0;
}

} // namespace

// Options are read in pairs, and an option with no value after it is ignored. A --repeat below 1,
// or one that is not a number, gives 1; --stamps is used as given.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int stamps = 100000;
    int repeat = 3;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"--stamps"_s)
            stamps = arguments[i + 1].toInt();
        if (arguments[i] == u"--repeat"_s)
            repeat = std::max(1, arguments[i + 1].toInt());
    }
    try {
        // The scratch folder and everything the run made in it go when the try block is left,
        // whether by return or by exception. A cancelled exchange ends with 1 and no message.
        QTemporaryDir scratch;
        return run(scratch.path(), stamps, repeat);
    } catch (const EDatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const Exchange::Cancelled &) {
        return 1;
    }
}
