/*
 * TTable is a cursor over one table of a SQLite file. Open gets the file's shared connection,
 * binds the fields to columns, works out the order, and reads the rowids of the visible records
 * into m_keys, which every position, record number and row read indexes. Rows are fetched by key
 * through a BlockCache. Edits collect in a buffer that Post writes in a WriteTransaction, then
 * placeRecord moves the key to where the order puts it, and the other cursors on the file hear of
 * it through the Follower. A large read without a condition leaves its keys to be finished on
 * demand or by a background timer (completeKeys), and anything that needs all keys or writes
 * finishes them first. Changes heard while a record is edited wait until Post or Cancel, and
 * dataEvent tells every attached TDataSource of each change of state or data.
 */
#include "table.h"

#include "backgrounderrors.h"
#include "blockcache.h"
#include "collation.h"
#include "databaseerror.h"
#include "ranksort.h"
#include "recordlist.h"
#include "sqlitefile.h"
#include "tablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Splits the names at semicolons and trims each one, dropping empty ones. For example, "Year;
// ;Country;" gives ["Year", "Country"].
QStringList splitFieldNames(const QString &names)
{
    QStringList list;
    for (const QString &name : names.split(u';', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            list.append(name.trimmed());
    return list;
}

} // namespace

// The key list that Close saved. It is stored together with its file, both write counts and the
// settings string, so the next Open can check that nothing has changed since.
struct TTable::KeptKeys
{
    std::weak_ptr<SqliteFile> file;
    quint64 ownWrites = 0;
    qint64 otherWrites = 0;
    QString settings;
    std::vector<qint64> keys;
};

// Hears what the other cursors on the file commit.
struct TTable::Follower final : RecordChangeListener
{
    explicit Follower(TTable &table) : table(table) {}
    void recordChanged(qint64 key, bool deleted) override
    {
        table.otherCursorChanged(key, deleted);
    }
    void manyChanged() override { table.otherCursorChangedMany(); }
    // A write on the shared connection first finishes this cursor's unfinished key statement, so
    // that the statement never goes on reading across a write.
    void beforeWrite() override { table.completeKeys(); }
    TTable &table;
};

TTable::TTable(QObject *parent)
    : QObject(parent), m_cache(std::make_unique<BlockCache>()),
      m_follower(std::make_unique<Follower>(*this))
{}

// The follower leaves the listener list first, so an announcement during teardown never reaches a
// table being destroyed.
TTable::~TTable()
{
    if (m_file)
        m_file->removeListener(m_follower.get());
    m_state = TDataSetState::Inactive; // closing quietly: nobody is told any more
    setMasterSource(nullptr);
    // The loop walks a copy, because tableDestroyed may take the source out of m_sources.
    for (TDataSource *source : std::vector<TDataSource *>(m_sources))
        source->tableDestroyed();
}

// Every message is prefixed with the table's file name, and the function always throws.
void TTable::fail(const QString &what) const
{
    throw EDatabaseError(u"%1: %2"_s.arg(m_tableName, what));
}

void TTable::checkActive() const
{
    if (!Active())
        fail(u"the table is not open"_s);
}

void TTable::checkOpenSettings() const
{
    if (Active())
        fail(u"this cannot be changed while the table is open"_s);
}

void TTable::setDatabaseName(const QString &folder)
{
    checkOpenSettings();
    m_databaseName = folder;
}

void TTable::setTableName(const QString &fileName)
{
    checkOpenSettings();
    m_tableName = fileName;
}

// Backslashes become slashes so that QDir joins a Windows-style folder on every platform. For
// example, "C:\data" and "stamps.db" give "C:/data/stamps.db". With no folder, the table name is
// used as given.
QString TTable::filePath() const
{
    QString folder = m_databaseName;
    folder.replace(u'\\', u'/');
    return folder.isEmpty() ? m_tableName : QDir(folder).filePath(m_tableName);
}

// Declared fields come before Open. m_declaredFieldCount tells them apart from the fields that
// bindFields creates, which are deleted again when the table closes.
TField *TTable::addField(const QString &fieldName, TFieldType type, int size)
{
    checkOpenSettings();
    auto *field = new TField(this, fieldName, type, size);
    field->m_index = int(m_fields.size());
    m_fields.push_back(field);
    m_declaredFieldCount = int(m_fields.size());
    return field;
}

// The search is linear and ignores letter case; the first field that matches wins.
TField *TTable::FindField(const QString &fieldName) const
{
    for (TField *field : m_fields)
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField *TTable::FieldByName(const QString &fieldName) const
{
    TField *field = FindField(fieldName);
    if (!field)
        fail(u"there is no field '%1'"_s.arg(fieldName));
    return field;
}

// A real field gives its quoted column name as the file spells it. Otherwise a filter term of that
// name gives its SQL in parentheses. Otherwise the result is empty, which callers take as an
// unknown field.
QString TTable::columnFor(const QString &fieldName) const
{
    if (const TField *field = FindField(fieldName))
        return quoteIdentifier(m_columnNames.at(field->Index()));
    for (auto it = m_filterTerms.cbegin(); it != m_filterTerms.cend(); ++it)
        if (it.key().compare(fieldName, Qt::CaseInsensitive) == 0)
            return u'(' + it.value() + u')';
    return {};
}

// ---------------------------------------------------------------- opening and closing

void TTable::setActive(bool active)
{
    // This only picks Open or Close: both return at once when the table is already in the state
    // asked for.
    if (active)
        Open();
    else
        Close();
}

// The steps run in order: connection, fields, order, master field indexes, filter check, cache,
// master key, keys. Any failure undoes them all: the keys are dropped, the cache is detached, the
// file reference is released (closing the file when it was the last), and the fields made by
// bindFields are deleted. Only then is the exception rethrown.
void TTable::Open()
{
    if (Active())
        return;
    if (m_tableName.isEmpty())
        throw EDatabaseError(u"%1: no table file is named"_s.arg(objectName()));
    try {
        m_file = SqliteFile::open(filePath(), m_tableName);
        m_sqlTable = QFileInfo(m_tableName).completeBaseName();
        bindFields();
        resolveOrder();
        if (m_masterSource) {
            // The detail table's fields are the index fields when those are set, otherwise fields
            // named as the master fields.
            const QStringList detailNames =
                splitFieldNames(m_indexFieldNames.isEmpty() ? m_masterFields : m_indexFieldNames);
            m_masterFieldIndexes.clear();
            for (const QString &name : detailNames)
                m_masterFieldIndexes.push_back(FieldByName(name)->Index());
        }
        if (m_filtered || !m_filterText.isEmpty()) {
            // The filter is translated only so that an unknown field name fails the open; the
            // parameters it yields are thrown away.
            std::vector<QVariant> unused;
            m_filter.toSql([this](const QString &name) { return columnFor(name); }, m_tableName,
                           unused);
        }
        prepareStatements();
        m_masterKey = masterValues();
        // Saved keys are reused only when takeKeptKeys finds everything unchanged since Close;
        // otherwise the keys are read from the file.
        if (!takeKeptKeys())
            readKeys();
    } catch (...) {
        m_keyReader.reset();
        m_keyCount = -1;
        m_keys.clear();
        m_cache->detach();
        m_file.reset();
        while (int(m_fields.size()) > m_declaredFieldCount) {
            delete m_fields.back();
            m_fields.pop_back();
        }
        throw;
    }
    // The table joins the listeners only after a successful open, so a failed open never hears an
    // announcement.
    m_file->addListener(m_follower.get());
    m_position = m_keys.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.empty();
    m_state = TDataSetState::Browse;
    dataEvent(TDataEvent::ActiveChanged);
    dataEvent(TDataEvent::DataSetChanged);
}

void TTable::bindFields()
{
    Statement info(*m_file, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(m_sqlTable)));
    struct Column
    {
        QString name;
        QString declared;
        int primaryKey;
    };
    std::vector<Column> columns;
    int primaryKeyColumns = 0;
    while (info.step()) {
        Column column;
        column.name = info.text(1);
        column.declared = info.text(2);
        column.primaryKey = sqlite3_column_int(info.handle(), 5);
        primaryKeyColumns += column.primaryKey > 0;
        columns.push_back(column);
    }
    if (columns.empty()) {
        // An empty or foreign file reads as a database without our table.
        fail(u"the file holds no table '%1'"_s.arg(m_sqlTable));
    }
    // In SQLite, only a primary key of exactly one column declared INTEGER is the rowid itself. So
    // "id INTEGER PRIMARY KEY" qualifies, but "id INT PRIMARY KEY" or a key of two columns does
    // not.
    auto isRowidAlias = [&](const Column &column) {
        return primaryKeyColumns == 1 && column.primaryKey == 1 &&
               column.declared.trimmed().compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0;
    };

    m_columnNames.clear();
    m_rowidField = -1;
    // With declared fields, each must exist in the file, and m_columnNames takes the file's
    // spelling in the fields' order; columns with no field are ignored. Without declared fields, a
    // field is made for every column in the file's order, with its type taken from the declared
    // type.
    if (m_declaredFieldCount > 0) {
        for (TField *field : m_fields) {
            auto it = std::find_if(columns.begin(), columns.end(), [&](const Column &column) {
                return column.name.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
            });
            if (it == columns.end())
                fail(u"the table has no field '%1'"_s.arg(field->FieldName()));
            if (isRowidAlias(*it))
                m_rowidField = field->Index();
            m_columnNames.append(it->name);
        }
    } else {
        for (const Column &column : columns) {
            int size = 0;
            const bool alias = isRowidAlias(column);
            const TFieldType type = fieldTypeOfColumn(column.declared, alias, size);
            auto *field = new TField(this, column.name, type, size);
            field->m_index = int(m_fields.size());
            if (alias)
                m_rowidField = field->Index();
            m_fields.push_back(field);
            m_columnNames.append(column.name);
        }
    }
}

void TTable::prepareStatements()
{
    // The cache reads its rows from these columns, in the order of the field indexes.
    m_cache->attach(*m_file, m_sqlTable, m_columnNames);
}

void TTable::Close()
{
    if (!Active())
        return;
    // Keys read with this cursor's settings, and kept up to date with every change it heard
    // of, hold for the next open as long as nobody writes to the file.
    m_keptKeys.reset();
    // Keys are kept only when the list is complete and current. That means browsing, with no heard
    // change waiting, no refresh pending, nothing left to read, and no read cut short.
    if (m_state == TDataSetState::Browse && m_pendingChanges.empty() && !m_pendingRefresh &&
        !keysPending() && !m_keysCut)
        m_keptKeys.reset(new KeptKeys{m_file, m_file->dataVersion(), m_file->otherWrites(),
                                      keySettings(), std::move(m_keys)});
    m_keyReader.reset();
    m_keyCount = -1;
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_keys.clear();
    m_pendingChanges.clear();
    m_pendingRefresh = false;
    m_position = -1;
    m_bof = m_eof = true;
    m_cache->detach();
    m_file->removeListener(m_follower.get());
    m_file.reset();
    m_state = TDataSetState::Inactive;
    while (int(m_fields.size()) > m_declaredFieldCount) {
        delete m_fields.back();
        m_fields.pop_back();
    }
    dataEvent(TDataEvent::ActiveChanged);
}

// ---------------------------------------------------------------- order, filter, master

std::vector<TTable::OrderColumn> TTable::orderColumnsFor(const QStringList &fieldNames) const
{
    // An unknown name throws through FieldByName. String and Memo fields order by text, or
    // naturally when they are listed in m_naturalOrderFields; every other type orders by number.
    std::vector<OrderColumn> order;
    for (const QString &name : fieldNames) {
        const TField *field = FieldByName(name);
        if (field->Index() == m_rowidField) {
            // The rowid gets field index -1.
            order.push_back({-1, Collation::Order::Number});
            break; // the rowid is unique: nothing after it matters
        }
        const bool text =
            field->DataType() == TFieldType::String || field->DataType() == TFieldType::Memo;
        const bool natural =
            text && m_naturalOrderFields.contains(field->FieldName(), Qt::CaseInsensitive);
        order.push_back({field->Index(), natural ? Collation::Order::Natural
                                         : text  ? Collation::Order::Text
                                                 : Collation::Order::Number});
    }
    return order;
}

// With an index name, it is looked up in index_list without regard to letter case (column 1 holds
// the name), and its columns are read from index_info in index order (column 2 holds the column
// name). Without one, the index field names are used. Otherwise the order is the primary key's
// columns in key order that are also fields. An empty order leaves the records in rowid order.
void TTable::resolveOrder()
{
    QStringList names;
    if (!m_indexName.isEmpty()) {
        Statement list(*m_file, u"PRAGMA index_list(%1)"_s.arg(quoteIdentifier(m_sqlTable)));
        QString found;
        while (list.step()) {
            const QString name = list.text(1);
            if (name.compare(m_indexName, Qt::CaseInsensitive) == 0)
                found = name;
        }
        if (found.isEmpty())
            fail(u"there is no index '%1'"_s.arg(m_indexName));
        Statement info(*m_file, u"PRAGMA index_info(%1)"_s.arg(quoteIdentifier(found)));
        while (info.step())
            names.append(info.text(2));
    } else if (!m_indexFieldNames.isEmpty()) {
        names = splitFieldNames(m_indexFieldNames);
    } else {
        // The primary order: the primary key, else the order records were added in.
        Statement info(*m_file, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(m_sqlTable)));
        std::map<int, QString> keyColumns;
        while (info.step()) {
            const int position = sqlite3_column_int(info.handle(), 5);
            if (position > 0)
                keyColumns[position] = info.text(1);
        }
        for (const auto &[position, name] : keyColumns)
            if (FindField(name))
                names.append(name);
    }
    m_order = orderColumnsFor(names);
}

