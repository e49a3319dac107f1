#include "statistics.h"

#include "collection.h"

#include "data/dm.h"
#include "store/collation.h"
#include "store/keptcolumns.h"
#include "store/table.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Statistics {

namespace {

// Columns of the copy the figures are counted from.
enum TextColumn
{
    kCountry,
    kCatalogue,
    kNumber,
    kMotif,
    kKind,
    kQuality,
    kAcquired,
};
enum NumberColumn
{
    kYear,
    kUnused,
    kUsed,
    kUncancelled,
    kUnusedValue,
    kUsedValue,
    kUncancelledValue,
    kTotal,
};
const QStringList &textFields()
{
    static const QStringList fields{u"Land"_s, u"Katalog"_s,  u"Katalognr"_s, u"Motiv"_s,
                                    u"Art"_s,  u"Kvalitet"_s, u"Anskaffet"_s};
    return fields;
}
const QStringList &numberFields()
{
    static const QStringList fields{u"Aarstal"_s,         u"Ubrugt"_s,       u"Stemplet"_s,
                                    u"Ustemplet"_s,       u"VaerdiUbrugt"_s, u"VaerdiStemplet"_s,
                                    u"VaerdiUstemplet"_s, u"Ialt"_s};
    return fields;
}
constexpr int kCountColumns[3] = {kUnused, kUsed, kUncancelled};
constexpr int kValueColumns[3] = {kUnusedValue, kUsedValue, kUncancelledValue};
constexpr int kListedTexts[4] = {kCountry, kCatalogue, kNumber, kMotif};

constexpr size_t kMostValuable = 25;
// A catalogue whose numbers span more than this gets its gaps counted, not listed.
constexpr qint64 kLongestListedSpan = 100000;

double money(qint64 units)
{
    return double(units) / 10000.0;
}

// Money is added up in currency units: each value times `by`, rounded as the overview's
// "Værdi i alt" rounds it, so that a sum here agrees with it to the øre. Nothing for an empty
// value, or one beyond what a whole number holds.
std::optional<qint64> scaled(double number, double by)
{
    if (TKeptColumns::isEmpty(number))
        return std::nullopt;
    const double units = std::nearbyint(number * by);
    if (!(std::fabs(units) < 9.0e18))
        return std::nullopt;
    return qint64(units);
}

qint64 unitsOf(double number, double by = 10000.0)
{
    return scaled(number, by).value_or(0);
}

// A count as the figures take it: an empty one is none.
double countOf(double number)
{
    return TKeptColumns::isEmpty(number) ? 0.0 : number;
}

// Groups added up by name, the empty and the missing name together.
struct GroupSums
{
    qint64 stamps = 0;
    qint64 copies = 0;
    qint64 units = 0;
};

using GroupMap = std::map<QString, GroupSums>;

void addTo(GroupMap &groups, const QString &name, const GroupSums &sums)
{
    GroupSums &group = groups[name];
    group.stamps += sums.stamps;
    group.copies += sums.copies;
    group.units += sums.units;
}

std::vector<Group> groupsOf(const GroupMap &sums)
{
    std::vector<std::pair<QByteArray, Group>> keyed;
    keyed.reserve(sums.size());
    for (const auto &[name, sum] : sums)
        keyed.emplace_back(Collation::sortKey(name),
                           Group{name, sum.stamps, sum.copies, money(sum.units)});
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const bool aNameless = a.second.name.isEmpty();
        const bool bNameless = b.second.name.isEmpty();
        if (aNameless != bNameless)
            return bNameless;
        const qint64 aUnits = sums.at(a.second.name).units;
        const qint64 bUnits = sums.at(b.second.name).units;
        if (aUnits != bUnits)
            return aUnits > bUnits;
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.name < b.second.name;
    });
    std::vector<Group> groups;
    groups.reserve(keyed.size());
    for (auto &entry : keyed)
        groups.push_back(std::move(entry.second));
    return groups;
}

