// Restores a backup into a program folder, or imports an old collection's Paradox tables
// with their pictures, for the suite that kills it at random moments. Prints "S" as it
// starts and "D" when the work is done.
//
// Usage: albumino_restore_child PROGRAM_FOLDER BACKUP_FOLDER KEEP_INTO
//        albumino_restore_child PROGRAM_FOLDER OLD_COLLECTION KEEP_INTO --import

#include "exchange/backup.h"
#include "exchange/paradoximport.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool import = arguments.size() == 5 && arguments[4] == QStringLiteral("--import");
    if (arguments.size() != 4 && !import)
        return 2;
    const QDir program(arguments[1]);
    std::puts("S");
    std::fflush(stdout);
    try {
        const QString data = program.filePath(QStringLiteral("Data"));
        const QString pictures = program.filePath(QStringLiteral("Billeder"));
        if (import)
            ParadoxImport::import(ParadoxImport::examine(arguments[2]), true, data, pictures,
                                  arguments[3]);
        else
            Backup::restore(arguments[2], data, pictures, arguments[3]);
    } catch (const std::exception &error) {
        std::printf("E %s\n", error.what());
        return 1;
    }
    std::puts("D");
    return 0;
}
