#pragma once

#include <QString>

// Where everything of the program and its collection lives. The program is a folder of its
// own that holds the executable, the pictures, the help pages, the language files, the
// collection's data folder, its settings and, unless the user chose another place, its
// backups. They are resolved once, at start-up, from the program folder and handed on; no
// other code derives a folder of its own.
struct Folders
{
    QString program;      // absolute, without a trailing separator
    QString data;         // Data/: the nine table files
    QString pictures;     // Billeder/: <Num>.jpg and the placeholder Ingen.jpg
    QString help;         // Help/: a folder of pages per language
    QString settingsFile; // Albumino.ini: the folders the user chose last
    QString backups;      // Sikkerhedskopier/: backups until the user chooses a folder

    // The folders of the program installed in `programFolder`.
    static Folders inProgramFolder(const QString &programFolder);
};
