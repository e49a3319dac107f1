// "Fortryd" and "Gentag" on a collection: a stamp's delete, a stamp's save and a country's
// rename taken back and again until every cursor is current, beside raw SQLite writing the
// same record durably; what keeping the history adds to a save; and the memory of 1,000 steps.
//
// Usage: albumino_undo_bench [FOLDER]   (a program folder with Data/, which the bench changes
// and leaves as it was; a fresh collection of 100,000 stamps when none is given)

#include "benchsupport.h"
#include "collectiongenerator.h"

#include "collection/collection.h"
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

// Raw SQLite: one durable write of one record, on a connection of its own.
double rawWrite(const QString &stampFile, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(stampFile).constData(), &db);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const double time = millisecondsOf([&] { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    sqlite3_close(db);
    return time;
}

// The resident memory now, in KB.
long residentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void report(const char *what, const std::vector<double> &undo, const std::vector<double> &redo,
            double raw)
{
    std::printf("%-34s undo %8.2f   redo %8.2f   (raw SQLite %.2f)\n", what, median(undo),
                median(redo), raw);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString program = benchProgramFolder(scratch.path());
    const Folders folders = Folders::inProgramFolder(program);
    const QString stampFile = QDir(folders.data).filePath(u"Tmb_Mark.DB"_s);

    TDM dm(folders.data);
    Collection collection(dm, folders);
    dm.ConfigTable->Open();
    dm.OpenTables();
    TTable &all = *dm.FrimAllTable;
    std::printf("%d stamps; times in ms, medians of 9\n", all.RecordCount());
    const auto undoAndRedo = [&](std::vector<double> &undo, std::vector<double> &redo) {
        undo.push_back(millisecondsOf([&] {
            collection.undo();
            collection.overviewSum();
        }));
        redo.push_back(millisecondsOf([&] {
            collection.redo();
            collection.overviewSum();
        }));
        collection.undo();
    };

    std::vector<double> undo, redo;
    for (int round = 0; round < 9; ++round) {
        all.First();
        all.MoveBy(round * 97);
        all.Delete();
        undoAndRedo(undo, redo);
    }
    report("a stamp's delete", undo, redo,
           rawWrite(stampFile, "DELETE FROM Tmb_Mark WHERE rowid = (SELECT max(rowid) FROM "
                               "Tmb_Mark)"));

    undo.clear();
    redo.clear();
    std::vector<double> saves;
    for (int round = 0; round < 9; ++round) {
        all.First();
        all.MoveBy(round * 89);
        all.Edit();
        all.FieldByName(u"Motiv"_s)->setAsString(u"Fyrtårn %1"_s.arg(round));
        saves.push_back(millisecondsOf([&] { all.Post(); }));
        undoAndRedo(undo, redo);
    }
    report("a stamp's save", undo, redo,
           rawWrite(stampFile, "UPDATE Tmb_Mark SET Motiv = 'Fyr' WHERE rowid = (SELECT "
                               "min(rowid) FROM Tmb_Mark)"));

    undo.clear();
    redo.clear();
    TTable &countries = *dm.LandTable;
    for (int round = 0; round < 9; ++round) {
        countries.First();
        countries.MoveBy(round);
        countries.Edit();
        const QString name = countries.FieldByName(u"Land"_s)->AsString();
        countries.FieldByName(u"Land"_s)->setAsString(name + u" (ny)"_s);
        countries.Post();
        undoAndRedo(undo, redo);
    }
    report("a country's rename, with its stamps", undo, redo,
           rawWrite(stampFile, "UPDATE Tmb_Mark SET Land = Land WHERE Land = 'Danmark'"));

    // The history's own part of a save: the same saves with the collection's hooks on the
    // cursor, and with them off.
    std::vector<double> bare;
    const auto hook = all.AfterCommit;
    all.AfterCommit = nullptr;
    for (int round = 0; round < 9; ++round) {
        all.First();
        all.Edit();
        all.FieldByName(u"Motiv"_s)->setAsString(u"Skib %1"_s.arg(round));
        bare.push_back(millisecondsOf([&] { all.Post(); }));
    }
    all.AfterCommit = hook;
    std::printf("%-34s %8.2f (without the collection's hooks: %.2f)\n", "a save with its step",
                median(saves), median(bare));

    const long before = residentKilobytes();
    for (int round = 0; round < 1000; ++round) {
        all.First();
        all.Edit();
        all.FieldByName(u"Notater"_s)
            ->setAsString(u"Noter til trin %1 med lidt tekst"_s.arg(round));
        all.Post();
    }
    std::printf("%-34s %.1f MB more resident (peak %ld MB in all)\n", "1,000 steps kept",
                double(residentKilobytes() - before) / 1024.0, peakMemoryMegabytes());
    return 0;
}