// With a master link, a master without a record, or a null value in its key, gives " WHERE 0",
// which matches nothing. Parameters are appended in the order their placeholders appear: master
// values, then the filter, then the condition. With oneRecord, the condition's variant for a
// single record is used when one is set. The result is either empty or starts with " WHERE".
QString TTable::whereClause(std::vector<QVariant> &parameters, bool oneRecord) const
{
    QStringList conditions;
    if (m_masterSource) {
        if (m_masterKey.empty())
            return u" WHERE 0"_s;
        for (size_t i = 0; i < m_masterFieldIndexes.size(); ++i) {
            if (m_masterKey[i].isNull())
                return u" WHERE 0"_s;
            conditions.append(quoteIdentifier(m_columnNames.at(m_masterFieldIndexes[i])) +
                              u" = ?"_s);
            parameters.push_back(m_masterKey[i]);
        }
    }
    if (m_filtered && !m_filter.isEmpty())
        conditions.append(m_filter.toSql([this](const QString &name) { return columnFor(name); },
                                         m_tableName, parameters));
    if (!m_condition.isEmpty()) {
        conditions.append(u'(' +
                          (oneRecord && !m_conditionForOneRecord.isEmpty() ? m_conditionForOneRecord
                                                                           : m_condition) +
                          u')');
        parameters.insert(parameters.end(), m_conditionParameters.begin(),
                          m_conditionParameters.end());
    }
    return conditions.isEmpty() ? QString() : u" WHERE "_s + conditions.join(u" AND "_s);
}

// Everything from the previous read is dropped first, including a pending reader and its count, so
// the new list is built from scratch.
void TTable::readKeys()
{
    m_keyReader.reset();
    m_keyCount = -1;
    m_keysCut = false;
    m_cache->clear();
    m_keys.clear();
    std::vector<QVariant> parameters;
    const QString where = whereClause(parameters);
    const QString table = quoteIdentifier(m_sqlTable);

    // Leading order fields that the master link holds constant do not order anything.
    std::vector<OrderColumn> order = m_order;
    // For example, a detail ordered by (album, year) and linked to its master on album is ordered
    // by year alone. A trailing rowid column is dropped: the SQL read below adds rowid at the end
    // anyway.
    while (!order.empty() && order.front().fieldIndex >= 0 &&
           std::find(m_masterFieldIndexes.begin(), m_masterFieldIndexes.end(),
                     order.front().fieldIndex) != m_masterFieldIndexes.end() &&
           m_masterSource)
        order.erase(order.begin());
    if (!order.empty() && order.back().fieldIndex < 0)
        order.pop_back();

    // Orders made only of number columns are left to SQLite's ORDER BY. A text column anywhere
    // means the whole order is sorted here.
    const bool sortHere = std::any_of(order.begin(), order.end(), [](const OrderColumn &c) {
        return c.order != Collation::Order::Number;
    });
    if (!sortHere) {
        QStringList by;
        for (const OrderColumn &column : order)
            by.append(quoteIdentifier(m_columnNames.at(column.fieldIndex)));
        by.append(u"rowid"_s);
        auto keys = std::make_unique<Statement>(
            *m_file, u"SELECT rowid FROM %1%2 ORDER BY %3"_s.arg(table, where, by.join(u", "_s)));
        keys->bindAll(parameters);
        // The whole table: the first keys and the count now, in one read of the file, the
        // rest when wanted. A selection is read at once.
        constexpr size_t kKeysAtOnce = 4096;
        // With a WHERE clause, every key is read now. Without one, only the first 4096 are read,
        // and the statement stays open in m_keyReader for the rest. For example, a table of 10000
        // records gives 4096 keys and a count of 10000, and RecordCount reports 10000 while the
        // rest is still pending.
        while ((!where.isEmpty() || m_keys.size() < kKeysAtOnce) && keys->step())
            m_keys.push_back(sqlite3_column_int64(keys->handle(), 0));
        // Fewer than 4096 keys without a condition means the whole table was read, and the
        // statement is dropped with them.
        if (!where.isEmpty() || m_keys.size() < kKeysAtOnce)
            return;
        // COUNT(*) over the whole table equals the number of keys only because this path runs
        // without a WHERE clause.
        Statement count(*m_file, u"SELECT COUNT(*) FROM %1"_s.arg(table));
        count.step();
        m_keyCount = int(sqlite3_column_int64(count.handle(), 0));
        m_keyReader = std::move(keys);
        readKeysInBackground();
        return;
    }

    // A text order is sorted here, in the Danish order, not by SQLite.
    QStringList columns;
    for (const OrderColumn &column : order)
        columns.append(quoteIdentifier(m_columnNames.at(column.fieldIndex)));
    // A named index holds these columns: asking for its order lets SQLite read the small
    // index instead of the table, and brings equal values together. Not with a condition,
    // which the table must answer: walking the index would fetch each record on its own.
    const QString byIndex =
        m_indexName.isEmpty() || !where.isEmpty() ? QString() : u" ORDER BY "_s + columns.first();
    // Column 0 of each row is the rowid, and the order columns follow from column 1 in the order's
    // sequence.
    Statement rows(*m_file, u"SELECT rowid, %1 FROM %2%3%4"_s.arg(columns.join(u", "_s), table,
                                                                  where, byIndex));
    rows.bindAll(parameters);
    std::vector<Collation::Order> orders;
    std::vector<int> orderFields;
    for (const OrderColumn &column : order) {
        orders.push_back(column.order);
        orderFields.push_back(column.fieldIndex);
    }
    if (!m_sorter)
        m_sorter = std::make_unique<RankSort>();
    RankSort &sort = *m_sorter;
    // After clear, m_keys keeps its capacity, so the size of the last read is passed on as the
    // expected number of records.
    sort.start(orders, orderFields, m_keys.capacity());
    while (rows.step()) {
        sqlite3_stmt *stmt = rows.handle();
        sort.addRecord(sqlite3_column_int64(stmt, 0));
        for (size_t c = 0; c < order.size(); ++c) {
            const int column = int(c) + 1;
            // A text order reads the raw UTF-8 bytes, and a NULL column gives no text pointer, so
            // it counts as empty. A number order reads NULL as empty and every other value as a
            // double, converted by SQLite's rules.
            if (order[c].order != Collation::Order::Number) {
                // No text is what SQLite gives for an empty field.
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
                if (text)
                    sort.addText(QByteArrayView(text, sqlite3_column_bytes(stmt, column)));
                else
                    sort.addEmpty();
            } else if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
                sort.addEmpty();
            } else {
                sort.addNumber(sqlite3_column_double(stmt, column));
            }
        }
    }
    // sortKeys fills m_keys in the sorted order.
    sort.sortKeys(m_keys);
}