// The first run of ASCII digits in `text` as a number; -1 when there is none or it is too
// long to be a catalogue number.
qint64 leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && !(text[i] >= u'0' && text[i] <= u'9'))
        ++i;
    if (i == text.size())
        return -1;
    qint64 number = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (number > 0 && ++digits > 15)
            return -1;
        number = number * 10 + (text[i].unicode() - u'0');
    }
    return number;
}

int monthOf(const QString &word)
{
    static const QHash<QString, int> months = [] {
        QHash<QString, int> names;
        const char16_t *const danish[] = {u"januar",    u"februar", u"marts",    u"april",
                                          u"maj",       u"juni",    u"juli",     u"august",
                                          u"september", u"oktober", u"november", u"december"};
        const char16_t *const english[] = {u"january",   u"february", u"march",    u"april",
                                           u"may",       u"june",     u"july",     u"august",
                                           u"september", u"october",  u"november", u"december"};
        for (int m = 0; m < 12; ++m) {
            for (const QString &name :
                 {QString::fromUtf16(danish[m]), QString::fromUtf16(english[m])}) {
                names.insert(name, m + 1);
                names.insert(name.left(3), m + 1); // "mar", "okt", "dec."
            }
        }
        return names;
    }();
    return months.value(word.toLower(), 0);
}

} // namespace

int acquisitionYear(const QString &text)
{
    // The runs of digits and the words between them.
    std::vector<QString> numbers;
    bool monthNamed = false;
    QString run;
    QString word;
    const auto endRuns = [&] {
        if (!run.isEmpty())
            numbers.push_back(std::exchange(run, QString()));
        if (!word.isEmpty() && monthOf(std::exchange(word, QString())) > 0)
            monthNamed = true;
    };
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (!word.isEmpty())
                endRuns();
            run += c;
        } else if (c.isLetter()) {
            if (!run.isEmpty())
                endRuns();
            word += c;
        } else {
            endRuns();
        }
    }
    endRuns();

    // A year written in full, wherever it stands: "1998", "12-03-1998", "1998-03-12".
    for (const QString &number : numbers)
        if (number.size() == 4 && number.front() != u'0')
            return number.toInt();
    // A year of two digits after a day and a month ("12.3.98"), a month ("3/98") or a
    // month's name ("marts 98"); nothing else with two digits names a year.
    if (numbers.empty() || numbers.back().size() != 2)
        return 0;
    const auto within = [](const QString &number, int lowest, int highest) {
        const int value = number.toInt();
        return number.size() <= 2 && value >= lowest && value <= highest;
    };
    bool dated = false;
    if (numbers.size() == 3)
        dated = within(numbers[0], 1, 31) && within(numbers[1], 1, 12);
    else if (numbers.size() == 2)
        dated = within(numbers[0], 1, 12);
    else if (numbers.size() == 1)
        dated = monthNamed;
    if (!dated)
        return 0;
    const int twoDigits = numbers.back().toInt();
    const int thisCentury = QDate::currentDate().year() % 100;
    return twoDigits > thisCentury ? 1900 + twoDigits : 2000 + twoDigits;
}

namespace {

// The gaps between `present`, numbers sorted and each once.
QString gapsBetween(const std::vector<qint64> &present, int *count)
{
    qint64 missing = 0;
    QStringList ranges;
    if (!present.empty()) {
        const qint64 span = present.back() - present.front() + 1;
        missing = span - qint64(present.size());
        // A typing error such as 9999999 would list millions of numbers: only counted then.
        if (span <= kLongestListedSpan) {
            for (size_t i = 1; i < present.size(); ++i) {
                const qint64 from = present[i - 1] + 1;
                const qint64 to = present[i] - 1;
                if (from == to)
                    ranges.append(QString::number(from));
                else if (from < to)
                    ranges.append(u"%1-%2"_s.arg(from).arg(to));
            }
        }
    }
    if (count)
        *count = int(std::min<qint64>(missing, INT_MAX));
    return ranges.join(u", "_s);
}

} // namespace

QString gapsOf(const QStringList &numbers, int *count)
{
    std::vector<qint64> present;
    present.reserve(size_t(numbers.size()));
    for (const QString &number : numbers) {
        const qint64 value = leadingNumber(number);
        if (value >= 0)
            present.push_back(value);
    }
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    return gapsBetween(present, count);
}

