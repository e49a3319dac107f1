/*
 * Reads Paradox table files (.DB) and the memo files (.MB) beside them without changing them.
 * Table::open maps both files into memory, and the constructor parses the header at once. It
 * checks sizes, the file type, the password marker, the code page and the field descriptors, and
 * it reads the field names. forEachRecord then follows the chain of data blocks from the first
 * block and decodes each field with value(). For memo and binary values kept outside the record,
 * value() turns to memoData(). Any inconsistency throws EParadoxError naming the table.
 */
#include "paradoxtable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace Paradox {

namespace {

// Where the header keeps what the reader needs.
constexpr int kRecordSize = 0x00;
constexpr int kHeaderSize = 0x02;
constexpr int kFileType = 0x04;
constexpr int kMaxTableSize = 0x05;
constexpr int kRecordCount = 0x06;
constexpr int kFirstBlock = 0x0E;
constexpr int kFieldCount = 0x21;
constexpr int kEncryption = 0x25;
constexpr int kVersion = 0x39;
constexpr int kAutoIncrement = 0x49;
constexpr int kCodePage = 0x6A;
// Versions 4 and later have a second part of the header before the field descriptors.
constexpr int kShortHeader = 0x58;
constexpr int kLongHeader = 0x78;

// Each data block starts with 6 bytes: the next block's number at 0, and the offset of its last
// record at 4.
constexpr int kBlockHeader = 6;
// A shared memo block's values must lie within its first 4096 bytes, and a block that is pointed
// to must have that many bytes in the file.
constexpr int kMemoChunk = 4096;
// The last 10 bytes of a memo or binary field point into the memo file; the bytes before them hold
// the start of the value.
constexpr int kBlobPointer = 10;

// Header and block numbers are little-endian: bytes 0x34 0x12 read as 0x1234.
quint16 littleShort(const char *at)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    return quint16(bytes[0] | bytes[1] << 8);
}

quint32 littleLong(const char *at)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
           quint32(bytes[3]) << 24;
}