// The string holds everything that decides which keys are read and in what order. That is: the
// filter text (only while filtering is on), the index name, the index fields, the natural-order
// fields, the master fields, the master source's address, and each master value with its type name
// (an int 5 reads "int:5"). The parts are joined by the 0x1f separator, so two parts can never run
// together.
QString TTable::keySettings() const
{
    QStringList settings{m_filtered ? m_filterText : QString(),
                         m_indexName,
                         m_indexFieldNames,
                         m_naturalOrderFields.join(u';'),
                         m_masterFields,
                         QString::number(quintptr(m_masterSource))};
    for (const QVariant &value : m_masterKey)
        settings.append(QString::fromLatin1(value.typeName()) + u':' + value.toString());
    return settings.join(QChar(0x1f));
}

bool TTable::takeKeptKeys()
{
    // The kept keys are moved out whatever the outcome, so they are tried at most once.
    const std::unique_ptr<KeptKeys> kept = std::move(m_keptKeys);
    // lock() gives null for an expired file, which never equals the open one. Beyond that, there
    // must be no own writes since Close, no commit from another connection, and the same settings.
    if (!kept || kept->file.lock() != m_file || kept->ownWrites != m_file->dataVersion() ||
        kept->otherWrites != m_file->otherWrites() || kept->settings != keySettings())
        return false;
    m_cache->clear();
    m_keys = std::move(kept->keys);
    return true;
}

// Reads pending keys until at least count are there, or until the reader runs out.
void TTable::completeKeys(int count)
{
    if (!keysPending())
        return;
    // Whole blocks of keys only, so that a block of rows read before more keys came is whole.
    constexpr int block = BlockCache::kBlockRows;
    // The count is rounded up to a multiple of the block size. A count within one block of INT_MAX
    // becomes INT_MAX, so the rounding cannot overflow.
    count = count > INT_MAX - block ? INT_MAX : (count + block - 1) / block * block;
    try {
        while (int(m_keys.size()) < count && m_keyReader->step())
            m_keys.push_back(sqlite3_column_int64(m_keyReader->handle(), 0));
    } catch (...) {
        // A read that failed would start again from the first key: the cursor keeps the keys
        // it has, counts those, and reads the rest at its next full read of the keys.
        m_keyReader.reset();
        m_keyCount = -1;
        m_keysCut = true;
        throw;
    }
    // Fewer keys than asked for means step returned false, so the table has been read to its end.
    if (int(m_keys.size()) < count) {
        // All read: the count comes from the keys themselves again.
        m_keyReader.reset();
        m_keyCount = -1;
    }
}

// With this as the timer's context, a pending call is dropped when the table is destroyed. Each
// turn asks for 65536 more keys (rounded up to whole blocks) and schedules itself again while keys
// remain, so the event loop runs between the chunks.
void TTable::readKeysInBackground()
{
    // Nobody called for these keys: a failure goes to the store's background error handler.
    QTimer::singleShot(0, this, [this] {
        // A close, or a read that finished on demand meanwhile, ends the chain here.
        if (!keysPending() || m_state == TDataSetState::Inactive)
            return;
        try {
            try {
                completeKeys(int(m_keys.size()) + 65536);
            } catch (...) {
                // The views learn that there are fewer records than counted.
                dataEvent(TDataEvent::DataSetChanged);
                throw;
            }
            if (keysPending())
                readKeysInBackground();
        } catch (...) {
            Store::reportBackgroundError(std::current_exception());
        }
    });
}

// After a new read, the cursor stands on the first record with bof set, and listeners learn of a
// whole new data set.
void TTable::requery()
{
    readKeys();
    m_position = m_keys.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.empty();
    dataEvent(TDataEvent::DataSetChanged);
}

// The record is first looked for among the keys already read. If it is not there and keys are
// pending, all keys are read and the search runs again. If it is still missing, the old position
// is clamped into the new list.
void TTable::refreshKeys(qint64 keepKey)
{
    readKeys();
    int found = positionOf(keepKey);
    if (found < 0 && keysPending()) {
        completeKeys();
        found = positionOf(keepKey);
    }
    if (found >= 0)
        m_position = found;
    else
        m_position = m_keys.empty() ? -1 : std::clamp(m_position, 0, int(m_keys.size()) - 1);
    m_bof = m_position <= 0;
    m_eof = m_keys.empty();
}

namespace {

// A record's value of one order field, comparable as the key read orders them: empty
// first, then numbers, or texts by their Danish sort key.
struct OrderValue
{
    bool null = true;
    bool isText = false;
    double number = 0;
    QByteArray text;

    // An empty value sorts before any other, and two empty values are equal. Texts compare by
    // their sort key bytes and numbers as doubles. A vector of these compares field by field, in
    // the order's sequence.
    bool operator<(const OrderValue &other) const
    {
        if (null || other.null)
            return null && !other.null;
        return isText ? text < other.text : number < other.number;
    }
};

} // namespace

// The binary search needs the whole list, so all keys are read first. The cache is cleared because
// positions are about to shift.
void TTable::placeRecord(qint64 key, bool deleted)
{
    completeKeys();
    const bool onRecord = m_position >= 0 && m_position < int(m_keys.size());
    const qint64 current = onRecord ? m_keys[m_position] : 0;
    const int before = positionOf(key);
    m_cache->clear();
    // Everything is read before the keys change, so that a read that fails leaves them as
    // they were. The search goes over the keys without this record.
    const size_t others = m_keys.size() - (before >= 0 ? 1 : 0);
    // For example, with keys [10, 20, 30] and the record at position 1, otherKey(0) is 10 and
    // otherKey(1) is 30.
    const auto otherKey = [&](size_t i) {
        return m_keys[before >= 0 && i >= size_t(before) ? i + 1 : i];
    };
    std::optional<size_t> place;

    // The order fields' values of a record, read by its key.
    QStringList columns;
    std::vector<const OrderColumn *> ordered;
    // The rowid column (index -1) is not read: a tie is broken by the key itself. With no other
    // column, the select reads "1", so it still tells whether the record exists.
    for (const OrderColumn &column : m_order)
        if (column.fieldIndex >= 0) {
            columns.append(quoteIdentifier(m_columnNames.at(column.fieldIndex)));
            ordered.push_back(&column);
        }
    const QString select = u"SELECT %1 FROM %2"_s.arg(
        columns.isEmpty() ? u"1"_s : columns.join(u", "_s), quoteIdentifier(m_sqlTable));
    // Builds each value the way readKeys orders it: natural or plain sort keys for texts, doubles
    // for numbers.
    const auto valuesOf = [&](const Statement &statement) {
        sqlite3_stmt *stmt = statement.handle();
        std::vector<OrderValue> values(ordered.size());
        for (size_t c = 0; c < ordered.size(); ++c) {
            const int column = int(c);
            values[c].null = sqlite3_column_type(stmt, column) == SQLITE_NULL;
            if (values[c].null)
                continue;
            values[c].isText = ordered[c]->order != Collation::Order::Number;
            if (ordered[c]->order == Collation::Order::Natural)
                values[c].text = Collation::naturalSortKey(statement.text(column));
            else if (values[c].isText)
                values[c].text = Collation::sortKey(statement.text(column));
            else
                values[c].number = sqlite3_column_double(stmt, column);
        }
        return values;
    };

    // A deleted record is only taken out. A changed or added record is placed only if it passes
    // the master link, the filter and the condition (in its single-record form); otherwise it is
    // dropped from the list.
    if (!deleted) {
        // Is it one of this cursor's records?
        std::vector<QVariant> parameters;
        const QString where = whereClause(parameters, true);
        Statement visible(*m_file, select + where + (where.isEmpty() ? u" WHERE "_s : u" AND "_s) +
                                       u"rowid = ?"_s);
        visible.bindAll(parameters);
        visible.bind(int(parameters.size()) + 1, key);
        if (visible.step()) {
            // Where its order puts it: a binary search over the keys, the key breaking ties.
            const std::vector<OrderValue> values = valuesOf(visible);
            Statement probe(*m_file, select + u" WHERE rowid = ?"_s);
            size_t low = 0;
            size_t high = others;
            // This assumes m_keys is sorted by the order values first and the key second. For
            // example, take keys [10, 20, 30] with years [1950, 1960, 1970] and a new key 25 of
            // 1960. The middle is key 20, with an equal year, and 25 < 20 is false, so low becomes
            // 2. The middle is then key 30, with 1970, which is later, so high becomes 2. The
            // record goes in at position 2.
            while (low < high) {
                const size_t middle = (low + high) / 2;
                const qint64 other = otherKey(middle);
                bool earlier = key < other;
                if (!ordered.empty()) {
                    probe.reset();
                    probe.bind(1, other);
                    // A record that has left the file meanwhile has no row, so it is compared by
                    // key alone.
                    if (probe.step()) {
                        const std::vector<OrderValue> otherValues = valuesOf(probe);
                        if (values < otherValues)
                            earlier = true;
                        else if (otherValues < values)
                            earlier = false;
                    }
                }
                if (earlier)
                    high = middle;
                else
                    low = middle + 1;
            }
            place = low;
        }
    }

    // The place is an index into the list without the record, so it is right once the old entry is
    // erased.
    if (before >= 0)
        m_keys.erase(m_keys.begin() + before);
    if (place)
        m_keys.insert(m_keys.begin() + qsizetype(*place), key);
    // The current record stays current; in place of one that left comes the next.
    if (const int found = onRecord ? positionOf(current) : -1; found >= 0)
        m_position = found;
    else
        m_position = m_keys.empty() ? -1 : std::clamp(m_position, 0, int(m_keys.size()) - 1);
    m_bof = m_position <= 0;
    m_eof = m_keys.empty();
}

