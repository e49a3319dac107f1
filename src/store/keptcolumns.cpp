/*
 * Keeps chosen text and number columns of a table's SQLite file in memory and keeps them current.
 * catchUp drives everything: it decides whether a whole read is needed, reads a bounded number of
 * records per call in rowid order through readMore, and then applies the keys that recordChanged
 * gathered. place maps each rowid to a slot, through the dense vector or the sparse hash, and
 * writes that slot's text ids and numbers. forget frees a slot's key without shrinking the
 * columns. Texts are interned per column, and text turns bytes into a QString only on first
 * request.
 */
#include "keptcolumns.h"

#include "table.h"

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records read in one query while the copy is read whole.
constexpr int kRecordsAQuery = 8192;

// Keys up to this many times the records kept have a place in the vector of slots; the rest,
// few in a table whose rowids another program spread, go to the hash.
constexpr qint64 kDenseKeysARecord = 4;
constexpr qint64 kDenseKeysAtLeast = 65536;

} // namespace

// m_fieldNames lists text fields first, then number fields, which is the column order of m_select
// and of the loops in place.
TKeptColumns::TKeptColumns(TTable &table, const QStringList &textFields,
                           const QStringList &numberFields)
    : m_table(table), m_fieldNames(textFields + numberFields), m_texts(size_t(textFields.size())),
      m_numbers(size_t(numberFields.size()))
{}

TKeptColumns::~TKeptColumns()
{
    // Stops the file from calling back into this object; if the file is already destroyed there is
    // nothing to detach.
    if (const auto file = m_file.lock())
        file->removeListener(this);
}

bool TKeptColumns::catchUp(int records)
{
    m_table.checkActive();
    // The cursor's file may be another connection than the one followed: the collection was
    // closed and opened again, perhaps on other files.
    if (m_file.lock() != m_table.m_file) {
        // Switching files forces a whole read, since the copy was read from the other file.
        follow(m_table.m_file);
        m_readAgain = true;
    }
    // Compared with the count saved by the last whole read; any difference forces a full read.
    if (m_table.m_file->otherWrites() != m_otherWrites)
        m_readAgain = true;
    // Changes of most records are read quicker in one pass, as are many slots left empty.
    if (!m_reading &&
        (m_changed.size() > m_keys.size() / 4 + 1024 || m_gone > int(m_keys.size() / 2) + 1024))
        m_readAgain = true;
    // With 40000 slots the limits are 11024 pending changes or 21024 empty slots. They are not
    // checked while a whole read is already under way.
    if (m_readAgain)
        startReading();
    if (m_reading) {
        // True means the budget ran out before the table ended. The call then reports the copy as
        // not current, and the next call goes on from m_lastKeyRead.
        if (readMore(records))
            return false;
        m_reading = false;
    }
    // Changes announced for records the read had already passed wait until the whole read has
    // finished.
    readChanged();
    return true;
}

void TKeptColumns::follow(const std::shared_ptr<SqliteFile> &file)
{
    // Moves the listener to the new file; the old file, if still alive, stops notifying this
    // object.
    if (const auto followed = m_file.lock())
        followed->removeListener(this);
    file->addListener(this);
    m_file = file;
}

void TKeptColumns::startReading()
{
    const std::shared_ptr<SqliteFile> file = m_table.m_file;
    // Saves the count that later catchUp calls compare against, then clears every structure. The
    // new generation tells users that earlier text ids no longer hold.
    m_otherWrites = file->otherWrites();
    QStringList columns;
    for (const QString &name : m_fieldNames)
        columns.append(m_table.columnFor(name));
    m_select = columns.join(u", "_s);
    m_readAgain = false;
    m_reading = true;
    // Starts below every rowid, so the first 'rowid > ?' batch also returns negative rowids.
    m_lastKeyRead = std::numeric_limits<qint64>::min();
    m_changed.clear();
    m_gone = 0;
    ++m_generation;
    m_keys.clear();
    m_slotByKey.clear();
    m_slotOfSparseKey.clear();
    for (TextColumn &column : m_texts)
        column = TextColumn();
    for (std::vector<double> &column : m_numbers)
        column.clear();
    // The empty text is always number 0.
    for (TextColumn &column : m_texts) {
        column.bytes.emplace_back();
        column.idOf.insert(QByteArray(), 0);
        column.texts.emplace_back();
        // texts[0] is already the empty QString, so it counts as made.
        column.made.push_back(true);
    }
    // The highest key tells how far the reading has got, and how much room it needs.
    Statement highest(*file,
                      u"SELECT MAX(rowid) FROM %1"_s.arg(quoteIdentifier(m_table.m_sqlTable)));
    // On an empty table MAX gives NULL, which sqlite3_column_int64 reads as 0, so readFraction
    // reports 1.
    m_highestKey = highest.step() ? sqlite3_column_int64(highest.handle(), 0) : 0;
    // Reserves room for at most 2^24 records, and none when the highest key is negative. This only
    // presizes the vectors, which still grow past it.
    const size_t room = size_t(std::clamp<qint64>(m_highestKey, 0, qint64(1) << 24));
    for (TextColumn &column : m_texts)
        column.ids.reserve(room);
    for (std::vector<double> &column : m_numbers)
        column.reserve(room);
    m_keys.reserve(room);
}

