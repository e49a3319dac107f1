/*
 * Reads a zip file's central directory into entries, then unpacks one entry at a time.
 * ZipArchive::open finds the end record from the back of the file, checks it, and parses each
 * directory record into a ZipEntry. Every later read goes through readAt, which refuses any range
 * outside the file. ZipEntryReader::open checks the entry's local header, which must lie before
 * the directory's offset. read then either copies stored bytes or inflates raw deflate data from
 * input chunks, keeping a running CRC-32 and byte count that whole() compares with the directory
 * once the stream has ended.
 */
#include "ziparchive.h"

#include <algorithm>

namespace {

// Record signatures and the fixed sizes, in bytes, of the end record, local header and directory
// record, before their variable names, extras and comments.
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kDirectoryEntrySize = 46;
// The end record sits in the last 22 bytes plus a comment of at most 65,535.
constexpr qint64 kEndSearch = kEndSize + 0xFFFF;
// Far beyond the directory of any workbook: 65,535 entries with long names.
constexpr qint64 kLargestDirectory = 64LL << 20;
// Packed bytes taken into m_input per fill(); the last fill takes only what remains of the entry.
constexpr qint64 kInputChunk = 64 * 1024;

// Zip fields are little-endian and read byte by byte, so neither alignment nor the host's byte
// order matters.
quint16 u16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 u32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

} // namespace

ZipArchive::ZipArchive(QIODevice &device) : m_device(device) {}