// What a list shows of a stamp, gathered in one pass over the copy in its order, so that
// putting the list in its own order reads no more of the copy.
struct Listed
{
    qint64 num = 0;
    int texts[4] = {}; // country, catalogue, number, motif
    int year = 0;
    qint64 valueUnits = 0;
    int spare[3] = {}; // unused, cancelled, uncancelled beyond the first
    qint64 spareUnits = 0;
};

// What the copy's texts mean to the figures, made once for each text of a copy: their order,
// the year of an acquisition and the number of a catalogue number.
struct Counter::Texts
{
    int generation = -1;
    std::vector<std::optional<QByteArray>> countryKeys;
    std::vector<std::optional<QByteArray>> catalogueKeys;
    std::vector<std::optional<QByteArray>> numberKeys;
    std::vector<std::optional<int>> acquisitionYears;
    std::vector<std::optional<qint64>> leadingNumbers;
};

namespace {

// What `make` gives for a text, made the first time it is asked.
template <typename T, typename Make>
const T &madeOnce(std::vector<std::optional<T>> &made, int id, Make make)
{
    if (size_t(id) >= made.size())
        made.resize(size_t(id) + 1);
    std::optional<T> &value = made[size_t(id)];
    if (!value)
        value = make();
    return *value;
}

// Ranks for the ids marked in `present`, by their keys: equal keys, equal ranks.
template <typename KeyOf> std::vector<int> ranksOf(const std::vector<bool> &present, KeyOf keyOf)
{
    std::vector<std::pair<const QByteArray *, int>> keyed;
    for (size_t id = 0; id < present.size(); ++id)
        if (present[id])
            keyed.emplace_back(&keyOf(int(id)), int(id));
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return *a.first < *b.first; });
    std::vector<int> ranks(present.size(), -1);
    int rank = -1;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || *keyed[i].first != *keyed[i - 1].first)
            ++rank;
        ranks[size_t(keyed[i].second)] = rank;
    }
    return ranks;
}

// Positions into a list, sorted by three whole numbers, the last deciding first; each byte
// that differs somewhere is one pass of a counting sort, stable, so the earlier numbers
// decide only between equal later ones.
struct SortKey
{
    quint64 words[3]; // the least significant first
    quint32 position;
};

std::vector<quint32> radixOrder(std::vector<SortKey> keys)
{
    std::vector<SortKey> sorted(keys.size());
    for (int word = 0; word < 3; ++word) {
        quint64 differing = 0;
        for (const SortKey &key : keys)
            differing |= key.words[word] ^ keys.front().words[word];
        for (int shift = 0; shift < 64; shift += 8) {
            if (((differing >> shift) & 0xff) == 0)
                continue;
            size_t starts[257] = {};
            for (const SortKey &key : keys)
                ++starts[((key.words[word] >> shift) & 0xff) + 1];
            for (int byte = 0; byte < 256; ++byte)
                starts[byte + 1] += starts[byte];
            for (const SortKey &key : keys)
                sorted[starts[(key.words[word] >> shift) & 0xff]++] = key;
            keys.swap(sorted);
        }
    }
    std::vector<quint32> order;
    order.reserve(keys.size());
    for (const SortKey &key : keys)
        order.push_back(key.position);
    return order;
}

// The i-th of `items` in `order`. The items are read all over memory: the ones a few places
// on are asked for before they are wanted, which at a million stamps halves the time.
const Listed &inOrder(const std::vector<Listed> &items, const std::vector<quint32> &order, size_t i)
{
    constexpr size_t kAhead = 16;
    if (i + kAhead < order.size())
        __builtin_prefetch(&items[order[i + kAhead]]);
    return items[order[i]];
}

} // namespace

Counter::Counter(TTable &stamps)
    : m_columns(std::make_unique<TKeptColumns>(stamps, textFields(), numberFields())),
      m_texts(std::make_unique<Texts>())
{}

Counter::~Counter() = default;

bool Counter::catchUp(int stamps)
{
    const bool current = m_columns->catchUp(stamps);
    forgetTextsOfOldCopy();
    return current;
}

