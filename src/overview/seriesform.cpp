/*
 * Builds the "Tilføj serie" dialog from its texts and pick lists, and checks what is typed before
 * the dialog may close. The Add button runs series(), which accepts the dialog only when the
 * catalogue-number range yields numbers and the year is blank or from 1 to 9999. Otherwise it
 * shows the reason and leaves the dialog open. ask() runs the dialog modally and, once it is
 * accepted, reads the series again from the same edits. The texts are held by reference, so they
 * must outlive the dialog.
 */
#include "seriesform.h"

#include "messages/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each pick list starts with an empty entry, selected, so a value stays blank until one is chosen.
// The list stays editable so that any value can be typed, and NoInsert keeps typed values out of
// the list.
QComboBox *choiceOf(const QStringList &values, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItem(QString());
    box->addItems(values);
    box->setCurrentIndex(0);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(18);
    return box;
}

} // namespace

SeriesForm::SeriesForm(const SeriesTexts &texts, const SeriesChoices &choices, QWidget *parent)
    : QDialog(parent), m_texts(texts)
{
    setWindowTitle(texts.title);
    auto *layout = new QVBoxLayout(this);
    auto *introduction = new QLabel(texts.introduction, this);
    introduction->setWordWrap(true);
    layout->addWidget(introduction);
    auto *form = new QFormLayout;
    m_catalogue = choiceOf(choices.catalogues, this);
    form->addRow(texts.catalogue, m_catalogue);
    auto *range = new QHBoxLayout;
    m_first = new QLineEdit(this);
    m_last = new QLineEdit(this);
    for (QLineEdit *edit : {m_first, m_last})
        edit->setMaxLength(20);
    auto *lastLabel = new QLabel(texts.last, this);
    lastLabel->setBuddy(m_last);
    range->addWidget(m_first);
    range->addWidget(lastLabel);
    range->addWidget(m_last);
    form->addRow(texts.first, range);
    m_series = choiceOf(choices.series, this);
    form->addRow(texts.series, m_series);
    m_year = new QLineEdit(this);
    m_year->setMaxLength(4);
    form->addRow(texts.year, m_year);
    m_kind = choiceOf(choices.kinds, this);
    form->addRow(texts.kind, m_kind);
    m_type = choiceOf(choices.types, this);
    form->addRow(texts.type, m_type);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    m_add = buttons->addButton(texts.add, QDialogButtonBox::AcceptRole);
    buttons->addButton(texts.cancel, QDialogButtonBox::RejectRole);
    m_add->setDefault(true);
    layout->addWidget(buttons);
    // Accepting goes through series(), so a range or year that fails its check keeps the dialog
    // open with the error shown, instead of closing it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (series())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_catalogue->setFocus();
}

std::optional<Collection::Series> SeriesForm::series()
{
    Collection::Series series{m_catalogue->currentText().trimmed(),
                              m_first->text().trimmed(),
                              m_last->text().trimmed(),
                              m_series->currentText().trimmed(),
                              m_year->text().trimmed(),
                              m_kind->currentText().trimmed(),
                              m_type->currentText().trimmed()};
    // An empty list from seriesNumbers covers both a missing range and an unusable one, and the
    // message quotes kMaxSeriesStamps. The focus goes to the first-number edit when it is blank,
    // otherwise to the last-number edit.
    if (Collection::seriesNumbers(series.first, series.last).isEmpty()) {
        Messages::showError(m_texts.noRange.arg(Collection::kMaxSeriesStamps));
        (series.first.isEmpty() ? m_first : m_last)->setFocus();
        return std::nullopt;
    }
    // A blank year is allowed: toInt fails on an empty string, so the check on number only matters
    // once something is typed. For example "19a5" fails the conversion and "0" fails the range,
    // and both are selected for retyping.
    bool number = true;
    const int year = series.year.toInt(&number);
    if (!series.year.isEmpty() && (!number || year < 1 || year > 9999)) {
        Messages::showError(m_texts.yearNotNumber.arg(series.year));
        m_year->setFocus();
        m_year->selectAll();
        return std::nullopt;
    }
    return series;
}

std::optional<Collection::Series> SeriesForm::ask(const SeriesTexts &texts,
                                                  const SeriesChoices &choices, QWidget *parent)
{
    // series() is read after exec() returns; the edits still hold the accepted values because the
    // form lives until ask returns.
    SeriesForm form(texts, choices, parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.series();
}
