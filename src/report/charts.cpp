/*
 * Draws a chart, either horizontal bars or a line, into a box with QPainter, finds the bar under a
 * point, and adds a chart to a report layout. Each entry point first cleans the chart into a
 * Series, where bars beyond kMaxBars are summed into one. geometryOf then lays out the title, plot
 * and labels from the box and the device's dpi. paint and barAt each rebuild that geometry, so a
 * click only maps onto the bar as drawn when barAt gets the same box and device that paint used.
 */
#include "charts.h"

#include "report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Charts {

namespace {

const QColor kInk(40, 40, 40);
const QColor kGrid(215, 215, 215);
const QColor kBar(62, 104, 168);
const QColor kHighlight(222, 128, 34);

// Point sizes, turned into box pixels through the device's dpi in geometryOf: at 96 dpi, 9 points
// is 12 pixels.
constexpr double kTextPoints = 9;   // labels and axis
constexpr double kTitlePoints = 11; // the title, bold

// The values and labels as shown: values that cannot be drawn count as 0, and a bar chart's
// bars beyond the most it shows are summed into one.
struct Series
{
    QStringList labels;
    std::vector<double> values;
    double largest = 0;
};

// With more bar labels than kMaxBars, the first kMaxBars - 1 are kept and the rest are summed into
// a last bar labelled chart.others, so a bar chart shows at most kMaxBars bars; line charts are
// never summed.
Series seriesOf(const Chart &chart)
{
    Series series;
    const qsizetype count = chart.labels.size();
    const bool summed = chart.kind == Chart::Kind::Bars && count > kMaxBars;
    const qsizetype kept = summed ? kMaxBars - 1 : count;
    double others = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // The labels set the count: a label without a value counts as 0, and values beyond the
        // labels are dropped.
        double value = size_t(i) < chart.values.size() ? chart.values[size_t(i)] : 0;
        // NaN, infinities and negatives become 0, so the largest value and the bar lengths stay
        // finite and never point backwards.
        if (!std::isfinite(value) || value < 0)
            value = 0;
        if (i < kept) {
            series.labels.append(chart.labels.at(i));
            series.values.push_back(value);
        } else {
            others += value;
        }
    }
    if (summed) {
        series.labels.append(chart.others);
        series.values.push_back(others);
    }
    // largest starts at 0, so an empty or all-zero series gives 0, which axisOf turns into its
    // default axis.
    for (const double value : series.values)
        series.largest = std::max(series.largest, value);
    return series;
}

// Round intervals for the value axis: 1, 2, 2.5 or 5 times a power of ten, about five of them up
// to the largest value; whole intervals where values are counts.
struct Axis
{
    double interval = 1;
    double top = 1;
};

// Example: largest 730 counts gives raw 146, magnitude 100, fraction 1.46 → 2, so interval 200 and
// top 800. Amounts with largest 12.3 give raw 2.46, fraction 2.46 → 2.5, interval 2.5 and top
// 12.5.
Axis axisOf(double largest, bool amounts)
{
    // Zero, negative, NaN or infinite values return interval 1 and top 1 instead of taking log10
    // of zero.
    if (!(largest > 0) || !std::isfinite(largest))
        return {};
    const double raw = largest / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    double interval = magnitude * (fraction <= 1     ? 1
                                   : fraction <= 2   ? 2
                                   : fraction <= 2.5 ? 2.5
                                   : fraction <= 5   ? 5
                                                     : 10);
    // Counts need whole steps, so the interval is at least 1, and a fractional 2.5 becomes 5.
    // Example: largest 12 gives 2.5, then ceil(0.5) * 5 = 5, and top 15.
    if (!amounts) {
        interval = std::max(1.0, interval);
        if (interval != std::floor(interval))
            interval = std::ceil(interval / 5) * 5;
    }
    // The 1e-9 keeps an exact multiple from rounding up one step too far: 800 / 200 gives top 800,
    // not 1000.
    return {interval, std::ceil(largest / interval - 1e-9) * interval};
}

