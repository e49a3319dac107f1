// Measures the table engine on a 100,000-stamp collection, side by side with raw SQLite
// statements on the same files.

#include "benchsupport.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "exchange/backup.h"
#include "exchange/csvexport.h"
#include "store/databaseerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times the table engine's operations on a stamp collection and prints each beside a raw SQLite
// statement over the same file, with a goal per row. main reads --repeat, then runs over a given
// folder or over a collection generated in a scratch folder with a 1,000-entry series list. run
// makes the folder current, opens the tables and two raw connections: a read-only one for reads
// and a writing one for updates and deletes. measure times each operation with untimed preparation
// and gives its median and fastest run; report prints the row with "ok" or "MISSED". The steps
// depend on what earlier ones leave behind: the located country, the index set, the records posted
// and deleted, the backups written before the restore.
struct Timing
{
    // The middle run after sorting; with an even count it is the upper of the two middle ones,
    // e.g. sorted runs 1, 2, 3, 4 ms give runs[2] = 3 ms.
    double median = 0;
    double fastest = 0;
};

// Runs `prepare` untimed before each run of `work`.
Timing measure(int repeat, const std::function<void()> &work,
               const std::function<void()> &prepare = {})
{
    // repeat must be at least 1, or runs is empty when it is indexed below; main clamps --repeat
    // to 1 or more and the other calls pass 1 or 3.
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i) {
        // An empty std::function is skipped, and whatever prepare does, such as resetting state,
        // falls outside the timed span.
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        runs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // Sorting puts the fastest run at the front and the median at the middle index.
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front()};
}

