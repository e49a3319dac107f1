#pragma once

#include <QString>

namespace Files {

// Writes what the system holds in memory of the files under `folder` (its subfolders too) to
// the disk, so that a step that follows never finds a copy a power failure could still lose.
// Files that cannot be opened for it are passed over.
void writeOut(const QString &folder);

// Gives the folder `from` the name `to`, which must not exist, and returns once the new name
// is on the disk. Returns an empty text, or the system's reason for refusing (on Windows, a
// file inside that some program holds open).
QString moveFolder(const QString &from, const QString &to);

} // namespace Files