// How many intervals the axis has up to its top.
int intervalCount(const Axis &axis)
{
    // Rounded, because top / interval can land a hair off a whole number in floating point.
    return int(std::lround(axis.top / axis.interval));
}

// The dpi of the device painted on; without a device, the primary screen's, and 96 when there is
// no screen.
double dpiOf(const QPaintDevice *device)
{
    if (device)
        return device->logicalDpiY();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96;
}

// A font of `pixels` in the box's coordinates on a device of `dpi`.
QFont fontOf(double pixels, double dpi, bool bold = false)
{
    QFont font;
    // Pixels back to points: 12 pixels at 96 dpi give 9 points. The size is kept at least 0.5
    // points, so a tiny box still yields a positive size.
    font.setPointSizeF(std::max(0.5, pixels * 72 / dpi));
    font.setBold(bold);
    return font;
}

// Where everything of a chart goes in its box, from its series and the device's fonts.
struct Geometry
{
    Series series;
    Axis axis;
    QFont titleFont, textFont, labelFont;
    QRectF title;         // the title's line
    QRectF plot;          // bars or line, between the axes
    QRectF labels;        // a bar chart's labels, left of the plot
    // For bars, the height of each row, (bottom - top) / count; for a line, the horizontal step
    // between neighbouring points.
    double pitch = 0;     // a bar's row, or the distance between points
    double thickness = 0; // a bar's
    double padding = 0;
    // While false, paint draws only the title and barAt returns -1.
    bool drawable = false; // there is room for the plot

    // The length scales the value by axis.top, so the axis top fills the plot's width: value 400
    // with top 800 in a 300 px plot gives 150 px. The bar is centred vertically in its row.
    QRectF bar(int index) const
    {
        const double length = series.values[size_t(index)] / axis.top * plot.width();
        return {plot.left(), plot.top() + index * pitch + (pitch - thickness) / 2, length,
                thickness};
    }
    // The row runs from the label's left edge to the plot's right edge. barAt hits the label, the
    // bar or the empty space after it, and the highlight frame uses the same rectangle.
    QRectF row(int index) const
    {
        return {labels.left(), plot.top() + index * pitch + (pitch - thickness) / 2,
                plot.right() - labels.left(), thickness};
    }
    QPointF point(int index) const
    {
        // A single point sits at the plot's centre; otherwise the first is on the left edge, the
        // last on the right edge, and the rest are evenly spaced.
        const int count = int(series.values.size());
        const double x =
            count > 1 ? plot.left() + index * plot.width() / (count - 1) : plot.center().x();
        return {x, plot.bottom() - series.values[size_t(index)] / axis.top * plot.height()};
    }
};

