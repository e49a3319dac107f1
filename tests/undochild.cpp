// Takes stamps' changes back and again until it is killed, and tells its parent on stdout
// what each write is about to make of a stamp and when it has made it:
//   R                  the collection is open
//   A <motif>          a stamp with this motif is about to be added
//   N <num> <motif>    it was added under this number
//   W <num> <motif|->  a write (a save, a delete, an undo, a redo) is about to give the stamp
//                      this motif ("-": the stamp goes)
//   D <num>            that write has returned
//
// With "countries", it renames and deletes a country with its stamps, and then takes both
// steps back and again until it is killed:
//   C <name>           the country of kStampsOfCountry stamps, made before "R"
//   W <name|->         an undo or a redo is about to give the country and its stamps this
//                      name ("-": they go)
//   D                  that write has returned
// With "check", it opens the collection, as the program does at start, and ends.
//
// Usage: albumino_undo_child PROGRAM_FOLDER SEED [countries|check]

#include "collection/collection.h"
#include "data/dm.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kStampsOfCountry = 30;

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A country with its stamps, renamed and then deleted before the parent may kill; the two
// steps are then taken back and again, one write at a time, until it does.
int takeCountriesBackAndAgain(TDM &dm, Collection &collection, const QString &seed)
{
    TTable &countries = *dm.LandTable;
    TTable &stamps = *dm.FrimAllTable;
    const auto land = [&] { return countries.FieldByName(u"Land"_s); };
    if (countries.IsEmpty()) {
        const QString made = u"Land"_s + seed;
        countries.Append();
        land()->setAsString(made);
        countries.Post();
        for (int i = 0; i < kStampsOfCountry; ++i) {
            stamps.Append();
            stamps.FieldByName(u"Land"_s)->setAsString(made);
            stamps.FieldByName(u"Motiv"_s)->setAsString(u"m%1"_s.arg(i));
            stamps.Post();
        }
        say(u"C "_s + made);
    }
    countries.First();
    const QString named = land()->AsString();
    const QString renamed = u"Omdøbt"_s + seed;
    countries.Edit();
    land()->setAsString(renamed);
    countries.Post();
    collection.deleteCurrentCountry();
    say(u"R"_s);
    const auto write = [&](const QString &to, const std::function<void()> &work) {
        say(u"W "_s + to);
        work();
        say(u"D"_s);
    };
    for (;;) {
        write(renamed, [&] { collection.undo(); });
        write(named, [&] { collection.undo(); });
        write(renamed, [&] { collection.redo(); });
        write(u"-"_s, [&] { collection.redo(); });
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    const QString mode = arguments.value(3);
    const Folders folders = Folders::inProgramFolder(arguments[1]);
    QRandomGenerator random(arguments[2].toUInt());
    try {
        Collection::prepare(folders);
        TDM dm(folders.data);
        Collection collection(dm, folders);
        dm.ConfigTable->Open();
        collection.openTables();
        if (mode == u"check")
            return 0;
        if (mode == u"countries")
            return takeCountriesBackAndAgain(dm, collection, arguments[2]);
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
