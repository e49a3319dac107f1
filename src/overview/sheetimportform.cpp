/*
 * Drives the spreadsheet import dialog: it reads the first rows of the chosen sheet through the
 * Setup callbacks, offers one field choice per file column, and previews what those rows would do.
 * readSheet replaces m_rows, then calls showColumns, which rebuilds the column choices, and then
 * showPreview, which asks Setup::preview for a plan built from request() and fills the table.
 * Changing the sheet, the headings box or any column choice rebuilds the parts that depend on it.
 * request() turns the current choices into a SheetImport::Request in which each field is filled
 * only by the first column that chooses it, and ask() returns that request once the dialog is
 * accepted.
 */
#include "sheetimportform.h"

#include "messages/messages.h"
#include "store/field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A column's letters as a spreadsheet names it: A, B, ... Z, AA, AB ...
QString columnLetters(int column)
{
    QString letters;
    // Bijective base 26: rest counts from 1, and subtracting 1 before each step makes Z the last
    // letter rather than a zero digit. Column 27 gives rest 28, so B, then rest 1, so A, giving
    // "AB". Column 25 gives rest 26, so "Z" alone.
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters;
}

// The cell's text on one line, shortened for a label.
QString shortText(QString text, int most = 30)
{
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    // The ellipsis takes the last place, so the result never exceeds most: a 35-character text at
    // the default of 30 becomes its first 29 characters plus "…".
    return text.size() > most ? text.left(most - 1) + u'…' : text;
}

} // namespace

