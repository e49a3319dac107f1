#pragma once

// A collector's spreadsheet read as a grid of texts: a CSV file or a sheet of an xlsx workbook.
//
// The files come from anywhere, so nothing in them is trusted: every size is counted as it is
// read (never taken from a header), and a file past one of the Limits is refused with
// EReadError before it can take the machine's memory or time. A workbook's parts are read
// through the zip reader of ziparchive.h; the sheet and its shared texts by the reader's own
// XML scanner (the small parts by QXmlStreamReader). A sheet's XML is parsed as it unpacks,
// never held whole, and forEachRow() keeps no row once it is handed on, so that a sheet of
// millions of rows takes little memory.
// Numbers keep the text the file has ("12,50" in a CSV, "12.5" in a workbook); a workbook's
// dates come as "yyyy-MM-dd".

#include "progress.h"

#include "store/databaseerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Spreadsheet {

struct Cell
{
    QString text;
    bool number = false; // a workbook's number (or true/false as "1"/"0"); CSV cells are text
    bool date = false;   // a workbook's date, as "yyyy-MM-dd"
};

struct Sheet
{
    QString name;                        // the sheet's name; a CSV file's name without ".csv"
    std::vector<std::vector<Cell>> rows; // rows[0] is usually the headings; a blank row is empty
};

// A file that cannot be read as a spreadsheet; the message names it and says why in English
// (the window translates the known phrases).
class EReadError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// What a file may hold before it is refused. The defaults are far beyond any collection.
struct Limits
{
    qint64 csvBytes = 400LL << 20;       // a CSV file's size
    qint64 unpackedBytes = 2LL << 30;    // all of a workbook's parts together, unpacked
    qint64 sharedCharacters = 100 << 20; // a workbook's shared texts together, held while read
    int packingRatio = 200;              // unpacked per packed byte of a part, past its first MB
    int columns = 1000;                  // columns with a value
    int rows = 2'000'000;                // rows, blank ones included
    qsizetype cellCharacters = 1 << 20;  // one cell's text
    qint64 cells = 30'000'000;           // cells with a value in the whole sheet
};

// The sheets of the workbook at `path` in their order; a CSV file's name as its one sheet.
QStringList sheetNames(const QString &path, const Limits &limits = {});

// Reads sheet `sheet` (0 is the first) of the file at `path`: a zip file as an xlsx workbook,
// anything else as CSV. Tells `progress` how far it has come as it reads (the units are the
// file's bytes, scaled); throws Exchange::Cancelled when it says stop, EReadError when the
// file cannot be read.
Sheet read(const QString &path, int sheet = 0, const Exchange::Progress &progress = {},
           const Limits &limits = {});

// Told each row that has a cell with text, in the file's order, with its number (0-based, as
// the file counts rows, blank ones included) and its cells (a cell without text is empty;
// trailing empty cells may be missing). The cells may be taken (moved from). Returns false to
// stop reading: the reader then returns at once, without reading the rest of the file.
using RowSink = std::function<bool(qint64 row, std::vector<Cell> &cells)>;

// Reads sheet `sheet` of the file at `path` as read() does, but hands each row to `sink` as
// soon as it is complete and keeps no row: memory stays small whatever the number of rows.
// Every limit of `limits` holds as for read(). Progress and cancel as read().
void forEachRow(const QString &path, int sheet, const RowSink &sink,
                const Exchange::Progress &progress = {}, const Limits &limits = {});

// A CSV file's bytes: UTF-8 with or without a byte-order mark, UTF-16 with one, or
// Windows-1252 when they are not UTF-8. The separator (";", "," or tab) is the one the first
// lines agree on outside quotes. RFC 4180 quoting; CR LF, LF or CR line ends; no row for a
// line end at the very end. The mark that the program's CSV export puts before a text that
// a spreadsheet would take as a formula ("'=...") is taken off again. `fileName` names the
// file in messages.
Sheet readCsv(const QByteArray &bytes, const QString &fileName,
              const Exchange::Progress &progress = {}, const Limits &limits = {});

// The same from an xlsx workbook's bytes.
QStringList xlsxSheetNames(const QByteArray &bytes, const QString &fileName,
                           const Limits &limits = {});
Sheet readXlsx(const QByteArray &bytes, const QString &fileName, int sheet = 0,
               const Exchange::Progress &progress = {}, const Limits &limits = {});

} // namespace Spreadsheet