double Counter::readFraction() const
{
    return m_columns->readFraction();
}

void Counter::forgetTextsOfOldCopy()
{
    // A copy read again numbers its texts afresh.
    if (m_texts->generation != m_columns->generation()) {
        *m_texts = Texts();
        m_texts->generation = m_columns->generation();
    }
}

Figures Counter::figures(const std::vector<qint64> &keys)
{
    TKeptColumns &columns = *m_columns;
    Figures figures;
    std::vector<GroupSums> byText[4] = {
        std::vector<GroupSums>(size_t(columns.textCount(kCountry))),
        std::vector<GroupSums>(size_t(columns.textCount(kCatalogue))),
        std::vector<GroupSums>(size_t(columns.textCount(kKind))),
        std::vector<GroupSums>(size_t(columns.textCount(kQuality)))};
    constexpr int kGroupedColumns[4] = {kCountry, kCatalogue, kKind, kQuality};
    std::map<int, GroupSums> decades; // 0: without a year, last
    std::vector<GroupSums> acquired(size_t(columns.textCount(kAcquired)));
    qint64 valueUnits = 0;
    qint64 conditionUnits[3] = {0, 0, 0};
    Statistics::Condition *conditions[3] = {&figures.unused, &figures.used, &figures.uncancelled};

    // The most valuable so far, the least of them first; a stamp without a total is worth
    // less than any with one.
    struct Valued
    {
        bool hasTotal;
        qint64 units;
        qint64 num;
        int slot;
        bool operator<(const Valued &other) const
        {
            if (hasTotal != other.hasTotal)
                return hasTotal; // the one with a total is the more valuable
            if (units != other.units)
                return units > other.units;
            return num < other.num;
        }
    };
    std::vector<Valued> mostValuable; // a heap, the least valuable on top

    for (const int slot : listedSlots(keys)) {
        const qint64 key = columns.keyAt(slot);
        const std::optional<qint64> total = scaled(columns.number(kTotal, slot), 10000.0);
        const qint64 units = total.value_or(0);
        qint64 copies = 0;
        for (int c = 0; c < 3; ++c) {
            const double count = countOf(columns.number(kCountColumns[c], slot));
            copies += qint64(count);
            if (count > 0)
                ++conditions[c]->stamps;
            conditions[c]->copies += qint64(count);
            conditionUnits[c] += unitsOf(columns.number(kValueColumns[c], slot), 10000.0 * count);
        }
        ++figures.stamps;
        figures.copies += copies;
        valueUnits += units;
        for (int g = 0; g < 4; ++g) {
            GroupSums &group = byText[g][size_t(columns.textId(kGroupedColumns[g], slot))];
            ++group.stamps;
            group.copies += copies;
            group.units += units;
        }
        const double year = columns.number(kYear, slot);
        const qint64 wholeYear = TKeptColumns::isEmpty(year) ? 0 : qint64(year);
        GroupSums &decade = decades[wholeYear > 0 ? int(wholeYear / 10 * 10) : 0];
        ++decade.stamps;
        decade.copies += copies;
        decade.units += units;
        GroupSums &when = acquired[size_t(columns.textId(kAcquired, slot))];
        ++when.stamps;
        when.units += units;

        const Valued valued{total.has_value(), units, key, slot};
        if (mostValuable.size() < kMostValuable) {
            mostValuable.push_back(valued);
            std::push_heap(mostValuable.begin(), mostValuable.end());
        } else if (valued < mostValuable.front()) {
            std::pop_heap(mostValuable.begin(), mostValuable.end());
            mostValuable.back() = valued;
            std::push_heap(mostValuable.begin(), mostValuable.end());
        }
    }

    figures.value = money(valueUnits);
    for (int c = 0; c < 3; ++c)
        conditions[c]->value = money(conditionUnits[c]);
    std::vector<Group> *grouped[4] = {&figures.countries, &figures.catalogues, &figures.kinds,
                                      &figures.qualities};
    for (int g = 0; g < 4; ++g) {
        GroupMap named;
        for (size_t id = 0; id < byText[g].size(); ++id)
            if (byText[g][id].stamps > 0)
                addTo(named, columns.text(kGroupedColumns[g], int(id)), byText[g][id]);
        *grouped[g] = groupsOf(named);
    }
    for (const auto &[decade, sums] : decades)
        if (decade != 0)
            figures.decades.push_back(
                {QString::number(decade), sums.stamps, sums.copies, money(sums.units)});
    if (const auto none = decades.find(0); none != decades.end())
        figures.decades.push_back(
            {QString(), none->second.stamps, none->second.copies, money(none->second.units)});

    // The texts of acquisition are few beside the stamps: each is read as a year once.
    std::map<int, std::pair<qint64, qint64>> years; // stamps and value units
    for (size_t id = 0; id < acquired.size(); ++id) {
        if (acquired[id].stamps == 0)
            continue;
        const int year = madeOnce(m_texts->acquisitionYears, int(id), [&] {
            return acquisitionYear(columns.text(kAcquired, int(id)));
        });
        years[year].first += acquired[id].stamps;
        years[year].second += acquired[id].units;
    }
    qint64 stampsSoFar = 0;
    qint64 unitsSoFar = 0;
    for (const auto &[year, sums] : years) {
        if (year == 0)
            continue;
        stampsSoFar += sums.first;
        unitsSoFar += sums.second;
        figures.growth.push_back(
            {year, sums.first, money(sums.second), stampsSoFar, money(unitsSoFar)});
    }
    if (const auto unknown = years.find(0); unknown != years.end())
        figures.growth.push_back({0, unknown->second.first, money(unknown->second.second),
                                  stampsSoFar, money(unitsSoFar)});

    std::sort_heap(mostValuable.begin(), mostValuable.end());
    for (const Valued &valued : mostValuable)
        figures.mostValuable.push_back(stampAt(valued.slot, money(valued.units)));
    return figures;
}

