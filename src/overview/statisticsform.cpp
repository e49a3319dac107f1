/*
 * Turns computed collection figures into tabular sheets with optional charts and shows them as
 * tabs of a statistics dialog. The free functions build StatisticsSheet values: the column
 * headings, which columns are numeric or amounts, rows of QVariant cells, the selection each row
 * stands for, and a chart. StatisticsForm keeps the sheets in m_sheets. Each tab holds a table
 * whose SheetModel reads its sheet directly and formats each cell through sheetText only when it
 * is shown, and a sheet with a chart also gets a ChartView whose bar clicks emit the matching
 * selection. The buttons only emit signals carrying the current tab index; refreshing, saving and
 * printing are left to whoever listens.
 */
#include "statisticsform.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A sheet's rows as a table shows them, each cell's text made when it comes into view: a
// swap list of a large collection has hundreds of thousands of rows.
class SheetModel final : public QAbstractTableModel
{
public:
    // Keeps a reference to the sheet, not a copy.
    SheetModel(const StatisticsSheet &sheet, QObject *parent)
        : QAbstractTableModel(parent), m_sheet(sheet)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: only the invisible root has rows and columns.
        return parent.isValid() ? 0 : int(m_sheet.rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_sheet.columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const size_t column = size_t(index.column());
        if (role == Qt::DisplayRole) {
            const std::vector<QVariant> &cells = m_sheet.rows[size_t(index.row())];
            // A row shorter than the column list shows empty cells at its end instead of being
            // read past its end.
            return column < cells.size() ? sheetText(m_sheet, column, cells[column]) : QString();
        }
        // Numeric columns align right; columns beyond the numeric list keep the default alignment.
        if (role == Qt::TextAlignmentRole && column < m_sheet.numeric.size() &&
            m_sheet.numeric[column])
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_sheet.columns.size())
            return m_sheet.columns.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    const StatisticsSheet &m_sheet;
};

// The columns every grouping shows: its name, the stamps, their copies and their value.
StatisticsSheet groupSheet(const QString &name, const QString &heading,
                           const std::vector<Statistics::Group> &groups,
                           const StatisticsTexts &texts, const QString &field,
                           const std::function<QString(const Statistics::Group &)> &shownName = {})
{
    // The four columns are the group, its stamp count, its copy count and its value. Only the
    // value is an amount, which sheetText prints with two decimals.
    StatisticsSheet sheet;
    sheet.name = name;
    sheet.columns = {heading, texts.stamps, texts.copies, texts.value};
    sheet.numeric = {false, true, true, true};
    sheet.amountColumns = {false, false, false, true};
    Charts::Chart chart;
    chart.kind = Charts::Chart::Kind::Bars;
    chart.title = name + u" - "_s + texts.value;
    chart.amounts = true;
    chart.others = texts.others;
    for (const Statistics::Group &group : groups) {
        // A group with an empty name shows as unknown. Otherwise shownName words the name when it
        // is given, and else the name is shown as it stands.
        const QString shown = group.name.isEmpty() ? texts.unknown
                              : shownName          ? shownName(group)
                                                   : group.name;
        sheet.rows.push_back({shown, group.stamps, group.copies, group.value});
        chart.labels.append(shown);
        chart.values.push_back(group.value);
        // Rows, chart labels and selections are appended together, so row i, bar i and selection i
        // describe the same group; the bar-click handler in addPage relies on this.
        StatisticsSheet::Selection selection;
        selection.field = field;
        // The selection keeps the raw group name, not the shown text, so it carries the stored
        // value.
        selection.value = group.name;
        selection.empty = group.name.isEmpty();
        // An empty field marks the decades sheet, and the group name is read as the decade's
        // number: "1950" gives 1950, and an unnamed group gives -1.
        if (field.isEmpty())
            selection.decade = group.name.isEmpty() ? -1 : group.name.toInt();
        sheet.selections.push_back(selection);
    }
    sheet.chart = chart;
    return sheet;
}

QVariantList stampCells(const Statistics::Stamp &stamp)
{
    // A year of 0 becomes an empty string, so the cell stays blank instead of showing 0.
    return {stamp.country, stamp.catalogue, stamp.number, stamp.motif,
            stamp.year ? QVariant(stamp.year) : QVariant(QString())};
}

