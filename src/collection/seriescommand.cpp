// "Tilføj serie...": the stamps of an issue laid out at once, one per catalogue number, as
// one step.

#include "collection.h"

#include "data/dm.h"

#include <QRegularExpression>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

QStringList Collection::seriesNumbers(const QString &first, const QString &last)
{
    // The number between a text before it and one after it, which the range keeps.
    static const QRegularExpression parts(u"^(\\D*)(\\d{1,9})(\\D*)$"_s);
    const QRegularExpressionMatch from = parts.match(first.trimmed());
    const QRegularExpressionMatch to = parts.match(last.trimmed());
    if (!from.hasMatch() || !to.hasMatch() || from.captured(1) != to.captured(1) ||
        from.captured(3) != to.captured(3))
        return {};
    const qint64 start = from.captured(2).toLongLong();
    const qint64 end = to.captured(2).toLongLong();
    if (end < start || end - start >= kMaxSeriesStamps)
        return {};
    // "007" to "012" keeps its leading zeros.
    const qsizetype width = from.captured(2).startsWith(u'0') ? from.captured(2).size() : 0;
    QStringList numbers;
    for (qint64 number = start; number <= end; ++number)
        numbers.append(from.captured(1) + QString::number(number).rightJustified(width, u'0') +
                       from.captured(3));
    return numbers;
}

QStringList Collection::addSeries(const Series &series)
{
    TTable &countries = *m_dm.LandTable;
    TTable &stamps = *m_dm.FrimTable;
    if (!countries.Active() || countries.IsEmpty())
        throw ENoCurrentStamp();
    stamps.CheckBrowseMode();
    // The numbers the country has already in that catalogue stay as they are.
    QSet<QString> present;
    const int catalogue = m_dm.FrimTableKatalog->Index();
    const int number = m_dm.FrimTableKatalognr->Index();
    for (int row = 0; row < stamps.RecordCount(); ++row)
        if (stamps.valueAt(row, catalogue)
                .toString()
                .compare(series.catalogue.trimmed(), Qt::CaseInsensitive) == 0)
            present.insert(stamps.valueAt(row, number).toString().trimmed());
    QStringList added;
    HistoryStep step;
    step.kind = Change::Kind::SeriesAdded;
    step.what = u"%1 %2-%3"_s.arg(series.catalogue.trimmed(), series.first.trimmed(),
                                  series.last.trimmed());
    m_gathering = std::move(step);
    // What was saved before a failure stays saved, and is the step.
    const auto keep = qScopeGuard([this] {
        if (m_gathering && !m_gathering->records.empty())
            m_history.add(std::move(*m_gathering));
        m_gathering.reset();
        Q_EMIT historyChanged();
    });
    const auto set = [](TField *field, const QString &text) {
        if (!text.trimmed().isEmpty())
            field->setAsString(text.trimmed());
    };
    for (const QString &catalogueNumber : seriesNumbers(series.first, series.last)) {
        if (present.contains(catalogueNumber))
            continue;
        stamps.Append();
        set(m_dm.FrimTableKatalog, series.catalogue);
        set(m_dm.FrimTableKatalognr, catalogueNumber);
        set(m_dm.FrimTableSerie, series.series);
        set(m_dm.FrimTableAarstal, series.year);
        set(m_dm.FrimTableArt, series.kind);
        set(m_dm.FrimTableType, series.type);
        stamps.Post();
        added.append(catalogueNumber);
    }
    return added;
}
