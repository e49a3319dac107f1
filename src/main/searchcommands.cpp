// The main window's commands that choose what the overview lists beyond its selection lists:
// "Avanceret søgning..." and the saved lists. The collection does the work; these ask and
// show.

#include "mainform.h"

#include "data/statustext.h"
#include "exportheadings.h"
#include "languagetexts.h"
#include "localization/qlanguagesource.h"
#include "overview/conditionsform.h"
#include "ui_mainform.h"

#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

void TMainForm::AvanceretSoegning1Click()
{
    const int language = m_languageSource->ActiveLanguage();
    QList<ConditionField> fields;
    for (const QString &name : exportHeadingFields())
        fields.append({name, exportHeading(name, language)});
    const std::optional<Conditions> chosen = ConditionsForm::ask(
        languageTexts(language).conditions, fields, m_collection.overviewConditions(), this);
    if (!chosen)
        return;
    m_collection.setOverviewConditions(*chosen);
    showOverviewListed();
}

void TMainForm::showOverviewListed()
{
    // As a click on the page's tab: the overview shows its status text and totals.
    m_ui->PageControl1->setCurrentWidget(m_ui->TabSheet3);
    // "Vis alle" is checked while it is what the overview shows, and can be clicked to end
    // conditions as it ends a selection.
    if (m_ui->RadioButton1->isChecked() != m_collection.overviewUnselected()) {
        const QSignalBlocker quiet(m_ui->RadioButton1);
        m_ui->RadioButton1->setAutoExclusive(false);
        m_ui->RadioButton1->setChecked(m_collection.overviewUnselected());
        m_ui->RadioButton1->setAutoExclusive(true);
    }
    setStatusText(StatusText::danish(m_dm.FrimAllTable->RecordCount()));
    showCurrentTotals();
}