std::vector<int> Counter::listedSlots(const std::vector<qint64> &keys) const
{
    // The stamps in the copy's order, whatever the overview's: a pass reads memory in a row.
    const TKeptColumns &columns = *m_columns;
    std::vector<bool> listed(size_t(columns.slotCount()), false);
    size_t count = 0;
    for (const qint64 key : keys) {
        const int slot = columns.slotOf(key);
        if (slot >= 0 && !listed[size_t(slot)]) {
            listed[size_t(slot)] = true;
            ++count;
        }
    }
    std::vector<int> slots;
    slots.reserve(count);
    for (size_t slot = 0; slot < listed.size(); ++slot)
        if (listed[slot])
            slots.push_back(int(slot));
    return slots;
}

Stamp Counter::stampAt(int slot, double value)
{
    Stamp stamp = stampOf(listedAt(slot));
    stamp.value = value;
    return stamp;
}

Stamp Counter::stampOf(const Listed &listed)
{
    TKeptColumns &columns = *m_columns;
    Stamp stamp;
    stamp.num = listed.num;
    stamp.country = columns.text(kCountry, listed.texts[0]);
    stamp.catalogue = columns.text(kCatalogue, listed.texts[1]);
    stamp.number = columns.text(kNumber, listed.texts[2]);
    stamp.motif = columns.text(kMotif, listed.texts[3]);
    stamp.year = listed.year;
    stamp.value = money(listed.valueUnits);
    return stamp;
}

Listed Counter::listedAt(int slot)
{
    TKeptColumns &columns = *m_columns;
    Listed listed;
    listed.num = columns.keyAt(slot);
    for (int t = 0; t < 4; ++t)
        listed.texts[t] = columns.textId(kListedTexts[t], slot);
    const double year = columns.number(kYear, slot);
    listed.year = TKeptColumns::isEmpty(year) ? 0 : int(year);
    return listed;
}

