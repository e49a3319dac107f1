// Restores a backup into a program folder, for the suite that kills it at random moments.
// Prints "S" as it starts and "D" when the restore is done.
//
// Usage: albumino_restore_child PROGRAM_FOLDER BACKUP_FOLDER KEEP_INTO

#include "backup.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    const QDir program(arguments[1]);
    std::puts("S");
    std::fflush(stdout);
    try {
        Backup::restore(arguments[2], program.filePath(QStringLiteral("Data")),
                        program.filePath(QStringLiteral("Billeder")), arguments[3]);
    } catch (const Backup::EBackupError &error) {
        std::printf("E %s\n", error.what());
        return 1;
    }
    std::puts("D");
    return 0;
}
