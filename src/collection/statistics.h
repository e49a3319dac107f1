#pragma once

// The collection at a glance: figures over the stamps the overview lists, the stamps still
// wanted with the gaps in their catalogue numbers, and the copies to swap. All of it is read
// in a few queries over the listed stamps and changes nothing.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TKeptColumns;
class TTable;

namespace Statistics {

// A stamp's value is its total ("Ialt"); its copies are its unused, cancelled and
// uncancelled copies together.
struct Group
{
    QString name; // empty: the stamps without one (shown as "ukendt")
    qint64 stamps = 0;
    qint64 copies = 0;
    double value = 0;
};

// The copies of one condition and their value (count × value of one copy).
struct Condition
{
    qint64 stamps = 0; // with at least one copy of the condition
    qint64 copies = 0;
    double value = 0;
};

// The stamps acquired in a year, and the collection as it stood at its end.
struct Growth
{
    int year = 0; // 0: acquired when, nobody can read
    qint64 stamps = 0;
    double value = 0;
    // Running totals, the unknown year left out: year 0 has those of the last known year.
    qint64 stampsSoFar = 0;
    double valueSoFar = 0;
};

struct Stamp
{
    qint64 num = 0;
    QString country;
    QString catalogue;
    QString number; // the catalogue number
    QString motif;
    int year = 0; // Aarstal, 0 when empty
    double value = 0;
};

struct Figures
{
    qint64 stamps = 0;
    qint64 copies = 0;
    double value = 0;
    // Largest value first, then by name; the groups without a name last.
    std::vector<Group> countries;
    std::vector<Group> catalogues;
    std::vector<Group> kinds;
    std::vector<Group> qualities;
    // By decade of issue ("1950" stands for 1950-1959), oldest first, without a year last.
    std::vector<Group> decades;
    Condition unused;
    Condition used;
    Condition uncancelled;
    // By year of acquisition, oldest first; the stamps of an unreadable date last (year 0).
    std::vector<Growth> growth;
    // The 25 most valuable stamps, the most valuable first.
    std::vector<Stamp> mostValuable;
};

// The year a collector's text of acquisition names: "12-03-1998", "12.3.98", "1998",
// "marts 1998", "March 1998", "1998-03-12"; 0 when it names none. Two-digit years are 19xx
// when above the present year's last two digits, else 20xx.
int acquisitionYear(const QString &text);

// The catalogue numbers missing within a country's catalogue, between its lowest and
// highest number, as a collector writes them: "41, 57-59".
struct Gaps
{
    QString country;
    QString catalogue;
    QString missing;
    int count = 0; // the numbers missing
};

struct WantList
{
    // Per country and catalogue, in the catalogue numbers' natural order ("2" before "10",
    // "12" before "12a").
    // A wanted stamp's value is what one copy is worth in the catalogue: unused, else
    // cancelled, else uncancelled.
    std::vector<Stamp> stamps;
    std::vector<Gaps> gaps;
};

// The numbers missing between the lowest and highest of `numbers` (catalogue numbers of one
// country and catalogue): whole numbers not there, written in ranges; a number with letters
// ("12a") only counts as its number's presence. Numbers that are no numbers are left out.
// The number of a catalogue number is its first run of digits ("007" is 7, "AFA 12" is 12,
// "12a" and "12-13" are 12); the rest is ignored. When the numbers span more than 100,000
// (a typing error such as 9999999), the missing ones are only counted, not listed.
QString gapsOf(const QStringList &numbers, int *count = nullptr);

// A stamp with more than one copy of a condition: the copies beyond the first of each, and
// their value.
struct Swap
{
    Stamp stamp;
    int unused = 0;
    int used = 0;
    int uncancelled = 0;
    double value = 0;
};

// Counts the figures and lists over stamps given by their keys, from a copy of the stamp
// fields they need that is kept in memory and follows every save: read once, in steps, and
// then each figure is a pass over memory, quick at a million stamps.
struct Listed;

class Counter
{
public:
    explicit Counter(TTable &stamps);
    ~Counter();
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;

    // Brings the copy in line with the stamp file, reading at most about `stamps` of it
    // (only the first time, and after another program wrote the file); true when current.
    bool catchUp(int stamps);
    // How much of the stamp file a copy being read has, from 0 to 1.
    double readFraction() const;

    // Each over the stamps of these keys as the copy has them: call catchUp first.
    Figures figures(const std::vector<qint64> &keys);
    WantList wantList(const std::vector<qint64> &keys);
    std::vector<Swap> swapList(const std::vector<qint64> &keys);

private:
    struct Texts;
    void forgetTextsOfOldCopy();
    std::vector<int> listedSlots(const std::vector<qint64> &keys) const;
    Stamp stampAt(int slot, double value);
    Listed listedAt(int slot);
    Stamp stampOf(const Listed &listed);
    // The order of the want and swap lists: positions into `items`.
    std::vector<quint32> listOrder(const std::vector<Listed> &items);

    std::unique_ptr<TKeptColumns> m_columns;
    std::unique_ptr<Texts> m_texts;
};

} // namespace Statistics
