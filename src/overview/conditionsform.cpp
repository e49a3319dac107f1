/*
 * A dialog where the user builds search conditions row by row. Each row picks a field, which is
 * one of the given fields or one of the picture and copies entries, then a test that suits it and
 * one or two values. addRow makes a row's widgets and connects its field choice to showTestsOf,
 * which refills the tests and calls showValuesOf to show the value boxes the test needs. On
 * Search, conditions() reads the rows back and accepts only when every number reads. ask runs the
 * dialog and then reads the rows once more. m_rows holds the rows in display order, and removeRow
 * keeps it matched to the widgets.
 */
#include "conditionsform.h"

#include "messages/messages.h"
#include "store/numbertext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

using Test = Condition::Test;

// What the field choice holds beside the stamp fields.
constexpr char16_t kPictureChoice[] = u"#billede";
constexpr char16_t kCopiesChoice[] = u"#eksemplarer";

// Any test other than the two picture tests maps to the copies entry, so this is called only for
// tests that are not on a field.
QString choiceOf(Test test)
{
    if (test == Test::HasPicture || test == Test::HasNoPicture)
        return QString::fromUtf16(kPictureChoice);
    return QString::fromUtf16(kCopiesChoice);
}

} // namespace

ConditionsForm::ConditionsForm(const ConditionsTexts &texts, QList<ConditionField> fields,
                               const Conditions &current, QWidget *parent)
    : QDialog(parent), m_texts(texts), m_fields(std::move(fields))
{
    setWindowTitle(texts.title);
    setObjectName(u"ConditionsForm"_s);
    auto *layout = new QVBoxLayout(this);

    auto *joinLine = new QHBoxLayout;
    auto *showLabel = new QLabel(texts.show, this);
    m_join = new QComboBox(this);
    m_join->setObjectName(u"Join"_s);
    m_join->addItems({texts.all, texts.any});
    // Index 0 stands for all and 1 for any, as conditions() reads it back.
    m_join->setCurrentIndex(current.any ? 1 : 0);
    m_join->setAccessibleName(texts.show);
    showLabel->setBuddy(m_join);
    joinLine->addWidget(showLabel);
    joinLine->addWidget(m_join);
    joinLine->addStretch();
    layout->addLayout(joinLine);

    // The rows scroll when there are more than the window shows.
    auto *rowsHolder = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    // The trailing stretch keeps the rows at the top. addRow inserts each new row just before it.
    m_rowsLayout->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(rowsHolder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    auto *addLine = new QHBoxLayout;
    m_add = new QPushButton(texts.add, this);
    m_add->setObjectName(u"Add"_s);
    // Without auto-default, Enter in a value box presses the default Search button rather than
    // Add.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { addRow().field->setFocus(); });
    addLine->addWidget(m_add);
    addLine->addStretch();
    layout->addLayout(addLine);

    auto *buttons = new QDialogButtonBox(this);
    m_search = buttons->addButton(texts.search, QDialogButtonBox::AcceptRole);
    m_search->setObjectName(u"Search"_s);
    m_search->setDefault(true);
    m_clear = buttons->addButton(texts.clear, QDialogButtonBox::ResetRole);
    m_clear->setObjectName(u"Clear"_s);
    m_clear->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(texts.cancel, QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // When reading fails, conditions() has already shown an error and focused the box, and the
        // dialog stays open.
        if (conditions())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // "Ryd" empties the window: a search then lists every stamp of the selection again.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Each removeRow erases the front entry, so the loop ends. One empty row is then added, so
        // the form always keeps a row.
        while (!m_rows.empty())
            removeRow(m_rows.front().widget);
        addRow();
    });
    layout->addWidget(buttons);

    for (const Condition &condition : current.list)
        showCondition(condition, addRow());
    if (m_rows.empty())
        addRow();
    resize(760, 320);
}

ConditionsForm::~ConditionsForm() = default;

ConditionsForm::Row &ConditionsForm::addRow()
{
    Row row;
    row.widget = new QWidget;
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    row.field = new QComboBox(row.widget);
    for (const ConditionField &field : m_fields)
        row.field->addItem(field.caption, field.name);
    // The two entries after the separator carry the choice constants as data, where fields carry
    // their names.
    row.field->insertSeparator(row.field->count());
    row.field->addItem(m_texts.picture, QString::fromUtf16(kPictureChoice));
    row.field->addItem(m_texts.copies, QString::fromUtf16(kCopiesChoice));
    // Every entry shows without scrolling.
    row.field->setMaxVisibleItems(row.field->count());
    row.test = new QComboBox(row.widget);
    row.value = new QLineEdit;
    row.andLabel = new QLabel(m_texts.and_);
    row.upTo = new QLineEdit;
    row.remove = new QPushButton(m_texts.remove, row.widget);
    row.remove->setAutoDefault(false);
    // Rows are numbered from 1 by their position when made.
    const int number = int(m_rows.size()) + 1;
    row.field->setAccessibleName(u"%1 %2"_s.arg(m_texts.title).arg(number));
    row.value->setAccessibleName(u"%1 %2"_s.arg(m_texts.search).arg(number));
    // What the test looks for takes the same room whether it is one value or two, so that
    // the fields and tests of all rows stand in line.
    auto *values = new QWidget(row.widget);
    auto *valuesLine = new QHBoxLayout(values);
    valuesLine->setContentsMargins(0, 0, 0, 0);
    valuesLine->addWidget(row.value, 1);
    valuesLine->addWidget(row.andLabel);
    valuesLine->addWidget(row.upTo, 1);
    line->addWidget(row.field, 3);
    line->addWidget(row.test, 3);
    line->addWidget(values, 4);
    line->addWidget(row.remove);
    m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row.widget);
    m_rows.push_back(row);

    QWidget *widget = row.widget;
    // The row's entry is looked up again by its widget at each signal, since rows are added and
    // removed after this one is made.
    const auto find = [this, widget]() -> Row & {
        return *std::find_if(m_rows.begin(), m_rows.end(),
                             [widget](const Row &each) { return each.widget == widget; });
    };
    connect(row.field, &QComboBox::currentIndexChanged, this,
            [this, find] { showTestsOf(find()); });
    connect(row.test, &QComboBox::currentIndexChanged, this,
            [this, find] { showValuesOf(find()); });
    connect(row.remove, &QPushButton::clicked, this, [this, widget] {
        removeRow(widget);
        // Removing the last row brings a new empty one, so the form never has none.
        if (m_rows.empty())
            addRow().field->setFocus();
    });
    showTestsOf(m_rows.back());
    return m_rows.back();
}

