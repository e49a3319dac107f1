#pragma once

// A copy in memory of a few fields of every record of a table's file, for figures over many
// records at once (sums, groups, lists) in a pass that reads no file: the copy is read once,
// in steps the caller may spread over the event loop, and then kept current record by record
// from what the cursors on the file announce, so a figure asked after a save costs a pass over
// memory rather than a pass over the file.
//
// Texts are kept once each and named by a number in the order they were first met (0 is the
// empty text, and a missing one); numbers are kept as the program reads them, NaN when empty.
// A write by another program, a file opened again (a restore) or a change of many records
// at once makes the copy read again whole.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "sqlitefile.h"

class TTable;

class TKeptColumns final : private RecordChangeListener
{
public:
    // The fields by name: `textFields` are text columns 0, 1, ..., `numberFields` number
    // columns 0, 1, ... . The cursor must stay alive as long as the copy.
    TKeptColumns(TTable &table, const QStringList &textFields, const QStringList &numberFields);
    ~TKeptColumns();
    TKeptColumns(const TKeptColumns &) = delete;
    TKeptColumns &operator=(const TKeptColumns &) = delete;

    // Brings the copy in line with the file, reading at most about `records` records of it;
    // true when the copy is current. Throws EDatabaseError when the file cannot be read, and
    // when the cursor is closed.
    bool catchUp(int records = std::numeric_limits<int>::max());
    // While the copy is being read whole: how far it has got, from 0 to 1.
    double readFraction() const
    {
        return !m_reading || m_highestKey <= 0
                   ? 1.0
                   : std::clamp(double(m_lastKeyRead) / double(m_highestKey), 0.0, 1.0);
    }
    // Counts every time the copy is read whole: the numbers of its texts start afresh then.
    int generation() const { return m_generation; }

    // A record's place in the copy, -1 when the copy does not have it.
    int slotOf(qint64 key) const;
    qint64 keyAt(int slot) const { return m_keys[size_t(slot)]; }
    // Slots are 0, 1, ... below this; some may hold no record.
    int slotCount() const { return int(m_keys.size()); }

    int textId(int column, int slot) const { return m_texts[size_t(column)].ids[size_t(slot)]; }
    int textCount(int column) const { return int(m_texts[size_t(column)].bytes.size()); }
    // The text a number names, made once for each.
    const QString &text(int column, int id);
    double number(int column, int slot) const { return m_numbers[size_t(column)][size_t(slot)]; }
    static bool isEmpty(double number) { return std::isnan(number); }

private:
    struct TextColumn
    {
        std::vector<int> ids; // by slot
        std::vector<QByteArray> bytes;
        QHash<QByteArray, int> idOf;
        std::vector<QString> texts; // made when asked; `made` tells which
        std::vector<bool> made;
    };

    void recordChanged(qint64 key, bool deleted) override;
    void manyChanged() override;
    void follow(const std::shared_ptr<SqliteFile> &file);
    void startReading();
    // Reads the records after the last one read, at most `records`; false when it read all.
    bool readMore(int records);
    void readChanged();
    void place(qint64 key, const Statement &row);
    void forget(qint64 key);
    int textIdOf(TextColumn &column, const Statement &row, int field);

    TTable &m_table;
    QStringList m_fieldNames;
    QString m_select; // the columns after the rowid, as the file spells them
    std::vector<TextColumn> m_texts;
    std::vector<std::vector<double>> m_numbers;
    std::vector<qint64> m_keys; // by slot; 0 where a record went

    // Slots by key: a vector where keys are dense, as the rowids of a table are, else a hash.
    std::vector<int> m_slotByKey;
    QHash<qint64, int> m_slotOfSparseKey;

    std::weak_ptr<SqliteFile> m_file;
    qint64 m_otherWrites = -1;
    bool m_reading = false; // read whole, up to m_lastKeyRead
    bool m_readAgain = true;
    qint64 m_lastKeyRead = 0;
    qint64 m_highestKey = 0;
    int m_generation = 0;
    std::vector<qint64> m_changed; // announced after they were read
    int m_gone = 0;                // slots of records that went
};
