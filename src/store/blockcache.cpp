/*
 * Caches a table's cells in blocks of kBlockRows consecutive positions, read from SQLite either
 * one column at a time or as whole records. A cell is found through the caller's list of keys, in
 * display order, and a position in it. Each block is read with one SELECT by a key range or a key
 * list, the statements being prepared once per column and kept. At most 32 blocks are held, and
 * the least recently used one is dropped first. Every change to the file's data version empties
 * the cache. The text accessors share repeated short texts per field, so reading the same value
 * again creates no new string.
 */
#include "blockcache.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBlockRows = BlockCache::kBlockRows;
constexpr size_t kMaxCachedBlocks = 32;

} // namespace

void BlockCache::attach(SqliteFile &file, const QString &table, const QStringList &columns)
{
    // Detaching first drops blocks and prepared statements that belong to an earlier file or
    // table.
    detach();
    m_file = &file;
    m_table = table;
    m_columns = columns;
    m_columnFetches.resize(size_t(columns.size()));
    // cell compares the file's data version with this one to see that the file has changed.
    m_dataVersion = file.dataVersion();
}

void BlockCache::detach()
{
    clear();
    m_columnFetches.clear();
    m_recordFetch = Fetch();
    m_file = nullptr;
}

Statement &BlockCache::fetchStatement(int fieldIndex, bool byRange)
{
    // A negative field index stands for the whole record; each column keeps its own pair of
    // statements.
    Fetch &fetch = fieldIndex < 0 ? m_recordFetch : m_columnFetches[fieldIndex];
    Statement &statement = byRange ? fetch.byRange : fetch.byList;
    if (!statement.isValid()) {
        QStringList columns;
        if (fieldIndex < 0)
            for (const QString &name : m_columns)
                columns.append(quoteIdentifier(name));
        else
            columns.append(quoteIdentifier(m_columns.at(fieldIndex)));
        // The list form always has kBlockRows placeholders, so a single statement serves a last
        // block that is shorter than the rest.
        const QString condition =
            byRange ? u"rowid BETWEEN ? AND ?"_s
                    : u"rowid IN (%1)"_s.arg(QStringList(kBlockRows, u"?"_s).join(u','));
        statement =
            Statement(*m_file, u"SELECT rowid, %1 FROM %2 WHERE %3"_s.arg(
                                   columns.join(u", "_s), quoteIdentifier(m_table), condition));
    }
    return statement;
}

void BlockCache::loadBlock(const std::vector<qint64> &keys, int blockIndex, int fieldIndex)
{
    Block &block = m_blocks[blockIndex];
    const int width = int(m_columns.size());
    const int first = blockIndex * kBlockRows;
    const int rows = std::min(kBlockRows, int(keys.size()) - first);
    // Keys of the block in key order, to find each fetched row's place.
    std::vector<std::pair<qint64, int>> places;
    places.reserve(rows);
    for (int i = 0; i < rows; ++i)
        places.emplace_back(keys[first + i], i);
    // A block in key order whose keys lie close together (the primary order) is read as
    // one range, which costs one search instead of one per record.
    const bool ascending = std::is_sorted(places.begin(), places.end());
    std::sort(places.begin(), places.end());
    // Dense means ascending keys whose span is under twice the block's rows: 100 keys running from
    // 1 to 150 span 149, which is less than 200, so they are read as one range. The extra rows a
    // range returns are skipped below.
    const bool dense =
        ascending && rows > 0 && places.back().first - places.front().first < 2 * qint64(rows);
    Statement &fetch = fetchStatement(fieldIndex, dense);
    if (dense) {
        sqlite3_bind_int64(fetch.handle(), 1, places.front().first);
        sqlite3_bind_int64(fetch.handle(), 2, places.back().first);
    } else {
        // Unused placeholders are bound to NULL, which matches no rowid under IN.
        for (int i = 0; i < kBlockRows; ++i) {
            if (i < rows)
                sqlite3_bind_int64(fetch.handle(), i + 1, keys[first + i]);
            else
                sqlite3_bind_null(fetch.handle(), i + 1);
        }
    }
    const int firstField = fieldIndex < 0 ? 0 : fieldIndex;
    const int lastField = fieldIndex < 0 ? width - 1 : fieldIndex;
    try {
        while (fetch.step()) {
            sqlite3_stmt *stmt = fetch.handle();
            const qint64 key = sqlite3_column_int64(stmt, 0);
            // Fetched rows come back in any order; a binary search over the sorted keys finds each
            // row's slot in the block.
            const auto place =
                std::lower_bound(places.begin(), places.end(), std::pair<qint64, int>(key, -1));
            if (place == places.end() || place->first != key)
                continue;
            // The block's cells are laid out row by row, width cells to a row; column 0 of the
            // result is the rowid, so fields start at column 1.
            Cell *cells = &block.cells[size_t(place->second) * width];
            for (int field = firstField, column = 1; field <= lastField; ++field, ++column) {
                Cell &cell = cells[field];
                sqlite3_value *value = sqlite3_column_value(stmt, column);
                cell.type = sqlite3_value_type(value);
                switch (cell.type) {
                case SQLITE_INTEGER:
                    cell.integer = sqlite3_value_int64(value);
                    break;
                case SQLITE_FLOAT:
                    cell.real = sqlite3_value_double(value);
                    break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const void *data = cell.type == SQLITE_TEXT
                                           ? static_cast<const void *>(sqlite3_value_text(value))
                                           : sqlite3_value_blob(value);
                    cell.size = sqlite3_value_bytes(value);
                    cell.offset = block.bytes.size();
                    // Text and blob bytes are copied into the block's own buffer, since SQLite's
                    // pointers last only until the next step; the cell keeps an offset into that
                    // buffer.
                    block.bytes.append(static_cast<const char *>(data), size_t(cell.size));
                    break;
                }
                default:
                    break;
                }
            }
        }
    } catch (...) {
        // A block left half filled is dropped so that it is not later taken as loaded.
        forget(blockIndex);
        throw;
    }
    fetch.reset();
    if (fieldIndex < 0) {
        block.loaded.assign(width, true);
    } else {
        block.loaded[fieldIndex] = true;
    }
}

