// libFuzzer entry for the CSV reader. Any bytes either read or are refused with EReadError;
// a sheet that reads keeps within the limits, and written back as CSV (every field quoted,
// a formula-like text marked as the export marks it) it reads back to the same cells. Read
// row by row from a file, it gives the same rows, all of them or the first few.

#include "exchange/spreadsheetreader.h"
#include "streamedrows.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool beginsLikeAFormula(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == u'\'')
        ++first;
    if (first == text.size())
        return false;
    const char16_t c = text[first].unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

QByteArray written(const Spreadsheet::Sheet &sheet)
{
    QByteArray bytes = "\xEF\xBB\xBF";
    for (const auto &row : sheet.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            QString text = row[i].text;
            if (beginsLikeAFormula(text))
                text.prepend(u'\'');
            bytes += (i > 0 ? ";\"" : "\"") + text.replace(u"\""_s, u"\"\""_s).toUtf8() + '"';
        }
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Spreadsheet::Limits limits;
    limits.columns = 50;
    limits.rows = 500;
    limits.cellCharacters = 2000;
    // A file that begins as a zip or compound file is no CSV file to forEachRow.
    const bool csvFile = !bytes.startsWith("PK\x03\x04") && !bytes.startsWith("PK\x05\x06") &&
                         !bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    std::optional<StreamedRows::Numbered> whole;
    try {
        const Spreadsheet::Sheet sheet = Spreadsheet::readCsv(bytes, u"fuzz.csv"_s, {}, limits);
        whole = StreamedRows::numbered(sheet);
        check(sheet.rows.size() <= size_t(limits.rows));
        for (const auto &row : sheet.rows) {
            check(row.size() <= size_t(limits.columns));
            check(row.empty() || !row.back().text.isEmpty());
            for (const Spreadsheet::Cell &cell : row)
                check(cell.text.size() <= limits.cellCharacters && !cell.number && !cell.date);
        }
        const Spreadsheet::Sheet again = Spreadsheet::readCsv(written(sheet), u"fuzz.csv"_s);
        check(again.rows.size() == sheet.rows.size());
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            check(again.rows[r].size() == sheet.rows[r].size());
            for (size_t c = 0; c < sheet.rows[r].size(); ++c)
                check(again.rows[r][c].text == sheet.rows[r][c].text);
        }
    } catch (const Spreadsheet::EReadError &) {
    }
    if (csvFile)
        StreamedRows::compare(bytes, 0, whole, size % 4 + 1, limits);
    return 0;
}
