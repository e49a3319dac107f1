// The import of an older collection in Paradox tables: N stamps (default 100,000) over 250
// countries with every field filled, notes of many lengths and a picture for every tenth
// stamp, written by the tests' own Paradox writer. Times reading the old tables whole (what
// the summary shows) and the import that builds the new collection and puts it in place,
// with and without the pictures, and prints the peak memory.
//
// Usage: albumino_import_bench [--stamps N] [--repeat R]

#include "benchsupport.h"
#include "data/dm.h"
#include "exchange/paradoximport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

template <typename Work> double medianMilliseconds(int repeat, Work &&work)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void report(const char *what, double milliseconds, double goal)
{
    std::printf("%-52s %9.1f ms  goal <= %.0f ms %s\n", what, milliseconds, goal,
                milliseconds <= goal ? "ok" : "MISSED");
}

} // namespace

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
    QTemporaryDir root;
    const QDir folder(root.path());
    const QString old = folder.filePath(u"Gammel"_s);
    const QString program = folder.filePath(u"Program"_s);
    QDir().mkpath(program + u"/Billeder"_s);
    {
        QFile picture(program + u"/Billeder/Ingen.jpg"_s);
        if (picture.open(QIODevice::WriteOnly))
            picture.write(QByteArray(60 * 1024, 'x'));
    }
    QElapsedTimer clock;
    clock.start();
    if (QProcess::execute(u"python3"_s, {QStringLiteral(ALBUMINO_PARADOX_WRITER), old,
                                         u"--stamps"_s, QString::number(stamps), u"--pictures"_s,
                                         program + u"/Billeder/Ingen.jpg"_s}) != 0 ||
        !TDM::CreateDataFolderIfMissing(program + u"/Data"_s)) {
        std::fprintf(stderr, "the old collection cannot be written\n");
        return 1;
    }
    std::printf("%d stamps written as Paradox tables in %.1f s\n", stamps,
                double(clock.elapsed()) / 1000);
    try {
        ParadoxImport::Found found;
        const double examined =
            medianMilliseconds(repeat, [&] { found = ParadoxImport::examine(old); });
        const auto import = [&](bool withPictures) {
            ParadoxImport::import(found, withPictures, program + u"/Data"_s,
                                  program + u"/Billeder"_s, QString());
        };
        const double imported = medianMilliseconds(repeat, [&] { import(false); });
        const double withPictures = medianMilliseconds(repeat, [&] { import(true); });
        std::printf("%d stamps, %d countries, %d pick-list values, %d pictures; medians of %d\n",
                    found.stamps, found.countries, found.lookupValues, found.pictures, repeat);
        report("read the old tables whole (the summary)", examined, 10000);
        report("import without the pictures", imported, 10000);
        report("import with the pictures", withPictures, 10000);
        report("summary and import, as the collector waits", examined + imported, 10000);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const long peak = peakMemoryMegabytes();
    std::printf("peak memory of the process: %ld MB\n", peak);
    return 0;
}
