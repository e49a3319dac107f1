// "Tilføj serie..." on the stamp page: the window asks for the series, the collection adds its
// stamps, and the page shows the first of them.

#include "mainform.h"

#include "data/dm.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "messages/messages.h"
#include "overview/seriesform.h"
#include "ui_mainform.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList valuesOf(TTable &list)
{
    QStringList values;
    if (!list.Active())
        return values;
    for (int row = 0; row < list.RecordCount(); ++row)
        values.append(list.valueAt(row, 0).toString());
    return values;
}

} // namespace

void TMainForm::TilfoejSerie1Click()
{
    const LanguageTexts &language = languageTexts(m_languageSource->ActiveLanguage());
    if (!m_dm.LandTable->Active() || m_dm.LandTable->IsEmpty()) {
        Messages::showInformation(language.noCountry);
        return;
    }
    m_dm.FrimTable->CheckBrowseMode();
    const SeriesChoices choices{valuesOf(*m_dm.KataTable), valuesOf(*m_dm.SerieTable),
                                valuesOf(*m_dm.ArtTable), valuesOf(*m_dm.TypeTable)};
    const std::optional<Collection::Series> series =
        SeriesForm::ask(language.addingSeries, choices, this);
    if (!series)
        return;
    const QStringList added = m_collection.addSeries(*series);
    if (added.isEmpty()) {
        Messages::showInformation(language.addingSeries.allPresent);
        return;
    }
    // The first stamp of the series, ready to be filled in (its last, where another
    // catalogue has the same number).
    TTable &stamps = *m_dm.FrimTable;
    const QVariant last = m_dm.FrimTableNum->AsString();
    if (!stamps.Locate(u"Katalognr"_s, added.first()) ||
        m_dm.FrimTableKatalog->AsString() != series->catalogue)
        stamps.Locate(u"Num"_s, last);
    Billede();
}