// While a record is edited or inserted, a heard change is only queued, and Post or Cancel applies
// it. An inactive table ignores it.
void TTable::otherCursorChanged(qint64 key, bool deleted)
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        m_pendingChanges.emplace_back(key, deleted);
        return;
    }
    if (m_state != TDataSetState::Browse)
        return;
    placeRecord(key, deleted);
    dataEvent(TDataEvent::DataSetChanged);
}

// While editing, only the refresh is noted. applyPendingChanges then rereads the keys instead of
// placing each change.
void TTable::otherCursorChangedMany()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        m_pendingRefresh = true;
        return;
    }
    if (m_state != TDataSetState::Browse)
        return;
    m_cache->clear();
    refreshKeys(m_position >= 0 && m_position < int(m_keys.size()) ? m_keys[m_position] : 0);
    dataEvent(TDataEvent::DataSetChanged);
}

// A refresh covers any single changes queued with it, so those are dropped. The result tells
// Cancel whether anything moved.
bool TTable::applyPendingChanges()
{
    if (std::exchange(m_pendingRefresh, false)) {
        m_pendingChanges.clear();
        m_cache->clear();
        refreshKeys(m_position >= 0 && m_position < int(m_keys.size()) ? m_keys[m_position] : 0);
        return true;
    }
    // The queue is emptied before any change is placed. If placing one throws, that change and the
    // ones after it are queued again.
    const std::vector<std::pair<qint64, bool>> pending = std::exchange(m_pendingChanges, {});
    for (auto change = pending.begin(); change != pending.end(); ++change) {
        try {
            placeRecord(change->first, change->second);
        } catch (...) {
            // The rest wait for the next time, as the cursor cannot read them now.
            m_pendingChanges.assign(change, pending.end());
            throw;
        }
    }
    return !pending.empty();
}

// The search is linear over the keys read so far, and the result is -1 when the key is not among
// them.
int TTable::positionOf(qint64 key) const
{
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

void TTable::setFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    // Parsing first means a bad text throws with the old filter left in place. While the table is
    // open, the text is also translated, so an unknown field fails before anything changes.
    Filter::Expression parsed = Filter::Expression::parse(text, m_tableName);
    if (Active()) {
        std::vector<QVariant> unused;
        parsed.toSql([this](const QString &name) { return columnFor(name); }, m_tableName, unused);
        // An edit is posted, and the keys reread, only while filtering is on; otherwise the new
        // text changes no keys.
        if (m_filtered)
            CheckBrowseMode();
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    if (Active() && m_filtered)
        requery();
}

// The same text and parameters change nothing, so the keys are not reread.
void TTable::setCondition(const QString &sql, std::vector<QVariant> parameters,
                          const QString &oneRecord)
{
    if (sql == m_condition && parameters == m_conditionParameters)
        return;
    if (Active())
        CheckBrowseMode();
    m_condition = sql;
    m_conditionForOneRecord = oneRecord;
    m_conditionParameters = std::move(parameters);
    if (Active())
        requery();
}

// The file is attached on the shared connection, so the schema becomes visible to every cursor on
// the file. If a schema of that name is already attached, the call does nothing, whatever its
// path.
void TTable::attachFile(const QString &path, const QString &schema)
{
    checkActive();
    Statement attached(*m_file, u"SELECT 1 FROM pragma_database_list WHERE name = ?"_s);
    attached.bind(1, schema);
    if (attached.step())
        return;
    Statement attach(*m_file, u"ATTACH DATABASE ? AS %1"_s.arg(quoteIdentifier(schema)));
    attach.bind(1, path);
    attach.step();
}

// An edit is posted first, and the current record is kept by its key.
void TTable::Refresh()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const qint64 current = m_position >= 0 ? m_keys.at(m_position) : -1;
    refreshKeys(current);
    dataEvent(TDataEvent::DataSetChanged);
}

void TTable::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = filtered;
    if (Active())
        requery();
}

void TTable::setIndexName(const QString &indexName)
{
    changeOrder(indexName, QString());
}

void TTable::setIndexFieldNames(const QString &fieldNames)
{
    // Open takes the master link's detail fields from the index field names, so these cannot
    // change under an open link.
    if (Active() && m_masterSource)
        fail(u"the index fields cannot change while the master link is open"_s);
    changeOrder(QString(), fieldNames);
}

// An index name and index fields exclude each other. An open table keeps its current record
// in the new order; an unknown index or field changes nothing.
void TTable::changeOrder(const QString &indexName, const QString &fieldNames)
{
    const QString previousName = std::exchange(m_indexName, indexName);
    const QString previousFields = std::exchange(m_indexFieldNames, fieldNames);
    if (!Active())
        return;
    const std::vector<OrderColumn> previousOrder = m_order;
    // The new order is worked out before the edit is posted, so an unknown index fails with
    // nothing written. If the post fails, the old names and order come back as well.
    try {
        resolveOrder();
        CheckBrowseMode();
    } catch (...) {
        m_indexName = previousName;
        m_indexFieldNames = previousFields;
        m_order = previousOrder;
        throw;
    }
    refreshKeys(m_position >= 0 ? m_keys[m_position] : 0);
    dataEvent(TDataEvent::DataSetChanged);
}

// Only linking while open is refused; an open table may still drop its master. Changing the source
// also moves this table's detail registration from the old source to the new one.
void TTable::setMasterSource(TDataSource *source)
{
    if (source == m_masterSource)
        return;
    if (Active() && source)
        fail(u"the master link cannot change while the table is open"_s);
    if (m_masterSource)
        m_masterSource->removeDetail(this);
    m_masterSource = source;
    if (m_masterSource)
        m_masterSource->addDetail(this);
}

void TTable::setMasterFields(const QString &fieldNames)
{
    checkOpenSettings();
    m_masterFields = fieldNames;
}

std::vector<QVariant> TTable::masterValues() const
{
    std::vector<QVariant> values;
    TTable *master = m_masterSource ? m_masterSource->DataSet() : nullptr;
    // The result is empty without a master, with an inactive master, or with an empty master that
    // is not inserting. A master that is inserting gives its buffered values. An empty key makes
    // whereClause match nothing.
    if (!master || !master->Active() ||
        (master->IsEmpty() && master->State() != TDataSetState::Insert))
        return values;
    for (const QString &name : splitFieldNames(m_masterFields))
        values.push_back(master->FieldByName(name)->Value());
    return values;
}

// The keys are reread only when the master's values have really changed, and an edit is posted
// first.
void TTable::masterChanged()
{
    if (!Active())
        return;
    std::vector<QVariant> key = masterValues();
    if (key == m_masterKey)
        return;
    CheckBrowseMode();
    m_masterKey = std::move(key);
    requery();
}

// ---------------------------------------------------------------- moving

bool TTable::IsEmpty() const
{
    // A record being inserted counts, even though it has no key yet.
    return m_keys.empty() && m_state != TDataSetState::Insert;
}

int TTable::RecordCount() const
{
    checkActive();
    // While keys are pending, this gives the COUNT(*) taken at the read; once all are read, it
    // gives their number.
    return keysPending() ? m_keyCount : int(m_keys.size());
}