// Stamps one a row with their value: the most valuable, the want list.
StatisticsSheet stampSheet(const QString &name, const std::vector<Statistics::Stamp> &stamps,
                           const StatisticsTexts &texts)
{
    StatisticsSheet sheet;
    sheet.name = name;
    sheet.columns = {texts.country, texts.catalogue, texts.number,
                     texts.motif,   texts.year,      texts.value};
    sheet.numeric = {false, false, false, false, true, true};
    sheet.amountColumns = {false, false, false, false, false, true};
    sheet.rows.reserve(stamps.size());
    for (const Statistics::Stamp &stamp : stamps) {
        QVariantList cells = stampCells(stamp);
        cells.append(stamp.value);
        // The QVariantList is copied into the row's std::vector<QVariant>.
        sheet.rows.emplace_back(cells.begin(), cells.end());
    }
    return sheet;
}

} // namespace

QString sheetText(const StatisticsSheet &sheet, size_t column, const QVariant &value)
{
    // A default QLocale is used, so digit grouping and the decimal sign follow the application's
    // locale.
    const QLocale locale;
    // A double in an amount column is printed with two decimals; every other value goes to the
    // switch on its type.
    if (column < sheet.amountColumns.size() && sheet.amountColumns[column] &&
        value.typeId() == QMetaType::Double)
        return locale.toString(value.toDouble(), 'f', 2);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return locale.toString(value.toLongLong());
    case QMetaType::Double:
        return locale.toString(value.toDouble(), 'f', 2);
    default:
        // Anything else, such as text, prints as itself; an invalid QVariant, used for blank
        // growth cells, gives an empty string.
        return value.toString();
    }
}

std::vector<StatisticsSheet> statisticsSheets(const Statistics::Figures &figures,
                                              const StatisticsTexts &texts)
{
    std::vector<StatisticsSheet> sheets;
    // The last argument of each grouping is the stored field name its selections carry. Decades
    // pass an empty one, so groupSheet gives their selections a decade number instead.
    sheets.push_back(
        groupSheet(texts.countries, texts.country, figures.countries, texts, u"Land"_s));
    sheets.push_back(
        groupSheet(texts.catalogues, texts.catalogue, figures.catalogues, texts, u"Katalog"_s));
    sheets.push_back(groupSheet(
        texts.decades, texts.decade, figures.decades, texts, QString(),
        [&](const Statistics::Group &group) { return texts.decadeName.arg(group.name); }));
    sheets.push_back(groupSheet(texts.kinds, texts.kind, figures.kinds, texts, u"Art"_s));
    sheets.push_back(
        groupSheet(texts.qualities, texts.quality, figures.qualities, texts, u"Kvalitet"_s));

    // The three conditions side by side.
    StatisticsSheet conditions;
    conditions.name = texts.conditions;
    conditions.columns = {texts.condition, texts.stamps, texts.copies, texts.value};
    conditions.numeric = {false, true, true, true};
    conditions.amountColumns = {false, false, false, true};
    Charts::Chart chart;
    chart.title = texts.conditions + u" - "_s + texts.value;
    chart.amounts = true;
    const std::pair<QString, const Statistics::Condition *> kinds[] = {
        {texts.unused, &figures.unused},
        {texts.used, &figures.used},
        {texts.uncancelled, &figures.uncancelled}};
    // The field names for the three conditions, in the same order as kinds, so selection i names
    // condition i.
    const QString counts[] = {u"Ubrugt"_s, u"Stemplet"_s, u"Ustemplet"_s};
    // Condition selections set only the field; the other members of the selection keep their
    // defaults.
    for (size_t i = 0; i < 3; ++i) {
        const auto &[name, condition] = kinds[i];
        conditions.rows.push_back({name, condition->stamps, condition->copies, condition->value});
        chart.labels.append(name);
        chart.values.push_back(condition->value);
        StatisticsSheet::Selection selection;
        selection.field = counts[i];
        conditions.selections.push_back(selection);
    }
    conditions.chart = chart;
    sheets.push_back(conditions);

    // How the collection grew: a line of its value year by year.
    StatisticsSheet growth;
    growth.name = texts.growth;
    growth.columns = {texts.acquired, texts.stamps, texts.value, texts.stampsSoFar,
                      texts.valueSoFar};
    growth.numeric = {false, true, true, true, true};
    growth.amountColumns = {false, false, true, false, true};
    Charts::Chart line;
    line.kind = Charts::Chart::Kind::Line;
    line.title = texts.growth + u" - "_s + texts.valueSoFar;
    line.amounts = true;
    for (const Statistics::Growth &year : figures.growth) {
        // Acquisitions without a year (0) are listed as unknown with blank running totals. They
        // are also left out of the line, which plots valueSoFar for dated years only.
        const QString shown = year.year ? QString::number(year.year) : texts.unknown;
        growth.rows.push_back({shown, year.stamps, year.value,
                               year.year ? QVariant(year.stampsSoFar) : QVariant(),
                               year.year ? QVariant(year.valueSoFar) : QVariant()});
        if (year.year) {
            line.labels.append(shown);
            line.values.push_back(year.valueSoFar);
        }
    }
    growth.chart = line;
    sheets.push_back(growth);

    // The most valuable stamps come last and have no chart.
    sheets.push_back(stampSheet(texts.mostValuable, figures.mostValuable, texts));
    return sheets;
}

