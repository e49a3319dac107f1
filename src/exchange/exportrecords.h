#pragma once

// What the overview's exports (the CSV file and the Excel workbook) share: the columns, the
// walk over the records with its progress, and how a file that cannot be written is told.

#include "progress.h"

#include "store/databaseerror.h"
#include "store/field.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QFileDevice;
class TTable;

namespace Export {

// A column of the file: the field it holds and its title in the first line.
struct Column
{
    QString field;
    QString title;
};

// A file that cannot be written; the message names it and says why.
class EExportError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// The fields `columns` name, in their order; throws the engine's error for an unknown one.
std::vector<const TField *> fieldsOf(const TTable &table, const QList<Column> &columns);

// Calls `record` with each row (0-based) `table` lets through, in its order, without moving
// the cursor; the values are those of `fields`. Every `step` records and after the last, calls
// `written` (if any) and then tells `progress`, which may cancel (Exchange::Cancelled).
// Returns the number of records.
int forEachRecord(TTable &table, const std::vector<const TField *> &fields,
                  const Exchange::Progress &progress,
                  const std::function<void(int row, const QList<QVariant> &values)> &record,
                  const std::function<void()> &written = {});

// The error for `path` that could not be written: "the disk is full" when it is (the device's
// own error says so, or the disk has hardly any room left after the failure), else `reason`.
[[noreturn]] void throwNotWritten(const QString &path, const QString &reason,
                                  bool resourceError = false);

} // namespace Export