bool TKeptColumns::readMore(int records)
{
    // Prepared once per call and rebound for each batch of at most kRecordsAQuery rows: records =
    // 20000 gives batches of 8192, 8192 and 3616.
    Statement rows(*m_table.m_file,
                   u"SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT ?"_s.arg(
                       m_select, quoteIdentifier(m_table.m_sqlTable)));
    while (records > 0) {
        const int now = std::min(records, kRecordsAQuery);
        records -= now;
        rows.bind(1, m_lastKeyRead);
        rows.bind(2, now);
        int read = 0;
        while (rows.step()) {
            m_lastKeyRead = sqlite3_column_int64(rows.handle(), 0);
            place(m_lastKeyRead, rows);
            ++read;
        }
        rows.reset();
        // A batch shorter than asked means the table has ended. When a batch ends exactly at the
        // table's end, the next call reads 0 rows and finishes there.
        if (read < now)
            return false;
    }
    return true;
}

void TKeptColumns::readChanged()
{
    if (m_changed.empty())
        return;
    // Removes duplicates so each key is read once, however often it was announced.
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    Statement row(*m_table.m_file, u"SELECT rowid, %1 FROM %2 WHERE rowid = ?"_s.arg(
                                       m_select, quoteIdentifier(m_table.m_sqlTable)));
    for (const qint64 key : m_changed) {
        row.bind(1, key);
        // A key the file no longer has is forgotten, so deletions need no separate path.
        if (row.step())
            place(key, row);
        else
            forget(key);
        row.reset();
    }
    m_changed.clear();
}

void TKeptColumns::recordChanged(qint64 key, bool)
{
    // A record after the last one read is read with the rest.
    if (!m_reading || key <= m_lastKeyRead)
        m_changed.push_back(key);
}

void TKeptColumns::manyChanged()
{
    // No keys come with this announcement, so the next catchUp reads everything again.
    m_readAgain = true;
}

int TKeptColumns::slotOf(qint64 key) const
{
    // A key within the dense vector's range is looked up there, any other key in the hash; -1
    // means no slot.
    if (key >= 0 && key < qint64(m_slotByKey.size()))
        return m_slotByKey[size_t(key)];
    return m_slotOfSparseKey.value(key, -1);
}

int TKeptColumns::textIdOf(TextColumn &column, const Statement &row, int field)
{
    const QByteArrayView bytes = row.bytes(field);
    // An empty value gets id 0, the empty text.
    if (bytes.isEmpty())
        return 0;
    // Looked up without a copy; a text met for the first time is kept.
    const QByteArray probe = QByteArray::fromRawData(bytes.data(), bytes.size());
    const auto found = column.idOf.constFind(probe);
    if (found != column.idOf.cend())
        return *found;
    // Ids go in the order texts are first met, one past the last. The QString for a new id is made
    // later, by text.
    const int id = int(column.bytes.size());
    column.bytes.emplace_back(bytes.data(), bytes.size());
    column.idOf.insert(column.bytes.back(), id);
    column.texts.emplace_back();
    column.made.push_back(false);
    return id;
}

void TKeptColumns::place(qint64 key, const Statement &row)
{
    int slot = slotOf(key);
    if (slot < 0) {
        // A new record takes the next slot at the end, and every column grows by a 0 that is
        // overwritten below.
        slot = int(m_keys.size());
        m_keys.push_back(key);
        for (TextColumn &column : m_texts)
            column.ids.push_back(0);
        for (std::vector<double> &column : m_numbers)
            column.push_back(0);
        // Keys below max(65536, 4 × slots) go in the vector: with 100000 slots a key under 400000
        // does, and a key of 10^9 goes in the hash. The vector grows to the key or by half,
        // whichever is larger, filling new entries with -1.
        const qint64 denseLimit =
            std::max(kDenseKeysAtLeast, kDenseKeysARecord * qint64(m_keys.size()));
        if (key >= 0 && key < denseLimit) {
            if (key >= qint64(m_slotByKey.size()))
                m_slotByKey.resize(size_t(std::max(key + 1, qint64(m_slotByKey.size()) * 3 / 2)),
                                   -1);
            m_slotByKey[size_t(key)] = slot;
        } else {
            m_slotOfSparseKey.insert(key, slot);
        }
    }
    sqlite3_stmt *stmt = row.handle();
    // Column 0 of the row is the rowid, so fields start at 1, texts first, in the order of
    // m_select.
    int field = 1;
    for (TextColumn &column : m_texts)
        column.ids[size_t(slot)] = textIdOf(column, row, field++);
    for (std::vector<double> &column : m_numbers) {
        // NULL stays NaN, which isEmpty reports as empty. A stored text that reads as a number,
        // such as '12.5', becomes that number, and any other text becomes 0.
        double number = std::numeric_limits<double>::quiet_NaN();
        switch (sqlite3_column_type(stmt, field)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            number = sqlite3_column_double(stmt, field);
            break;
        case SQLITE_NULL:
            break;
        default: {
            // As a cursor's number field reads text that another program put there.
            bool ok = false;
            number = row.bytes(field).toByteArray().toDouble(&ok);
            if (!ok)
                number = 0;
        }
        }
        column[size_t(slot)] = number;
        ++field;
    }
}

void TKeptColumns::forget(qint64 key)
{
    const int slot = slotOf(key);
    if (slot < 0)
        return;
    // Clears the key's entry in the vector or the hash.
    if (key >= 0 && key < qint64(m_slotByKey.size()))
        m_slotByKey[size_t(key)] = -1;
    else
        m_slotOfSparseKey.remove(key);
    // The slot stays with its old values, and its key is set to 0; m_gone counts it toward a full
    // read.
    m_keys[size_t(slot)] = 0;
    ++m_gone;
}

const QString &TKeptColumns::text(int column, int id)
{
    TextColumn &texts = m_texts[size_t(column)];
    // Converts once per id. The reference returned stays valid until this column's texts vector
    // grows or is reset.
    if (!texts.made[size_t(id)]) {
        texts.texts[size_t(id)] = QString::fromUtf8(texts.bytes[size_t(id)]);
        texts.made[size_t(id)] = true;
    }
    return texts.texts[size_t(id)];
}
