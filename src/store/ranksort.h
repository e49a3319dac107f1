#pragma once

#include "collation.h"

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <string_view>
#include <vector>

// Sorts record keys by their values of some order fields, in the order the table engine
// shows them: per field, empty values first, then numbers by value or texts by their Danish
// sort key (letter case ignored, Æ, Ø, Å after Z) or their natural one; the key breaks ties.
// Each field's distinct values are ranked once and the records then sorted by their ranks, so
// a text is turned into a sort key once however many records share it.
class RankSort
{
public:
    // Starts a sort by fields compared so; `columns` names each field's column. The memory
    // of an earlier sort is used again, so that ordering a large table anew does not ask
    // the system for fresh pages each time, and so are the texts a column has shown before
    // with their sort keys: a text is turned into a key once in the sorter's life.
    void start(const std::vector<Collation::Order> &fields, const std::vector<int> &columns,
               size_t expectedRecords);

    // A record: its key, then one value per order field, in field order.
    void addRecord(qint64 key);
    void addEmpty();
    void addText(QByteArrayView utf8);
    void addNumber(double value);

    // Every key added, in order, into `keys`.
    void sortKeys(std::vector<qint64> &keys);

private:
    // The distinct texts of one field, each with an id from 1 in the order first seen.
    class Texts
    {
    public:
        quint32 idOf(std::string_view text);
        size_t size() const { return m_spans.size(); }
        // The rank of each id in the order (from 1; index 0 is for the empty value), and the
        // number of ranks. New texts are ranked with the earlier ones.
        const std::vector<quint32> &ranks(bool natural, quint32 &count);
        std::string_view text(quint32 id) const
        {
            const auto [offset, length] = m_spans[id - 1];
            return {m_bytes.data() + offset, length};
        }

    private:
        quint32 add(std::string_view text);
        quint32 idOfShort(std::string_view text);
        void grow();
        void growShort();
        std::vector<char> m_bytes;
        std::vector<std::pair<size_t, size_t>> m_spans;
        std::vector<quint32> m_slots; // open addressing: an id, or 0 for a free slot
        // Texts of up to seven bytes, most catalogue numbers, looked up by their bytes and
        // length packed into one number: one memory access instead of three.
        std::vector<std::pair<quint64, quint32>> m_shortSlots;
        size_t m_shortCount = 0;
        quint32 m_previous = 0;             // records in a row often share a text
        std::vector<QByteArray> m_sortKeys; // per id from 1, as far as ranked
        std::vector<quint32> m_rankOfId;
        quint32 m_rankCount = 0;
    };

    void sortByRanks(const std::vector<quint32> &rankCounts, std::vector<qint64> &keys);

    std::vector<Collation::Order> m_fields;
    std::vector<qint64> m_keys;
    std::vector<quint32> m_ids;   // per record and field: 0 when empty, else a value's id
    size_t m_field = 0;           // the field the next value belongs to
    std::vector<Texts *> m_texts; // per field
    std::map<std::pair<int, Collation::Order>, Texts> m_textsOfColumn; // the texts seen
    std::vector<std::map<double, quint32>> m_numberIds;
    std::vector<quint64> m_packed; // the radix sort's numbers and its second buffer
    std::vector<quint64> m_packedOther;
};