int TTable::RecNo() const
{
    // Record numbers start at 1, so a table with no current record gives 0. While inserting, the
    // number is the place of the new record.
    if (m_state == TDataSetState::Insert)
        return m_insertPosition + 1;
    return m_position + 1;
}

void TTable::setPosition(int position)
{
    // The scroll is announced only when the position really changes.
    if (position == m_position)
        return;
    m_position = position;
    dataEvent(TDataEvent::DataSetScrolled);
}

void TTable::First()
{
    checkActive();
    CheckBrowseMode();
    m_bof = true;
    m_eof = m_keys.empty();
    if (!m_keys.empty())
        setPosition(0);
}

void TTable::Last()
{
    checkActive();
    CheckBrowseMode();
    // Last needs the true end of the list, so every pending key is read first.
    completeKeys();
    m_eof = true;
    m_bof = m_keys.empty();
    if (!m_keys.empty())
        setPosition(int(m_keys.size()) - 1);
}

int TTable::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    // Enough keys are read to reach the target: position + distance + 1, kept within INT_MAX.
    if (distance > 0)
        completeKeys(int(std::min<qint64>(qint64(m_position) + distance + 1, INT_MAX)));
    if (m_keys.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int last = int(m_keys.size()) - 1;
    // For example, at position 3 of 5 keys (the last being 4), MoveBy(3) clamps the target to 4.
    // It sets eof because 6 > 4, clears bof, and returns 1, the distance really moved.
    const int target = std::clamp(qint64(m_position) + distance, qint64(0), qint64(last));
    m_eof = distance > 0 && m_position + distance > last;
    m_bof = distance < 0 && m_position + distance < 0;
    if (distance > 0 && target > m_position)
        m_bof = false;
    if (distance < 0 && target < m_position)
        m_eof = false;
    const int moved = target - m_position;
    setPosition(target);
    return moved;
}

void TTable::Next()
{
    MoveBy(1);
}

void TTable::Prior()
{
    MoveBy(-1);
}

// The record number is 1-based and clamped into the list, so 0 or a negative number goes to the
// first record. An empty table leaves the position as it is.
void TTable::setRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    completeKeys(recNo);
    if (m_keys.empty())
        return;
    const int target = std::clamp(recNo - 1, 0, int(m_keys.size()) - 1);
    m_bof = target == 0;
    m_eof = false;
    setPosition(target);
}

// A case-blind or partial search applies only to String and Memo fields. It reads every visible
// record and compares in Qt, and partial means a prefix: "Den" matches "Denmark". Any other search
// asks SQLite for an exact match. Of all matches, the first in this cursor's order becomes
// current, and the position stays as it was when there is none.
bool TTable::Locate(const QString &fieldName, const QVariant &value, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    completeKeys();
    const TField *field = FieldByName(fieldName);
    const bool text =
        field->DataType() == TFieldType::String || field->DataType() == TFieldType::Memo;
    const QString wanted = value.toString();
    const bool caseBlind = text && options.testFlag(TLocateOption::CaseInsensitive);
    const bool partial = text && options.testFlag(TLocateOption::PartialKey);

    std::vector<QVariant> parameters;
    QString where = whereClause(parameters);
    const QString column = quoteIdentifier(m_columnNames.at(field->Index()));
    std::unordered_set<qint64> matches;
    if (caseBlind || partial) {
        Statement rows(*m_file, u"SELECT rowid, %1 FROM %2%3"_s.arg(
                                    column, quoteIdentifier(m_sqlTable), where));
        rows.bindAll(parameters);
        while (rows.step()) {
            const QString candidate = rows.text(1);
            const Qt::CaseSensitivity sensitivity =
                caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const bool equal = partial ? candidate.startsWith(wanted, sensitivity)
                                       : candidate.compare(wanted, sensitivity) == 0;
            if (equal)
                matches.insert(sqlite3_column_int64(rows.handle(), 0));
        }
    } else {
        // The value is converted to the field's stored form first. A value that converts to null
        // matches both NULL and empty text.
        const QVariant stored = field->convert(value);
        where += where.isEmpty() ? u" WHERE "_s : u" AND "_s;
        if (stored.isNull()) {
            where += u"IFNULL(%1, '') = ''"_s.arg(column);
        } else {
            where += column + u" = ?"_s;
            parameters.push_back(stored);
        }
        Statement rows(*m_file,
                       u"SELECT rowid FROM %1%2"_s.arg(quoteIdentifier(m_sqlTable), where));
        rows.bindAll(parameters);
        while (rows.step())
            matches.insert(sqlite3_column_int64(rows.handle(), 0));
    }
    if (matches.empty())
        return false;
    // The matches are keys, and their place in the cursor's order is found by walking m_keys.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (matches.count(m_keys[i])) {
            m_bof = i == 0;
            m_eof = false;
            setPosition(int(i));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- reading records

QVariant TTable::valueAt(int row, int fieldIndex)
{
    // A row beyond the keys read so far first reads keys up to it. A field or row out of range
    // gives an invalid QVariant.
    checkActive();
    if (row >= int(m_keys.size()))
        completeKeys(row + 1);
    if (fieldIndex < 0 || fieldIndex >= FieldCount() || row < 0 || row >= int(m_keys.size()))
        return {};
    // Only the edited record reads from the buffer. A record being inserted has no row in m_keys.
    if (m_state == TDataSetState::Edit && row == m_position)
        return m_buffer[fieldIndex];
    return m_cache->value(m_keys, row, fieldIndex, m_fields[fieldIndex]->DataType());
}

// The reference stays valid until the keys next change.
const std::vector<qint64> &TTable::keysInOrder()
{
    checkActive();
    completeKeys();
    return m_keys;
}

// The numbers come out in the cursor's order, one for each key, with an empty field read as 0.
std::vector<double> TTable::numbersInOrder(int fieldIndex)
{
    checkActive();
    completeKeys();
    std::vector<double> numbers;
    numbers.reserve(m_keys.size());
    const auto byRow = [&] {
        for (int row = 0; row < int(m_keys.size()); ++row)
            numbers.push_back(valueAt(row, fieldIndex).toDouble());
        return numbers;
    };
    // While editing, and for an empty list or a bad field, the numbers are read row by row through
    // valueAt, so the edit buffer is honoured.
    if (m_keys.empty() || m_state != TDataSetState::Browse || fieldIndex < 0 ||
        fieldIndex >= FieldCount())
        return byRow();
    const auto [lowest, highest] = std::minmax_element(m_keys.begin(), m_keys.end());
    const qint64 range = *highest - *lowest + 1;
    // A few records spread over a large file are read by key; many are read in one pass
    // over the file's rows, which are in key order.
    if (range > 8 * qint64(m_keys.size()) || range > (qint64(1) << 28))
        return byRow();
    Statement rows(*m_file,
                   u"SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ? AND ?"_s.arg(
                       quoteIdentifier(m_columnNames.at(fieldIndex)), quoteIdentifier(m_sqlTable)));
    rows.bind(1, *lowest);
    rows.bind(2, *highest);
    // Keys in the range that are not in the list, or not in the file, keep 0.
    std::vector<double> byKey(size_t(range), 0.0);
    while (rows.step()) {
        sqlite3_stmt *stmt = rows.handle();
        const qint64 key = sqlite3_column_int64(stmt, 0);
        double &number = byKey[size_t(key - *lowest)];
        switch (sqlite3_column_type(stmt, 1)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            number = sqlite3_column_double(stmt, 1);
            break;
        case SQLITE_NULL:
            break;
        default: {
            // Text or bytes that another program put into a number column read as the
            // cursor's fields read them: a number if they spell one, else empty.
            bool ok = false;
            const double spelt = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 1)),
                                            sqlite3_column_bytes(stmt, 1))
                                     .toDouble(&ok);
            number = ok ? spelt : 0;
        }
        }
    }
    // Each key's number is picked from the vector by its offset from the lowest key, so the result
    // follows m_keys.
    for (const qint64 key : m_keys)
        numbers.push_back(byKey[size_t(key - *lowest)]);
    return numbers;
}

// The fields are kept in the table's order, not in the order the names were given. Every name is
// checked afterwards, so an unknown one throws. m_keys is an lvalue passed to a parameter taken by
// value, so the list gets its own copy of the keys as they stand now.
std::shared_ptr<TRecordList> TTable::recordList(const QStringList &fieldNames)
{
    checkActive();
    completeKeys();
    QStringList columns;
    std::vector<TFieldType> types;
    for (const TField *field : m_fields)
        if (fieldNames.isEmpty() || fieldNames.contains(field->FieldName(), Qt::CaseInsensitive)) {
            columns.append(m_columnNames.at(field->Index()));
            types.push_back(field->DataType());
        }
    for (const QString &name : fieldNames)
        FieldByName(name); // a field the table lacks is refused by name
    return std::shared_ptr<TRecordList>(
        new TRecordList(m_file, m_sqlTable, columns, std::move(types), m_keys));
}

QVariant TTable::fieldValue(const TField &field)
{
    // While editing or inserting, values come from the buffer; while browsing, from the cache for
    // the current record; in any other state the value is invalid.
    switch (m_state) {
    case TDataSetState::Edit:
    case TDataSetState::Insert:
        return m_buffer[field.Index()];
    case TDataSetState::Browse:
        return m_position >= 0 ? m_cache->value(m_keys, m_position, field.Index(), field.DataType())
                               : QVariant();
    default:
        return {};
    }
}

