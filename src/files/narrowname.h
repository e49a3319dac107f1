#pragma once

#include <QByteArray>
#include <QString>

namespace Files {

// The name by which a library that opens files through the C library's char names (fopen,
// open) reaches the existing file or folder `path`, or an empty array when there is none.
// On Linux that is the name's bytes. Windows reads such names in its code page for programs
// that are not Unicode, which holds the letters of one group of languages only (æøå, but
// neither ł nor Greek in western Europe's): there a name beyond it is given as the short name
// Windows keeps beside the long one, where the volume keeps short names. A letter is never
// swapped for one that looks like it, which would name another file.
QByteArray narrowName(const QString &path);

} // namespace Files
