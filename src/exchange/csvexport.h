#pragma once

// The records of a table written out for spreadsheet programs, as a CSV file.

#include "exportrecords.h"
#include "progress.h"

#include <QList>
#include <QLocale>
#include <QString>

class TTable;

namespace CsvExport {

using Column = Export::Column;
using ECsvExportError = Export::EExportError;

// Writes every record `table` lets through, in its order, to `path`: the titles first, then
// one line per record. RFC 4180 quoting, UTF-8 with a byte-order mark, CR LF line ends, and
// the locale's way with numbers: ";" between fields where its decimal separator is a comma,
// "," elsewhere; numbers without grouping, money without a currency sign, empty fields
// empty; texts as `textField` writes them. The file is written under another name and takes its
// name only when complete; a failure or a cancel leaves nothing new under `path`. The cursor does
// not move. Returns the number of records written; throws ECsvExportError.
int write(TTable &table, const QList<Column> &columns, const QString &path, const QLocale &locale,
          const Exchange::Progress &progress = {});

// One field as it is written: quoted when it holds the delimiter, a quote or a line break.
QByteArray quoted(const QString &text, QChar delimiter);

// A text field (a text or a note, and a column title) as it is written, so that a
// spreadsheet shows it as the text it is and never runs it as a formula.
//
// A spreadsheet takes a field that begins with "=", "+", "-", "@", a tab (U+0009) or a
// carriage return (U+000D) as a formula: "=SUM(A1:A3) er ikke en formel" would be computed and
// "+45 12 34 56 78 ring til Jens" read as a sum. Such a text is written with one apostrophe
// "'" before it, the mark by which LibreOffice Calc and Excel take a cell as text, and always
// in double quotes. So that the mark can be told from an apostrophe of the text itself, a text
// made of one or more apostrophes followed by one of those characters ("'=1", "''+2") gets
// the mark too. Every other text is written as `quoted` writes it, and numbers and amounts
// are never marked: -12,50 stays a number.
//
// Reading a field back as text: when it is one or more apostrophes followed by one of the
// six characters, drop exactly one leading apostrophe; otherwise take it as it stands. That
// gives every text back as it was, whether it had the mark or not.
QByteArray textField(const QString &text, QChar delimiter);

// A text field's content, read by a CSV reader, back as the text it was written from.
QString textFromField(const QString &field);

} // namespace CsvExport
