#pragma once

#include "store/table.h"

#include <QMetaType>
#include <QString>

// One change a collector made to the collection, named by its kind. Every write to the
// collection's records or pictures is one of these, whichever window or control made it, so
// a history of them can take each one back and make it again.
struct Change
{
    enum class Kind
    {
        StampAdded,
        StampChanged, // on the stamp page or in the overview's grid
        StampDeleted,
        CountryAdded,
        CountryRenamed,
        CountryDeleted,
        PickListValueAdded,
        PickListValueChanged,
        PickListValueDeleted,
        PictureFetched,     // "Hent": `picture` names the file that was replaced or made
        PictureAdded,       // a further picture of a stamp
        PictureRemoved,     // its later pictures moved up one place
        PicturesReordered,  // another picture is the stamp's first
        PictureCaptioned,   // a picture's caption changed
        SeriesAdded,        // stamps of a series, one per catalogue number
        SheetImported,      // a spreadsheet's rows added or changed stamps
        CollectionRestored, // a backup replaced the collection
        CollectionImported  // an older collection replaced it
    };

    Kind kind = Kind::StampChanged;
    // The table file whose record changed ("Tmb_Mark.DB"), with the record before and after.
    QString tableFile;
    TRecordChange record;
    // Made by the record rules as part of the change before it: the pick-list values a
    // stamp's save adds.
    bool byRule = false;
    QString picture;
};

Q_DECLARE_METATYPE(Change)