std::vector<quint32> Counter::listOrder(const std::vector<Listed> &items)
{
    // Country and catalogue in the Danish order, then the catalogue number in its natural
    // order, then the order the stamps were added in. Each text's key is made once, and the
    // stamps are sorted by the ranks of their texts.
    TKeptColumns &columns = *m_columns;
    const auto ranks = [&](int text, std::vector<std::optional<QByteArray>> &keys,
                           QByteArray (*keyOf)(QStringView)) {
        const int column = kListedTexts[text];
        std::vector<bool> present(size_t(columns.textCount(column)), false);
        for (const Listed &item : items)
            present[size_t(item.texts[text])] = true;
        // Room for every text first: the ranking holds on to the keys it is given.
        if (keys.size() < present.size())
            keys.resize(present.size());
        return ranksOf(present, [&](int id) -> const QByteArray & {
            return madeOnce(keys, id, [&] { return keyOf(columns.text(column, id)); });
        });
    };
    const std::vector<int> countries = ranks(0, m_texts->countryKeys, Collation::sortKey);
    const std::vector<int> catalogues = ranks(1, m_texts->catalogueKeys, Collation::sortKey);
    const std::vector<int> numbers = ranks(2, m_texts->numberKeys, Collation::naturalSortKey);
    std::vector<SortKey> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Listed &item = items[i];
        keys.push_back({{quint64(item.num) ^ (quint64(1) << 63),
                         quint64(quint32(numbers[size_t(item.texts[2])])),
                         quint64(quint32(countries[size_t(item.texts[0])])) << 32 |
                             quint32(catalogues[size_t(item.texts[1])])},
                        quint32(i)});
    }
    return radixOrder(std::move(keys));
}

WantList Counter::wantList(const std::vector<qint64> &keys)
{
    TKeptColumns &columns = *m_columns;
    WantList list;
    std::vector<Listed> wanted;
    // Every listed stamp, wanted or not, has its catalogue number: the numbers of each
    // country's catalogue, as (country, catalogue) and number.
    std::vector<std::pair<quint64, qint64>> numbers;
    numbers.reserve(keys.size());
    for (const int slot : listedSlots(keys)) {
        const int numberId = columns.textId(kNumber, slot);
        const qint64 number = madeOnce(m_texts->leadingNumbers, numberId, [&] {
            return leadingNumber(columns.text(kNumber, numberId));
        });
        if (number >= 0)
            numbers.emplace_back(quint64(quint32(columns.textId(kCountry, slot))) << 32 |
                                     quint32(columns.textId(kCatalogue, slot)),
                                 number);
        bool none = true;
        for (const int count : kCountColumns)
            none = none && countOf(columns.number(count, slot)) <= 0;
        if (!none)
            continue;
        // A stamp without copies has no total: it is worth what one copy is in the
        // catalogue, unused, else cancelled, else uncancelled.
        double value = columns.number(kUncancelledValue, slot);
        for (const int column : {kUsedValue, kUnusedValue}) {
            const double catalogue = columns.number(column, slot);
            if (!TKeptColumns::isEmpty(catalogue) && catalogue != 0)
                value = catalogue;
        }
        Listed item = listedAt(slot);
        item.valueUnits = unitsOf(value);
        wanted.push_back(item);
    }
    list.stamps.reserve(wanted.size());
    const std::vector<quint32> order = listOrder(wanted);
    for (size_t i = 0; i < order.size(); ++i)
        list.stamps.push_back(stampOf(inOrder(wanted, order, i)));

    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<qint64> present;
    for (size_t i = 0; i < numbers.size();) {
        const quint64 group = numbers[i].first;
        present.clear();
        for (; i < numbers.size() && numbers[i].first == group; ++i)
            present.push_back(numbers[i].second);
        Gaps gaps;
        gaps.missing = gapsBetween(present, &gaps.count);
        if (gaps.count == 0)
            continue;
        gaps.country = columns.text(kCountry, int(group >> 32));
        gaps.catalogue = columns.text(kCatalogue, int(group & 0xffffffffu));
        list.gaps.push_back(std::move(gaps));
    }
    std::vector<std::tuple<QByteArray, QByteArray, size_t>> gapsOrder;
    gapsOrder.reserve(list.gaps.size());
    for (size_t i = 0; i < list.gaps.size(); ++i)
        gapsOrder.emplace_back(Collation::sortKey(list.gaps[i].country),
                               Collation::sortKey(list.gaps[i].catalogue), i);
    std::sort(gapsOrder.begin(), gapsOrder.end());
    std::vector<Gaps> sorted;
    sorted.reserve(gapsOrder.size());
    for (const auto &entry : gapsOrder)
        sorted.push_back(std::move(list.gaps[std::get<2>(entry)]));
    list.gaps = std::move(sorted);
    return list;
}

