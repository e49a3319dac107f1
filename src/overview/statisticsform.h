#pragma once

#include "collection/statistics.h"
#include "report/charts.h"
#include "report/chartview.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

// The texts of "Statistik", "Mangelliste" and "Bytteliste", in the window's language.
struct StatisticsTexts
{
    QString title;
    // The pages.
    QString countries;
    QString catalogues;
    QString decades;
    QString kinds;
    QString qualities;
    QString conditions;
    QString growth;
    QString mostValuable;
    QString wantList;
    QString gaps;
    QString swapList;
    // The columns.
    QString country;
    QString catalogue;
    QString number;
    QString motif;
    QString year;
    QString decade;
    QString kind;
    QString quality;
    QString condition;
    QString stamps;
    QString copies;
    QString value;
    QString acquired;
    QString stampsSoFar;
    QString valueSoFar;
    QString missing;
    QString missingCount;
    QString unused;
    QString used;
    QString uncancelled;
    QString swapValue;
    // The rest.
    QString unknown;    // a group without a name
    QString decadeName; // %1 the decade's first year: "1950'erne"
    QString summary;    // %1 stamps, %2 copies, %3 their value
    QString clickHint;  // under a bar chart
    QString print;
    QString saveCsv;
    QString refresh;
    QString close;
    QString csvTitle;
    QString csvFilter;
    QString csvSaved; // %1 the file
    QString working;
    QString others;  // the bar that sums the smallest groups
    QString reading; // %1 how much of the stamp file is read, in per cent
};

// One page of the window: a table of figures, with the chart drawn from it where it has one.
struct StatisticsSheet
{
    QString name;
    QStringList columns;                     // captions
    std::vector<bool> numeric;               // per column: right-aligned
    std::vector<std::vector<QVariant>> rows; // texts, whole numbers and amounts (double)
    std::vector<bool> amountColumns;         // per column: money
    std::optional<Charts::Chart> chart;
    // Per chart bar: the stamp field and value the overview lists for it, or the decade.
    struct Selection
    {
        QString field;
        QString value;
        int decade = -1;    // a decade's first year
        bool empty = false; // the stamps without a value
    };
    std::vector<Selection> selections;
    int groupColumn = -1; // printed as groups (the want list's countries)
};

// The sheets the figures make, in the window's order.
std::vector<StatisticsSheet> statisticsSheets(const Statistics::Figures &figures,
                                              const StatisticsTexts &texts);
std::vector<StatisticsSheet> wantSheets(const Statistics::WantList &wanted,
                                        const StatisticsTexts &texts);
StatisticsSheet swapSheet(const std::vector<Statistics::Swap> &swaps, const StatisticsTexts &texts);

// A sheet's value as the table and the files show it: amounts with two decimals and whole
// numbers in the regional settings' form.
QString sheetText(const StatisticsSheet &sheet, size_t column, const QVariant &value);

// "Statistik", "Mangelliste" and "Bytteliste": the figures over the stamps the overview lists,
// a chart beside each table, every page printable and to be saved as CSV. The window asks the
// collection for nothing itself: it is handed the sheets and tells what the user wants.
class StatisticsForm : public QDialog
{
    Q_OBJECT
public:
    explicit StatisticsForm(const StatisticsTexts &texts, QWidget *parent = nullptr);

    // The pages, in place of those shown; the one shown stays in front when it is among them,
    // or once added.
    void setSheets(std::vector<StatisticsSheet> sheets);
    // More pages after them, as their figures come.
    void addSheets(std::vector<StatisticsSheet> sheets);
    void setSummary(const QString &summary);
    void showSheet(const QString &name);
    const std::deque<StatisticsSheet> &sheets() const { return m_sheets; }
    int currentSheet() const;
    QTabWidget *pages() const { return m_pages; }
    QTableView *table(int sheet) const;
    ChartView *chartView(int sheet) const;
    QPushButton *printButton() const { return m_print; }
    QPushButton *csvButton() const { return m_csv; }

Q_SIGNALS:
    // A bar was clicked: the overview is to list its stamps.
    void selectionChosen(const StatisticsSheet::Selection &selection);
    void printWanted(int sheet);
    void csvWanted(int sheet);
    void refreshWanted();

private:
    const StatisticsTexts &m_texts;
    // Each page's table shows its sheet where it stands: sheets added never move the others.
    std::deque<StatisticsSheet> m_sheets;
    QTabWidget *m_pages;
    QLabel *m_summary;
    QPushButton *m_print;
    QPushButton *m_csv;
    QString m_front; // the page to bring to the front once it is there
    void addPage(int index);
};