bool ZipArchive::readAt(qint64 offset, char *data, qint64 count)
{
    // The range is checked before seeking, and `count > m_size - offset` cannot overflow as a sum
    // could. Before open() m_size is 0, so any non-empty range fails.
    if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
        return false;
    if (!m_device.seek(offset))
        return false;
    qint64 done = 0;
    // QIODevice::read may return fewer bytes than asked, so this loops until all arrive; a return
    // of 0 or -1 fails the whole read.
    while (done < count) {
        const qint64 got = m_device.read(data + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool ZipArchive::open()
{
    if (!m_device.isOpen() && !m_device.open(QIODevice::ReadOnly))
        return false;
    // The directory and the entries are reached by seeking, which a sequential device cannot do.
    if (m_device.isSequential())
        return false;
    m_size = m_device.size();
    if (m_size < kEndSize)
        return false;

    // The end record, searched for from the back.
    const qint64 tailStart = m_size - std::min(m_size, kEndSearch);
    // For a 100-byte file the tail is the whole file (tailStart 0); for a 1 MB file it is the last
    // 65,557 bytes.
    std::vector<char> tail(size_t(m_size - tailStart));
    if (!readAt(tailStart, tail.data(), qint64(tail.size())))
        return false;
    qint64 end = -1;
    quint32 directorySize = 0;
    quint32 directoryOffset = 0;
    quint16 count = 0;
    // The scan runs backwards, so the record nearest the end is tried first; a signature whose
    // directory fails the check below, such as bytes inside a comment, is skipped and the search
    // goes on.
    for (qint64 i = qint64(tail.size()) - kEndSize; i >= 0; --i) {
        const char *p = tail.data() + i;
        if (u32(p) != kEndSignature)
            continue;
        directorySize = u32(p + 12);
        directoryOffset = u32(p + 16);
        // A directory that does not end before the record is not this record's.
        if (qint64(directoryOffset) + qint64(directorySize) > tailStart + i)
            continue;
        // Spanned archives and ZIP64 are not read.
        if (u16(p + 4) != 0 || u16(p + 6) != 0 || u16(p + 8) != u16(p + 10) ||
            u16(p + 10) == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
            return false;
        count = u16(p + 10);
        end = tailStart + i;
        break;
    }
    // No record found, or a declared directory over 64 MB, fails before a buffer of that size is
    // allocated.
    if (end < 0 || directorySize > kLargestDirectory)
        return false;
    // This offset also bounds every entry's data: ZipEntryReader::open requires each local header
    // and its packed data to end at or before it.
    m_directoryOffset = directoryOffset;

    std::vector<char> directory(directorySize);
    if (!readAt(directoryOffset, directory.data(), directorySize))
        return false;
    m_entries.clear();
    m_entries.reserve(count);
    qint64 at = 0;
    for (quint16 i = 0; i < count; ++i) {
        // Each record must fit in the rest of the directory, first its fixed part and then its
        // name, extra and comment, before any of them is read.
        if (qint64(directorySize) - at < kDirectoryEntrySize)
            return false;
        const char *p = directory.data() + at;
        if (u32(p) != kDirectorySignature)
            return false;
        ZipEntry entry;
        entry.flags = u16(p + 8);
        entry.method = u16(p + 10);
        entry.crc = u32(p + 16);
        const quint32 packed = u32(p + 20);
        const quint32 size = u32(p + 24);
        const quint16 nameLength = u16(p + 28);
        const quint16 extraLength = u16(p + 30);
        const quint16 commentLength = u16(p + 32);
        const quint32 local = u32(p + 42);
        // The ZIP64 marker in any size or offset is refused, as in the end record.
        if (packed == 0xFFFFFFFF || size == 0xFFFFFFFF || local == 0xFFFFFFFF)
            return false;
        // A record with a 20-byte name, no extra and no comment takes 66 bytes, so the next one
        // starts 66 bytes further on.
        const qint64 recordSize = kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (qint64(directorySize) - at < recordSize)
            return false;
        const char *name = p + kDirectoryEntrySize;
        // Bit 11: the name is UTF-8; otherwise the names of workbooks' parts are ASCII.
        entry.name = (entry.flags & 0x0800) ? QString::fromUtf8(name, nameLength)
                                            : QString::fromLatin1(name, nameLength);
        entry.packedSize = packed;
        entry.size = size;
        entry.localOffset = local;
        m_entries.push_back(std::move(entry));
        at += recordSize;
    }
    return true;
}

const ZipEntry *ZipArchive::find(const QString &name) const
{
    for (const ZipEntry &entry : m_entries) {
        // First match wins: of two names that differ only in case, the one earlier in the
        // directory is returned.
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

ZipEntryReader::ZipEntryReader(ZipArchive &archive, const ZipEntry &entry)
    : m_archive(archive), m_entry(entry)
{}

ZipEntryReader::~ZipEntryReader()
{
    // Set only once inflateInit2 succeeded in open(), so the stream is ended only when it was
    // begun.
    if (m_inflating)
        inflateEnd(&m_stream);
}

bool ZipEntryReader::open()
{
    if (m_entry.encrypted() || (m_entry.method != 0 && m_entry.method != Z_DEFLATED))
        return false;
    // The data lie between the local header and the central directory.
    char header[kLocalSize];
    const qint64 limit = m_archive.m_directoryOffset;
    // Comparing with `limit - kLocalSize` avoids an overflowing sum. The header's method must also
    // agree with the directory's.
    if (m_entry.localOffset > limit - kLocalSize ||
        !m_archive.readAt(m_entry.localOffset, header, kLocalSize) ||
        u32(header) != kLocalSignature || u16(header + 8) != m_entry.method)
        return false;
    // The data follow the 30-byte header and its own name and extra, whose lengths may differ from
    // the directory's. A header at 1000 with a 19-byte name and no extra puts the data at 1049.
    m_position = m_entry.localOffset + kLocalSize + u16(header + 26) + u16(header + 28);
    if (m_position > limit || m_entry.packedSize > limit - m_position)
        return false;
    m_packedLeft = m_entry.packedSize;
    m_crc = quint32(crc32(0, nullptr, 0));
    if (m_entry.method == Z_DEFLATED) {
        // Negative window bits make zlib read raw deflate data, without the zlib header and
        // checksum, which is how zip stores it.
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            return false;
        m_inflating = true;
    }
    return true;
}

bool ZipEntryReader::fill()
{
    const qint64 count = std::min(m_packedLeft, kInputChunk);
    m_input.resize(size_t(count));
    if (!m_archive.readAt(m_position, m_input.data(), count))
        return false;
    m_position += count;
    m_packedLeft -= count;
    m_stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
    m_stream.avail_in = uInt(count);
    return true;
}

qint64 ZipEntryReader::read(char *data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    if (m_ended || maxSize <= 0)
        return 0;
    // Caps each request at 1 MB, which also keeps `uInt(maxSize)` in range for avail_out.
    maxSize = std::min<qint64>(maxSize, 1 << 20);
    qint64 got = 0;
    if (!m_inflating) {
        // Stored data are copied straight from the file; the packed size bounds them, and reaching
        // it is the end.
        got = std::min(maxSize, m_packedLeft);
        if (got == 0) {
            m_ended = true;
            return 0;
        }
        if (!m_archive.readAt(m_position, data, got)) {
            m_failed = true;
            return -1;
        }
        m_position += got;
        m_packedLeft -= got;
    } else {
        m_stream.next_out = reinterpret_cast<Bytef *>(data);
        m_stream.avail_out = uInt(maxSize);
        // Repeats until inflate has produced at least one byte, so 0 is returned only at the end
        // of the stream.
        while (m_stream.avail_out == uInt(maxSize)) {
            if (m_stream.avail_in == 0) {
                // Data that end before the deflated stream does are cut short.
                if (m_packedLeft == 0 || !fill()) {
                    m_failed = true;
                    return -1;
                }
            }
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (result != Z_OK) {
                m_failed = true;
                return -1;
            }
        }
        got = maxSize - qint64(m_stream.avail_out);
    }
    // A size other than the declared one shows in whole(); the reader's limits stop a part
    // that unpacks too far.
    m_unpacked += got;
    // The CRC covers every byte handed out, so whole() can compare it after the end.
    m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(data), uInt(got)));
    return got;
}

bool ZipEntryReader::whole() const
{
    // A stored entry read to its end as 500 bytes, with a matching CRC but a declared size of 600,
    // is not whole.
    return m_ended && !m_failed && m_unpacked == m_entry.size && m_crc == m_entry.crc;
}