std::vector<StatisticsSheet> wantSheets(const Statistics::WantList &wanted,
                                        const StatisticsTexts &texts)
{
    StatisticsSheet stamps = stampSheet(texts.wantList, wanted.stamps, texts);
    stamps.groupColumn = 0;
    StatisticsSheet gaps;
    gaps.name = texts.gaps;
    // Per country and catalogue, the gap sheet lists the missing numbers and how many there are;
    // only the count is numeric.
    gaps.columns = {texts.country, texts.catalogue, texts.missing, texts.missingCount};
    gaps.numeric = {false, false, false, true};
    gaps.amountColumns = {false, false, false, false};
    gaps.groupColumn = 0;
    for (const Statistics::Gaps &gap : wanted.gaps)
        gaps.rows.push_back({gap.country, gap.catalogue, gap.missing, gap.count});
    std::vector<StatisticsSheet> sheets;
    sheets.push_back(std::move(stamps));
    sheets.push_back(std::move(gaps));
    return sheets;
}

StatisticsSheet swapSheet(const std::vector<Statistics::Swap> &swaps, const StatisticsTexts &texts)
{
    StatisticsSheet sheet;
    sheet.name = texts.swapList;
    // Each swap row gives the stamp, its three condition counts and then its swap value, which is
    // the only amount.
    sheet.columns = {texts.country, texts.catalogue, texts.number,      texts.motif,
                     texts.unused,  texts.used,      texts.uncancelled, texts.swapValue};
    sheet.numeric = {false, false, false, false, true, true, true, true};
    sheet.amountColumns = {false, false, false, false, false, false, false, true};
    sheet.groupColumn = 0;
    for (const Statistics::Swap &swap : swaps)
        sheet.rows.push_back({swap.stamp.country, swap.stamp.catalogue, swap.stamp.number,
                              swap.stamp.motif, swap.unused, swap.used, swap.uncancelled,
                              swap.value});
    return sheet;
}