std::unordered_map<int, BlockCache::Block>::iterator BlockCache::newBlock(int blockIndex)
{
    // The least recently used block makes room, and lends its storage to the new one.
    Block block;
    // The evicted block's vectors keep their capacity, so the new block reuses their storage.
    if (m_blocks.size() >= kMaxCachedBlocks) {
        auto oldest =
            std::min_element(m_blocks.begin(), m_blocks.end(), [](const auto &a, const auto &b) {
                return a.second.lastUse < b.second.lastUse;
            });
        block = std::move(oldest->second);
        // forget also clears the last-block shortcut when it points at the evicted block.
        forget(oldest->first);
    }
    const size_t width = size_t(m_columns.size());
    block.cells.assign(size_t(kBlockRows) * width, Cell());
    block.bytes.clear();
    block.loaded.assign(width, false);
    return m_blocks.emplace(blockIndex, std::move(block)).first;
}

void BlockCache::forget(int blockIndex)
{
    m_blocks.erase(blockIndex);
    if (blockIndex == m_lastBlockIndex) {
        m_lastBlockIndex = -1;
        m_lastBlock = nullptr;
    }
}

void BlockCache::clear()
{
    m_blocks.clear();
    m_lastBlockIndex = -1;
    m_lastBlock = nullptr;
}

const BlockCache::Cell &BlockCache::cell(const std::vector<qint64> &keys, int position,
                                         int fieldIndex)
{
    // Any change to the file's data makes every held cell suspect, so the whole cache is dropped.
    if (m_dataVersion != m_file->dataVersion()) {
        clear();
        m_dataVersion = m_file->dataVersion();
    }
    const int blockIndex = position / kBlockRows;
    // Repeated reads from the same block skip the map lookup through the last-block shortcut.
    if (blockIndex != m_lastBlockIndex) {
        auto it = m_blocks.find(blockIndex);
        if (it == m_blocks.end()) {
            it = newBlock(blockIndex);
            // A failed load erases the new block and throws before the shortcut is set, so the
            // shortcut never points at a missing block.
            loadBlock(keys, blockIndex, m_wholeRecords ? -1 : fieldIndex);
        }
        m_lastBlockIndex = blockIndex;
        m_lastBlock = &it->second;
    }
    Block &block = *m_lastBlock;
    if (!block.loaded[fieldIndex])
        loadBlock(keys, blockIndex, -1); // a second field is wanted: read whole records
    block.lastUse = ++m_clock;
    // A cell at row 2 of its block and field 1, in a table of 3 columns, is cell 2 × 3 + 1 = 7.
    return block.cells[size_t(position - blockIndex * kBlockRows) * m_columns.size() + fieldIndex];
}

const char *BlockCache::bytesOf(const Cell &cell) const
{
    // Only valid for a cell of the block that cell last returned, because the offset is taken from
    // that block's bytes.
    return m_lastBlock->bytes.data() + cell.offset;
}

