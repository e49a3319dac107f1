#pragma once

// The records of a table written out for spreadsheet programs, as a CSV file.

#include "progress.h"

#include "store/databaseerror.h"

#include <QList>
#include <QLocale>
#include <QString>

class TTable;

namespace CsvExport {

// A column of the file: the field it holds and its title in the first line.
struct Column
{
    QString field;
    QString title;
};

// A file that cannot be written; the message names it and says why.
class ECsvExportError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// Writes every record `table` lets through, in its order, to `path`: the titles first, then
// one line per record. RFC 4180 quoting, UTF-8 with a byte-order mark, CR LF line ends, and
// the locale's way with numbers: ";" between fields where its decimal separator is a comma,
// "," elsewhere; numbers without grouping, money without a currency sign, empty fields
// empty. The file is written under another name and takes its name only when complete; a
// failure or a cancel leaves nothing new under `path`. The cursor does not move. Returns the
// number of records written; throws ECsvExportError.
int write(TTable &table, const QList<Column> &columns, const QString &path, const QLocale &locale,
          const Exchange::Progress &progress = {});

// One field as it is written: quoted when it holds the delimiter, a quote or a line break.
QByteArray quoted(const QString &text, QChar delimiter);

} // namespace CsvExport