std::vector<Swap> Counter::swapList(const std::vector<qint64> &keys)
{
    TKeptColumns &columns = *m_columns;
    std::vector<Listed> spare;
    for (const int slot : listedSlots(keys)) {
        bool twice = false;
        for (const int count : kCountColumns)
            twice = twice || countOf(columns.number(count, slot)) > 1;
        if (!twice)
            continue;
        Listed item = listedAt(slot);
        item.valueUnits = unitsOf(columns.number(kTotal, slot));
        // Only the copies beyond the first count; none of a condition counts nothing.
        for (int c = 0; c < 3; ++c) {
            const double copies =
                std::max(countOf(columns.number(kCountColumns[c], slot)) - 1, 0.0);
            item.spare[c] = int(copies);
            item.spareUnits += unitsOf(columns.number(kValueColumns[c], slot), 10000.0 * copies);
        }
        spare.push_back(item);
    }
    std::vector<Swap> swaps;
    swaps.reserve(spare.size());
    const std::vector<quint32> order = listOrder(spare);
    for (size_t i = 0; i < order.size(); ++i) {
        const Listed &item = inOrder(spare, order, i);
        Swap swap;
        swap.stamp = stampOf(item);
        swap.unused = item.spare[0];
        swap.used = item.spare[1];
        swap.uncancelled = item.spare[2];
        swap.value = money(item.spareUnits);
        swaps.push_back(std::move(swap));
    }
    return swaps;
}

} // namespace Statistics

Statistics::Counter &Collection::statisticsCounter()
{
    waitForStatistics();
    if (!m_statistics)
        m_statistics = std::make_unique<Statistics::Counter>(*m_dm.FrimAllTable);
    return *m_statistics;
}

void Collection::waitForStatistics()
{
    if (m_statisticsThread)
        m_statisticsThread->wait();
}

bool Collection::countStatisticsInBackground(
    std::function<void(Statistics::Counter &, const std::vector<qint64> &keys)> count,
    std::function<void(std::exception_ptr failure)> done)
{
    if (countingStatistics())
        return false;
    Statistics::Counter &counter = statisticsCounter();
    // The keys as the overview lists them now; the thread reads nothing but memory, which
    // nothing else changes until it ends: every other use of the counter waits for it.
    auto keys = std::make_shared<const std::vector<qint64>>(m_dm.FrimAllTable->keysInOrder());
    auto failure = std::make_shared<std::exception_ptr>();
    QThread *thread = QThread::create([&counter, keys, failure, count = std::move(count)] {
        try {
            count(counter, *keys);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    thread->setParent(this);
    m_statisticsThread = thread;
    connect(thread, &QThread::finished, this, [this, thread, failure, done = std::move(done)] {
        if (m_statisticsThread == thread)
            m_statisticsThread.clear();
        thread->deleteLater();
        done(*failure);
    });
    thread->start(QThread::LowPriority);
    return true;
}

bool Collection::catchUpStatistics(int stamps)
{
    return statisticsCounter().catchUp(stamps);
}

double Collection::statisticsReadFraction()
{
    return statisticsCounter().readFraction();
}

Statistics::Figures Collection::overviewStatistics()
{
    Statistics::Counter &counter = statisticsCounter();
    counter.catchUp(std::numeric_limits<int>::max());
    return counter.figures(m_dm.FrimAllTable->keysInOrder());
}

Statistics::WantList Collection::overviewWantList()
{
    Statistics::Counter &counter = statisticsCounter();
    counter.catchUp(std::numeric_limits<int>::max());
    return counter.wantList(m_dm.FrimAllTable->keysInOrder());
}

std::vector<Statistics::Swap> Collection::overviewSwapList()
{
    Statistics::Counter &counter = statisticsCounter();
    counter.catchUp(std::numeric_limits<int>::max());
    return counter.swapList(m_dm.FrimAllTable->keysInOrder());
}
