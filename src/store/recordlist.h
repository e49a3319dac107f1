#pragma once

#include "field.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class BlockCache;
class SqliteFile;

// The records a cursor showed, in its order, read by key only when a row is wanted: a
// report lays out each page from it when the page is shown or printed, whatever the cursor
// does meanwhile, and holds no more than the keys and a few blocks of rows. A record that
// was deleted since reads as empty, as does every record once the file has been closed.
//
// A list can also hold its rows itself (figures the program has worked out), read as a
// cursor's rows are: see ofRows.
class TRecordList
{
public:
    ~TRecordList();
    TRecordList(const TRecordList &) = delete;
    TRecordList &operator=(const TRecordList &) = delete;

    // Rows held in memory, each a value per column in the columns' order. A value reads as a
    // field of its kind would: a double as a Float field (its text in the general number
    // form of the regional settings), a text as a String field (its number parsed, 0 when it is
    // none), any other value by its own text and number. A missing or null value reads as empty,
    // and as 0; values beyond the columns are not read.
    static std::shared_ptr<TRecordList> ofRows(const QStringList &columns,
                                               std::vector<std::vector<QVariant>> rows);

    int count() const { return m_inMemory ? int(m_rows.size()) : int(m_keys.size()); }
    // The field of this name, ignoring letter case; -1 when there is none.
    int fieldIndex(const QString &fieldName) const;
    // A field of record `row` as the cursor's field reads it: its text (AsString), or its
    // number with an empty field as 0 (AsFloat).
    QString text(int row, int fieldIndex);
    double number(int row, int fieldIndex);

private:
    friend class TTable;
    TRecordList(const std::shared_ptr<SqliteFile> &file, const QString &table,
                const QStringList &columns, std::vector<TFieldType> types,
                std::vector<qint64> keys);
    TRecordList() = default;
    bool holds(int row, int fieldIndex) const; // the record and field are there to read
    // A value held in memory, null when the row has none for the field.
    const QVariant &heldValue(int row, int fieldIndex) const;

    bool m_inMemory = false;
    std::vector<std::vector<QVariant>> m_rows;
    std::weak_ptr<SqliteFile> m_file;
    QStringList m_columns;
    std::vector<TFieldType> m_types;
    std::vector<qint64> m_keys;
    std::unique_ptr<BlockCache> m_cache;
};
