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

TRecordList::~TRecordList()
{
    // The cache's statements belong to the file's connection, which may be gone.
    if (!m_file.expired())
        m_cache->detach();
}

int TRecordList::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TRecordList::holds(int row, int fieldIndex) const
{
    return !m_file.expired() && row >= 0 && row < count() && fieldIndex >= 0 &&
           fieldIndex < int(m_types.size());
}

QString TRecordList::text(int row, int fieldIndex)
{
    if (!holds(row, fieldIndex))
        return {};
    return m_cache->text(m_keys, row, fieldIndex, m_types[size_t(fieldIndex)]);
}

double TRecordList::number(int row, int fieldIndex)
{
    if (!holds(row, fieldIndex))
        return 0;
    return m_cache->number(m_keys, row, fieldIndex, m_types[size_t(fieldIndex)]).value_or(0);
}