SheetImportForm::SheetImportForm(const SheetImportTexts &texts, Setup setup, QWidget *parent)
    : QDialog(parent), m_texts(texts), m_setup(std::move(setup))
{
    setWindowTitle(texts.title + u" - "_s + m_setup.fileName);
    auto *layout = new QVBoxLayout(this);
    // The introduction ends by saying where stamps that name no country will go, or with noCountry
    // when there is no default country.
    auto *introduction = new QLabel(texts.introduction + u' ' +
                                        (m_setup.defaultCountry.isEmpty()
                                             ? texts.noCountry
                                             : texts.toCountry.arg(m_setup.defaultCountry)),
                                    this);
    introduction->setWordWrap(true);
    layout->addWidget(introduction);

    auto *top = new QHBoxLayout;
    auto *sheetLabel = new QLabel(texts.sheet, this);
    m_sheet = new QComboBox(this);
    // Items are added before currentIndexChanged is connected, so filling the list reads no sheet;
    // the first read is the explicit readSheet(0) at the end of the constructor.
    m_sheet->addItems(m_setup.sheets);
    sheetLabel->setBuddy(m_sheet);
    // A CSV file is one sheet.
    sheetLabel->setVisible(m_setup.sheets.size() > 1);
    m_sheet->setVisible(m_setup.sheets.size() > 1);
    // Checked at the start, so headingRow() takes the first non-empty row as the headings.
    m_headings = new QCheckBox(texts.headings, this);
    m_headings->setChecked(true);
    top->addWidget(sheetLabel);
    top->addWidget(m_sheet);
    top->addWidget(m_headings);
    top->addStretch();
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *columnsBox = new QVBoxLayout;
    auto *columnsLabel = new QLabel(texts.columns, this);
    columnsBox->addWidget(columnsLabel);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The panel is the scroll area's widget; showColumns replaces its contents each time the
    // columns change.
    m_columnsPanel = new QWidget(scroll);
    m_columnsLayout = new QVBoxLayout(m_columnsPanel);
    scroll->setWidget(m_columnsPanel);
    scroll->setMinimumWidth(330);
    columnsBox->addWidget(scroll);
    middle->addLayout(columnsBox);
    auto *previewBox = new QVBoxLayout;
    auto *previewLabel = new QLabel(texts.preview, this);
    m_preview = new QTableWidget(this);
    previewLabel->setBuddy(m_preview);
    // The preview is read-only and only shows what Setup::preview reports.
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->verticalHeader()->hide();
    m_preview->setWordWrap(false);
    previewBox->addWidget(previewLabel);
    previewBox->addWidget(m_preview);
    middle->addLayout(previewBox, 1);
    layout->addLayout(middle, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_next = buttons->addButton(texts.next, QDialogButtonBox::AcceptRole);
    buttons->addButton(texts.cancel, QDialogButtonBox::RejectRole);
    m_next->setDefault(true);
    layout->addWidget(buttons);
    // If every column choice is empty, which includes a sheet with no columns at all, nothing
    // would be read. The dialog then stays open and the first choice gets the focus.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const SheetImport::Request chosen = request();
        if (std::all_of(chosen.columnFields.cbegin(), chosen.columnFields.cend(),
                        [](const QString &field) { return field.isEmpty(); })) {
            Messages::showError(m_texts.noColumn);
            if (!m_choices.isEmpty())
                m_choices.first()->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // m_rows is assigned only after firstRows returns, so when reading another sheet fails, the
    // error is shown and the rows read before stay on display.
    connect(m_sheet, &QComboBox::currentIndexChanged, this, [this](int sheet) {
        try {
            readSheet(sheet);
        } catch (const EDatabaseError &error) {
            Messages::showError(error.message());
        }
    });
    // Toggling the headings changes which row gives the labels and where the examples and the
    // preview start, so both are rebuilt; the file is not read again.
    connect(m_headings, &QCheckBox::toggled, this, [this] {
        showColumns();
        showPreview();
    });
    resize(980, 560);
    // Unlike a later sheet change, this first read is not inside a try, so an error from firstRows
    // propagates out of the constructor.
    readSheet(0);
    if (!m_choices.isEmpty())
        m_choices.first()->setFocus();
}

qint64 SheetImportForm::headingRow() const
{
    // -1 means there is no heading row: every row is data.
    if (!m_headings->isChecked())
        return -1;
    // The first row holding any cells heads the columns, so empty rows above a table are skipped.
    // When no row holds cells there are no headings.
    for (size_t row = 0; row < m_rows.rows.size(); ++row)
        if (!m_rows.rows[row].empty())
            return qint64(row);
    return -1;
}

void SheetImportForm::readSheet(int sheet)
{
    m_rows = m_setup.firstRows(sheet);
    showColumns();
    showPreview();
}

void SheetImportForm::showColumns()
{
    // The choices made so far stay where the columns are the same.
    QStringList chosen;
    // Choices are remembered by column position before their widgets are destroyed, and they are
    // reapplied to the same positions below.
    for (const QComboBox *choice : std::as_const(m_choices))
        chosen.append(choice->currentData().toString());
    // Removes the labels and combo boxes of the previous columns; the pointers in m_choices dangle
    // until the list is cleared on the next line.
    qDeleteAll(m_columnsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_choices.clear();
    delete m_columnsLayout;
    auto *form = new QFormLayout(m_columnsPanel);
    m_columnsLayout = nullptr;

    // The widest row sets the number of columns, since rows may differ in length.
    size_t columns = 0;
    for (const std::vector<Spreadsheet::Cell> &row : m_rows.rows)
        columns = std::max(columns, row.size());
    const qint64 headings = headingRow();
    // Gives an empty string for row -1 (no headings), for a row past the end, or for a cell past
    // the end of a short row.
    const auto cellText = [&](qint64 row, size_t column) {
        if (row < 0 || size_t(row) >= m_rows.rows.size() ||
            column >= m_rows.rows[size_t(row)].size())
            return QString();
        return m_rows.rows[size_t(row)][column].text;
    };
    // The first row below the headings with a value in the column, as an example.
    const auto example = [&](size_t column) {
        // When there are no headings, headings is -1, so the search starts at row 0.
        for (qint64 row = headings + 1; row < qint64(m_rows.rows.size()); ++row)
            if (const QString text = cellText(row, column); !text.trimmed().isEmpty())
                return text;
        return QString();
    };
    QSet<QString> taken;
    for (size_t column = 0; column < columns; ++column) {
        const QString heading = cellText(headings, column).trimmed();
        const QString letters = columnLetters(int(column));
        // A column C headed "Price" shows "C: Price", while a column without a heading uses the
        // column text with its letters. A non-blank example is appended in brackets, shortened to
        // 20 characters.
        QString label = heading.isEmpty() ? m_texts.column.arg(letters)
                                          : letters + u": "_s + shortText(heading);
        if (const QString sample = example(column); !sample.isEmpty())
            label += u" ("_s + shortText(sample, 20) + u')';
        auto *choice = new QComboBox(m_columnsPanel);
        // Item 0 reads nothing and carries empty data, which request() treats as an unread column.
        choice->addItem(m_texts.notRead, QString());
        for (const Field &field : std::as_const(m_setup.fields))
            choice->addItem(field.caption, field.name);
        // Each field is filled by one column: the first that names it.
        QString field = int(column) < chosen.size() ? chosen.at(int(column)) : QString();
        // A choice carried over from before wins; only a column without one asks fieldFor to match
        // its heading.
        if (field.isEmpty() && !heading.isEmpty() && m_setup.fieldFor)
            field = m_setup.fieldFor(heading);
        // A field already given to an earlier column leaves this one at not read. If findData
        // returns -1, because a field is no longer offered, the choice falls back to item 0.
        if (!field.isEmpty() && !taken.contains(field)) {
            taken.insert(field);
            choice->setCurrentIndex(std::max(0, choice->findData(field)));
        }
        auto *name = new QLabel(label, m_columnsPanel);
        name->setBuddy(choice);
        name->setToolTip(heading);
        form->addRow(name, choice);
        // Every change of a column choice recomputes the whole preview.
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { showPreview(); });
        m_choices.append(choice);
    }
    // The tab order runs from the headings box through the column choices, in file order, to the
    // preview.
    if (!m_choices.isEmpty())
        setTabOrder(m_headings, m_choices.first());
    for (qsizetype i = 1; i < m_choices.size(); ++i)
        setTabOrder(m_choices.at(i - 1), m_choices.at(i));
    if (!m_choices.isEmpty())
        setTabOrder(m_choices.last(), m_preview);
}

SheetImport::Request SheetImportForm::request() const
{
    SheetImport::Request request;
    // headingRow is recomputed here, so the request follows the checkbox as it stands.
    request.sheet = m_sheet->currentIndex();
    request.headingRow = headingRow();
    request.defaultCountry = m_setup.defaultCountry;
    // A field that two columns name is filled by the first.
    QSet<QString> taken;
    for (const QComboBox *choice : m_choices) {
        const QString field = choice->currentData().toString();
        // Empty data is never added to taken, so several unread columns all stay empty. A repeat
        // of a field already chosen becomes empty: if columns A and C choose the same field, A
        // fills it.
        request.columnFields.append(taken.contains(field) ? QString() : field);
        if (!field.isEmpty())
            taken.insert(field);
    }
    return request;
}

void SheetImportForm::showPreview()
{
    // Only read columns are shown, in file order. shown and fileColumns stay parallel, so field
    // column i of the table comes from file column fileColumns[i].
    const SheetImport::Request chosen = request();
    QList<const Field *> shown;
    QList<int> fileColumns;
    for (qsizetype column = 0; column < chosen.columnFields.size(); ++column)
        for (const Field &field : std::as_const(m_setup.fields))
            if (field.name == chosen.columnFields.at(column)) {
                shown.append(&field);
                fileColumns.append(int(column));
            }
    // The first two table columns are the row number and the outcome, so field columns start at 2.
    QStringList titles{m_texts.row, m_texts.outcome};
    for (const Field *field : std::as_const(shown))
        titles.append(field->caption);
    m_preview->clear();
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setHorizontalHeaderLabels(titles);
    SheetImport::Plan plan;
    // Without a preview callback the plan stays empty and the table shows only its headings.
    if (m_setup.preview)
        plan = m_setup.preview(chosen, m_rows);
    m_preview->setRowCount(int(plan.preview.size()));
    const QColor refusedColour(0xFF, 0xE0, 0xE0);
    for (int row = 0; row < int(plan.preview.size()); ++row) {
        const SheetImport::PreviewRow &preview = plan.preview[size_t(row)];
        const auto put = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            if (preview.outcome == SheetImport::Outcome::Refused)
                item->setBackground(refusedColour);
            m_preview->setItem(row, column, item);
            return item;
        };
        // preview.row counts from 0; adding 1 gives the row number the spreadsheet shows.
        put(0, QString::number(preview.row + 1));
        QString outcome;
        switch (preview.outcome) {
        case SheetImport::Outcome::Added:
            outcome = m_texts.added;
            break;
        case SheetImport::Outcome::Changed:
            outcome = m_texts.changed;
            break;
        case SheetImport::Outcome::Unchanged:
            outcome = m_texts.unchanged;
            break;
        // A refused row lists every problem after the refused text, each one worded by
        // problemText.
        case SheetImport::Outcome::Refused: {
            QStringList reasons;
            for (const SheetImport::RowProblem &problem : preview.problems)
                reasons.append(problemText(m_texts, m_setup.fields, problem));
            outcome = m_texts.refused + u": "_s + reasons.join(u"; "_s);
            break;
        }
        }
        put(1, outcome)->setToolTip(outcome);
        for (int column = 0; column < int(shown.size()); ++column) {
            QString text;
            // A row with a built stamp shows each value as it would be stored, found through the
            // field's index and type. A row without one shows the raw cell text of the file
            // column; that lookup uses at(), so preview.row must index into m_rows.
            if (!preview.stamp.empty()) {
                text = TField::textOf(preview.stamp.at(size_t(shown.at(column)->index)),
                                      shown.at(column)->type);
            } else {
                const size_t fileColumn = size_t(fileColumns.at(column));
                const auto &cells = m_rows.rows.at(size_t(preview.row));
                text = fileColumn < cells.size() ? cells[fileColumn].text : QString();
            }
            put(column + 2, shortText(text, 60));
        }
    }
    m_preview->resizeColumnsToContents();
    m_preview->horizontalHeader()->setMaximumSectionSize(320);
}

QString SheetImportForm::problemText(const SheetImportTexts &texts, const QList<Field> &fields,
                                     const SheetImport::RowProblem &problem)
{
    // Falls back to the stored name when no field has it; when several fields match, the last
    // caption wins.
    QString caption = problem.field;
    for (const Field &field : fields)
        if (field.name == problem.field)
            caption = field.caption;
    const QString text = shortText(problem.text, 40);
    // Each form names what it needs of the three.
    const auto said = [&](QString form) {
        return form.replace(u"%1"_s, caption)
            .replace(u"%3"_s, QString::number(problem.size))
            .replace(u"%2"_s, text);
    };
    switch (problem.problem) {
    case SheetImport::Problem::TooLong:
        return said(texts.tooLong);
    case SheetImport::Problem::NotANumber:
        return said(texts.notANumber);
    case SheetImport::Problem::NotWhole:
        return said(texts.notWhole);
    case SheetImport::Problem::OutOfRange:
        return said(texts.outOfRange);
    case SheetImport::Problem::TooManyDigits:
        return said(texts.tooManyDigits);
    case SheetImport::Problem::UnknownStamp:
        return said(texts.unknownStamp);
    case SheetImport::Problem::RepeatedStamp:
        return said(texts.repeatedStamp);
    case SheetImport::Problem::NoCountry:
        return said(texts.noCountryGiven);
    }
    // Reached only for a problem value that none of the cases names; it gives an empty text.
    return {};
}

std::optional<SheetImport::Request> SheetImportForm::ask(const SheetImportTexts &texts, Setup setup,
                                                         QWidget *parent)
{
    // setup is moved on into the form, and request() is read after exec returns, while the form
    // still exists.
    SheetImportForm form(texts, std::move(setup), parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.request();
}