QString BlockCache::text(const std::vector<qint64> &keys, int position, int fieldIndex,
                         TFieldType type)
{
    const Cell &held = cell(keys, position, fieldIndex);
    // A text field's text as it is held, without the detour through a variant.
    if (held.type == SQLITE_TEXT && (type == TFieldType::String || type == TFieldType::Memo))
        return sharedText(fieldIndex, bytesOf(held), held.size);
    if (held.type == SQLITE_INTEGER && type != TFieldType::Float && type != TFieldType::Currency &&
        type != TFieldType::Blob) {
        // 24 characters hold any 64-bit integer, whose longest form with its sign takes 20.
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, held.integer).ptr;
        return sharedText(fieldIndex, digits, int(end - digits));
    }
    return TField::textOf(value(keys, position, fieldIndex, type), type);
}

std::optional<double> BlockCache::number(const std::vector<qint64> &keys, int position,
                                         int fieldIndex, TFieldType type)
{
    const Cell &held = cell(keys, position, fieldIndex);
    const bool numeric =
        type != TFieldType::String && type != TFieldType::Memo && type != TFieldType::Blob;
    // A NULL cell counts as 0 whatever the field's type.
    if (held.type == SQLITE_NULL)
        return 0;
    if (numeric && held.type == SQLITE_INTEGER)
        return double(held.integer);
    if (numeric && held.type == SQLITE_FLOAT)
        return held.real;
    // Text in a number field, or a number in a text field, goes the long way through a variant.
    return TField::numberOf(value(keys, position, fieldIndex, type), type);
}

QString BlockCache::sharedText(int fieldIndex, const char *bytes, int size)
{
    constexpr int kLongest = 40;     // longer texts are rarely repeated
    constexpr quint32 kTrial = 4096; // lookups before a field's hits are judged
    if (m_textMemos.empty())
        m_textMemos.resize(size_t(m_columns.size()));
    TextMemo &memo = m_textMemos[size_t(fieldIndex)];
    // Fields already turned off, and texts over 40 bytes, are converted directly.
    if (memo.off || size > kLongest)
        return QString::fromUtf8(bytes, size);
    // The length and the first and last eight bytes tell pick-list values apart well enough.
    quint64 head = 0, tail = 0;
    std::memcpy(&head, bytes, size_t(std::min(size, 8)));
    if (size > 8)
        std::memcpy(&tail, bytes + size - 8, 8);
    const quint64 hash =
        (head * 0x9e3779b97f4a7c15ull ^ tail * 0xc2b2ae3d27d4eb4full ^ quint64(size)) *
            0x165667b19e3779f9ull >>
        32;
    // The hash only picks a slot; the bytes are then compared exactly, so two texts that collide
    // are never confused, and a mismatch simply replaces the entry.
    TextMemo::Entry &entry = memo.entries[hash & (TextMemo::kEntries - 1)];
    ++memo.lookups;
    if (entry.bytes.size() == size_t(size) && std::memcmp(entry.bytes.data(), bytes, size) == 0) {
        ++memo.hits;
        return entry.text;
    }
    entry.bytes.assign(bytes, size_t(size));
    entry.text = QString::fromUtf8(bytes, size);
    // A field whose texts hardly repeat (catalogue numbers) is not worth the lookups.
    if (memo.lookups == kTrial && memo.hits < kTrial / 4) {
        memo.off = true;
        // The text is copied before the entries are freed, since entry refers into that vector.
        QString text = entry.text;
        std::vector<TextMemo::Entry>().swap(memo.entries);
        return text;
    }
    return entry.text;
}

QVariant BlockCache::value(const std::vector<qint64> &keys, int position, int fieldIndex,
                           TFieldType type)
{
    const Cell &cell = this->cell(keys, position, fieldIndex);
    switch (cell.type) {
    case SQLITE_INTEGER:
        if (type == TFieldType::Float || type == TFieldType::Currency)
            return double(cell.integer);
        if (type == TFieldType::String || type == TFieldType::Memo)
            return QString::number(cell.integer);
        return cell.integer;
    case SQLITE_FLOAT:
        // Fifteen significant digits give a real in a text field without the noise of its last
        // binary digits.
        if (type == TFieldType::String || type == TFieldType::Memo)
            return QString::number(cell.real, 'g', 15);
        return cell.real;
    case SQLITE_TEXT: {
        const char *data = bytesOf(cell);
        if (type == TFieldType::Blob)
            return QByteArray(data, cell.size);
        if (type == TFieldType::String || type == TFieldType::Memo)
            return QString::fromUtf8(data, cell.size);
        // A number column that another program filled with text.
        bool ok = false;
        const double number = QByteArray(data, cell.size).toDouble(&ok);
        // Text that does not parse as a number gives a null variant rather than 0.
        return ok ? QVariant(number) : QVariant();
    }
    case SQLITE_BLOB: {
        const char *data = bytesOf(cell);
        if (type == TFieldType::String || type == TFieldType::Memo)
            return QString::fromUtf8(data, cell.size);
        return QByteArray(data, cell.size);
    }
    default:
        return {};
    }
}
