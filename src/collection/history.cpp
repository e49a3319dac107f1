/*
 * Bounded undo list: a new step drops the steps taken back, and the oldest goes past kSteps.
 */
#include "history.h"

void History::add(HistoryStep step)
{
    m_steps.erase(m_steps.begin() + qsizetype(m_taken), m_steps.end());
    m_steps.push_back(std::move(step));
    if (m_steps.size() > kSteps)
        m_steps.pop_front();
    m_taken = m_steps.size();
}

void History::clear()
{
    m_steps.clear();
    m_taken = 0;
}
