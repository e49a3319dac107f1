/*
 * Builds zip archives in memory so tests can hand an xlsx workbook to the reader without touching
 * disk. ZipWriter streams each part into a seekable QIODevice: begin writes a provisional local
 * header, write copies bytes or feeds them to zlib's raw deflate, end seeks back to rewrite that
 * header with the CRC and sizes, and finish appends the central directory. Calls must run begin,
 * write as often as needed, end for each part, then finish once. Any failure leaves a flag set
 * that makes every later call fail, and zipOf, workbookParts and sheetXml build a minimal workbook
 * on top of this.
 */
#pragma once

// Zip files made in memory for the spreadsheet reader's tests and benchmark: an xlsx
// workbook is a zip file of XML parts.

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <zlib.h>

struct ZipPart
{
    QString name;
    QByteArray bytes;
    bool stored = false;       // kept as it is rather than deflated
    // add reads only whether this is null, to set the encryption bit.
    const char *password = {}; // marked as encrypted (the bytes themselves stay plain)
};

// Writes a zip file part by part into a seekable device: each part's local header, its data
// streamed in (deflated as they come, or stored), the header's checksum and sizes filled in
// when it ends, and the central directory at the end. No ZIP64: the parts and the file stay
// under 4 GB.
class ZipWriter
{
public:
    explicit ZipWriter(QIODevice &device) : m_device(device) {}
    ~ZipWriter()
    {
        if (m_deflating)
            deflateEnd(&m_stream);
    }
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Fails if an earlier call failed or a part is still open, so parts cannot nest. The device is
    // opened write-only if it is not already open.
    bool begin(const QString &name, bool stored = false, bool encrypted = false)
    {
        if (!m_ok || m_inPart)
            return m_ok = false;
        if (!m_device.isOpen() && !m_device.open(QIODevice::WriteOnly))
            return m_ok = false;
        // 0x0800 marks the name as UTF-8 and bit 0 marks encryption; method 0 is stored and 8 is
        // deflate. The checksum and sizes start at zero, and offset records where the header
        // starts so end can come back to it.
        m_part = Entry{name.toUtf8(),
                       quint16(0x0800 | (encrypted ? 1 : 0)),
                       quint16(stored ? 0 : Z_DEFLATED),
                       0,
                       0,
                       0,
                       m_device.pos()};
        // crc32 with no data yields the starting checksum, which write then extends.
        m_part.crc = quint32(crc32(0, nullptr, 0));
        if (!stored) {
            m_stream = z_stream{};
            // Negative window bits give raw deflate with no zlib header or trailer, which is the
            // form a zip entry holds.
            if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                             Z_DEFAULT_STRATEGY) != Z_OK)
                return m_ok = false;
            // Set only after a successful init, so the destructor calls deflateEnd only on a
            // stream that was set up.
            m_deflating = true;
        }
        m_inPart = true;
        // The header goes out now with zero checksum and sizes. end overwrites it in place, which
        // works because its length depends only on the name.
        return put(localHeader(m_part));
    }

    bool write(const QByteArray &bytes)
    {
        if (!m_ok || !m_inPart)
            return m_ok = false;
        // The checksum and size count the plain bytes, while packed counts only what reaches the
        // device.
        m_part.crc = quint32(crc32(m_part.crc, reinterpret_cast<const Bytef *>(bytes.constData()),
                                   uInt(bytes.size())));
        m_part.size += bytes.size();
        if (!m_deflating) {
            m_part.packed += bytes.size();
            return put(bytes);
        }
        // With Z_NO_FLUSH zlib may keep input back, so packed can lag until end flushes.
        return pack(bytes, Z_NO_FLUSH);
    }

    bool end()
    {
        if (!m_ok || !m_inPart)
            return m_ok = false;
        if (m_deflating) {
            // On failure m_deflating stays true, so the destructor still ends the stream.
            if (!pack({}, Z_FINISH))
                return false;
            deflateEnd(&m_stream);
            m_deflating = false;
        }
        m_inPart = false;
        // The local header again, now with the checksum and sizes.
        const qint64 after = m_device.pos();
        // Jumps back to the header, rewrites it, then returns to the end so the next part follows
        // the data.
        if (!m_device.seek(m_part.offset) || !put(localHeader(m_part)) || !m_device.seek(after))
            return m_ok = false;
        m_entries.append(m_part);
        return m_ok;
    }

    bool add(const ZipPart &part)
    {
        // Short-circuits: if begin fails, nothing is written and end is not called.
        return begin(part.name, part.stored, part.password != nullptr) && write(part.bytes) &&
               end();
    }

    // The central directory and its end record; whether everything was written.
    bool finish()
    {
        if (!m_ok || m_inPart)
            return m_ok = false;
        const qint64 directoryStart = m_device.pos();
        for (const Entry &entry : std::as_const(m_entries)) {
            QByteArray record;
            add32(record, 0x02014b50);
            add16(record, 20); // made by
            add16(record, 20); // needed
            add16(record, entry.flags);
            add16(record, entry.method);
            add16(record, 0);    // time
            // The DOS date packs (year-1980)<<9 | month<<5 | day, so 0<<9 | 1<<5 | 1 = 0x21.
            add16(record, 0x21); // 1980-01-01
            add32(record, entry.crc);
            add32(record, quint32(entry.packed));
            add32(record, quint32(entry.size));
            add16(record, quint16(entry.name.size()));
            add16(record, 0); // extra
            add16(record, 0); // comment
            add16(record, 0); // disk
            add16(record, 0); // internal attributes
            add32(record, 0); // external attributes
            add32(record, quint32(entry.offset));
            if (!put(record + entry.name))
                return false;
        }
        // Measured from the device position, so it covers each record plus its name.
        const qint64 directorySize = m_device.pos() - directoryStart;
        QByteArray record;
        // The end record: both disk numbers zero, the entry count on this disk and in total, the
        // directory's size and offset, and no comment.
        add32(record, 0x06054b50);
        add16(record, 0);
        add16(record, 0);
        add16(record, quint16(m_entries.size()));
        add16(record, quint16(m_entries.size()));
        add32(record, quint32(directorySize));
        add32(record, quint32(directoryStart));
        add16(record, 0);
        return put(record);
    }

