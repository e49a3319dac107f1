#pragma once

// A collector's spreadsheet taken into the collection: what its columns hold, what each row
// would add or change, and what is refused and why, all before anything is written.

#include "exchange/spreadsheetreader.h"
#include "store/table.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace SheetImport {

// The stamp fields a column can fill, in the order the stamp page shows them; "Num" names the
// stamp a row updates, as the overview's export writes it.
QStringList importableFields();

// What the user chose: the file, its sheet, the row of headings, and for each column the
// stamp field it fills (empty: it is left out).
struct Request
{
    QString path;
    int sheet = 0;
    qint64 headingRow = 0; // the rows up to this one are not stamps; -1: there are none
    QStringList columnFields;
    // The country of a row that names none (the stamp page's country); empty: none.
    QString defaultCountry;
};

// Why a row is refused.
enum class Problem
{
    TooLong,       // a text longer than its field
    NotANumber,    // where a number belongs
    NotWhole,      // a count with decimals
    OutOfRange,    // a count beyond what the field holds
    TooManyDigits, // a value that double precision would change
    UnknownStamp,  // a number that no stamp of the collection has
    RepeatedStamp, // a number that an earlier row updates already
    NoCountry      // no country, and none to put the stamp in
};

struct RowProblem
{
    qint64 row = 0; // 0-based, as the file counts rows
    QString field;  // the stored name; empty for the row as a whole
    Problem problem = Problem::TooLong;
    QString text; // the cell's text
    int size = 0; // the field's characters, for TooLong
};

// What a row does.
enum class Outcome
{
    Added,
    Changed,
    Unchanged,
    Refused
};

// One of the first rows, as the window previews it: the stamp it would store.
struct PreviewRow
{
    qint64 row = 0;
    Outcome outcome = Outcome::Added;
    std::vector<QVariant> stamp; // in the stamp file's field order; empty when refused
    std::vector<RowProblem> problems;
};

struct Plan
{
    Request request;
    // The stamps to add (no `before`) and to change, in the file's order.
    std::vector<TRecordChange> stamps;
    int added = 0;
    int changed = 0;
    int unchanged = 0;
    int refused = 0;
    std::vector<RowProblem> problems; // of the refused rows, at most kShownProblems
    qint64 problemCount = 0;          // all of them
    QStringList newCountries;
    // The values that join the pick lists: the stamp field and the value.
    std::vector<std::pair<QString, QString>> newValues;
    std::vector<PreviewRow> preview; // only when a preview was asked for
};

// The problems a plan keeps to be shown; the rest are counted.
constexpr int kShownProblems = 1000;

} // namespace SheetImport