// ---------------------------------------------------------------- editing

void TTable::setFieldValue(const TField &field, const QVariant &value)
{
    // Only editing or inserting accepts a value.
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        fail(u"field '%1': the record is not being edited"_s.arg(field.FieldName()));
    m_buffer[field.Index()] = value;
    // Marking the field changed makes Post write this column; columns never set are left as the
    // file has them.
    m_changed[field.Index()] = true;
    m_modified = true;
    dataEvent(TDataEvent::FieldChanged, const_cast<TField *>(&field));
}

void TTable::setState(TDataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    dataEvent(TDataEvent::StateChanged);
}

// Every key is read first, so the position of an append is the true end. The position to return to
// on Cancel is saved.
void TTable::startInsert(int position)
{
    completeKeys();
    m_returnPosition = m_position;
    m_insertPosition = position;
    m_buffer.assign(m_fields.size(), QVariant());
    m_changed.assign(m_fields.size(), false);
    // The master's values fill the link fields and are marked changed, so a new detail record is
    // saved with its master's key even if nobody types into those fields.
    const std::vector<QVariant> master = masterValues();
    for (size_t i = 0; i < m_masterFieldIndexes.size() && i < master.size(); ++i) {
        m_buffer[m_masterFieldIndexes[i]] = master[i];
        m_changed[m_masterFieldIndexes[i]] = true;
    }
    m_modified = false;
    m_eof = m_bof = false;
    setState(TDataSetState::Insert);
    dataEvent(TDataEvent::DataSetChanged);
    if (AfterInsert)
        AfterInsert(*this);
    // What the insert handlers filled in is the new record's starting point, not a change:
    // a record nobody has typed into is dropped, not saved, when the cursor leaves it.
    m_modified = false;
}

void TTable::Insert()
{
    checkActive();
    CheckBrowseMode();
    // When the list is empty, position -1 becomes 0.
    startInsert(std::max(m_position, 0));
}

void TTable::Append()
{
    checkActive();
    CheckBrowseMode();
    completeKeys();
    startInsert(int(m_keys.size()));
}

// Editing an empty table appends instead. When the table is already editing or inserting, the call
// does nothing.
void TTable::Edit()
{
    checkActive();
    completeKeys();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    if (m_keys.empty()) {
        Append();
        return;
    }
    m_buffer.resize(m_fields.size());
    for (int i = 0; i < FieldCount(); ++i)
        m_buffer[i] = m_cache->value(m_keys, m_position, i, m_fields[i]->DataType());
    // The record as read before any change is kept only when AfterCommit will need it.
    if (AfterCommit)
        m_original = m_buffer;
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    // The key is saved at the start of the edit, and Post's UPDATE targets it.
    m_editKey = m_keys[m_position];
    setState(TDataSetState::Edit);
}

void TTable::CheckBrowseMode()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    // UpdateRecord comes first, so editors write their unsaved text into the buffer, which may set
    // m_modified. An untouched record is then cancelled, not posted.
    UpdateRecord();
    if (m_modified)
        Post();
    else
        Cancel();
}

void TTable::UpdateRecord()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        dataEvent(TDataEvent::UpdateRecord);
}

// Outside editing or inserting, Post does nothing.
void TTable::Post()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    UpdateRecord();
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = m_state == TDataSetState::Insert;
    const QString table = quoteIdentifier(m_sqlTable);
    qint64 key = m_editKey;
    {
        WriteTransaction transaction(*m_file);
        QStringList columns;
        std::vector<QVariant> values;
        for (int i = 0; i < FieldCount(); ++i) {
            // Only fields that were set are written, and never the rowid field, whose value SQLite
            // assigns.
            if (i == m_rowidField || !m_changed[i])
                continue;
            columns.append(quoteIdentifier(m_columnNames.at(i)));
            values.push_back(m_buffer[i]);
        }
        // An insert with no field set uses DEFAULT VALUES. An update with no field set writes
        // nothing, yet the record is still placed and announced below.
        if (inserting) {
            const QString sql = columns.isEmpty()
                                    ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table)
                                    : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                          table, columns.join(u", "_s),
                                          QStringList(columns.size(), u"?"_s).join(u", "_s));
            Statement insert(*m_file, sql);
            insert.bindAll(values);
            insert.step();
            // The new key is read on the same connection right after the insert's step.
            key = sqlite3_last_insert_rowid(m_file->handle());
        } else if (!columns.isEmpty()) {
            for (QString &column : columns)
                column += u" = ?"_s;
            Statement update(
                *m_file, u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(table, columns.join(u", "_s)));
            update.bindAll(values);
            update.bind(int(values.size()) + 1, key);
            update.step();
            // A failure here throws inside the transaction, which rolls back, and the table stays
            // in Edit with its buffer.
            if (sqlite3_changes(m_file->handle()) != 1)
                fail(u"the record no longer exists; another window may have deleted it"_s);
        }
        transaction.commit();
    }
    // The record is saved: from here on the cursor browses whatever fails, so that nothing
    // reads or writes the emptied buffer and a second Post cannot save the record again.
    TRecordChange change;
    // The change is filled in only when AfterCommit is set. The rowid field of the after image
    // gets the key, which the buffer never held.
    if (AfterCommit) {
        change.key = key;
        if (!inserting)
            change.before = std::move(m_original);
        change.after = std::move(m_buffer);
        if (m_rowidField >= 0)
            change.after[m_rowidField] = key;
    }
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_state = TDataSetState::Browse;
    if (AfterCommit)
        AfterCommit(*this, change);
    // The saved record goes where this cursor's order puts it and becomes current, if the
    // master link and filter still let it through; then come the changes that other cursors
    // made meanwhile, and those cursors hear of this one.
    std::exception_ptr failure;
    // The saved record is placed first; then come the changes that others made while the record
    // was edited.
    try {
        placeRecord(key, false);
        applyPendingChanges();
    } catch (...) {
        failure = std::current_exception();
        // The file could not be read again (another program holds its lock, a disk error):
        // the saved record stays in view where it was edited or inserted, until the next read
        // of the keys puts it in its place.
        if (positionOf(key) < 0) {
            // The fallback position is clamped into the list, which may have shrunk since the edit
            // began.
            const int at =
                std::clamp(inserting ? m_insertPosition : m_position, 0, int(m_keys.size()));
            m_keys.insert(m_keys.begin() + at, key);
        }
        m_cache->clear();
    }
    // If the record is in the list, it becomes current; if the filter keeps it out, the position
    // left by placeRecord stands.
    if (const int placed = positionOf(key); placed >= 0)
        m_position = placed;
    m_eof = m_keys.empty();
    m_bof = m_position <= 0;
    finishWrite(key, false, failure);
    if (AfterPost)
        AfterPost(*this);
}

// Each of the three steps runs even when an earlier one threw, and only the first failure is kept.
// An EDatabaseError is thrown again with a note that the write was done; any other exception
// passes unchanged.
void TTable::finishWrite(qint64 key, bool deleted, std::exception_ptr failure)
{
    const auto keepFirst = [&] {
        if (!failure)
            failure = std::current_exception();
    };
    // Post switched the state without telling anyone, so the change of state is reported here. A
    // delete leaves the state as it was.
    try {
        if (!deleted)
            dataEvent(TDataEvent::StateChanged);
    } catch (...) {
        keepFirst();
    }
    try {
        m_file->announce(key, deleted, m_follower.get());
    } catch (...) {
        keepFirst();
    }
    try {
        dataEvent(TDataEvent::DataSetChanged);
    } catch (...) {
        keepFirst();
    }
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const EDatabaseError &error) {
        // Said, lest the user enter the record again.
        throw EDatabaseError(error.message() +
                             (deleted ? u"; the record is deleted"_s : u"; the record is saved"_s));
    }
}

// Outside editing or inserting, Cancel does nothing.
void TTable::Cancel()
{
    checkActive();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    const bool inserting = m_state == TDataSetState::Insert;
    m_buffer.clear();
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    // A cancelled insert goes back to the position saved at its start, clamped into the list as it
    // now stands.
    if (inserting) {
        m_position = m_keys.empty() ? -1 : std::clamp(m_returnPosition, 0, int(m_keys.size()) - 1);
        m_bof = m_position <= 0;
        m_eof = m_keys.empty();
    }
    // Changes heard during the edit are applied before the state returns to Browse. A whole data
    // set change is announced when rows may have moved; otherwise only the record is.
    const bool othersChanged = applyPendingChanges();
    setState(TDataSetState::Browse);
    dataEvent(inserting || othersChanged ? TDataEvent::DataSetChanged : TDataEvent::RecordChanged);
}

// Two records match field by field when their texts are equal, or when both parse as numbers of
// equal value. For example, "2.50" and 2.5 match, and so do an empty text and a null value, since
// both read as "". Two empty records match, which is how callers say that a record should not
// exist.
bool sameRecord(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const QString left = a[i].toString();
        const QString right = b[i].toString();
        if (left == right)
            continue;
        bool leftNumber = false;
        bool rightNumber = false;
        const double l = a[i].toDouble(&leftNumber);
        const double r = b[i].toDouble(&rightNumber);
        if (!leftNumber || !rightNumber || l != r)
            return false;
    }
    return true;
}

