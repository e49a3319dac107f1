#include "statistics.h"

#include "collection.h"

#include "data/dm.h"
#include "store/collation.h"
#include "store/table.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Statistics {

namespace {

// A "+" before a grouped field keeps SQLite from walking one of the stamp file's indexes for
// the order of its groups, which fetches every stamp on its own: one pass over the file and a
// sort of the few fields grouped is several times quicker. The cursor's own WHERE may still
// use the indexes.
//
// Money is added up in currency units, each stamp's value rounded as Collection::sumOfTotals
// rounds it, so that a sum here agrees to the øre with the overview's "Værdi i alt".
const QString kValueUnits = u"SUM(albumino_scaled(Ialt, 10000))"_s;
const QString kCopies = u"IFNULL(Ubrugt, 0) + IFNULL(Stemplet, 0) + IFNULL(Ustemplet, 0)"_s;
// The fields of a stamp in a list, read by stampOf().
const QString kStampFields =
    u"Num, Land, Katalog, Katalognr, Motiv, Aarstal, albumino_scaled(Ialt, 10000)"_s;
constexpr int kStampFieldCount = 7;
constexpr size_t kMostValuable = 25;
// A catalogue whose numbers span more than this gets its gaps counted, not listed.
constexpr qint64 kLongestListedSpan = 100000;

double money(qint64 units)
{
    return double(units) / 10000.0;
}

Stamp stampOf(const std::vector<QVariant> &row)
{
    Stamp stamp;
    stamp.num = row[0].toLongLong();
    stamp.country = row[1].toString();
    stamp.catalogue = row[2].toString();
    stamp.number = row[3].toString();
    stamp.motif = row[4].toString();
    stamp.year = row[5].toInt();
    stamp.value = money(row[6].toLongLong());
    return stamp;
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

// The order of the want and swap lists: country and catalogue in the Danish order, then the
// catalogue number in its natural order, then the order the stamps were added in.
struct ListKey
{
    QByteArray country;
    QByteArray catalogue;
    QByteArray number;
    qint64 num = 0;
    bool operator<(const ListKey &other) const
    {
        return std::tie(country, catalogue, number, num) <
               std::tie(other.country, other.catalogue, other.number, other.num);
    }
};

template <typename T, typename StampOf> void sortAsList(std::vector<T> &items, StampOf stampOf)
{
    // Countries and catalogues are few beside the stamps: each text's key is made once.
    QHash<QString, QByteArray> textKeys;
    const auto textKey = [&](const QString &text) {
        auto found = textKeys.constFind(text);
        if (found == textKeys.cend())
            found = textKeys.insert(text, Collation::sortKey(text));
        return *found;
    };
    std::vector<std::pair<ListKey, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Stamp &stamp = stampOf(items[i]);
        keys.emplace_back(ListKey{textKey(stamp.country), textKey(stamp.catalogue),
                                  Collation::naturalSortKey(stamp.number), stamp.num},
                          i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto &[key, index] : keys)
        sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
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

} // namespace Statistics

Statistics::Figures Collection::overviewStatistics()
{
    using namespace Statistics;
    const TTable &stamps = *m_dm.FrimAllTable;
    Figures figures;
    GroupMap countries;
    GroupMap catalogues;
    qint64 valueUnits = 0;
    qint64 conditionUnits[3] = {0, 0, 0};
    Statistics::Condition *conditions[3] = {&figures.unused, &figures.used, &figures.uncancelled};
    // Country and catalogue together, with the totals and the copies of each condition.
    stamps.Aggregate(
        u"Land, Katalog, COUNT(*), SUM(%1), %2, "
        "SUM(Ubrugt > 0), SUM(IFNULL(Ubrugt, 0)), "
        "SUM(albumino_scaled(VaerdiUbrugt, 10000 * IFNULL(Ubrugt, 0))), "
        "SUM(Stemplet > 0), SUM(IFNULL(Stemplet, 0)), "
        "SUM(albumino_scaled(VaerdiStemplet, 10000 * IFNULL(Stemplet, 0))), "
        "SUM(Ustemplet > 0), SUM(IFNULL(Ustemplet, 0)), "
        "SUM(albumino_scaled(VaerdiUstemplet, 10000 * IFNULL(Ustemplet, 0)))"_s.arg(kCopies,
                                                                                    kValueUnits),
        u"GROUP BY +Land, Katalog"_s, [&](const std::vector<QVariant> &row) {
            const GroupSums sums{row[2].toLongLong(), row[3].toLongLong(), row[4].toLongLong()};
            addTo(countries, row[0].toString(), sums);
            addTo(catalogues, row[1].toString(), sums);
            figures.stamps += sums.stamps;
            figures.copies += sums.copies;
            valueUnits += sums.units;
            for (int c = 0; c < 3; ++c) {
                conditions[c]->stamps += row[size_t(5 + 3 * c)].toLongLong();
                conditions[c]->copies += row[size_t(6 + 3 * c)].toLongLong();
                conditionUnits[c] += row[size_t(7 + 3 * c)].toLongLong();
            }
        });
    figures.value = money(valueUnits);
    for (int c = 0; c < 3; ++c)
        conditions[c]->value = money(conditionUnits[c]);
    figures.countries = groupsOf(countries);
    figures.catalogues = groupsOf(catalogues);

    // Kind, quality and decade together: few of each, so few groups of the three.
    GroupMap kinds;
    GroupMap qualities;
    std::map<int, GroupSums> decades; // 0: without a year, last
    stamps.Aggregate(
        u"Art, Kvalitet, "
        "CASE WHEN CAST(Aarstal AS INTEGER) > 0 THEN CAST(Aarstal AS INTEGER) / 10 * 10 END, "
        "COUNT(*), SUM(%1), %2"_s.arg(kCopies, kValueUnits),
        u"GROUP BY +Art, Kvalitet, 3"_s, [&](const std::vector<QVariant> &row) {
            const GroupSums sums{row[3].toLongLong(), row[4].toLongLong(), row[5].toLongLong()};
            addTo(kinds, row[0].toString(), sums);
            addTo(qualities, row[1].toString(), sums);
            GroupSums &decade = decades[row[2].isNull() ? 0 : row[2].toInt()];
            decade.stamps += sums.stamps;
            decade.copies += sums.copies;
            decade.units += sums.units;
        });
    figures.kinds = groupsOf(kinds);
    figures.qualities = groupsOf(qualities);
    for (const auto &[decade, sums] : decades)
        if (decade != 0)
            figures.decades.push_back(
                {QString::number(decade), sums.stamps, sums.copies, money(sums.units)});
    if (const auto none = decades.find(0); none != decades.end())
        figures.decades.push_back(
            {QString(), none->second.stamps, none->second.copies, money(none->second.units)});

    // The texts of acquisition are few beside the stamps: each is read as a year here.
    std::map<int, std::pair<qint64, qint64>> years; // stamps and value units
    stamps.Aggregate(u"Anskaffet, COUNT(*), %1"_s.arg(kValueUnits), u"GROUP BY Anskaffet"_s,
                     [&](const std::vector<QVariant> &row) {
                         auto &year = years[acquisitionYear(row[0].toString())];
                         year.first += row[1].toLongLong();
                         year.second += row[2].toLongLong();
                     });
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

    stamps.Aggregate(
        kStampFields,
        u"ORDER BY albumino_scaled(Ialt, 10000) DESC, Num LIMIT %1"_s.arg(kMostValuable),
        [&](const std::vector<QVariant> &row) {
            if (row.size() == kStampFieldCount)
                figures.mostValuable.push_back(stampOf(row));
        });
    return figures;
}

Statistics::WantList Collection::overviewWantList()
{
    using namespace Statistics;
    const TTable &stamps = *m_dm.FrimAllTable;
    WantList list;
    // A stamp without copies has no total: it is worth what one copy is in the catalogue.
    QString wantedFields = kStampFields;
    wantedFields.replace(u"albumino_scaled(Ialt, 10000)"_s,
                         u"albumino_scaled(COALESCE(NULLIF(VaerdiUbrugt, 0), "
                         "NULLIF(VaerdiStemplet, 0), VaerdiUstemplet), 10000)"_s);
    stamps.Aggregate(
        wantedFields,
        u"IFNULL(Ubrugt, 0) <= 0 AND IFNULL(Stemplet, 0) <= 0 AND IFNULL(Ustemplet, 0) <= 0"_s,
        QString(), [&](const std::vector<QVariant> &row) { list.stamps.push_back(stampOf(row)); });
    sortAsList(list.stamps, [](const Stamp &stamp) -> const Stamp & { return stamp; });

    // Every listed stamp, wanted or not, has its catalogue number; each different one once.
    std::map<std::pair<QString, QString>, QStringList> numbers;
    stamps.Aggregate(u"Land, Katalog, Katalognr"_s, u"GROUP BY +Land, +Katalog, Katalognr"_s,
                     [&](const std::vector<QVariant> &row) {
                         numbers[{row[0].toString(), row[1].toString()}].append(row[2].toString());
                     });
    for (const auto &[group, groupNumbers] : numbers) {
        Gaps gaps;
        gaps.country = group.first;
        gaps.catalogue = group.second;
        gaps.missing = gapsOf(groupNumbers, &gaps.count);
        if (gaps.count > 0)
            list.gaps.push_back(std::move(gaps));
    }
    std::vector<std::pair<std::pair<QByteArray, QByteArray>, size_t>> order;
    for (size_t i = 0; i < list.gaps.size(); ++i)
        order.push_back(
            {{Collation::sortKey(list.gaps[i].country), Collation::sortKey(list.gaps[i].catalogue)},
             i});
    std::sort(order.begin(), order.end());
    std::vector<Gaps> sorted;
    sorted.reserve(order.size());
    for (const auto &entry : order)
        sorted.push_back(std::move(list.gaps[entry.second]));
    list.gaps = std::move(sorted);
    return list;
}

std::vector<Statistics::Swap> Collection::overviewSwapList()
{
    using namespace Statistics;
    std::vector<Swap> swaps;
    m_dm.FrimAllTable->Aggregate(
        kStampFields +
            u", Ubrugt, Stemplet, Ustemplet, "
            "IFNULL(albumino_scaled(VaerdiUbrugt, 10000 * MAX(IFNULL(Ubrugt, 0) - 1, 0)), 0) + "
            "IFNULL(albumino_scaled(VaerdiStemplet, 10000 * MAX(IFNULL(Stemplet, 0) - 1, 0)), 0) + "
            "IFNULL(albumino_scaled(VaerdiUstemplet, 10000 * MAX(IFNULL(Ustemplet, 0) - 1, 0)), 0)"_s,
        u"Ubrugt > 1 OR Stemplet > 1 OR Ustemplet > 1"_s, QString(),
        [&](const std::vector<QVariant> &row) {
            Swap swap;
            swap.stamp = stampOf(row);
            // Only the copies beyond the first count; none of a condition counts nothing.
            const auto surplus = [](const QVariant &count) {
                return std::max(count.toInt() - 1, 0);
            };
            swap.unused = surplus(row[kStampFieldCount]);
            swap.used = surplus(row[kStampFieldCount + 1]);
            swap.uncancelled = surplus(row[kStampFieldCount + 2]);
            swap.value = money(row[kStampFieldCount + 3].toLongLong());
            swaps.push_back(std::move(swap));
        });
    sortAsList(swaps, [](const Swap &swap) -> const Stamp & { return swap.stamp; });
    return swaps;
}
