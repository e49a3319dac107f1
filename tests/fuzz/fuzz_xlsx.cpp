// libFuzzer entry for the xlsx reader. An input whose first byte is even is a whole workbook;
// with an odd first byte, the rest is a sheet's XML, put into a workbook with shared strings
// and date styles so that the mutations reach the sheet's parser instead of the zip layer.
// Either the workbook reads or it is refused with EReadError; a sheet that reads keeps within
// the limits and its dates are real dates. Read row by row from a file, each sheet gives the
// same rows, all of them or the first few, or the same refusal.

#include "../zipfixture.h"

#include "exchange/spreadsheetreader.h"
#include "streamedrows.h"

#include <QDate>

#include <cstddef>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QByteArray workbookAround(const QByteArray &sheet)
{
    QList<ZipPart> parts = workbookParts(
        {{u"Ark"_s, sheet}, {u"Andet"_s, "<worksheet><sheetData/></worksheet>"}},
        "<sst><si><t>Land</t></si><si><r><t>Dan</t></r><r><t>mark</t></r></si></sst>",
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs>"
        "</styleSheet>");
    for (ZipPart &part : parts)
        part.stored = true;
    return zipOf(parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 1)
        bytes = workbookAround(bytes);
    Spreadsheet::Limits limits;
    limits.columns = 50;
    limits.rows = 500;
    limits.cellCharacters = 2000;
    limits.unpackedBytes = 8 << 20;
    try {
        const QStringList names = Spreadsheet::xlsxSheetNames(bytes, u"fuzz.xlsx"_s, limits);
        check(!names.isEmpty());
        for (int index = 0; index < names.size() && index < 3; ++index) {
            std::optional<Spreadsheet::Sheet> read;
            try {
                read = Spreadsheet::readXlsx(bytes, u"fuzz.xlsx"_s, index, {}, limits);
            } catch (const Spreadsheet::EReadError &) {
            }
            // forEachRow takes a file for a workbook by how it begins.
            if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
                StreamedRows::compare(bytes, index,
                                      read ? std::optional(StreamedRows::numbered(*read))
                                           : std::nullopt,
                                      size % 4 + 1, limits);
            if (!read)
                continue;
            const Spreadsheet::Sheet &sheet = *read;
            check(sheet.name == names[index]);
            check(sheet.rows.size() <= size_t(limits.rows));
            for (const auto &row : sheet.rows) {
                check(row.size() <= size_t(limits.columns));
                for (const Spreadsheet::Cell &cell : row) {
                    check(cell.text.size() <= limits.cellCharacters);
                    check(!cell.date || QDate::fromString(cell.text, Qt::ISODate).isValid());
                    check(!(cell.date && cell.number));
                }
            }
        }
    } catch (const Spreadsheet::EReadError &) {
    }
    return 0;
}
