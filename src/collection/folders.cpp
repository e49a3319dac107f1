/*
 * Resolves the program folder to an absolute, cleaned path and places each other folder and the
 * settings file directly inside it.
 */
#include "folders.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

Folders Folders::inProgramFolder(const QString &programFolder)
{
    // A relative folder is resolved against the current working directory.
    const QDir program(QDir(programFolder).absolutePath());
    Folders folders;
    folders.program = QDir::cleanPath(program.absolutePath());
    folders.data = program.filePath(u"Data"_s);
    folders.pictures = program.filePath(u"Billeder"_s);
    folders.help = program.filePath(u"Help"_s);
    folders.settingsFile = program.filePath(u"Albumino.ini"_s);
    folders.backups = program.filePath(u"Sikkerhedskopier"_s);
    return folders;
}