void ConditionsForm::showTestsOf(Row &row)
{
    const QString field = row.field->currentData().toString();
    QList<Test> tests;
    if (field == QStringView(kPictureChoice))
        tests = {Test::HasPicture, Test::HasNoPicture};
    else if (field == QStringView(kCopiesChoice))
        tests = {Test::NoCopies, Test::SeveralCopies};
    else
        tests = {Test::Contains, Test::Is,   Test::BeginsWith, Test::IsEmpty,
                 Test::Equal,    Test::Less, Test::Greater,    Test::Between};
    // The previous test is kept where the new field offers it. Going from one field to another
    // with Equal chosen keeps Equal; going to the picture entry falls back to index 0.
    const QVariant before = row.test->currentData();
    {
        // Blocking signals stops clear and the refill from calling showValuesOf midway; it is
        // called once at the end.
        const QSignalBlocker quiet(row.test);
        row.test->clear();
        for (Test test : tests)
            row.test->addItem(m_texts.tests.value(int(test)), int(test));
        // A field chosen anew keeps the test chosen, where it has it.
        const int kept = row.test->findData(before);
        row.test->setCurrentIndex(kept >= 0 ? kept : 0);
    }
    showValuesOf(row);
}

void ConditionsForm::showValuesOf(const Row &row)
{
    const auto test = Test(row.test->currentData().toInt());
    // The first box shows for text and number tests; the second box and its label show only for
    // Between.
    row.value->setVisible(Condition::onText(test) || Condition::onNumber(test));
    row.andLabel->setVisible(test == Test::Between);
    row.upTo->setVisible(test == Test::Between);
}

void ConditionsForm::removeRow(QWidget *widget)
{
    // Dropped from m_rows first, then hidden at once. Deletion waits for the event loop, because
    // the click of the row's own remove button may still be in progress.
    std::erase_if(m_rows, [widget](const Row &row) { return row.widget == widget; });
    widget->hide();
    widget->deleteLater();
}

void ConditionsForm::showCondition(const Condition &condition, Row &row)
{
    const int field = row.field->findData(
        Condition::onField(condition.test) ? condition.field : choiceOf(condition.test));
    // A saved condition on a field this window does not offer is left out.
    if (field < 0)
        return;
    row.field->setCurrentIndex(field);
    // Setting the field above refills the tests through its signal, so the saved test can be found
    // among them.
    row.test->setCurrentIndex(row.test->findData(int(condition.test)));
    if (Condition::onText(condition.test))
        row.value->setText(condition.text);
    if (Condition::onNumber(condition.test)) {
        row.value->setText(NumberText::formatGeneral(condition.number));
        row.upTo->setText(NumberText::formatGeneral(condition.upTo));
    }
}

// An empty box and any fault in reading are both rejected. The error names the field's caption and
// the typed text, then the box is focused with its text selected for correction.
std::optional<double> ConditionsForm::number(QLineEdit *edit, const QString &caption)
{
    const NumberText::TypedNumber typed =
        NumberText::readTyped(edit->text(), NumberText::TypedKind::Amount);
    if (typed.fault == NumberText::TypedNumber::Fault::None && !typed.empty)
        return typed.value;
    Messages::showError(m_texts.notNumber.arg(caption, edit->text()));
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

std::optional<Conditions> ConditionsForm::conditions()
{
    Conditions read;
    read.any = m_join->currentIndex() == 1;
    // Rows are read in display order. The first number that cannot be read stops the reading with
    // nullopt.
    for (const Row &row : m_rows) {
        Condition condition;
        condition.test = Test(row.test->currentData().toInt());
        if (Condition::onField(condition.test))
            condition.field = row.field->currentData().toString();
        if (Condition::onText(condition.test)) {
            condition.text = row.value->text();
            // A row left as it came, looking for nothing, is no condition.
            if (condition.text.isEmpty())
                continue;
        }
        if (Condition::onNumber(condition.test)) {
            const QString caption = row.field->currentText();
            const std::optional<double> from = number(row.value, caption);
            if (!from)
                return std::nullopt;
            condition.number = *from;
            if (condition.test == Test::Between) {
                const std::optional<double> to = number(row.upTo, caption);
                if (!to)
                    return std::nullopt;
                condition.upTo = *to;
                // Between reads "10 and 5" as 5 to 10.
                if (condition.upTo < condition.number)
                    std::swap(condition.number, condition.upTo);
            }
        }
        read.list.append(condition);
    }
    return read;
}

std::optional<Conditions> ConditionsForm::ask(const ConditionsTexts &texts,
                                              const QList<ConditionField> &fields,
                                              const Conditions &current, QWidget *parent)
{
    // The Search handler accepts only after conditions() has read the rows, so reading them again
    // here gives that same list.
    ConditionsForm form(texts, fields, current, parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.conditions();
}
