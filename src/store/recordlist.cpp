/*
 * Gives row and field access to a record list whose values come either from a SQLite table through
 * a BlockCache, in the order of the keys passed in, or from rows held in memory. The constructor
 * attaches the cache to the table's columns and reads whole records, while ofRows builds a memory
 * list with no cache. text and number check holds first, and they return an empty text or 0 for a
 * row or field out of range, or once the file is gone.
 */
#include "recordlist.h"

#include "blockcache.h"
#include "sqlitefile.h"

TRecordList::TRecordList(const std::shared_ptr<SqliteFile> &file, const QString &table,
                         const QStringList &columns, std::vector<TFieldType> types,
                         std::vector<qint64> keys)
    : m_file(file), m_columns(columns), m_types(std::move(types)), m_keys(std::move(keys)),
      m_cache(std::make_unique<BlockCache>())
{
    m_cache->attach(*file, table, columns);
    m_cache->readWholeRecords();
}

std::shared_ptr<TRecordList> TRecordList::ofRows(const QStringList &columns,
                                                 std::vector<std::vector<QVariant>> rows)
{
    std::shared_ptr<TRecordList> list(new TRecordList);
    list->m_inMemory = true;
    list->m_columns = columns;
    list->m_rows = std::move(rows);
    return list;
}

TRecordList::~TRecordList()
{
    // The cache's statements belong to the file's connection, which may be gone.
    if (m_cache && !m_file.expired())
        m_cache->detach();
}

int TRecordList::fieldIndex(const QString &fieldName) const
{
    // Letter case is ignored and the first match wins; the result is -1 when no column has the
    // name.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TRecordList::holds(int row, int fieldIndex) const
{
    // Memory lists bound the field by the column names, and file lists bound it by the types. A
    // file list also needs its file to still exist.
    if (m_inMemory)
        return row >= 0 && row < count() && fieldIndex >= 0 && fieldIndex < m_columns.size();
    return !m_file.expired() && row >= 0 && row < count() && fieldIndex >= 0 &&
           fieldIndex < int(m_types.size());
}

namespace {

// The field type whose reading a value held in memory follows.
TFieldType typeOf(const QVariant &value)
{
    // Any other type, an empty value included, is read as an integer.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QString:
        return TFieldType::String;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    default:
        return TFieldType::Integer;
    }
}

} // namespace

const QVariant &TRecordList::heldValue(int row, int fieldIndex) const
{
    static const QVariant none;
    const std::vector<QVariant> &values = m_rows[size_t(row)];
    // A row shorter than the column list reads the empty value there. The static outlives every
    // call, which lets it be returned by reference.
    return size_t(fieldIndex) < values.size() ? values[size_t(fieldIndex)] : none;
}

QString TRecordList::text(int row, int fieldIndex)
{
    if (!holds(row, fieldIndex))
        return {};
    if (m_inMemory) {
        const QVariant &value = heldValue(row, fieldIndex);
        return TField::textOf(value, typeOf(value));
    }
    return m_cache->text(m_keys, row, fieldIndex, m_types[size_t(fieldIndex)]);
}

double TRecordList::number(int row, int fieldIndex)
{
    if (!holds(row, fieldIndex))
        return 0;
    if (m_inMemory) {
        const QVariant &value = heldValue(row, fieldIndex);
        // A value that yields no number reads as 0, as on the file path.
        return TField::numberOf(value, typeOf(value)).value_or(0);
    }
    return m_cache->number(m_keys, row, fieldIndex, m_types[size_t(fieldIndex)]).value_or(0);
}