Geometry geometryOf(const QRectF &box, const Chart &chart, const QPaintDevice *device)
{
    Geometry geometry;
    geometry.series = seriesOf(chart);
    geometry.axis = axisOf(geometry.series.largest, chart.amounts);
    const double dpi = dpiOf(device);
    // Text at its size in points where the box has room, smaller in a small box.
    const double text = std::min(kTextPoints * dpi / 72, box.height() / 14);
    const double title = std::min(kTitlePoints * dpi / 72, box.height() / 10);
    // An early return leaves drawable false and the fonts at their defaults, so nothing but
    // possibly the title gets drawn.
    if (!(text > 0) || box.width() <= 0)
        return geometry;
    geometry.titleFont = fontOf(title, dpi, true);
    geometry.textFont = fontOf(text, dpi);
    const QFontMetricsF textMetrics(geometry.textFont, device);
    const double padding = text * 0.6;
    geometry.padding = padding;

    double top = box.top() + padding;
    if (!chart.title.isEmpty()) {
        const double height = QFontMetricsF(geometry.titleFont, device).height();
        geometry.title = QRectF(box.left() + padding, top, box.width() - 2 * padding, height);
        top += height + padding;
    }
    // One text line below the plot for the value axis's tick labels.
    const double axisHeight = textMetrics.height() + padding * 0.5;
    const double bottom = box.bottom() - padding - axisHeight;
    const int count = int(geometry.series.values.size());
    if (count == 0 || bottom - top < 1)
        return geometry;

    // The top value gives the widest tick label, so its width reserves room at the plot's edge.
    const QString topText = valueText(geometry.axis.top, chart.amounts);
    if (chart.kind == Chart::Kind::Bars) {
        // Example: 200 px of height and 5 bars give a pitch of 40 and, with 12 px text, a
        // thickness of min(28, 30) = 28.
        geometry.pitch = (bottom - top) / count;
        // Bars no thicker than a few lines of text, however few they are.
        geometry.thickness = std::min(geometry.pitch * 0.7, text * 2.5);
        // Labels as large as their rows allow.
        geometry.labelFont = fontOf(std::min(text, geometry.pitch * 0.8), dpi);
        const QFontMetricsF labelMetrics(geometry.labelFont, device);
        double labelWidth = 0;
        double valueWidth = 0;
        for (int i = 0; i < count; ++i) {
            labelWidth =
                std::max(labelWidth, labelMetrics.horizontalAdvance(geometry.series.labels.at(i)));
            valueWidth = std::max(valueWidth,
                                  labelMetrics.horizontalAdvance(
                                      valueText(geometry.series.values[size_t(i)], chart.amounts)));
        }
        // Labels may take at most 35% of the box width; longer ones are elided when painted.
        labelWidth = std::min(labelWidth, box.width() * 0.35);
        // The right margin fits the widest value text after a full-length bar, and also half of
        // the top tick label, which is centred on the plot's right edge.
        const double right =
            std::max(valueWidth + padding * 0.5, textMetrics.horizontalAdvance(topText) / 2);
        const double left = box.left() + padding + labelWidth + padding;
        geometry.labels = QRectF(box.left() + padding, top, labelWidth, bottom - top);
        geometry.plot = QRectF(left, top, box.right() - padding - right - left, bottom - top);
    } else {
        geometry.labelFont = geometry.textFont;
        const double axisWidth = textMetrics.horizontalAdvance(topText) + padding;
        // Room at either end for half a year's label.
        const double end = textMetrics.horizontalAdvance(u"0000"_s) / 2 + padding;
        const double left = box.left() + padding + std::max(axisWidth, end);
        // The plot starts half a text line lower, so the top tick label, centred on the top grid
        // line, stays inside the box.
        geometry.plot = QRectF(left, top + textMetrics.height() / 2, box.right() - end - left,
                               bottom - top - textMetrics.height() / 2);
        // With one point the pitch is the full width, so paintLine still labels it and draws its
        // dot.
        geometry.pitch = count > 1 ? geometry.plot.width() / (count - 1) : geometry.plot.width();
    }
    geometry.drawable = geometry.plot.width() >= 1 && geometry.plot.height() >= 1;
    return geometry;
}