StatisticsForm::StatisticsForm(const StatisticsTexts &texts, QWidget *parent)
    : QDialog(parent), m_texts(texts)
{
    setWindowTitle(texts.title);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    layout->addWidget(m_summary);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);
    auto *buttons = new QDialogButtonBox(this);
    // Refresh, CSV and print use the action role, so none of them closes the dialog; only Close
    // rejects it.
    auto *refresh = buttons->addButton(texts.refresh, QDialogButtonBox::ActionRole);
    m_csv = buttons->addButton(texts.saveCsv, QDialogButtonBox::ActionRole);
    m_print = buttons->addButton(texts.print, QDialogButtonBox::ActionRole);
    auto *close = buttons->addButton(texts.close, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(refresh, &QPushButton::clicked, this, &StatisticsForm::refreshWanted);
    // CSV and print pass the index of the tab in front, and the listener picks the sheet by that
    // index.
    connect(m_csv, &QPushButton::clicked, this, [this] { Q_EMIT csvWanted(currentSheet()); });
    connect(m_print, &QPushButton::clicked, this, [this] { Q_EMIT printWanted(currentSheet()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(940, 600);
}

void StatisticsForm::setSummary(const QString &summary)
{
    m_summary->setText(summary);
}

int StatisticsForm::currentSheet() const
{
    return m_pages->currentIndex();
}

QTableView *StatisticsForm::table(int sheet) const
{
    QWidget *page = m_pages->widget(sheet);
    // An index out of range gives no page, and so nullptr.
    return page ? page->findChild<QTableView *>() : nullptr;
}

ChartView *StatisticsForm::chartView(int sheet) const
{
    QWidget *page = m_pages->widget(sheet);
    return page ? page->findChild<ChartView *>() : nullptr;
}

void StatisticsForm::setSheets(std::vector<StatisticsSheet> sheets)
{
    // The front tab's name is kept so that addPage can bring the sheet of the same name to the
    // front after the rebuild.
    if (m_pages->count())
        m_front = m_pages->tabText(m_pages->currentIndex());
    // removeTab does not delete the page, so each page is deleted here. The pages, whose models
    // refer into m_sheets, go before m_sheets is cleared.
    while (m_pages->count()) {
        QWidget *page = m_pages->widget(0);
        m_pages->removeTab(0);
        delete page;
    }
    m_sheets.clear();
    addSheets(std::move(sheets));
}

void StatisticsForm::addSheets(std::vector<StatisticsSheet> sheets)
{
    // Each sheet is moved into m_sheets before its page is built, so a page's tab index matches
    // the sheet's place in m_sheets.
    for (StatisticsSheet &sheet : sheets) {
        m_sheets.push_back(std::move(sheet));
        addPage(int(m_sheets.size()) - 1);
    }
}

void StatisticsForm::showSheet(const QString &name)
{
    // The name is also remembered, so a sheet of this name added later comes to the front as well.
    // When several tabs share the name, the last one is chosen.
    m_front = name;
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == name)
            m_pages->setCurrentIndex(i);
}

void StatisticsForm::addPage(int index)
{
    const StatisticsSheet &sheet = m_sheets[size_t(index)];
    // Created without a parent; addTab at the end hands it to the tab widget.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *split = new QSplitter(Qt::Horizontal, page);
    if (sheet.chart) {
        auto *chartBox = new QWidget(split);
        auto *chartLayout = new QVBoxLayout(chartBox);
        chartLayout->setContentsMargins(0, 0, 0, 0);
        auto *chart = new ChartView(chartBox);
        chart->setChart(*sheet.chart);
        chartLayout->addWidget(chart, 1);
        // Clicks lead somewhere only on a bar chart with selections, so only then are the hint
        // shown and the click connected.
        if (!sheet.selections.empty() && sheet.chart->kind == Charts::Chart::Kind::Bars) {
            auto *hint = new QLabel(m_texts.clickHint, chartBox);
            hint->setWordWrap(true);
            chartLayout->addWidget(hint);
            connect(chart, &ChartView::barClicked, this, [this, index](int bar) {
                // The sheet is looked up by its index when the click happens.
                const StatisticsSheet &clicked = m_sheets[size_t(index)];
                // The last bar of a long chart sums the rest: it lists no one group.
                const bool summed = clicked.chart &&
                                    clicked.chart->labels.size() > Charts::kMaxBars &&
                                    bar == Charts::kMaxBars - 1;
                // A negative bar or one beyond the selections does nothing; otherwise bar i emits
                // selection i.
                if (bar >= 0 && !summed && size_t(bar) < clicked.selections.size())
                    Q_EMIT selectionChosen(clicked.selections[size_t(bar)]);
            });
        }
    }
    auto *table = new QTableView(split);
    // The model is parented to the table and is deleted with it.
    table->setModel(new SheetModel(sheet, table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // Rows of one height: a long list scrolls without measuring each.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setAccessibleName(sheet.name);
    // Column widths are measured once, here, and then capped at 260 pixels.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setMaximumSectionSize(260);
    // With a chart, the chart gets about 520 pixels and the table 400; without one, the table
    // fills the whole page.
    if (sheet.chart)
        split->setSizes({520, 400});
    pageLayout->addWidget(split);
    m_pages->addTab(page, sheet.name);
    // A sheet whose name matches the remembered front tab becomes current as it is added.
    if (sheet.name == m_front)
        m_pages->setCurrentIndex(m_pages->count() - 1);
}
