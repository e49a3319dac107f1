// Kills a program that takes stamps' changes back and again, at random moments, and checks
// after each kill that every file reads whole and each stamp is as the last write that
// returned left it, or as the write under way would leave it: never half of a step.

#include "data/collectionschema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each run starts one child on the same folder, so the collection and the map of known motifs
// carry over from one kill to the next.
constexpr int kKills = 40;
// Runs of the country test; its last check needs more finished writes in all than this count.
constexpr int kCountryKills = 25;
// countryStateIn calls a country whole only when exactly this many stamps carry its name.
constexpr int kStampsOfCountry = 30; // as the child makes them
// Bounds the child's start, the wait after the kill and the check run. It also fails any run whose
// child prints no "R" within this time.
constexpr int kChildTimeoutMs = 20000;

// Opens a file as the program does, which rolls back what a kill left half written, and says
// whether it reads whole.
QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QString verdict = u"cannot be opened"_s;
    // Without SQLITE_OPEN_CREATE a missing file fails to open and the verdict stays "cannot be
    // opened", instead of an empty file being made that would then read whole.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        else
            verdict = QString::fromUtf8(sqlite3_errmsg(db));
        // sqlite3_finalize and sqlite3_close both take a null pointer as a no-op, so they run on
        // every path; closing also frees a handle that a failed open may still have made.
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return verdict;
}

// Reads each stamp's Num and Motiv into a map keyed by number. If the file cannot be opened or
// read, the map comes back empty, so every known stamp then counts as absent and shows as "-".
std::map<qint64, QString> motifsIn(const QString &stampFile)
{
    std::map<qint64, QString> motifs;
    sqlite3 *db = nullptr;
    sqlite3_stmt *rows = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Num, Motiv FROM Tmb_Mark", -1, &rows, nullptr) == SQLITE_OK)
        while (sqlite3_step(rows) == SQLITE_ROW)
            motifs[sqlite3_column_int64(rows, 0)] =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1)));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return motifs;
}

