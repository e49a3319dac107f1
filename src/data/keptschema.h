#pragma once

#include <QString>

#include <vector>

// The file of what the program keeps for the collector beside the nine table files: the
// overview's saved lists, the captions of the stamps' pictures, and a step of several records
// while it is being taken back or again. It
// lies in the data folder, so that a restore or an import replaces it with the tables, and backups
// carry it. The collection reads and writes it (collection/keptdata.h); the backup checks a copy
// against the tables defined here. A later version adds tables and columns with defaults, and
// raises the file's version; it never changes what an older version reads, so an older program
// reads such a file and leaves alone what it does not know.
namespace KeptSchema {

// "Albumino.db", in the data folder.
const QString &fileName();

// The version this program writes, as PRAGMA user_version.
inline constexpr int kVersion = 2;

struct Column
{
    QString name;
    QString type;
};

struct Table
{
    QString name;
    std::vector<Column> columns; // the first is the key
};

// The saved lists: the name folded for comparing (the key), the name as given, the search
// text, the conditions in the table engine's filter language and the order's index name.
const Table &lists();
// A step being taken back or again that writes several records, until all are written (at
// most one row): the step as the collection encodes it. Added in version 2.
const Table &unfinished();
// The pictures' captions ("Bagside", "Attest"): the picture's file name in the pictures
// folder ("17-2.jpg"), the caption. Added in version 2.
const Table &captions();
// Every table of the file this program knows.
const std::vector<const Table *> &tables();
// The statement that makes the table.
QString createStatement(const Table &table);

} // namespace KeptSchema
