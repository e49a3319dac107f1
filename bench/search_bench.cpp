// "Søg" on a collection: building its index from nothing, one keystroke until the list, its
// count and its total are known, a saved list of three conditions applied, and the cost the
// index adds to a save, beside raw SQLite doing the same with LIKE over the same columns of
// the same file.
//
// Usage: albumino_search_bench [FOLDER]   (a program folder with Data/; a fresh collection of
// 100,000 stamps when none is given)

#include "benchsupport.h"
#include "collectiongenerator.h"

#include "collection/collection.h"
#include "collection/searchindex.h"
#include "data/dm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The same search done by hand: every word in any of the searched columns, by LIKE.
double rawSearch(const QString &stampFile, const QStringList &words, qint64 &count)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList columns;
    for (const QString &field : SearchText::fields())
        columns.append(u"coalesce(CAST(\"%1\" AS TEXT), '')"_s.arg(field));
    const QString text = columns.join(u" || char(10) || "_s);
    QStringList conditions;
    for (int i = 0; i < words.size(); ++i)
        conditions.append(text + u" LIKE ?"_s);
    const QByteArray sql =
        (u"SELECT count(*), sum(Ialt) FROM Tmb_Mark WHERE "_s + conditions.join(u" AND "_s))
            .toUtf8();
    sqlite3_stmt *statement = nullptr;
    const double time = millisecondsOf([&] {
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        for (int i = 0; i < words.size(); ++i) {
            const QByteArray pattern = (u'%' + words[i] + u'%').toUtf8();
            sqlite3_bind_text(statement, i + 1, pattern.constData(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
    });
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return time;
}

double rawQuery(const QString &stampFile, const char *sql, qint64 &count)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(stampFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    const double time = millisecondsOf([&] {
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
    });
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return time;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString program = benchProgramFolder(scratch.path());
    const Folders folders = Folders::inProgramFolder(program);
    const QString index = QDir(folders.data).filePath(u"Soegeindeks.db"_s);
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(index + suffix);

    TDM dm(folders.data);
    Collection collection(dm, folders);
    dm.ConfigTable->Open();
    dm.OpenTables();
    std::printf("%d stamps; times in ms\n", dm.FrimAllTable->RecordCount());

    // A save with its rules before any search, when the index is not kept, and later with it.
    const auto save = [&](int round) {
        TTable &stamps = *dm.FrimAllTable;
        stamps.First();
        stamps.Edit();
        stamps.FieldByName(u"Motiv"_s)->setAsString(u"Fyrtårn %1"_s.arg(round));
        stamps.Post();
    };
    std::vector<double> withoutIndex;
    for (int round = 0; round < 9; ++round)
        withoutIndex.push_back(millisecondsOf([&] { save(round); }));

    const double build = millisecondsOf([&] { collection.searchInOverview(u"skib"_s); });
    std::printf("%-52s %9.1f\n", "build the index from nothing (first search)", build);
    collection.searchInOverview({});

    // Keystrokes as a collector types them: each until the list, its count and its total.
    const QStringList typed{u"s"_s,
                            u"sk"_s,
                            u"ski"_s,
                            u"skib"_s,
                            u"skibe"_s,
                            u"skibe 19"_s,
                            u"skibe 195"_s,
                            u"fugle"_s,
                            u"grøn"_s,
                            u"blomster 8"_s,
                            u"\"kong christian\""_s};
    std::printf("%-22s %8s %9s %9s %9s %8s\n", "typed", "listed", "search", "raw LIKE", "ratio",
                "total");
    std::vector<double> searches;
    for (const QString &text : typed) {
        double sum = 0;
        int listed = 0;
        const double time = millisecondsOf([&] {
            collection.searchInOverview(text);
            listed = dm.FrimAllTable->RecordCount();
            sum = collection.overviewSum();
        });
        searches.push_back(time);
        qint64 rawCount = 0;
        const double raw = rawSearch(QDir(folders.data).filePath(u"Tmb_Mark.DB"_s),
                                     SearchQuery(text).terms(), rawCount);
        std::printf("%-22s %8d %9.1f %9.1f %8.2fx %12.2f%s\n", qPrintable(text), listed, time, raw,
                    time / raw, sum,
                    rawCount == listed ? "" : "  (raw LIKE counts differently: ASCII case only)");
    }
    std::printf("%-52s %9.1f\n", "median keystroke", median(searches));

    // A saved list of three conditions, applied from the whole collection: until the list, its
    // count and its total; raw SQLite counts and sums the same by hand.
    {
        Conditions conditions;
        Condition motif;
        motif.field = u"Motiv"_s;
        motif.text = u"fugle"_s;
        Condition years;
        years.test = Condition::Test::Between;
        years.field = u"Aarstal"_s;
        years.number = 1950;
        years.upTo = 1999;
        Condition value;
        value.test = Condition::Test::Greater;
        value.field = u"VaerdiUbrugt"_s;
        value.number = 10;
        conditions.list = {motif, years, value};
        const SavedList list{u"Fugle"_s, {}, conditions.toText(), u"IndexKatalog"_s};
        std::vector<double> applied;
        std::vector<double> raw;
        int listed = 0;
        qint64 rawCount = 0;
        for (int round = 0; round < 5; ++round) {
            collection.showAllInOverview();
            collection.orderOverview({});
            applied.push_back(millisecondsOf([&] {
                collection.applyList(list);
                listed = dm.FrimAllTable->RecordCount();
                collection.overviewSum();
            }));
            raw.push_back(rawQuery(QDir(folders.data).filePath(u"Tmb_Mark.DB"_s),
                                   "SELECT count(*), sum(Ialt) FROM Tmb_Mark WHERE Motiv LIKE "
                                   "'%fugle%' AND Aarstal BETWEEN 1950 AND 1999 AND "
                                   "VaerdiUbrugt > 10",
                                   rawCount));
        }
        std::printf("%-52s %9.1f (raw SQLite %.1f; %d listed%s)\n",
                    "a saved list of three conditions applied", median(applied), median(raw),
                    listed, rawCount == listed ? "" : ", raw counts differently");
        collection.showAllInOverview();
    }

    std::vector<double> withIndex;
    for (int round = 0; round < 9; ++round)
        withIndex.push_back(millisecondsOf([&] { save(round); }));
    std::printf("%-52s %9.2f (without: %.2f, added %.2f)\n", "save a stamp, index kept current",
                median(withIndex), median(withoutIndex), median(withIndex) - median(withoutIndex));
    return 0;
}
