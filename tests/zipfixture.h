#pragma once

// Zip files made in memory for the spreadsheet reader's tests and benchmark: an xlsx
// workbook is a zip file of XML parts.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

struct ZipPart
{
    QString name;
    QByteArray bytes;
    bool stored = false;       // kept as it is rather than deflated
    const char *password = {}; // encrypted with the old zip password scheme
};

// The zip file of `parts`; empty when QuaZip cannot write it.
inline QByteArray zipOf(const QList<ZipPart> &parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const ZipPart &part : parts) {
        QuaZipFile file(&zip);
        QuaCrc32 crc;
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name), part.password,
                       crc.calculate(part.bytes), part.stored ? 0 : Z_DEFLATED) ||
            file.write(part.bytes) != part.bytes.size())
            return {};
        file.close();
        if (file.getZipError() != UNZ_OK)
            return {};
    }
    zip.close();
    return zip.getZipError() == UNZ_OK ? bytes : QByteArray();
}

// The parts every workbook has, around the sheets' XML given: the workbook with the sheets
// named, its relationships, and the shared strings and styles when given.
inline QList<ZipPart> workbookParts(const QList<QPair<QString, QByteArray>> &sheets,
                                    const QByteArray &sharedStrings = {},
                                    const QByteArray &styles = {},
                                    const QByteArray &workbookProperties = {})
{
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        workbookProperties + "<sheets>";
    QByteArray relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>";
    QList<ZipPart> parts;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + number +
                    "\" state=\"visible\" r:id=\"rId" + number + "\"/>";
        relations += "<Relationship Id=\"rId" + number +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet" +
                     number + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i].second});
    }
    workbook += "</sheets></workbook>";
    relations += "</Relationships>";
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), relations});
    parts.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    parts.prepend({QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://"
                   "schemas.openxmlformats.org/package/2006/content-types\"/>"});
    if (!sharedStrings.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    if (!styles.isEmpty())
        parts.append({QStringLiteral("xl/styles.xml"), styles});
    return parts;
}

// A sheet's XML around the rows given.
inline QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}
