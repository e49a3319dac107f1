#pragma once

// The records of a table written out as an Excel workbook (.xlsx), through libxlsxwriter.

#include "exportrecords.h"
#include "progress.h"

#include <QList>
#include <QString>

class TTable;

namespace XlsxExport {

// Writes every record `table` lets through, in its order, to `path` as one worksheet: the
// titles in bold in the first row, which stays in view when the sheet scrolls, then one row
// per record. Counts and other whole numbers are numbers shown without decimals, money and
// other amounts numbers shown with two decimals and grouping (a spreadsheet shows both with
// the reader's own separators), texts strings (never formulas, whatever they begin with),
// empty fields empty cells. Each column is as wide as its longest text, up to a limit.
//
// The workbook is written under another name in the same folder and takes its name only when
// complete: a failure or a cancel leaves nothing new under `path` and an earlier file of the
// name as it was. The cursor does not move. Returns the number of records written; throws
// Export::EExportError or Exchange::Cancelled.
int write(TTable &table, const QList<Export::Column> &columns, const QString &path,
          const Exchange::Progress &progress = {});

// Widest a column is made, in characters: a longer note wraps nothing and is cut off on screen.
constexpr double kWidestColumn = 60;

} // namespace XlsxExport