// What a country step left: "-" with no country and none of its stamps, the name when the
// one country and all its stamps have it; anything else is half a step, said in words.
QString countryStateIn(const QString &data, int stamps)
{
    QStringList countries;
    std::map<QString, int> lands;
    sqlite3 *db = nullptr;
    sqlite3_stmt *rows = nullptr;
    const auto text = [&](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, column)));
    };
    // The country names come from the countries' file and, below, the stamp count per Land value
    // from the stamps' file. A file that cannot be read adds nothing, as if it were empty.
    const QString countryFile = QDir(data).filePath(CollectionSchema::countries().fileName);
    if (sqlite3_open_v2(QFile::encodeName(countryFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Land FROM Tmb_Land", -1, &rows, nullptr) == SQLITE_OK)
        while (sqlite3_step(rows) == SQLITE_ROW)
            countries.append(text(0));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    const QString stampFile = QDir(data).filePath(CollectionSchema::stamps().fileName);
    if (sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Land, count(*) FROM Tmb_Mark GROUP BY Land", -1, &rows,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(rows) == SQLITE_ROW)
            lands[text(0)] = sqlite3_column_int(rows, 1);
    sqlite3_finalize(rows);
    sqlite3_close(db);
    // Nothing in either file is a rename-and-delete step that went all the way.
    if (countries.isEmpty() && lands.empty())
        return u"-"_s;
    // For example, one country row and 30 stamps all with its name, with stamps = 30, gives that
    // name. A second country row, a stamp with another Land value, or only 29 of them all fall
    // through to the half-step text.
    if (countries.size() == 1 && lands.size() == 1 && lands.count(countries.first()) &&
        lands.at(countries.first()) == stamps)
        return countries.first();
    QStringList stampLands;
    // Each Land value is shown with its count, so a failure message tells where the step stopped.
    for (const auto &[land, count] : lands)
        stampLands.append(u"%1 × %2"_s.arg(count).arg(land));
    return u"half a step: countries [%1], stamps [%2]"_s.arg(countries.join(u", "_s),
                                                             stampLands.join(u", "_s));
}

} // namespace

// Each test starts the ALBUMINO_UNDO_CHILD program on a temporary folder and reads its one-letter
// lines. Some time after the child says "R" it is killed with SIGKILL, and the files under Data
// are then checked against what the lines told.
class TestUndoCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsTakenBackSurviveKills()
    {
        // The child is given the folder's path; the files it writes are read from the Data folder
        // inside it.
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(u"Billeder"_s));
        const QString data = QDir(folder.path()).filePath(u"Data"_s);
        // A fixed seed gives the same sequence of child arguments and kill delays on each run of
        // the test.
        QRandomGenerator random(20261213);
        std::map<qint64, QString> known; // each stamp's motif as the last write left it
        int writesChecked = 0;
        // Counts the stamps whose write was announced by W but not yet confirmed by D, and which
        // were found already done after the kill.
        int caughtInFlight = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            QProcess child;
            // The child gets the folder and a fresh random number on each run.
            child.start(QStringLiteral(ALBUMINO_UNDO_CHILD),
                        {folder.path(), QString::number(random.generate())});
            QVERIFY(child.waitForStarted(kChildTimeoutMs));
            QElapsedTimer clock;
            clock.start();
            std::optional<qint64> deadline;
            QString adding; // the motif of a stamp being added, its number not yet told
            // The write announced by "W number motif" and not yet confirmed by "D"; only one is
            // tracked at a time.
            std::optional<std::pair<qint64, QString>> writing;
            QByteArray buffer;
            // Splits what the child has printed into whole lines, keeping an unfinished last line
            // in buffer for the next call. The first word picks the case: R arms the kill, while
            // A, N, W and D update adding, known and writing.
            const auto consume = [&] {
                buffer += child.readAllStandardOutput();
                qsizetype end;
                while ((end = buffer.indexOf('\n')) >= 0) {
                    const QStringList line = QString::fromUtf8(buffer.left(end)).split(u' ');
                    buffer.remove(0, end + 1);
                    // bounded(800) gives 0 to 799, so the kill falls up to 0.8 s after R. A later
                    // R draws the time again.
                    if (line.first() == u"R")
                        deadline = clock.elapsed() + random.bounded(800);
                    else if (line.first() == u"A")
                        adding = line.value(1);
                    else if (line.first() == u"N") {
                        // N tells the number the added stamp got. That makes the stamp known and
                        // ends the add in flight.
                        known[line.value(1).toLongLong()] = line.value(2);
                        adding.clear();
                    } else if (line.first() == u"W")
                        writing = std::pair{line.value(1).toLongLong(), line.value(2)};
                    else if (line.first() == u"D" && writing) {
                        // Reached only after a W; a D with no write pending falls to the failure
                        // branch below.
                        known[writing->first] = writing->second;
                        writing.reset();
                        ++writesChecked;
                    } else
                        QFAIL(qPrintable(u"the child wrote: "_s + line.join(u' ')));
                }
            };
            // Until R arrives there is no deadline, and the loop polls every 10 ms. A child that
            // exits, or a run past kChildTimeoutMs, fails the test.
            while (!deadline || clock.elapsed() < *deadline) {
                child.waitForReadyRead(10);
                consume();
                QVERIFY2(child.state() == QProcess::Running,
                         child.readAllStandardError().constData());
                QVERIFY(clock.elapsed() < kChildTimeoutMs);
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(kChildTimeoutMs);
            // Lines printed just before the kill are still read, so a D that got out counts as
            // done.
            consume();

            // Every file of the schema must read whole after the kill, not only the stamps' file.
            for (const TTableDef *table : CollectionSchema::all())
                QCOMPARE(integrityOf(QDir(data).filePath(table->fileName)), u"ok"_s);
            const std::map<qint64, QString> found =
                motifsIn(QDir(data).filePath(CollectionSchema::stamps().fileName));
            // A stamp missing from the file reads as "-". Take known[7] = "a" with writing = {7,
            // "b"}: it passes when the file holds "b" (the write landed) or "a" (it did not), and
            // fails on anything else. Assigning to an existing key adds no element, so the loop
            // stays valid.
            for (const auto &[stamp, motif] : known) {
                const QString now = found.count(stamp) ? found.at(stamp) : u"-"_s;
                if (writing && writing->first == stamp && now == writing->second) {
                    ++caughtInFlight;
                    known[stamp] = now;
                    continue;
                }
                QVERIFY2(now == motif,
                         qPrintable(u"stamp %1 is %2, not %3"_s.arg(stamp).arg(now, motif)));
            }
            // A stamp in the file that N never told must be the add in flight, with the motif from
            // A. It then joins known, so later runs check it too.
            for (const auto &[stamp, motif] : found)
                if (!known.count(stamp)) {
                    QVERIFY2(motif == adding,
                             qPrintable(u"stamp %1 (%2) was never told"_s.arg(stamp).arg(motif)));
                    known[stamp] = motif;
                }
        }
        qInfo("%d kills, %d writes checked, %d caught in flight and found done", kKills,
              writesChecked, caughtInFlight);
        // More writes than kills shows that runs got writes through before they were killed,
        // rather than dying before any step.
        QVERIFY(writesChecked > kKills);
    }

    // A country's rename and delete write the country's file and the stamps' file: killed
    // between them, the step is finished when the program next opens the collection.
    void countryStepsSurviveKills()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(u"Billeder"_s));
        const QString data = QDir(folder.path()).filePath(u"Data"_s);
        QRandomGenerator random(20261214);
        // The state the last finished step left: "-" or a country name, compared with
        // countryStateIn after each kill.
        QString known;
        int writesChecked = 0;
        // Counts the kills that left half a step on disk before the check child ran.
        int finishedAtStart = 0;
        for (int kill = 0; kill < kCountryKills; ++kill) {
            QProcess child;
            child.start(QStringLiteral(ALBUMINO_UNDO_CHILD),
                        {folder.path(), QString::number(kill), u"countries"_s});
            QVERIFY(child.waitForStarted(kChildTimeoutMs));
            QElapsedTimer clock;
            clock.start();
            std::optional<qint64> deadline;
            std::optional<QString> writing;
            QByteArray buffer;
            const auto consume = [&] {
                buffer += child.readAllStandardOutput();
                qsizetype end;
                while ((end = buffer.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(buffer.left(end));
                    buffer.remove(0, end + 1);
                    // section(u' ', 1) keeps everything after the first space, so a country name
                    // with spaces comes through whole.
                    const QString word = line.section(u' ', 0, 0);
                    if (word == u"C") {
                        known = line.section(u' ', 1);
                    } else if (word == u"R") {
                        // Renamed and deleted before the kills may come.
                        known = u"-"_s;
                        deadline = clock.elapsed() + random.bounded(600);
                    } else if (word == u"W") {
                        writing = line.section(u' ', 1);
                    } else if (word == u"D" && writing) {
                        // std::exchange moves the pending name into known and empties writing in
                        // one step.
                        known = *std::exchange(writing, std::nullopt);
                        ++writesChecked;
                    } else {
                        QFAIL(qPrintable(u"the child wrote: "_s + line));
                    }
                }
            };
            while (!deadline || clock.elapsed() < *deadline) {
                child.waitForReadyRead(10);
                consume();
                QVERIFY2(child.state() == QProcess::Running,
                         child.readAllStandardError().constData());
                QVERIFY(clock.elapsed() < kChildTimeoutMs);
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(kChildTimeoutMs);
            consume();

            for (const TTableDef *table : CollectionSchema::all())
                QCOMPARE(integrityOf(QDir(data).filePath(table->fileName)), u"ok"_s);
            // Albumino.db must read whole too, beside the schema's files.
            QCOMPARE(integrityOf(QDir(data).filePath(u"Albumino.db"_s)), u"ok"_s);
            // Taken before the check run: a half step seen here is one the next start has to
            // finish.
            if (countryStateIn(data, kStampsOfCountry).startsWith(u"half"_s))
                ++finishedAtStart;
            QProcess check;
            // The check child opens the collection in "check" mode and must exit with 0. Only
            // after it runs must the country state be whole.
            check.start(QStringLiteral(ALBUMINO_UNDO_CHILD), {folder.path(), u"0"_s, u"check"_s});
            QVERIFY(check.waitForFinished(kChildTimeoutMs));
            QCOMPARE(check.exitCode(), 0);
            const QString found = countryStateIn(data, kStampsOfCountry);
            // A step in flight at the kill that the next start finished counts as done.
            if (writing && found == *writing)
                known = found;
            QVERIFY2(found == known,
                     qPrintable(
                         u"after kill %1 the country is %2, not %3"_s.arg(kill).arg(found, known)));
        }
        qInfo("%d kills, %d writes checked, %d steps cut short and finished at the next start",
              kCountryKills, writesChecked, finishedAtStart);
        // More finished writes than kills shows that runs got past R and into their steps before
        // the kill came.
        QVERIFY(writesChecked > kCountryKills);
    }
};

QTEST_GUILESS_MAIN(TestUndoCrash)
#include "tst_undocrash.moc"
