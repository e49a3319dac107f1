#pragma once

#include "collection/change.h"

#include <QString>

#include <deque>
#include <vector>

class TTable;

// One step the collector can take back and take again: the records one change wrote, as the
// table engine committed them, with the pick-list values a stamp's save added.
struct HistoryStep
{
    Change::Kind kind = Change::Kind::StampChanged; // of the change that names the step
    QString what; // the stamp ("AFA 12") or the pick-list value, as the step's name says it
    struct Record
    {
        TTable *table = nullptr;
        TRecordChange change;
    };
    std::vector<Record> records; // in the order they were committed
    // A country renamed by the step: its stamps took the new name with it.
    QString renamedFrom;
    QString renamedTo;
    // The pictures a picture step changed ("17.jpg", "17-2.jpg"): copies of each file before
    // and after (none when there was no file), kept while the program runs, and its caption.
    struct Picture
    {
        QString name;
        bool fileChanged = true; // false: only its caption did
        QString before;
        QString after;
        QString captionBefore;
        QString captionAfter;
    };
    std::vector<Picture> pictures;
};

// The steps taken while the program runs, the newest last, and how many of them are taken.
class History
{
public:
    // At least this many steps are kept; older ones go.
    static constexpr size_t kSteps = 1000;

    // A new step: those taken back before it can no longer be taken again.
    void add(HistoryStep step);
    const HistoryStep *toUndo() const { return m_taken ? &m_steps[m_taken - 1] : nullptr; }
    // The step just taken gets one more record: what the rules wrote after it.
    void addToLast(HistoryStep::Record record) { m_steps.back().records.push_back(record); }
    const HistoryStep *toRedo() const
    {
        return m_taken < m_steps.size() ? &m_steps[m_taken] : nullptr;
    }
    void undone() { --m_taken; }
    void redone() { ++m_taken; }
    void clear();

private:
    std::deque<HistoryStep> m_steps;
    size_t m_taken = 0;
};
