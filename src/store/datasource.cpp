/*
 * Keeps the two-way registrations between tables, data sources, data links and detail tables, and
 * passes a table's events on to them. A link joins a source through setDataSource, a source joins
 * its table through setDataSet, and a detail table joins its master's source through addDetail.
 * Both destructors unregister, so neither side keeps a pointer to a destroyed object. notify is
 * the one path for a table's events: details follow most events, links and callbacks only while
 * the table's controls are enabled.
 */
#include "datasource.h"

#include "table.h"

#include <QVarLengthArray>

#include <algorithm>

TDataLink::~TDataLink()
{
    setDataSource(nullptr);
}

void TDataLink::setDataSource(TDataSource *source)
{
    // The early return also keeps a link from being added twice, since addLink does not check for
    // duplicates.
    if (m_source == source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
}

TTable *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    // These loops walk copies: setDataSource(nullptr) calls removeLink, which erases from the
    // vector being walked.
    for (TTable *detail : std::vector<TTable *>(m_details))
        detail->setMasterSource(nullptr);
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->setDataSource(nullptr);
    setDataSet(nullptr);
}

void TDataSource::setDataSet(TTable *table)
{
    if (m_dataSet == table)
        return;
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet = table;
    if (m_dataSet)
        m_dataSet->addSource(this);
    notify(TDataEvent::ActiveChanged, nullptr, true);
}

TDataSetState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : TDataSetState::Inactive;
}

void TDataSource::addLink(TDataLink *link)
{
    m_links.push_back(link);
}

void TDataSource::removeLink(TDataLink *link)
{
    std::erase(m_links, link);
}

void TDataSource::addDetail(TTable *detail)
{
    // Duplicates are ignored here, unlike addLink, which relies on setDataSource's own check.
    if (std::find(m_details.begin(), m_details.end(), detail) == m_details.end())
        m_details.push_back(detail);
}

void TDataSource::removeDetail(TTable *detail)
{
    std::erase(m_details, detail);
}

void TDataSource::tableDestroyed()
{
    // The table is going away, so it is not told through removeSource.
    m_dataSet = nullptr;
    notify(TDataEvent::ActiveChanged, nullptr, true);
}

void TDataSource::notify(TDataEvent event, TField *field, bool controlsEnabled)
{
    // UpdateRecord reaches the links only, whatever controlsEnabled is; details and callbacks
    // never hear it.
    if (event == TDataEvent::UpdateRecord) {
        // Typed text must reach the record even while a walk keeps the controls quiet.
        for (TDataLink *link : QVarLengthArray<TDataLink *, 16>(m_links.begin(), m_links.end()))
            if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
                link->dataEvent(event, field);
        return;
    }
    // Details are told even with controls disabled; only state and single-field changes leave them
    // alone.
    if (event != TDataEvent::StateChanged && event != TDataEvent::FieldChanged)
        for (TTable *detail : QVarLengthArray<TTable *, 4>(m_details.begin(), m_details.end()))
            detail->masterChanged();
    if (!controlsEnabled)
        return;
    // Copies: a link may detach itself or others while it is told.
    for (TDataLink *link : QVarLengthArray<TDataLink *, 16>(m_links.begin(), m_links.end()))
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->dataEvent(event, field);
    // ActiveChanged runs neither callback.
    if (event == TDataEvent::StateChanged) {
        if (OnStateChange)
            OnStateChange(*this);
    } else if (event != TDataEvent::ActiveChanged) {
        if (OnDataChange)
            OnDataChange(*this, field);
    }
}

std::optional<QString> TDataSource::shownText(const QString &fieldName) const
{
    // The first link that answers wins, in the order links joined.
    for (const TDataLink *link : m_links)
        if (std::optional<QString> text = link->shownText(fieldName))
            return text;
    return std::nullopt;
}

bool TDataSource::focusControl(const QString &fieldName)
{
    // A link may go while another takes the focus: walk a copy.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        if (link->takeFocus(fieldName))
            return true;
    return false;
}
