/*
 * Ranks each order field's distinct values and sorts record keys by those ranks. After start, the
 * caller feeds each record as addRecord followed by one addEmpty, addText or addNumber per field,
 * in field order. Texts get ids from a Texts table per column and order that outlives the sort,
 * and numbers get ids from a map that lasts one sort. sortKeys then turns the ids into ranks in
 * place, and sortByRanks orders the records: by a radix sort of packed numbers when ranks and key
 * fit in 64 bits, otherwise by comparing them field by field.
 */
#include "ranksort.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace {

quint64 hashOf(std::string_view text)
{
    // FNV-1a: short texts, and no need to resist chosen collisions.
    quint64 hash = 1469598103934665603ULL;
    for (const char ch : text)
        hash = (hash ^ quint8(ch)) * 1099511628211ULL;
    // The table index keeps only the low bits of the hash, so this last step folds the high bits
    // down into them.
    return hash ^ (hash >> 29);
}

// Sorts the values by their lowest `bits` bits, eleven at a time, keeping the order of equal
// digits (LSD radix sort).
void radixSort(std::vector<quint64> &values, std::vector<quint64> &other, int bits)
{
    constexpr int kDigitBits = 11;
    other.resize(values.size());
    // Passes run in steps of eleven bits until `bits` is covered, so 16 bits take passes at shifts
    // 0 and 11. Each pass ends with a swap that leaves the result in `values`, so the caller reads
    // it there whatever the number of passes.
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        // One counter per digit value, shifted up by one so that after the running sum each
        // counter holds its digit's first output position. With digits 2, 0, 2 the counts read 0,
        // 1, 0, 2 and sum to 0, 1, 1, 3, which puts the 0 at position 0 and the 2s at positions 1
        // and 2.
        std::vector<size_t> counts((1u << kDigitBits) + 1, 0);
        for (const quint64 value : values)
            ++counts[((value >> shift) & ((1u << kDigitBits) - 1)) + 1];
        std::partial_sum(counts.begin(), counts.end(), counts.begin());
        for (const quint64 value : values)
            other[counts[(value >> shift) & ((1u << kDigitBits) - 1)]++] = value;
        values.swap(other);
    }
}

} // namespace