quint64 big(const char *at, int size)
{
    // Record values are big-endian; e.g. bytes 00 05 with size 2 give 5.
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// A double whose sign bit is set when it is not negative, and whose bits are all turned when
// it is; zero bytes are empty.
QVariant sortableDouble(const char *at)
{
    // E.g. 1.0 is stored as 0xBFF0000000000000: the sign bit is set, so it is cleared, which gives
    // 1.0's bits 0x3FF0000000000000. -1.0 is stored as 0x400FFFFFFFFFFFFF, and turning all its
    // bits gives back 0xBFF0000000000000.
    quint64 bits = big(at, 8);
    if (bits == 0)
        return {};
    constexpr quint64 sign = quint64(1) << 63;
    bits = (bits & sign) ? bits & ~sign : ~bits;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Paradox counts days from 1 January of the year 1 as day 1.
constexpr qint64 kJulianDayBeforeYearOne = 1721425;

bool isAllZero(const char *at, int size)
{
    for (int i = 0; i < size; ++i)
        if (at[i] != 0)
            return false;
    return true;
}

int fixedSize(FieldType type)
{
    // A fixed-width type needs a descriptor size exactly equal to this. 0 marks the types of
    // variable width: Alpha, Bytes, and the memo and binary kinds.
    switch (type) {
    case FieldType::Short:
        return 2;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoIncrement:
        return 4;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp:
        return 8;
    case FieldType::Logical:
        return 1;
    case FieldType::Bcd:
        return 17;
    default:
        return 0;
    }
}

bool isBlob(FieldType type)
{
    // These keep a 10-byte pointer at the end of the field, and any bytes before it hold the start
    // of the value.
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FormattedMemo ||
           type == FieldType::Ole || type == FieldType::Graphic;
}

bool isKnownType(quint8 code)
{
    // Accepts just the codes this reader can size; readHeader rejects a table with any other code.
    switch (FieldType(code)) {
    case FieldType::Alpha:
    case FieldType::Bytes:
        return true;
    default:
        return fixedSize(FieldType(code)) > 0 || isBlob(FieldType(code));
    }
}

// The file's bytes as a memory map: a large table is not copied into memory, and the file
// is only read.
QByteArray mapFile(const QString &path, std::vector<std::shared_ptr<QFile>> &mapped)
{
    // Shared so that the QFile, and the mapping with it, lives as long as whoever keeps `mapped`.
    auto file = std::make_shared<QFile>(path);
    const auto failed = [&] {
        throw EParadoxError(
            u"%1 cannot be read: %2"_s.arg(QFileInfo(path).fileName(), file->errorString()));
    };
    if (!file->open(QIODevice::ReadOnly))
        failed();
    // An empty file cannot be mapped, so it gets a non-null empty array; readHeader then rejects
    // such a table as too short.
    if (file->size() == 0)
        return QByteArray("");
    const uchar *bytes = file->map(0, file->size());
    if (!bytes)
        failed();
    mapped.push_back(file);
    // fromRawData does not copy, so these bytes stay valid only while the QFile in `mapped` stays
    // open.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), file->size());
}

// The memo file beside a table: the same name with ".MB", in any letter case.
QString memoFileOf(const QString &path)
{
    const QFileInfo table(path);
    // E.g. "Tmb_Mark.DB" finds "TMB_MARK.MB". When there is no such file, the path is empty and
    // the table opens without memo bytes.
    const QString wanted = table.completeBaseName() + u".mb"_s;
    for (const QFileInfo &file : table.dir().entryInfoList(QDir::Files))
        if (file.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return file.filePath();
    return {};
}

} // namespace

QString typeName(FieldType type)
{
    // These letters are the ones SkippedField reports; "?" is only for a code outside the enum,
    // which readHeader already refuses.
    switch (type) {
    case FieldType::Alpha:
        return u"A"_s;
    case FieldType::Date:
        return u"D"_s;
    case FieldType::Short:
        return u"S"_s;
    case FieldType::Long:
        return u"I"_s;
    case FieldType::Money:
        return u"$"_s;
    case FieldType::Number:
        return u"N"_s;
    case FieldType::Logical:
        return u"L"_s;
    case FieldType::Memo:
        return u"M"_s;
    case FieldType::Blob:
        return u"B"_s;
    case FieldType::FormattedMemo:
        return u"F"_s;
    case FieldType::Ole:
        return u"O"_s;
    case FieldType::Graphic:
        return u"G"_s;
    case FieldType::Time:
        return u"T"_s;
    case FieldType::Timestamp:
        return u"@"_s;
    case FieldType::AutoIncrement:
        return u"+"_s;
    case FieldType::Bcd:
        return u"#"_s;
    case FieldType::Bytes:
        return u"Y"_s;
    }
    return u"?"_s;
}

Table Table::open(const QString &path)
{
    // The memo file is mapped only when it is present; a missing one fails only when a value needs
    // it.
    const QString memo = memoFileOf(path);
    std::vector<std::shared_ptr<QFile>> mapped;
    QByteArray tableBytes = mapFile(path, mapped);
    QByteArray memoBytes = memo.isEmpty() ? QByteArray() : mapFile(memo, mapped);
    Table table(QFileInfo(path).fileName(), std::move(tableBytes), std::move(memoBytes));
    // The mappings move into the table, so its byte arrays stay backed by open files.
    table.m_mapped = std::move(mapped);
    return table;
}

Table::Table(QString name, QByteArray table, QByteArray memo)
    : m_name(std::move(name)), m_table(std::move(table)), m_memo(std::move(memo))
{
    // A Table is checked as it is built, so a bad header throws before any record is read.
    readHeader();
}

void Table::fail(const QString &what) const
{
    throw EParadoxError(u"%1: %2"_s.arg(m_name, what));
}

void Table::readHeader()
{
    const char *data = m_table.constData();
    const qsizetype size = m_table.size();
    // This many bytes are needed before any header field can be read.
    if (size < kShortHeader)
        fail(u"the file is too short to be a Paradox table"_s);
    const quint8 fileType = quint8(data[kFileType]);
    const quint8 version = quint8(data[kVersion]);
    // 0 and 2 are tables with and without a key; the other types are indexes and the like.
    if ((fileType != 0 && fileType != 2) || version < 3 || version > 12)
        fail(u"the file is not a Paradox table"_s);
    // Paradox writes 0xff00ff00 here into tables without a password, older versions 0.
    const quint32 encryption = littleLong(data + kEncryption);
    if (encryption != 0 && encryption != 0xff00ff00u)
        fail(u"the table is protected by a password"_s);

    m_recordSize = littleShort(data + kRecordSize);
    m_headerSize = littleShort(data + kHeaderSize);
    // One byte gives the block size in units of 1024; e.g. 4 gives 4096-byte blocks.
    m_blockSize = quint8(data[kMaxTableSize]) * 0x400;
    // The top bit is masked so that the count stays a non-negative int.
    m_recordCount = int(littleLong(data + kRecordCount) & 0x7fffffff);
    m_firstBlock = littleShort(data + kFirstBlock);
    m_autoIncrement = qint32(littleLong(data + kAutoIncrement));
    if (m_headerSize < kShortHeader || m_headerSize > size)
        fail(u"the header's size (%1 bytes) does not fit the file"_s.arg(m_headerSize));
    if (m_blockSize == 0 || m_blockSize > 32 * 0x400)
        fail(u"the block size is not valid"_s);
    // A record must fit in a block after the block's 6-byte header; e.g. 4096-byte blocks take
    // records of up to 4090 bytes.
    if (m_recordSize == 0 || m_recordSize > m_blockSize - kBlockHeader)
        fail(u"the record size (%1 bytes) is not valid"_s.arg(m_recordSize));

    const bool longHeader = version >= 5;
    int at = longHeader ? kLongHeader : kShortHeader;
    if (longHeader) {
        if (m_headerSize < kLongHeader)
            fail(u"the header is too short"_s);
        m_codePage = littleShort(data + kCodePage);
    }
    // Tables that do not record their code page are the Windows program's own.
    if (m_codePage == 0)
        m_codePage = 1252;
    if (!isKnownCodePage(m_codePage))
        fail(u"the code page %1 cannot be read"_s.arg(m_codePage));

    const int fieldCount = littleShort(data + kFieldCount);
    if (fieldCount == 0 || fieldCount > 255)
        fail(u"the number of fields (%1) is not valid"_s.arg(fieldCount));
    if (at + 2 * fieldCount > m_headerSize)
        fail(u"the field descriptors do not fit the header"_s);
    // Each field's offset in the record is the sum of the sizes before it; e.g. sizes 4, 20, 8
    // give offsets 0, 4, 24 and a 32-byte record, which must equal the header's record size.
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const quint8 code = quint8(data[at + 2 * i]);
        const int fieldSize = quint8(data[at + 2 * i + 1]);
        if (!isKnownType(code))
            fail(u"field %1 has the unknown type %2"_s.arg(i + 1).arg(code));
        const auto type = FieldType(code);
        const int fixed = fixedSize(type);
        // The size-0 test also covers Alpha and Bytes fields, which fixedSize leaves unchecked.
        if ((fixed > 0 && fieldSize != fixed) || (isBlob(type) && fieldSize < kBlobPointer) ||
            fieldSize == 0)
            fail(u"field %1 has the size %2, which its type does not allow"_s.arg(i + 1).arg(
                fieldSize));
        m_fields.append({QString(), type, fieldSize, offset});
        offset += fieldSize;
    }
    if (offset != m_recordSize)
        fail(u"the fields take %1 bytes, the records %2"_s.arg(offset).arg(m_recordSize));
    at += 2 * fieldCount;

    // The table's name pointer and one pointer per field name, then the table's name, then the
    // field names, each ending in a zero byte.
    at += 4 + 4 * fieldCount;
    // An area whose length depends on the version is skipped before the names begin.
    at += version >= 12 ? 261 : 79;
    for (Field &field : m_fields) {
        const char *start = data + at;
        // The search for each name's zero byte stops at the header's end, so no name reads past
        // it.
        const void *end =
            at < m_headerSize ? std::memchr(start, 0, size_t(m_headerSize - at)) : nullptr;
        if (!end)
            fail(u"the field names do not fit the header"_s);
        const int length = int(static_cast<const char *>(end) - start);
        if (length == 0)
            fail(u"a field has no name"_s);
        // Names are decoded in the table's code page, like text values.
        field.name = decode(QByteArrayView(start, length), m_codePage);
        at += length + 1;
    }
}

int Table::fieldIndex(const QString &name) const
{
    // Matches ignoring letter case; when two names are equal the first wins, and the result is -1
    // when none matches.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Table::forEachRecord(const std::function<void(const QVariantList &)> &record) const
{
    const char *data = m_table.constData();
    // Blocks are numbered from 1 after the header; a partial block at the end of the file is not
    // counted.
    const qsizetype blocks = (m_table.size() - m_headerSize) / m_blockSize;
    // Indexed by block number, with 0 unused; it stops a chain that loops back on itself.
    std::vector<bool> visited(size_t(blocks) + 1);
    QVariantList values;
    values.reserve(m_fields.size());
    int read = 0;
    // Block number 0 ends the chain.
    for (int block = m_firstBlock; block != 0;) {
        if (block > blocks)
            fail(u"block %1 lies beyond the end of the file"_s.arg(block));
        if (visited[size_t(block)])
            fail(u"the chain of blocks runs in a circle at block %1"_s.arg(block));
        visited[size_t(block)] = true;
        const char *start = data + m_headerSize + qsizetype(block - 1) * m_blockSize;
        const int next = littleShort(start);
        // The last record's offset is signed, and -recordSize marks an empty block; e.g. with
        // 100-byte records, 200 means 3 records and -100 means none.
        const int lastOffset = qint16(littleShort(start + 4));
        if (lastOffset % m_recordSize != 0 || lastOffset < -m_recordSize)
            fail(u"block %1 is damaged"_s.arg(block));
        const int count = lastOffset / m_recordSize + 1;
        if (kBlockHeader + count * m_recordSize > m_blockSize)
            fail(u"block %1 holds more records than it has room for"_s.arg(block));
        // The running count is checked for each block, so an overlong chain stops before its extra
        // records are handed out.
        if (read + count > m_recordCount)
            fail(u"the table holds more records than its header says (%1)"_s.arg(m_recordCount));
        for (int i = 0; i < count; ++i) {
            const char *bytes = start + kBlockHeader + i * m_recordSize;
            values.clear();
            for (const Field &field : m_fields)
                values.append(value(field, bytes + field.offset));
            // `values` is reused, so the callback must copy what it keeps.
            record(values);
        }
        read += count;
        block = next;
    }
    // A chain that ends early is caught here, after the records read so far have already been
    // handed out.
    if (read != m_recordCount)
        fail(u"the table holds %1 records, its header says %2"_s.arg(read).arg(m_recordCount));
}

QVariant Table::value(const Field &field, const char *bytes) const
{
    switch (field.type) {
    case FieldType::Alpha: {
        // Text runs to the first zero byte or fills the whole field; an empty text is null.
        const void *end = std::memchr(bytes, 0, size_t(field.size));
        const int length = end ? int(static_cast<const char *>(end) - bytes) : field.size;
        if (length == 0)
            return {};
        return decode(QByteArrayView(bytes, length), m_codePage);
    }
    case FieldType::Short: {
        const auto raw = quint16(big(bytes, 2));
        // The top bit is flipped: 0x8005 gives 5, 0x7FFF gives -1, and all-zero bytes are empty.
        return raw == 0 ? QVariant() : QVariant(int(qint16(raw ^ 0x8000)));
    }
    case FieldType::Long:
    case FieldType::AutoIncrement:
    case FieldType::Date:
    case FieldType::Time: {
        const auto raw = quint32(big(bytes, 4));
        if (raw == 0)
            return {};
        const auto number = qint32(raw ^ 0x80000000u);
        // E.g. a stored day of 1 gives Julian day 1721426.
        if (field.type == FieldType::Date)
            return QDate::fromJulianDay(number + kJulianDayBeforeYearOne);
        if (field.type == FieldType::Time)
            return QTime::fromMSecsSinceStartOfDay(number);
        return int(number);
    }
    case FieldType::Money:
    case FieldType::Number:
        return sortableDouble(bytes);
    case FieldType::Timestamp: {
        const QVariant milliseconds = sortableDouble(bytes);
        if (milliseconds.isNull())
            return {};
        // Up to the last day of the year 9999, as far as dates go.
        constexpr qint64 day = 86400000;
        const double value = milliseconds.toDouble();
        // Because the test is negated, it also rejects NaN.
        if (!(value >= 0 && value < 3652059.0 * day))
            fail(u"field %1 holds a time stamp that is not valid"_s.arg(field.name));
        const auto ms = qint64(value);
        // Whole days go to the date, and the rest of the day goes to the time.
        return QDateTime(QDate::fromJulianDay(ms / day + kJulianDayBeforeYearOne - 1),
                         QTime::fromMSecsSinceStartOfDay(int(ms % day)));
    }
    case FieldType::Logical: {
        const auto raw = quint8(bytes[0]);
        // Only the low seven bits decide: 0x80 reads false, 0x81 reads true, and 0 is empty.
        return raw == 0 ? QVariant() : QVariant((raw & 0x7f) != 0);
    }
    case FieldType::Memo:
    case FieldType::FormattedMemo: {
        const QByteArray text = memoData(field, bytes);
        if (text.isNull())
            return {};
        qsizetype length = text.size();
        // Trailing zero bytes are trimmed before decoding.
        while (length > 0 && text.at(length - 1) == 0)
            --length;
        return decode(QByteArrayView(text.constData(), length), m_codePage);
    }
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic: {
        const QByteArray blob = memoData(field, bytes);
        return blob.isNull() ? QVariant() : QVariant(blob);
    }
    case FieldType::Bytes:
        // All-zero bytes count as empty.
        return isAllZero(bytes, field.size) ? QVariant() : QVariant(QByteArray(bytes, field.size));
    case FieldType::Bcd:
        // BCD values are not decoded, and fits() keeps such fields out of the collection.
        return {};
    }
    return {};
}

QByteArray Table::memoData(const Field &field, const char *bytes) const
{
    // In the pointer, the offset in the memo file is at 0 and the length at 4; `leader` is the
    // part kept in the record, e.g. 20 bytes for a 30-byte field.
    const int leader = field.size - kBlobPointer;
    const char *pointer = bytes + leader;
    const quint32 offset = littleLong(pointer);
    const quint32 length = littleLong(pointer + 4);
    if (length == 0)
        return {};
    // A value short enough for the record is there whole.
    if (length <= quint32(leader))
        return QByteArray(bytes, qsizetype(length));
    const QString where = u"the memo of field %1"_s.arg(field.name);
    if (m_memo.isEmpty())
        fail(u"%1 is in a memo file (.MB), which is missing"_s.arg(where));
    // The offset's low byte is the entry index and the rest is the block's position; e.g. 0x3005
    // is entry 5 of the block at 0x3000, and index 0xff means a block of its own.
    const qint64 block = offset & ~quint32(0xff);
    const int index = int(offset & 0xff);
    const qint64 memoSize = m_memo.size();
    // No value's block lies in the memo file's first chunk, and a block must have its whole chunk
    // inside the file.
    if (block < kMemoChunk || block + kMemoChunk > memoSize)
        fail(u"%1 points beyond the end of the memo file"_s.arg(where));
    const char *start = m_memo.constData() + block;
    if (index == 0xff) {
        // A block of its own: type 2, its length in chunks, the value's length, then the value.
        if (start[0] != 2 || littleLong(start + 3) != length ||
            block + 9 + qint64(length) > memoSize ||
            9 + qint64(length) > qint64(littleShort(start + 1)) * kMemoChunk)
            fail(u"%1 does not read whole from the memo file"_s.arg(where));
        return QByteArray(start + 9, qsizetype(length));
    }
    // A block shared by small values: type 3, then 64 entries of five bytes, each with the
    // value's place and length in 16-byte units.
    constexpr int kEntries = 64;
    constexpr int kFirstData = 12 + 5 * kEntries;
    if (start[0] != 3 || index >= kEntries)
        fail(u"%1 does not read whole from the memo file"_s.arg(where));
    const char *entry = start + 12 + 5 * index;
    // E.g. entry bytes 0x15 and 0x02 place the value at byte 336 of the block, with room for 32
    // bytes; no value can start before byte 332, after the 64 entries.
    const int dataOffset = quint8(entry[0]) * 16;
    const int units = quint8(entry[1]);
    if (dataOffset < kFirstData || qint64(length) > qint64(units) * 16 ||
        dataOffset + qint64(length) > kMemoChunk)
        fail(u"%1 does not read whole from the memo file"_s.arg(where));
    return QByteArray(start + dataOffset, qsizetype(length));
}

} // namespace Paradox
