#pragma once

#include "field.h"
#include "sqlitefile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A cursor's rows, fetched by key in blocks around the one that is read and held undecoded:
// a text is only turned into a QString when a field is read. A block first loads just the
// column that is asked for, and all of them once a second one is wanted, so a walk that
// reads one field pays for that field alone while a view or an edit that reads the whole
// record costs one query per block. Any write through the file's connection makes the
// held rows stale; they are dropped at the next read.
class BlockCache
{
public:
    // Rows are read and held in blocks of this many keys of the cursor.
    static constexpr int kBlockRows = 256;
    // The file, its table and the table's columns in field order.
    void attach(SqliteFile &file, const QString &table, const QStringList &columns);
    // Lets go of the file's statements (the cursor closes).
    void detach();
    // Drops the held rows: the cursor's keys changed.
    void clear();
    // Reads every column of a block at once, for readers that want each record whole.
    void readWholeRecords() { m_wholeRecords = true; }

    // A field's value of the record at `position` of the cursor's `keys`, as its type reads.
    QVariant value(const std::vector<qint64> &keys, int position, int fieldIndex, TFieldType type);
    // Its text, as TField::textOf writes the value.
    QString text(const std::vector<qint64> &keys, int position, int fieldIndex, TFieldType type);
    // Its number, as TField::numberOf reads the value.
    std::optional<double> number(const std::vector<qint64> &keys, int position, int fieldIndex,
                                 TFieldType type);

private:
    struct Cell
    {
        int type = 0; // SQLITE_NULL, SQLITE_INTEGER ...
        int size = 0;
        union {
            qint64 integer;
            double real;
            size_t offset;
        };
        Cell() : integer(0) {}
    };
    struct Block
    {
        std::vector<Cell> cells; // rows × fields
        std::string bytes;
        std::vector<bool> loaded; // per field
        quint64 lastUse = 0;
    };
    // Statements by what they read (one column, or all) and how (a range of keys, or a list).
    struct Fetch
    {
        Statement byRange;
        Statement byList;
    };

    // The held cell, its block loaded and made the last one read.
    const Cell &cell(const std::vector<qint64> &keys, int position, int fieldIndex);
    const char *bytesOf(const Cell &cell) const; // a text or blob cell of the last block
    QString sharedText(int fieldIndex, const char *bytes, int size);
    std::unordered_map<int, Block>::iterator newBlock(int blockIndex);
    void forget(int blockIndex);
    void loadBlock(const std::vector<qint64> &keys, int blockIndex, int fieldIndex); // -1: all
    Statement &fetchStatement(int fieldIndex, bool byRange);

    SqliteFile *m_file = nullptr;
    QString m_table;
    QStringList m_columns;
    std::unordered_map<int, Block> m_blocks;
    int m_lastBlockIndex = -1; // the block read last, found without a lookup
    Block *m_lastBlock = nullptr;
    quint64 m_clock = 0;
    bool m_wholeRecords = false;
    quint64 m_dataVersion = 0;
    // Texts made by text(), by field: a report reads the same pick-list values over and
    // over, and a shared text costs a reference count where a new one costs an allocation.
    struct TextMemo
    {
        struct Entry
        {
            std::string bytes;
            QString text;
        };
        static constexpr size_t kEntries = 256; // a power of two
        std::vector<Entry> entries = std::vector<Entry>(kEntries);
        quint32 lookups = 0;
        quint32 hits = 0;
        bool off = false;
    };
    std::vector<TextMemo> m_textMemos;
    std::vector<Fetch> m_columnFetches; // one per field, prepared when first needed
    Fetch m_recordFetch;
};