quint32 RankSort::Texts::idOf(std::string_view text)
{
    // m_previous is 0 until a text has been looked up, and 0 is never an id.
    if (m_previous != 0 && this->text(m_previous) == text)
        return m_previous;
    // Texts under eight bytes live only in the short table and never enter m_slots.
    if (text.size() < 8)
        return m_previous = idOfShort(text);
    // Keeps the table at most half full, counting every text, the short ones included. Sizes start
    // at 64 and double, so the mask below works.
    if ((m_spans.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(text) & mask;; slot = (slot + 1) & mask) {
        const quint32 id = m_slots[slot];
        // A free slot ends the probe: the text is new and gets the next id.
        if (id == 0)
            return m_previous = m_slots[slot] = add(text);
        if (this->text(id) == text)
            return m_previous = id;
    }
}

quint32 RankSort::Texts::add(std::string_view text)
{
    // Ids count from 1 in first-seen order, and text(id) reads span id - 1 back out of the shared
    // byte buffer.
    m_spans.emplace_back(m_bytes.size(), text.size());
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return quint32(m_spans.size());
}

quint32 RankSort::Texts::idOfShort(std::string_view text)
{
    // The length, shifted into the top byte, keeps apart texts whose copied bytes would pack
    // alike, such as "A" and "A" followed by a zero byte.
    quint64 packed = quint64(text.size()) << 56;
    std::memcpy(&packed, text.data(), text.size());
    if ((m_shortCount + 1) * 2 > m_shortSlots.size())
        growShort();
    const size_t mask = m_shortSlots.size() - 1;
    // Multiplying by the constant spreads the packed bytes, and the bits from 32 up pick the slot.
    // growShort must use the same formula.
    for (size_t slot = (packed * 0x9E3779B97F4A7C15ULL) >> 32 & mask;; slot = (slot + 1) & mask) {
        auto &[value, id] = m_shortSlots[slot];
        // An id of 0 marks a free slot whatever the packed value, so the empty text, which packs
        // to 0, is stored like any other.
        if (id == 0) {
            ++m_shortCount;
            value = packed;
            return id = add(text);
        }
        if (value == packed)
            return id;
    }
}

void RankSort::Texts::growShort()
{
    std::vector<std::pair<quint64, quint32>> slots(std::max<size_t>(64, m_shortSlots.size() * 2),
                                                   {0, 0});
    const size_t mask = slots.size() - 1;
    // Entries move with their packed value and id unchanged; only the slot changes under the new
    // mask.
    for (const auto &[value, id] : m_shortSlots) {
        if (id == 0)
            continue;
        size_t slot = (value * 0x9E3779B97F4A7C15ULL) >> 32 & mask;
        while (slots[slot].second != 0)
            slot = (slot + 1) & mask;
        slots[slot] = {value, id};
    }
    m_shortSlots.swap(slots);
}

void RankSort::Texts::grow()
{
    std::vector<quint32> slots(std::max<size_t>(64, m_slots.size() * 2), 0);
    const size_t mask = slots.size() - 1;
    // Long texts are found again through their bytes in m_bytes, so the ids alone are enough to
    // rebuild the table.
    for (quint32 id = 1; id <= m_spans.size(); ++id) {
        if (text(id).size() < 8)
            continue; // in the short table
        size_t slot = hashOf(text(id)) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = id;
    }
    m_slots.swap(slots);
}

const std::vector<quint32> &RankSort::Texts::ranks(bool natural, quint32 &count)
{
    // The table is current when it has a rank for every id plus index 0. Any text added since the
    // last call forces a full ranking.
    if (m_rankOfId.size() != m_spans.size() + 1) {
        // Sort keys are made only for ids beyond those already keyed. A Texts belongs to one
        // column and one order, so `natural` is the same on every call and the kept keys stay
        // valid.
        for (quint32 id = quint32(m_sortKeys.size()) + 1; id <= m_spans.size(); ++id) {
            const std::string_view value = text(id);
            const QString decoded = QString::fromUtf8(value.data(), qsizetype(value.size()));
            m_sortKeys.push_back(natural ? Collation::naturalSortKey(decoded)
                                         : Collation::sortKey(decoded));
        }
        std::vector<quint32> byKey(m_sortKeys.size());
        std::iota(byKey.begin(), byKey.end(), 0);
        std::sort(byKey.begin(), byKey.end(),
                  [&](quint32 a, quint32 b) { return m_sortKeys[a] < m_sortKeys[b]; });
        m_rankOfId.assign(m_sortKeys.size() + 1, 0);
        m_rankCount = 0;
        // Ranks are dense, and equal keys share one. With keys k2, k1, k1 for ids 1, 2, 3 (k1
        // below k2), the ranks are 2, 1, 1 and the count is 2. byKey holds id - 1, hence the + 1
        // below.
        for (size_t i = 0; i < byKey.size(); ++i) {
            if (i == 0 || m_sortKeys[byKey[i]] != m_sortKeys[byKey[i - 1]])
                ++m_rankCount;
            m_rankOfId[byKey[i] + 1] = m_rankCount;
        }
    }
    count = m_rankCount;
    return m_rankOfId;
}

void RankSort::start(const std::vector<Collation::Order> &fields, const std::vector<int> &columns,
                     size_t expectedRecords)
{
    m_fields = fields;
    // clear keeps capacity, so these reserves reuse the earlier sort's memory.
    m_keys.clear();
    m_ids.clear();
    m_keys.reserve(expectedRecords);
    m_ids.reserve(expectedRecords * fields.size());
    m_field = 0;
    m_texts.assign(fields.size(), nullptr);
    // Pointers into the map stay valid as later columns are added to it. Number fields keep
    // nullptr here and must get only addNumber or addEmpty.
    for (size_t field = 0; field < fields.size(); ++field)
        if (fields[field] != Collation::Order::Number)
            m_texts[field] = &m_textsOfColumn[{columns.at(field), fields[field]}];
    m_numberIds.assign(fields.size(), {});
}

void RankSort::addRecord(qint64 key)
{
    m_keys.push_back(key);
    // Each record's values start again at field 0. Exactly one add call per field must follow, in
    // field order, because m_ids is read as a table of rows that are `width` fields wide.
    m_field = 0;
}

void RankSort::addEmpty()
{
    m_ids.push_back(0);
    ++m_field;
}

void RankSort::addText(QByteArrayView utf8)
{
    m_ids.push_back(m_texts[m_field]->idOf(std::string_view(utf8.data(), size_t(utf8.size()))));
    ++m_field;
}

void RankSort::addNumber(double value)
{
    auto &ids = m_numberIds[m_field];
    // A value seen before keeps its first id. Values that compare equal under <, such as 0.0 and
    // -0.0, share one.
    const auto [it, added] = ids.try_emplace(value, quint32(ids.size() + 1));
    Q_UNUSED(added);
    m_ids.push_back(it->second);
    ++m_field;
}

void RankSort::sortKeys(std::vector<qint64> &keys)
{

    const size_t width = m_fields.size();
    std::vector<quint32> rankCounts(width, 0);
    // Turn first-seen ids into ranks of the order; equal sort keys share a rank.
    for (size_t field = 0; field < width; ++field) {
        std::vector<quint32> numberRanks;
        quint32 rank = 0;
        const std::vector<quint32> *rankOfId = &numberRanks;
        if (m_fields[field] != Collation::Order::Number) {
            rankOfId = &m_texts[field]->ranks(m_fields[field] == Collation::Order::Natural, rank);
        } else {
            // The map iterates in ascending value, so counting up along it ranks the numbers by
            // value, and index 0 stays 0 for empty.
            numberRanks.assign(m_numberIds[field].size() + 1, 0);
            for (const auto &[value, id] : m_numberIds[field])
                numberRanks[id] = ++rank;
        }
        // Ranks run from 0 to rank, so this is how many values the field's packed bits must hold.
        rankCounts[field] = rank + 1; // with 0 for empty
        for (size_t row = 0; row < m_keys.size(); ++row) {
            // Ids are replaced by ranks in place, so sortKeys is called once per start.
            quint32 &value = m_ids[row * width + field];
            value = (*rankOfId)[value];
        }
    }
    sortByRanks(rankCounts, keys);
}

void RankSort::sortByRanks(const std::vector<quint32> &rankCounts, std::vector<qint64> &sorted)
{
    const size_t width = m_fields.size();
    const size_t count = m_keys.size();
    // The ranks and the key as one number, when they fit in 64 bits: a radix sort of plain
    // numbers is many times faster than comparing records field by field, and the key in the
    // lowest bits breaks the ties.
    const auto [lowest, highest] = std::minmax_element(m_keys.begin(), m_keys.end());
    // Negative keys cannot go in the low bits. The count == 0 test also keeps the empty range's
    // end iterators from being read.
    const bool keysFit = count == 0 || *lowest >= 0;
    const int keyBits = keysFit && count ? std::max(1, int(std::bit_width(quint64(*highest)))) : 1;
    int bits = keyBits;
    for (const quint32 ranks : rankCounts)
        bits += int(std::bit_width(quint64(ranks)));
    sorted.resize(count);
    if (keysFit && bits <= 64) {
        std::vector<quint64> &packed = m_packed;
        packed.resize(count);
        for (size_t row = 0; row < count; ++row) {
            quint64 value = 0;
            for (size_t field = 0; field < width; ++field)
                value = (value << std::bit_width(quint64(rankCounts[field]))) |
                        m_ids[row * width + field];
            // The first field lands in the highest bits and the key in the lowest, so numeric
            // order is the order by fields, then by key.
            packed[row] = (value << keyBits) | quint64(m_keys[row]);
        }
        radixSort(packed, m_packedOther, bits);
        // Shifting by 64 is undefined, hence the full mask for a 64-bit key.
        const quint64 keyMask = keyBits == 64 ? ~quint64(0) : (quint64(1) << keyBits) - 1;
        for (size_t i = 0; i < count; ++i)
            sorted[i] = qint64(packed[i] & keyMask);
        return;
    }
    std::vector<quint32> permutation(count);
    std::iota(permutation.begin(), permutation.end(), 0);
    // Same order as the packed path: ranks field by field, then the key.
    std::sort(permutation.begin(), permutation.end(), [&](quint32 a, quint32 b) {
        for (size_t field = 0; field < width; ++field) {
            const quint32 ra = m_ids[a * width + field];
            const quint32 rb = m_ids[b * width + field];
            if (ra != rb)
                return ra < rb;
        }
        return m_keys[a] < m_keys[b];
    });
    for (size_t i = 0; i < count; ++i)
        sorted[i] = m_keys[permutation[i]];
}