// The result is empty when no record has this key. Otherwise every field is read through a
// BlockCache of its own, so this cursor's cache is left alone and the values take the same form as
// the cursor's reads.
std::vector<QVariant> TTable::storedRecord(qint64 key) const
{
    std::vector<QVariant> record;
    Statement present(*m_file,
                      u"SELECT 1 FROM %1 WHERE rowid = ?"_s.arg(quoteIdentifier(m_sqlTable)));
    present.bind(1, key);
    if (present.step()) {
        BlockCache reader;
        reader.attach(*m_file, m_sqlTable, m_columnNames);
        const std::vector<qint64> keys{key};
        for (const TField *field : m_fields)
            record.push_back(reader.value(keys, 0, field->Index(), field->DataType()));
        reader.detach();
    }
    return record;
}

bool TTable::RecordIs(qint64 key, const std::vector<QVariant> &values) const
{
    checkActive();
    return sameRecord(storedRecord(key), values);
}

// The check runs inside the write transaction. BEGIN IMMEDIATE holds the write lock, so no other
// connection can write between the check and the write. A mismatch throws EChangedMeanwhile, and
// the transaction rolls back.
void TTable::RewriteRecord(qint64 key, const std::vector<QVariant> &expected,
                           const std::vector<QVariant> &to)
{
    checkActive();
    completeKeys();
    if (m_state != TDataSetState::Browse)
        fail(u"a record is being edited"_s);
    // A record to write back must give a value for every field; an empty one means delete.
    if (!to.empty() && int(to.size()) != FieldCount())
        fail(u"the record to write back has %1 fields"_s.arg(to.size()));
    const QString table = quoteIdentifier(m_sqlTable);
    std::vector<QVariant> now;
    {
        WriteTransaction transaction(*m_file);
        now = storedRecord(key);
        if (!sameRecord(now, expected))
            throw EChangedMeanwhile(
                u"%1: the record %2 was changed since"_s.arg(m_tableName).arg(key));
        QStringList columns;
        std::vector<QVariant> values;
        for (int i = 0; i < FieldCount() && !to.empty(); ++i) {
            if (i == m_rowidField)
                continue;
            columns.append(quoteIdentifier(m_columnNames.at(i)));
            values.push_back(to[size_t(i)]);
        }
        // An empty target deletes. A record still in the file is updated in every field but the
        // rowid. A record that is gone is inserted again.
        if (to.empty()) {
            Statement remove(*m_file, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(table));
            remove.bind(1, key);
            remove.step();
        } else if (!now.empty()) {
            for (QString &column : columns)
                column += u" = ?"_s;
            Statement update(
                *m_file, u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(table, columns.join(u", "_s)));
            update.bindAll(values);
            update.bind(int(values.size()) + 1, key);
            update.step();
        } else {
            // Under its own key again: the file hands out no key twice, so none took it.
            columns.prepend(u"rowid"_s);
            values.insert(values.begin(), key);
            Statement insert(*m_file, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                          table, columns.join(u", "_s),
                                          QStringList(columns.size(), u"?"_s).join(u", "_s)));
            insert.bindAll(values);
            insert.step();
        }
        transaction.commit();
    }
    // AfterCommit receives the record as it was found (empty if absent) as the before image, and
    // the target as the after image.
    const bool deleted = to.empty();
    if (AfterCommit)
        AfterCommit(*this, TRecordChange{key, std::move(now), to});
    std::exception_ptr failure;
    try {
        placeRecord(key, deleted);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the record stays in the list, it becomes current. Otherwise a position past the end moves
    // to the last record.
    if (const int placed = positionOf(key); placed >= 0)
        m_position = placed;
    else if (m_position >= int(m_keys.size()))
        m_position = int(m_keys.size()) - 1;
    m_eof = m_keys.empty();
    m_bof = m_position <= 0;
    finishWrite(key, deleted, failure);
}

void TTable::Delete()
{
    checkActive();
    completeKeys();
    // A record being inserted has no row in the file, so deleting it only discards it.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    // An edit in progress is dropped unsaved, and the record as stored is then deleted.
    if (m_state == TDataSetState::Edit)
        Cancel();
    if (m_keys.empty())
        fail(u"there is no record to delete"_s);
    const qint64 key = m_keys[m_position];
    TRecordChange change;
    // The before image is read after any cancel, so it holds the stored values.
    if (AfterCommit) {
        change.key = key;
        for (const TField *field : m_fields)
            change.before.push_back(fieldValue(*field));
    }
    {
        WriteTransaction transaction(*m_file);
        Statement remove(*m_file,
                         u"DELETE FROM %1 WHERE rowid = ?"_s.arg(quoteIdentifier(m_sqlTable)));
        remove.bind(1, key);
        remove.step();
        transaction.commit();
    }
    if (AfterCommit)
        AfterCommit(*this, change);
    // No search is needed for the record's own removal: the next record takes its place, or the
    // previous one when it was the last.
    m_keys.erase(m_keys.begin() + m_position);
    m_cache->clear();
    if (m_position >= int(m_keys.size()))
        m_position = int(m_keys.size()) - 1;
    m_bof = m_position <= 0;
    m_eof = m_keys.empty();
    finishWrite(key, true, nullptr);
}

// Each key gets one record, in the order given, and a key missing from the file gets an empty
// record. The reader is given the whole key list and reads record i by its index.
std::vector<std::vector<QVariant>> TTable::StoredRecords(const std::vector<qint64> &keys) const
{
    checkActive();
    std::vector<std::vector<QVariant>> records(keys.size());
    Statement present(*m_file,
                      u"SELECT 1 FROM %1 WHERE rowid = ?"_s.arg(quoteIdentifier(m_sqlTable)));
    BlockCache reader;
    reader.attach(*m_file, m_sqlTable, m_columnNames);
    reader.readWholeRecords();
    for (size_t i = 0; i < keys.size(); ++i) {
        present.reset();
        present.bind(1, keys[i]);
        // A key missing from the file is skipped here, so it is not read through the reader.
        if (!present.step())
            continue;
        records[i].reserve(m_fields.size());
        for (const TField *field : m_fields)
            records[i].push_back(reader.value(keys, int(i), field->Index(), field->DataType()));
    }
    return records;
}