private:
    struct Entry
    {
        QByteArray name;
        quint16 flags;
        quint16 method;
        quint32 crc;
        qint64 packed;
        qint64 size;
        qint64 offset;
    };

    static void add16(QByteArray &to, quint16 value)
    {
        // Zip fields are little-endian: low byte first, so 0x0814 becomes 14 08.
        to.append(char(value & 0xFF)).append(char(value >> 8));
    }
    static void add32(QByteArray &to, quint32 value)
    {
        add16(to, quint16(value & 0xFFFF));
        add16(to, quint16(value >> 16));
    }

    static QByteArray localHeader(const Entry &entry)
    {
        QByteArray header;
        add32(header, 0x04034b50);
        add16(header, 20);
        add16(header, entry.flags);
        add16(header, entry.method);
        add16(header, 0);
        add16(header, 0x21);
        add32(header, entry.crc);
        add32(header, quint32(entry.packed));
        add32(header, quint32(entry.size));
        add16(header, quint16(entry.name.size()));
        add16(header, 0);
        return header + entry.name;
    }

    bool put(const QByteArray &bytes)
    {
        if (m_device.write(bytes) != bytes.size())
            return m_ok = false;
        return true;
    }

    bool pack(const QByteArray &bytes, int flush)
    {
        // When finishing, the empty array gives avail_in 0 and deflate only drains what it still
        // holds.
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_stream.avail_in = uInt(bytes.size());
        // A 64 KB stack buffer, reused on each pass of the loop.
        char out[64 * 1024];
        int result = Z_OK;
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(out);
            m_stream.avail_out = sizeof out;
            result = deflate(&m_stream, flush);
            if (result == Z_STREAM_ERROR)
                return m_ok = false;
            const qint64 made = qint64(sizeof out) - m_stream.avail_out;
            m_part.packed += made;
            if (!put(QByteArray(out, made)))
                return false;
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    }

    QIODevice &m_device;
    QList<Entry> m_entries;
    Entry m_part{};
    z_stream m_stream{};
    bool m_deflating = false;
    bool m_inPart = false;
    bool m_ok = true;
};

// The zip file of `parts`; empty when it cannot be written.
inline QByteArray zipOf(const QList<ZipPart> &parts)
{
    // An empty result means failure; a real zip is never empty, as even zero parts give a 22-byte
    // end record.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The writer lives in its own scope so it is destroyed before the buffer closes; an early
        // return drops any partial bytes.
        ZipWriter zip(buffer);
        for (const ZipPart &part : parts) {
            if (!zip.add(part))
                return {};
        }
        if (!zip.finish())
            return {};
    }
    buffer.close();
    return bytes;
}

// The parts every workbook has, around the sheets' XML given: the workbook with the sheets
// named, its relationships, and the shared strings and styles when given.
inline QList<ZipPart> workbookParts(const QList<QPair<QString, QByteArray>> &sheets,
                                    const QByteArray &sharedStrings = {},
                                    const QByteArray &styles = {},
                                    const QByteArray &workbookProperties = {})
{
    // workbookProperties goes in as raw XML just before the sheets list.
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        workbookProperties + "<sheets>";
    // The styles relationship is listed whether or not a styles part is given.
    QByteArray relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>";
    QList<ZipPart> parts;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // Numbering is 1-based and shared: the second sheet gets sheetId 2, rId2 and
        // worksheets/sheet2.xml.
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
    // Prepending in reverse leaves the order content types, workbook, relationships, then the
    // sheets, shared strings and styles.
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), relations});
    parts.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    // The content types part declares no types, only the root element.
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
    // The rows go in verbatim inside sheetData, so they must already be well-formed row elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}
