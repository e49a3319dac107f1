/*
 * Generates a collection from the command line: the first argument is the program folder, and the
 * collection goes into its Data folder with the default size unless options change it. Options
 * after the folder are read as option–value pairs, and the result is printed with the busy
 * catalogue and its stamp count.
 */
#include "collectiongenerator.h"
#include "store/databaseerror.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The folder must come first; no arguments, or an option in its place, prints the usage and
    // exits with 2.
    if (arguments.isEmpty() || arguments.first().startsWith(u'-')) {
        std::fprintf(stderr, "usage: albumino_generate <program folder> [--stamps N] "
                             "[--countries C] [--lookup-size K] [--seed S]\n");
        return 2;
    }
    CollectionSize size;
    // Pairs start after the folder; unknown options are skipped, a last option with no value is
    // ignored, and a non-numeric value reads as 0. Example: "out --stamps 5000 --seed 7" sets 5000
    // stamps and seed 7.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &option = arguments.at(i);
        const int value = arguments.at(i + 1).toInt();
        if (option == u"--stamps")
            size.stamps = value;
        else if (option == u"--countries")
            size.countries = value;
        else if (option == u"--lookup-size" || option == u"--series-list")
            size.seriesListSize = value;
        else if (option == u"--seed")
            size.seed = unsigned(value);
    }
    try {
        const QString folder = QDir(arguments.first()).filePath(u"Data"_s);
        const GeneratedCollection made = generateCollection(folder, size);
        std::printf("%d stamps over %d countries in %s; catalogue \"%s\" has %d stamps\n",
                    size.stamps, size.countries, qPrintable(folder), qPrintable(made.busyCatalogue),
                    made.busyCatalogueStamps);
    } catch (const EDatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        // The folder already existing or being unwritable ends the run with 1.
        return 1;
    }
    return 0;
}
