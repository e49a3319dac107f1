#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QPaintDevice;

namespace Report {
struct Layout;
}

// Bar charts and line charts of the collection's figures, painted by one routine on screen,
// on a printer and in a PDF alike. Text is sized in points on the painter's device and kept
// small enough for the box, so a chart reads in a window as well as on A4.
namespace Charts {

struct Chart
{
    enum class Kind
    {
        Bars, // horizontal bars, a label to the left of each and its value at its end
        Line, // a point per label, the labels (years) along the bottom
    };
    Kind kind = Kind::Bars;
    QString title;
    QStringList labels;         // one per bar or point
    std::vector<double> values; // one per label, >= 0 (a missing, negative or unknown one: 0)
    bool amounts = false;       // values are money: shown with two decimals, without currency
    QString others = QStringLiteral("…"); // the label of the bar that sums the bars beyond
                                          // the most a bar chart shows
};

// The most bars a bar chart shows. With more labels the first kMaxBars - 1 are shown as they
// are and the last bar sums all the rest, under the chart's `others` label.
constexpr int kMaxBars = 30;

// How many bars the chart shows (0 for a line chart).
int shownBars(const Chart &chart);

// Paints the whole chart inside `box` on a white ground; bar `highlighted` (of the bars
// shown) stands out.
void paint(QPainter &painter, const QRectF &box, const Chart &chart, int highlighted = -1);

// The bar (of the bars shown) whose row lies under `point` in a chart painted into `box` on
// `device` (a widget; the primary screen when none): the bar at its full thickness from its
// label to the chart's right end, so that a short bar is as easy to hit as a long one. -1
// between bars, outside them and in line charts.
int barAt(const QRectF &box, const Chart &chart, const QPointF &point,
          const QPaintDevice *device = nullptr);

// A value as the chart writes it, in the regional settings' number form: amounts with two
// decimals, other values whole where they are whole.
QString valueText(double value, bool amounts);

// Every shown bar or point as "label: value", one a line: a chart told in words.
QString description(const Chart &chart);

// Puts the chart on the first page of a report between its title and its table, `height`
// millimetres high across the band, by making the title band that much taller (a layout
// without a title band is given one).
void placeAboveTable(Report::Layout &layout, const Chart &chart, double height = 90);

} // namespace Charts
