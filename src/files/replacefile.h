#pragma once

#include <QString>

namespace Files {

// Gives the closed file `from` the name `to` in the same folder, replacing a file of that name
// in one step: whatever stops the computer, `to` is the old file or the new one, whole.
// On Windows the new name is on the disk when it returns; the file replaced must not be open
// there, and `from` must not be held open either (as a QTemporaryFile holds its file).
// Returns an empty text, or the system's reason for refusing.
QString replaceFile(const QString &from, const QString &to);

} // namespace Files
