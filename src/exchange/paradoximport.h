#pragma once

// Bringing in a collection kept as Paradox tables: the nine table files of an older data
// folder and, beside it, the pictures named after the stamps' numbers.
//
// examine() reads every table whole and says what it found; import() then builds a new
// collection from the same files beside the data folder and puts it in place the way a
// restore does (checked, swapped in by renames), after a backup of the collection as it was.
// A table that does not read whole stops everything before anything changes. The old files
// are only read.

#include "backup.h"
#include "progress.h"

#include "store/databaseerror.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ParadoxImport {

// An old collection that cannot be brought in: the message names the file and says why.
class EImportError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// A field of an old table whose values are not brought in.
struct SkippedField
{
    QString table; // "Tmb_Mark.DB"
    QString field;
    QString type; // Paradox's letter for its type: "A", "S", "$", "#", ...
    // True when the collection has no such field; false when it has one of a kind the
    // values cannot be turned into.
    bool noPlace = false;
};

struct Found
{
    QString dataFolder;     // where the tables are
    QString picturesFolder; // the old pictures ("Billeder" beside the data folder), if any
    QStringList tables;     // the collection's files that were found, by their names
    QStringList missing;    // those that were not
    int countries = 0;      // with the countries that only stamps name
    int stamps = 0;
    int lookupValues = 0; // in the six pick lists, each value once
    int oldestYear = 0;   // the lowest and highest Aarstal; 0 when no stamp has one
    int newestYear = 0;
    int pictures = 0; // old pictures that belong to a stamp being brought in
    QList<SkippedField> skipped;
};

// Reads the old collection in `folder`: the folder of the tables itself, or a folder that
// holds them in "Data". Throws EImportError when no table is there or one does not read.
Found examine(const QString &folder, const Exchange::Progress &progress = {});

struct Imported
{
    int stamps = 0;
    int countries = 0;
    int lookupValues = 0;
    int pictures = 0;
    Backup::Info previous; // the backup of the collection as it was; no folder when none
};

// Replaces the collection in `dataFolder` and `picturesFolder` with the old one. Stamps keep
// their numbers, and new numbers continue after the highest number the old table used.
// With `withPictures`, the old pictures of the stamps come along. When `keepInto` is not
// empty, the collection as it is is first written there as a backup. No table file may be
// open while it runs.
Imported import(const Found &found, bool withPictures, const QString &dataFolder,
                const QString &picturesFolder, const QString &keepInto,
                const QDateTime &now = QDateTime::currentDateTime(),
                const Exchange::Progress &progress = {});

// Removes what an interrupted import left beside the data folder; called at start-up.
void recover(const QString &dataFolder);

} // namespace ParadoxImport
