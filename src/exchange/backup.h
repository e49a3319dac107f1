#pragma once

// Backups of the collection, made while the program is open.
//
// A backup is a folder "Albumino 2026-12-11 14.05" holding Data/ (the nine table files and
// the file of what the program keeps beside them, the saved lists, each copied with SQLite's
// online backup so that the copy is consistent), Billeder/ (the stamps' pictures, without
// the placeholder) and manifest.json (when, by which version, automatic or by hand, the
// counts, every file with its size). A version that knows no kept file checks it as one of
// the files and restores the tables without it. It is written under a
// temporary name, verified (integrity check and record count of every table, every
// picture with its size) and only then renamed to its dated name, so an interrupted backup
// leaves nothing that looks like one. A picture unchanged since the newest backup in the
// same folder is hard-linked from it instead of copied again.

#include "progress.h"

#include "store/databaseerror.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Backup {

// A backup that cannot be written or read; the message says why, naming the file.
class EBackupError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

struct Info
{
    QString folder; // the backup's own folder
    QDateTime made;
    bool automatic = false;
    int stamps = 0;
    int countries = 0;
    int pictures = 0;
};

// Fails unless `folder` lies outside `dataFolder` and `picturesFolder`, which a restore
// replaces whole: a backup kept inside them would be lost by the next restore. Links are
// followed, so another name for the same place is found out.
void checkOutside(const QString &folder, const QString &dataFolder, const QString &picturesFolder);

// Writes a backup of the table files in `dataFolder` and the pictures in `picturesFolder`
// into a new dated folder inside `into` (created if missing). Returns what it holds. A
// picture unchanged since the backup in `linkFrom` (same size and time) is taken from it by
// a hard link: only a backup the program itself wrote and recorded may be named there, never
// one found in a folder, whose files anyone may have planted.
Info write(const QString &dataFolder, const QString &picturesFolder, const QString &into,
           bool automatic, const QDateTime &now = QDateTime::currentDateTime(),
           const Exchange::Progress &progress = {}, const QString &linkFrom = {});

// The backups in `folder`, newest first; folders that are not whole backups are skipped.
QList<Info> list(const QString &folder);

// Removes the automatic backups in `folder` beyond the newest `keep`; backups made by hand
// are never removed.
void rotate(const QString &folder, int keep);

// Replaces the collection in `dataFolder` and `picturesFolder` with the backup in
// `backupFolder`. The collection as it is is first written as a backup of its own into
// `keepInto` (unless that is empty), so that the restore can be undone. The backup is
// checked, copied beside the two folders under temporary names, checked again, and swapped
// in by renames: a crash at any moment leaves the old or the restored collection whole, and
// recover() at the next start finishes or removes what it left. No table file may be open
// while it runs.
struct Restored
{
    Info restored; // the backup that is now the collection
    Info previous; // the backup of the collection as it was
};
Restored restore(const QString &backupFolder, const QString &dataFolder,
                 const QString &picturesFolder, const QString &keepInto,
                 const QDateTime &now = QDateTime::currentDateTime(),
                 const Exchange::Progress &progress = {});

// Finishes a restore that was decided when the program stopped, or removes one that was not;
// called before the tables are opened.
void recover(const QString &dataFolder, const QString &picturesFolder);

// The names of the table files a collection consists of, as the collection defines them.
const QStringList &tableFiles();

} // namespace Backup
