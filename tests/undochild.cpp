// Takes stamps' changes back and again until it is killed, and tells its parent on stdout
// what each write is about to make of a stamp and when it has made it:
//   R                  the collection is open
//   A <motif>          a stamp with this motif is about to be added
//   N <num> <motif>    it was added under this number
//   W <num> <motif|->  a write (a save, a delete, an undo, a redo) is about to give the stamp
//                      this motif ("-": the stamp goes)
//   D <num>            that write has returned
//
// Usage: albumino_undo_child PROGRAM_FOLDER SEED

#include "collection/collection.h"
#include "data/dm.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    const Folders folders = Folders::inProgramFolder(arguments[1]);
    QRandomGenerator random(arguments[2].toUInt());
    try {
        Collection::prepare(folders);
        TDM dm(folders.data);
        Collection collection(dm, folders);
        dm.ConfigTable->Open();
        collection.openTables();
        if (dm.LandTable->IsEmpty()) {
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
            dm.LandTable->Post();
        }
        say(u"R"_s);
        TTable &stamps = *dm.FrimAllTable;
        const auto motif = [&] { return stamps.FieldByName(u"Motiv"_s)->AsString(); };
        const auto num = [&] { return stamps.FieldByName(u"Num"_s)->AsInteger(); };
        // A write the parent hears of before and after; `to` is what the stamp becomes.
        const auto write = [&](qint64 stamp, const QString &to, const std::function<void()> &work) {
            say(u"W %1 %2"_s.arg(stamp).arg(to));
            work();
            say(u"D %1"_s.arg(stamp));
        };
        for (int round = 0;; ++round) {
            const QString added = u"a%1"_s.arg(round);
            say(u"A "_s + added);
            stamps.Append();
            stamps.FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
            stamps.FieldByName(u"Motiv"_s)->setAsString(added);
            stamps.Post();
            const qint64 stamp = num();
            say(u"N %1 %2"_s.arg(stamp).arg(motif()));
            const QString edited = u"e%1"_s.arg(round);
            write(stamp, edited, [&] {
                stamps.Edit();
                stamps.FieldByName(u"Motiv"_s)->setAsString(edited);
                stamps.Post();
            });
            write(stamp, added, [&] { collection.undo(); });
            write(stamp, edited, [&] { collection.redo(); });
            if (random.bounded(2) == 0) {
                stamps.Locate(u"Num"_s, stamp);
                write(stamp, u"-"_s, [&] { stamps.Delete(); });
                write(stamp, edited, [&] { collection.undo(); });
                if (random.bounded(2) == 0)
                    write(stamp, u"-"_s, [&] { collection.redo(); });
            }
        }
    } catch (const std::exception &error) {
        std::printf("E %s\n", error.what());
        return 1;
    }
}