// Owns one SQLite connection for the raw side of each comparison and closes it when destroyed.
class Raw
{
public:
    Raw(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK)
            throw EDatabaseError(u"raw SQLite: %1 cannot be opened"_s.arg(path));
    }
    ~Raw() { sqlite3_close(m_db); }
    // Steps every row; reads column `read` as a double when it is not negative.
    double stepAll(const char *sql, int read = -1, const QByteArray &text = {})
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        // A non-null array is bound as parameter 1; SQLITE_STATIC means its bytes must stay alive
        // until the steps finish, which holds because `text` outlives the loop.
        if (!text.isNull())
            sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sum += read >= 0 ? sqlite3_column_double(stmt, read) : sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return sum;
    }
    void exec(const char *sql)
    {
        // Any failure throws with the statement text and SQLite's own message, ending the whole
        // run through main's handler.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EDatabaseError(u"raw SQLite: %1: %2"_s.arg(
                QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    // The first row's text and number, e.g. a name and its count.
    std::pair<QString, int> firstRow(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        std::pair<QString, int> row;
        // An empty result leaves an empty text and zero.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            row = {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                   sqlite3_column_int(stmt, 1)};
        sqlite3_finalize(stmt);
        return row;
    }
    // Prepares without stepping, so only the statement's column names are looked at; names match
    // ignoring case, the last match wins, and -1 comes back when nothing matches or the statement
    // did not prepare.
    int columnIndex(const char *sql, const char *column)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        int index = -1;
        for (int i = 0; stmt && i < sqlite3_column_count(stmt); ++i)
            if (qstricmp(sqlite3_column_name(stmt, i), column) == 0)
                index = i;
        sqlite3_finalize(stmt);
        return index;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// The ratio check passes when there is no raw figure or no ratio goal, so such rows are judged by
// time alone; e.g. median 9 ms, raw 2.5 ms, goal 3x gives 9 > 7.5 and "MISSED" though under 60 ms.
void report(const char *operation, Timing ours, double raw, double goalRatio, double goalMs)
{
    const bool ratioOk = raw <= 0 || goalRatio <= 0 || ours.median <= goalRatio * raw;
    const bool timeOk = ours.median <= goalMs;
    // Rows without a raw figure print "-" in both the raw and the ratio column.
    char rawText[32] = "-";
    char ratioText[32] = "-";
    if (raw > 0) {
        std::snprintf(rawText, sizeof rawText, "%.2f", raw);
        std::snprintf(ratioText, sizeof ratioText, "%.2fx", ours.median / raw);
    }
    char goal[48];
    if (goalRatio > 0)
        std::snprintf(goal, sizeof goal, "<= %.0fx raw, <= %.0f ms", goalRatio, goalMs);
    else
        std::snprintf(goal, sizeof goal, "<= %g ms", goalMs);
    std::printf("%-44s %9.2f %9.2f %9s %9s  %-24s %s\n", operation, ours.median, ours.fastest,
                rawText, ratioText, goal, ratioOk && timeOk ? "ok" : "MISSED");
}

int run(int repeat, const QString &folder)
{
    if (!QDir::setCurrent(folder))
        throw EDatabaseError(
            u"%1: no such collection folder"_s.arg(QDir::toNativeSeparators(folder)));
    // Relative to the folder made current above, so the path must not be used before setCurrent
    // succeeds.
    const QString stampFile = u"Data/Tmb_Mark.DB"_s;
    TDM dm;
    dm.ConfigTable->Open();
    dm.OpenTables();
    Raw raw(stampFile, SQLITE_OPEN_READONLY);
    // With synchronous FULL each raw COMMIT waits for the write to reach the disk.
    Raw rawWriter(stampFile, SQLITE_OPEN_READWRITE);
    rawWriter.exec("PRAGMA synchronous = FULL");
    const int stamps = dm.FrimAllTable->RecordCount();
    // Picked from the data, so that any collection folder can be measured.
    const auto [catalogue, catalogueStamps] =
        raw.firstRow("SELECT Katalog, COUNT(*) AS n FROM Tmb_Mark GROUP BY Katalog "
                     "ORDER BY ABS(n - 1000) LIMIT 1");
    // The catalogue picked above is the one whose count is nearest 1,000, e.g. counts 800 and
    // 1,300 give 800 (200 away against 300); the country is the one with most stamps, used for
    // Locate and the overview post.
    const auto [country, countryStamps] = raw.firstRow(
        "SELECT Land, COUNT(*) AS n FROM Tmb_Mark GROUP BY Land ORDER BY n DESC LIMIT 1");
    std::printf("%d stamps, %d countries, %d series; %d runs each, times in ms\n", stamps,
                dm.LandTable->RecordCount(), dm.SerieTable->RecordCount(), repeat);
    std::printf("filter on catalogue \"%s\" (%d stamps); posts in \"%s\" (%d stamps)\n\n",
                qPrintable(catalogue), catalogueStamps, qPrintable(country), countryStamps);
    std::printf("%-44s %9s %9s %9s %9s  %-24s\n", "operation", "median", "fastest", "raw", "ratio",
                "goal");

    // A cursor like FrimAllTable opened for the first time reads every key; closed and opened
    // again on a file nobody wrote to (the save rule's reopen), it keeps them.
    std::unique_ptr<TTable> fresh;
    // Each run builds a new cursor on the same file and table; the previous one is destroyed in
    // the untimed preparation, so only construction and Open are measured.
    const Timing open = measure(
        repeat,
        [&] {
            fresh = std::make_unique<TTable>();
            fresh->setDatabaseName(dm.FrimAllTable->DatabaseName());
            fresh->setTableName(dm.FrimAllTable->TableName());
            fresh->Open();
        },
        [&] { fresh.reset(); });
    // The raw counterpart of a first open: every number of the file read in key order.
    const Timing rawOpen =
        measure(repeat, [&] { raw.stepAll("SELECT Num FROM Tmb_Mark ORDER BY Num"); });
    report("open FrimAllTable", open, rawOpen.median, 3, 60);
    // Close runs untimed before each Open; with no ratio goal this row is judged on the 60 ms
    // limit alone.
    const Timing reopen = measure(
        repeat, [&] { dm.FrimAllTable->Open(); }, [&] { dm.FrimAllTable->Close(); });
    report("reopen FrimAllTable, file unchanged", reopen, rawOpen.median, 0, 60);

    double total = 0;
    // Counts down RecordCount steps from First rather than testing for the end, with controls
    // disabled for the loop and enabled again afterwards.
    const Timing walk = measure(repeat, [&] {
        TTable &table = *dm.FrimAllTable;
        TField *ialt = table.FieldByName(u"Ialt"_s);
        table.First();
        table.DisableControls();
        total = 0;
        for (int i = table.RecordCount(); i > 0; --i) {
            total += ialt->AsCurrency();
            table.Next();
        }
        table.EnableControls();
    });
    double rawTotal = 0;
    // Found once by name, so the raw SELECT * reads Ialt wherever it stands among the columns.
    const int ialtColumn = raw.columnIndex("SELECT * FROM Tmb_Mark", "Ialt");
    const Timing rawWalk = measure(
        repeat, [&] { rawTotal = raw.stepAll("SELECT * FROM Tmb_Mark ORDER BY Num", ialtColumn); });
    report("walk all records reading Ialt", walk, rawWalk.median, 4, 200);
    // A difference of up to 1 is let pass as rounding between the currency reads and SQLite's
    // doubles.
    if (std::abs(total - rawTotal) > 1)
        std::printf("  (the sums differ: %.2f against %.2f)\n", total, rawTotal);

    // Quotes in the catalogue are doubled for the filter text, e.g. A'B becomes 'A''B'.
    const QString filter = u"Katalog = '%1'"_s.arg(QString(catalogue).replace(u"'"_s, u"''"_s));
    // The untimed preparation clears the filter, so every run applies it to the unfiltered table.
    const Timing filtering = measure(
        repeat,
        [&] {
            dm.FrimAllTable->setFilter(filter);
            dm.FrimAllTable->setFiltered(true);
        },
        [&] {
            dm.FrimAllTable->setFiltered(false);
            dm.FrimAllTable->setFilter(QString());
        });
    // The filter from the last timed run is still on, so this counts the catalogue's stamps for
    // the row's label before it is turned off.
    const int filtered = dm.FrimAllTable->RecordCount();
    dm.FrimAllTable->setFiltered(false);
    const Timing rawFilter = measure(repeat, [&] {
        raw.stepAll("SELECT Num FROM Tmb_Mark WHERE Katalog = ? ORDER BY Num", -1,
                    catalogue.toUtf8());
    });
    char filterLine[64];
    std::snprintf(filterLine, sizeof filterLine, "filter on a catalogue (%d stamps)", filtered);
    report(filterLine, filtering, rawFilter.median, 3, 40);

    // The preparation clears the index, so each run orders the table anew from its natural order.
    const Timing ordering = measure(
        repeat, [&] { dm.FrimAllTable->setIndexName(u"IndexKatalog"_s); },
        [&] { dm.FrimAllTable->setIndexName(QString()); });
    // SQLite's own order of the same fields, read through the same index; the engine orders
    // texts the Danish way and catalogue numbers naturally.
    const Timing rawOrdering = measure(
        repeat, [&] { raw.stepAll("SELECT Num FROM Tmb_Mark ORDER BY Katalog, Katalognr, Num"); });
    report("IndexName = IndexKatalog", ordering, rawOrdering.median, 3, 100);
    dm.FrimAllTable->setIndexName(QString());

    // Only a message follows if the country is missing; the measurements go on either way.
    if (!dm.LandTable->Locate(u"Land"_s, country))
        std::printf("  (the country list has no \"%s\")\n", qPrintable(country));
    int round = 0;
    // `round` is shared with the overview post below, so every note saved in either differs from
    // all before it.
    const Timing post = measure(repeat, [&] {
        dm.FrimTable->Edit();
        dm.FrimTable->FieldByName(u"Notater"_s)->setAsString(u"Gennemset %1"_s.arg(++round));
        // The save's rules reopen the overview's cursor and look up the six pick lists.
        dm.FrimTable->Post();
    });
    // The record FrimTable is on after the posts; the raw update writes the same record.
    const qint64 num = dm.FrimTable->FieldByName(u"Num"_s)->AsInteger();
    int rawRound = 0;
    const Timing rawPost = measure(repeat, [&] {
        // A new text each run: an update to the same value commits without writing or syncing.
        const QByteArray note = "Gennemset " + QByteArray::number(++rawRound);
        rawWriter.exec("BEGIN");
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawWriter.handle(), "UPDATE Tmb_Mark SET Notater = ? WHERE Num = ?", -1,
                           &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, note.constData(), int(note.size()), SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, num);
        // Anything but exactly one changed row is reported, but the timing is kept.
        if (sqlite3_step(stmt) != SQLITE_DONE || sqlite3_changes(rawWriter.handle()) != 1)
            std::printf("  (the raw update failed: %s)\n", sqlite3_errmsg(rawWriter.handle()));
        sqlite3_finalize(stmt);
        rawWriter.exec("COMMIT");
    });
    report("post a stamp with its rules", post, rawPost.median, 0, 60);

    // The other cursors follow a change: the overview in catalogue order while the stamp
    // page deletes, and the stamp page while the overview's grid saves.
    dm.FrimAllTable->setIndexName(u"IndexKatalog"_s);
    // Each run deletes the record FrimTable is on, so repeat records are removed from the
    // collection.
    const Timing removal = measure(repeat, [&] { dm.FrimTable->Delete(); });
    std::vector<qint64> doomed;
    {
        sqlite3_stmt *stmt = nullptr;
        // Picks the repeat highest numbers outside the chosen country, so the raw deletes leave
        // that country's stamps for the overview post to locate.
        sqlite3_prepare_v2(rawWriter.handle(),
                           "SELECT Num FROM Tmb_Mark WHERE Land <> ? ORDER BY Num DESC LIMIT ?", -1,
                           &stmt, nullptr);
        const QByteArray land = country.toUtf8();
        sqlite3_bind_text(stmt, 1, land.constData(), int(land.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, repeat);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            doomed.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
    }
    const Timing rawRemoval = measure(repeat, [&] {
        // Taken from the back of the descending list, so the lowest of the picked numbers goes
        // first.
        const QByteArray sql = "DELETE FROM Tmb_Mark WHERE Num = " +
                               QByteArray::number(doomed.empty() ? 0 : doomed.back());
        if (!doomed.empty())
            doomed.pop_back();
        rawWriter.exec("BEGIN");
        rawWriter.exec(sql.constData());
        rawWriter.exec("COMMIT");
    });
    report("delete on the stamp page, overview current", removal, rawRemoval.median, 0, 60);

    // Puts the overview on the country's first stamp in catalogue order before its posts.
    dm.FrimAllTable->Locate(u"Land"_s, country);
    const Timing overviewPost = measure(repeat, [&] {
        dm.FrimAllTable->Edit();
        dm.FrimAllTable->FieldByName(u"Notater"_s)->setAsString(u"Set %1"_s.arg(++round));
        dm.FrimAllTable->Post();
    });
    // Compared with the raw single-record update measured for the stamp page.
    report("post in the overview, stamp page current", overviewPost, rawPost.median, 0, 60);
    dm.FrimAllTable->setIndexName(QString());

    // The second-to-last series, upper-cased so that Locate has to ignore case to find it; each
    // run starts from First.
    dm.SerieTable->Last();
    dm.SerieTable->Prior();
    const QString wanted = dm.SerieTable->FieldByName(u"Serie"_s)->AsString().toUpper();
    bool found = false;
    const Timing locate = measure(
        repeat,
        [&] { found = dm.SerieTable->Locate(u"Serie"_s, wanted, TLocateOption::CaseInsensitive); },
        [&] { dm.SerieTable->First(); });
    char locateLine[80];
    std::snprintf(locateLine, sizeof locateLine, "Locate ignoring case (%d entries)%s",
                  dm.SerieTable->RecordCount(), found ? "" : " NOT FOUND");
    // No raw figure and no ratio goal: judged only on 1 ms.
    report(locateLine, locate, 0, 0, 1);

    // A backup of the whole collection with 1,000 pictures, as a close makes it: the first
    // copies every picture, a later one links the unchanged ones; beside `cp -r`.
    {
        const QString pictures = writeBenchPictures();
        // Backups, copies and the export go to a scratch folder: backups dated ahead, left in
        // the collection's own folder, would tell a later close that nothing changed.
        QTemporaryDir scratch;
        const QString into = scratch.filePath(u"Sikkerhedskopier"_s);
        const QString cpCopy = scratch.filePath(u"cp-copy"_s);
        // Each run's preparation moves the backup time on by a minute, so every backup gets a
        // later time than the one before.
        QDateTime made = QDateTime::currentDateTime();
        const Timing first = measure(
            1, [&] { Backup::write(u"Data"_s, pictures, into, true, made); },
            [&] { made = made.addSecs(60); });
        // A later one links the unchanged pictures of the backup before, as the program does
        // from its record of the last backup it wrote.
        QString last = Backup::list(into).value(0).folder;
        // Each run passes the folder the previous backup wrote and keeps the new one for the next,
        // starting from the backup listed after the first.
        const Timing later = measure(
            3,
            [&] { last = Backup::write(u"Data"_s, pictures, into, true, made, {}, last).folder; },
            [&] { made = made.addSecs(60); });
        // The single cp -r of Data and the pictures serves as the raw figure for both backup rows
        // and the restore; their ratio goal is 0, so it is shown only for comparison.
        const Timing copy = measure(1, [&] {
            QDir().mkpath(cpCopy);
            QProcess::execute(u"cp"_s, {u"-r"_s, u"Data"_s, pictures, cpCopy + u'/'});
        });
        report("backup, first (copies 1,000 pictures)", first, copy.median, 0, 1000);
        report("backup, later (links unchanged pictures)", later, copy.median, 0, 1000);
        // The overview to a spreadsheet file: its 23 columns, the number and the notes, every
        // stamp, beside SQLite reading the same fields of every stamp.
        QList<CsvExport::Column> columns;
        // Each of the 25 names serves as both the column's heading and the field it reads.
        for (const char *field : {"Land",
                                  "Katalog",
                                  "Katalognr",
                                  "Ubrugt",
                                  "Stemplet",
                                  "Ustemplet",
                                  "Serie",
                                  "Art",
                                  "Paalydende",
                                  "Ekstra",
                                  "Aarstal",
                                  "Udgivet",
                                  "Anskaffet",
                                  "Motiv",
                                  "Type",
                                  "Farve",
                                  "Takning",
                                  "Kvalitet",
                                  "Vandmarke",
                                  "Ialt",
                                  "VaerdiUbrugt",
                                  "VaerdiStemplet",
                                  "VaerdiUstemplet",
                                  "Num",
                                  "Notater"})
            columns.append({QString::fromLatin1(field), QString::fromLatin1(field)});
        // Unfiltered and in natural order, so every stamp is written out.
        dm.FrimAllTable->setFiltered(false);
        dm.FrimAllTable->setIndexName(QString());
        const QLocale danish(QLocale::Danish, QLocale::Denmark);
        const Timing exported = measure(3, [&] {
            CsvExport::write(*dm.FrimAllTable, columns, scratch.filePath(u"Oversigt.csv"_s), danish,
                             [](int, int) { return true; });
        });
        const Timing rawRead = measure(3, [&] {
            raw.stepAll("SELECT Land, Katalog, Katalognr, Ubrugt, Stemplet, Ustemplet, Serie, "
                        "Art, Paalydende, Ekstra, Aarstal, Udgivet, Anskaffet, Motiv, Type, "
                        "Farve, Takning, Kvalitet, Vandmarke, Ialt, VaerdiUbrugt, "
                        "VaerdiStemplet, VaerdiUstemplet, Num, Notater FROM Tmb_Mark ORDER BY Num");
        });
        char exportLine[64];
        std::snprintf(exportLine, sizeof exportLine, "export the overview as CSV (%d stamps)",
                      dm.FrimAllTable->RecordCount());
        report(exportLine, exported, rawRead.median, 0, 2000);

        // A restore of the newest backup: the collection is backed up first, then the
        // backup is copied in, checked and swapped in. No table may be open.
        dm.CloseTables();
        const Timing restore = measure(
            3,
            [&] {
                Backup::restore(Backup::list(into).first().folder, u"Data"_s, pictures, into, made);
            },
            [&] { made = made.addSecs(60); });
        // No figure is asked of a restore; it is rare, and shows its progress.
        report("restore (with the backup made first)", restore, copy.median, 0, 2000);
    }

    // The peak over the whole run, checked against 150 MB.
    const long peak = peakMemoryMegabytes();
    std::printf("\npeak memory of the process: %ld MB (goal <= 150 MB) %s\n", peak,
                peak <= 150 ? "ok" : "MISSED");
    // The exit code is 0 even when rows printed "MISSED"; only a thrown database error gives 1.
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int repeat = 15;
    // --repeat may stand anywhere; it and its value are removed, so the first remaining argument
    // is the folder, e.g. "--repeat 5 C" gives 5 runs over C; a value that is no number reads as 0
    // and is raised to 1.
    const qsizetype repeatAt = arguments.indexOf(u"--repeat"_s);
    if (repeatAt >= 0 && repeatAt + 1 < arguments.size()) {
        repeat = std::max(1, arguments.at(repeatAt + 1).toInt());
        arguments.remove(repeatAt, 2);
    }
    try {
        // A given folder is measured in place, so its collection keeps the posts, deletes, backups
        // and restore made here.
        if (!arguments.isEmpty())
            return run(repeat, QDir(arguments.first()).absolutePath());
        // The scratch folder is removed when main leaves this block, after run has returned.
        QTemporaryDir folder;
        CollectionSize size;
        size.seriesListSize = 1000;
        const auto start = std::chrono::steady_clock::now();
        generateCollection(QDir(folder.path()).filePath(u"Data"_s), size);
        std::printf(
            "generated in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return run(repeat, folder.path());
    } catch (const EDatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
