#pragma once

// For the spreadsheet fuzzers: the same bytes read row by row from a file with forEachRow,
// all rows and then only the first few, must give what reading them whole gave: the same
// rows with the same numbers, or the same refusal. Stopping early must stop at once.

#include "exchange/spreadsheetreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace StreamedRows {

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The rows with a cell with text, by number, their trailing empty cells left off.
using Numbered = std::vector<std::pair<qint64, QStringList>>;

inline QStringList texts(const std::vector<Spreadsheet::Cell> &cells)
{
    QStringList texts;
    for (const Spreadsheet::Cell &cell : cells)
        texts.append(QString::number(int(cell.number) + 2 * int(cell.date)) + cell.text);
    while (!texts.isEmpty() && texts.last().size() == 1)
        texts.removeLast();
    return texts;
}

inline Numbered numbered(const Spreadsheet::Sheet &sheet)
{
    Numbered rows;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const QStringList cells = texts(sheet.rows[i]);
        if (!cells.isEmpty())
            rows.emplace_back(qint64(i), cells);
    }
    return rows;
}

// Streams sheet `sheet` of the file at `path`, up to `wanted` rows; nothing when refused.
inline std::optional<Numbered> streamed(const QString &path, int sheet, size_t wanted,
                                        const Spreadsheet::Limits &limits)
{
    Numbered rows;
    try {
        Spreadsheet::forEachRow(
            path, sheet,
            [&](qint64 row, std::vector<Spreadsheet::Cell> &cells) {
                check(rows.size() < wanted); // told again after it said stop
                check(rows.empty() || row > rows.back().first);
                const QStringList cellTexts = texts(cells);
                check(!cellTexts.isEmpty());
                rows.emplace_back(row, cellTexts);
                return rows.size() < wanted;
            },
            {}, limits);
    } catch (const Spreadsheet::EReadError &) {
        return std::nullopt;
    }
    return rows;
}

// Compares sheet `sheet` of `bytes`, streamed, with `whole`, what reading it whole gave
// (nothing when it was refused). `few` is how many rows the early stop takes.
inline void compare(const QByteArray &bytes, int sheet, const std::optional<Numbered> &whole,
                    size_t few, const Spreadsheet::Limits &limits)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }
    const std::optional<Numbered> all = streamed(path, sheet, size_t(-1), limits);
    check(all.has_value() == whole.has_value());
    if (whole)
        check(*all == *whole);
    const std::optional<Numbered> first = streamed(path, sheet, few, limits);
    if (whole) {
        check(first.has_value());
        check(first->size() == std::min(few, whole->size()));
        check(std::equal(first->begin(), first->end(), whole->begin()));
    }
}

} // namespace StreamedRows