// Either every change is written or none is. Field counts are checked before the transaction.
// Inside it, every record with a before image must still be in the file and match that image, or
// EChangedMeanwhile rolls everything back. Keys of new records are written back into changes,
// which is why the vector is taken by non-const reference.
void TTable::WriteRecords(std::vector<TRecordChange> &changes,
                          const std::function<void(int done, int total)> &tell)
{
    checkActive();
    completeKeys();
    if (m_state != TDataSetState::Browse)
        fail(u"the record being edited must be saved first"_s);
    for (const TRecordChange &change : changes)
        if ((!change.after.empty() && int(change.after.size()) != FieldCount()) ||
            (!change.before.empty() && int(change.before.size()) != FieldCount()))
            fail(u"a record to write has the wrong number of fields"_s);
    const QString table = quoteIdentifier(m_sqlTable);
    QStringList columns;
    for (int i = 0; i < FieldCount(); ++i)
        if (i != m_rowidField)
            columns.append(quoteIdentifier(m_columnNames.at(i)));
    // For example, three columns give "?, ?, ?".
    const QString marks = QStringList(columns.size(), u"?"_s).join(u", "_s);
    QStringList assignments;
    for (const QString &column : columns)
        assignments.append(column + u" = ?"_s);
    const int total = int(changes.size());
    // What is to be changed or deleted is read in blocks by key and compared first: nothing
    // is written unless all of it is as expected.
    std::vector<size_t> compared;
    std::vector<qint64> keys;
    // Only changes with a before image are compared; keys[n] belongs to compared[n], which is the
    // index the reader is asked for.
    for (size_t i = 0; i < changes.size(); ++i)
        if (!changes[i].before.empty()) {
            compared.push_back(i);
            keys.push_back(changes[i].key);
        }
    {
        WriteTransaction transaction(*m_file);
        BlockCache reader;
        reader.attach(*m_file, m_sqlTable, m_columnNames);
        reader.readWholeRecords();
        Statement present(*m_file, u"SELECT 1 FROM %1 WHERE rowid = ?"_s.arg(table));
        // The reader is detached before the throw, so its statements are let go while the
        // transaction rolls back.
        const auto changedMeanwhile = [&](qint64 key) {
            reader.detach();
            throw EChangedMeanwhile(
                u"%1: the record %2 was changed since"_s.arg(m_tableName).arg(key));
        };
        for (size_t n = 0; n < compared.size(); ++n) {
            const TRecordChange &change = changes[compared[n]];
            present.reset();
            present.bind(1, change.key);
            if (!present.step())
                changedMeanwhile(change.key);
            std::vector<QVariant> now;
            now.reserve(m_fields.size());
            for (const TField *field : m_fields)
                now.push_back(reader.value(keys, int(n), field->Index(), field->DataType()));
            if (!sameRecord(now, change.before))
                changedMeanwhile(change.key);
        }
        reader.detach();
        Statement insert(
            *m_file, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks));
        Statement insertWithKey(*m_file, u"INSERT INTO %1 (rowid, %2) VALUES (?, %3)"_s.arg(
                                             table, columns.join(u", "_s), marks));
        Statement update(
            *m_file, u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(table, assignments.join(u", "_s)));
        Statement remove(*m_file, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(table));
        // Binds every field but the rowid field, in field order, starting at first, and returns
        // the next free parameter number. For example, with four fields and the rowid as field 0,
        // it binds parameters 1 to 3 and returns 4, where the update binds the key.
        const auto bindValues = [&](Statement &statement, const std::vector<QVariant> &values,
                                    int first) {
            int parameter = first;
            for (int i = 0; i < FieldCount(); ++i)
                if (i != m_rowidField)
                    statement.bind(parameter++, values[size_t(i)]);
            return parameter;
        };
        // Each change is applied in the order given. An empty after image deletes. A before image
        // updates. A non-zero key without a before image inserts under that key, and fails if the
        // key is taken. A key of 0 inserts under a new key.
        for (int done = 0; done < total; ++done) {
            TRecordChange &change = changes[size_t(done)];
            if (change.after.empty()) {
                remove.reset();
                remove.bind(1, change.key);
                remove.step();
            } else if (!change.before.empty()) {
                update.reset();
                update.bind(bindValues(update, change.after, 1), change.key);
                update.step();
            } else if (change.key != 0) {
                // A key that exists already means another writer added that record meanwhile, and
                // the whole batch rolls back.
                present.reset();
                present.bind(1, change.key);
                if (present.step())
                    throw EChangedMeanwhile(
                        u"%1: the record %2 was added since"_s.arg(m_tableName).arg(change.key));
                insertWithKey.reset();
                insertWithKey.bind(1, change.key);
                bindValues(insertWithKey, change.after, 2);
                insertWithKey.step();
            } else {
                insert.reset();
                bindValues(insert, change.after, 1);
                insert.step();
                // The new key is stored in the change, and in its rowid field when the table has
                // one.
                change.key = sqlite3_last_insert_rowid(m_file->handle());
                if (m_rowidField >= 0)
                    change.after[size_t(m_rowidField)] = change.key;
            }
            // Progress is reported after every 4096 records: 4096, 8192, and so on.
            if (tell && (done % 4096 == 4095))
                tell(done + 1, total);
        }
        // The last word before the commit, so that a stop is still a stop.
        if (tell)
            tell(total, total);
        transaction.commit();
    }
    // This cursor and every other on the file read their keys again, keeping their records
    // where they can.
    m_cache->clear();
    std::exception_ptr failure;
    try {
        refreshKeys(m_position >= 0 && m_position < int(m_keys.size()) ? m_keys[m_position] : 0);
        dataEvent(TDataEvent::DataSetChanged);
    } catch (...) {
        failure = std::current_exception();
    }
    // The other cursors reread everything rather than place each record.
    try {
        m_file->announceMany(m_follower.get());
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// In the template, %1 is the table and %2 the column. The new value binds first and the old one
// second.
int TTable::ReplaceValues(const QString &fieldName, const QVariant &from, const QVariant &to)
{
    return writeWhere(fieldName, from, u"UPDATE %1 SET %2 = ? WHERE %2 = ?"_s, to, false);
}

int TTable::DeleteWhere(const QString &fieldName, const QVariant &value)
{
    return writeWhere(fieldName, value, u"DELETE FROM %1 WHERE %2 = ?"_s, QVariant(), true);
}

// The match is SQLite's = over the whole table, not limited by this cursor's filter or master
// link. The matching keys are read inside the same transaction, so each affected record can be
// announced. The result is the number of records written.
int TTable::writeWhere(const QString &fieldName, const QVariant &value, const QString &change,
                       const QVariant &to, bool deleting)
{
    checkActive();
    completeKeys();
    if (m_state != TDataSetState::Browse)
        fail(u"the record being edited must be saved first"_s);
    // The name may also be a filter term, in which case its expression stands in for the column.
    const QString column = columnFor(fieldName);
    if (column.isEmpty())
        fail(u"the table has no field '%1'"_s.arg(fieldName));
    const QString table = quoteIdentifier(m_sqlTable);
    std::vector<qint64> keys;
    {
        WriteTransaction transaction(*m_file);
        Statement select(*m_file, u"SELECT rowid FROM %1 WHERE %2 = ?"_s.arg(table, column));
        select.bind(1, value);
        while (select.step())
            keys.push_back(sqlite3_column_int64(select.handle(), 0));
        // With no match, nothing is written, and the transaction ends unused.
        if (keys.empty())
            return 0;
        Statement write(*m_file, change.arg(table, column));
        int parameter = 1;
        if (!deleting)
            write.bind(parameter++, to);
        write.bind(parameter, value);
        write.step();
        transaction.commit();
    }
    m_cache->clear();
    // This cursor reads its keys again, keeping its record where it can; the others place
    // each record or take it out.
    const qint64 current =
        m_position >= 0 && m_position < int(m_keys.size()) ? m_keys[m_position] : 0;
    std::exception_ptr failure;
    try {
        refreshKeys(current);
        dataEvent(TDataEvent::DataSetChanged);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every key is announced even if one announcement throws; the first failure is rethrown at the
    // end.
    for (const qint64 key : keys) {
        try {
            m_file->announce(key, deleting, m_follower.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return int(keys.size());
}

// The texts come from the whole table, not from this cursor's selection, in SQLite's comparison
// order for the column, each once.
QStringList TTable::distinctTexts(const QString &fieldName)
{
    checkActive();
    const QString column = columnFor(fieldName);
    if (column.isEmpty())
        fail(u"the table has no field '%1'"_s.arg(fieldName));
    // One step from each text to the next, which an index on the field answers at once: a
    // million stamps of 250 countries take 250 look-ups instead of a read of every record.
    const QString table = quoteIdentifier(m_sqlTable);
    Statement next(*m_file,
                   u"SELECT %1 FROM %2 WHERE %1 > ? ORDER BY %1 LIMIT 1"_s.arg(column, table));
    QStringList texts;
    // Starting after '' leaves out NULL and empty fields: NULL > '' is not true, and neither is ''
    // > ''. Numbers are left out too, because SQLite sorts every number before any text.
    QVariant after = u""_s;
    for (;;) {
        next.reset();
        next.bind(1, after);
        if (!next.step())
            break;
        texts.append(next.text(0));
        after = texts.last();
    }
    return texts;
}

void TTable::Aggregate(const QString &selectList, const QString &afterWhere,
                       const std::function<void(const std::vector<QVariant> &row)> &row) const
{
    // This is the same as the four-argument form with no extra condition.
    Aggregate(selectList, QString(), afterWhere, row);
}

// The select list and the text after the WHERE clause go into the SQL as given. The cursor's own
// WHERE clause, with its parameters, is always applied, and condition is added to it in
// parentheses.
void TTable::Aggregate(const QString &selectList, const QString &condition,
                       const QString &afterWhere,
                       const std::function<void(const std::vector<QVariant> &row)> &row) const
{
    checkActive();
    std::vector<QVariant> parameters;
    QString where = whereClause(parameters);
    if (!condition.isEmpty())
        where += (where.isEmpty() ? u" WHERE ("_s : u" AND ("_s) + condition + u')';
    // One arg() call fills every place at once: a % in the program's SQL stays as it is.
    Statement rows(*m_file, u"SELECT %1 FROM %2%3 %4"_s.arg(selectList, quoteIdentifier(m_sqlTable),
                                                            where, afterWhere));
    rows.bindAll(parameters);
    sqlite3_stmt *stmt = rows.handle();
    // One vector is reused for every row, so the callback must copy whatever it keeps.
    std::vector<QVariant> values(size_t(sqlite3_column_count(stmt)));
    while (rows.step()) {
        for (int column = 0; column < int(values.size()); ++column) {
            QVariant &value = values[size_t(column)];
            switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_INTEGER:
                // Integers become qint64, floats double, texts QString and blobs QByteArray; NULL
                // gives an invalid QVariant.
                value = qint64(sqlite3_column_int64(stmt, column));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(stmt, column);
                break;
            case SQLITE_TEXT:
                value = rows.text(column);
                break;
            case SQLITE_BLOB:
                value = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column));
                break;
            default:
                value = QVariant();
            }
        }
        row(values);
    }
}

// ---------------------------------------------------------------- telling the data sources

void TTable::addSource(TDataSource *source)
{
    // A source is appended without any check for duplicates.
    m_sources.push_back(source);
}

void TTable::removeSource(TDataSource *source)
{
    std::erase(m_sources, source);
}

void TTable::dataEvent(TDataEvent event, TField *field)
{
    // Sources are told even while controls are disabled, with enabled false, and each one decides
    // what to do with it.
    const bool enabled = m_disableCount == 0;
    // A source may detach while it is told: walk a copy, kept on the stack.
    for (TDataSource *source :
         QVarLengthArray<TDataSource *, 4>(m_sources.begin(), m_sources.end()))
        source->notify(event, field, enabled);
}

void TTable::DisableControls()
{
    // Calls nest, and controls stay disabled until every DisableControls has been matched.
    ++m_disableCount;
}

void TTable::EnableControls()
{
    // An extra EnableControls is ignored.
    if (m_disableCount == 0)
        return;
    // When the last disable ends, an open table tells the sources the data set changed, so
    // controls catch up on what they skipped.
    if (--m_disableCount == 0 && Active())
        dataEvent(TDataEvent::DataSetChanged);
}