// A highlighted index of -1, or any index outside the series, highlights no bar.
void paintBars(QPainter &painter, const Geometry &geometry, const Chart &chart, int highlighted)
{
    const QRectF &plot = geometry.plot;
    const QFontMetricsF textMetrics(geometry.textFont, painter.device());
    // Grid lines and their values below the plot.
    painter.setFont(geometry.textFont);
    // Ticks run from 0 to the top inclusive: an axis of 200 up to 800 draws 5 grid lines.
    for (int tick = 0; tick <= intervalCount(geometry.axis); ++tick) {
        const double value = tick * geometry.axis.interval;
        const double x = plot.left() + value / geometry.axis.top * plot.width();
        painter.setPen(QPen(kGrid, 0));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString text = valueText(value, chart.amounts);
        const double width = textMetrics.horizontalAdvance(text);
        painter.setPen(kInk);
        painter.drawText(QRectF(x - width / 2, plot.bottom() + geometry.padding * 0.5, width,
                                textMetrics.height()),
                         Qt::AlignCenter | Qt::TextDontClip, text);
    }
    painter.setFont(geometry.labelFont);
    const QFontMetricsF labelMetrics(geometry.labelFont, painter.device());
    for (int i = 0; i < int(geometry.series.values.size()); ++i) {
        const QRectF bar = geometry.bar(i);
        painter.fillRect(bar, i == highlighted ? kHighlight : kBar);
        // The label's rectangle spans the whole row, so the label lines up with the bar's centre.
        const QRectF line(geometry.labels.left(), plot.top() + i * geometry.pitch,
                          geometry.labels.width(), geometry.pitch);
        painter.setPen(kInk);
        painter.drawText(
            line, Qt::AlignRight | Qt::AlignVCenter,
            labelMetrics.elidedText(geometry.series.labels.at(i), Qt::ElideRight, line.width()));
        const QString value = valueText(geometry.series.values[size_t(i)], chart.amounts);
        // The value sits just past the bar's end, in the right margin geometryOf reserved for it.
        painter.drawText(QRectF(bar.right() + geometry.padding * 0.3, line.top(),
                                labelMetrics.horizontalAdvance(value) + 1, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, value);
        // The dotted frame outlines the whole row, which is the same area barAt answers to.
        if (i == highlighted) {
            painter.setPen(QPen(kHighlight, std::max(1.0, geometry.padding * 0.15), Qt::DotLine));
            painter.drawRect(geometry.row(i));
        }
    }
    painter.setPen(QPen(kInk, 0));
    painter.drawLine(plot.topLeft(), plot.bottomLeft());
}

void paintLine(QPainter &painter, const Geometry &geometry, const Chart &chart)
{
    const QRectF &plot = geometry.plot;
    const QFontMetricsF metrics(geometry.textFont, painter.device());
    painter.setFont(geometry.textFont);
    // Grid lines and their values left of the plot.
    for (int tick = 0; tick <= intervalCount(geometry.axis); ++tick) {
        const double value = tick * geometry.axis.interval;
        const double y = plot.bottom() - value / geometry.axis.top * plot.height();
        painter.setPen(QPen(kGrid, 0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kInk);
        painter.drawText(QRectF(plot.left() - geometry.padding * 0.5, y - metrics.height() / 2, 0,
                                metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         valueText(value, chart.amounts));
    }
    const int count = int(geometry.series.values.size());
    // The labels along the bottom, as many as there is room for.
    double widest = 0;
    for (const QString &label : geometry.series.labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Only every n-th point gets a label, so labels never overlap. Example: widest 30, padding 7.2
    // and pitch 10 give ceil(3.72) = 4, so points 0, 4, 8 and so on are labelled.
    const int every =
        geometry.pitch > 0
            ? std::max(1, int(std::ceil((widest + geometry.padding) / geometry.pitch)))
            : 1;
    for (int i = 0; i < count; i += every) {
        const QPointF point = geometry.point(i);
        painter.setPen(QPen(kInk, 0));
        painter.drawLine(QPointF(point.x(), plot.bottom()),
                         QPointF(point.x(), plot.bottom() + geometry.padding * 0.4));
        painter.drawText(QRectF(point.x() - widest / 2, plot.bottom() + geometry.padding * 0.5,
                                widest, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                         geometry.series.labels.at(i));
    }
    painter.setPen(QPen(kInk, 0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            path.moveTo(geometry.point(i));
        else
            path.lineTo(geometry.point(i));
    }
    const double width = std::max(1.0, geometry.padding * 0.35);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBar, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // Points where they are far enough apart to tell.
    if (geometry.pitch > width * 4 || count == 1) {
        painter.setBrush(kBar);
        for (int i = 0; i < count; ++i)
            painter.drawEllipse(geometry.point(i), width * 1.2, width * 1.2);
    }
}

} // namespace

// The same bar count that seriesOf produces, so indexes from barAt fall within it; line charts
// report 0.
int shownBars(const Chart &chart)
{
    if (chart.kind != Chart::Kind::Bars)
        return 0;
    return int(std::min<qsizetype>(chart.labels.size(), kMaxBars));
}

// Amounts always get two decimals. Whole counts below 1e15 are shown without decimals in the
// default locale's form, and the limit keeps the qint64 conversion in range. Other values get two
// decimals.
QString valueText(double value, bool amounts)
{
    const QLocale locale;
    if (amounts)
        return locale.toString(value, 'f', 2);
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return locale.toString(qint64(value));
    return locale.toString(value, 'f', 2);
}

// One "label: value" line per shown bar or point, including the summed bar.
QString description(const Chart &chart)
{
    const Series series = seriesOf(chart);
    QStringList lines;
    for (qsizetype i = 0; i < series.labels.size(); ++i)
        lines.append(series.labels.at(i) + u": "_s +
                     valueText(series.values[size_t(i)], chart.amounts));
    return lines.join(u'\n');
}

// save and restore undo the clip, fonts, pens and render hint set here. The clip keeps long labels
// from spilling outside the box.
void paint(QPainter &painter, const QRectF &box, const Chart &chart, int highlighted)
{
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.fillRect(box, Qt::white);
    const Geometry geometry = geometryOf(box, chart, painter.device());
    if (!chart.title.isEmpty() && geometry.title.isValid()) {
        painter.setFont(geometry.titleFont);
        painter.setPen(kInk);
        painter.drawText(geometry.title, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(geometry.titleFont, painter.device())
                             .elidedText(chart.title, Qt::ElideRight, geometry.title.width()));
    }
    if (geometry.drawable) {
        if (chart.kind == Chart::Kind::Bars)
            paintBars(painter, geometry, chart, highlighted);
        else
            paintLine(painter, geometry, chart);
    }
    painter.restore();
}

// Returns the index in the shown series, where the last bar stands for the summed ones when there
// are too many. Returns -1 for line charts, for a chart too small to draw, or for a point outside
// every row.
int barAt(const QRectF &box, const Chart &chart, const QPointF &point, const QPaintDevice *device)
{
    if (chart.kind != Chart::Kind::Bars)
        return -1;
    const Geometry geometry = geometryOf(box, chart, device);
    if (!geometry.drawable)
        return -1;
    for (int i = 0; i < int(geometry.series.values.size()); ++i)
        if (geometry.row(i).contains(point))
            return i;
    return -1;
}

// The chart goes into the title band, which is created at the front with height 0 when missing. It
// is placed below whatever the band already holds, and the band grows by the chart's height plus
// 2. Calling this twice stacks two charts.
void placeAboveTable(Report::Layout &layout, const Chart &chart, double height)
{
    auto title = std::find_if(layout.bands.begin(), layout.bands.end(), [](const auto &band) {
        return band.kind == Report::Band::Kind::Title;
    });
    if (title == layout.bands.end()) {
        Report::Band band{u"TitleBand"_s, Report::Band::Kind::Title, 0, Qt::white, false, {}, {}};
        title = layout.bands.insert(layout.bands.begin(), std::move(band));
    }
    Report::Printable drawing;
    drawing.name = u"chart"_s;
    drawing.kind = Report::Printable::Kind::Drawing;
    drawing.left = 0;
    drawing.top = title->height;
    drawing.width = layout.bandWidth();
    drawing.height = height;
    // The chart is captured by value, so the layout can draw it after the caller's chart is gone.
    drawing.draw = [chart](QPainter &painter, const QRectF &box) { paint(painter, box, chart); };
    title->printables.push_back(std::move(drawing));
    title->height += height + 2;
}

} // namespace Charts
