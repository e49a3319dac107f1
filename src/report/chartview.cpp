/*
 * Keeps one chart and two bar indices: m_current, the highlighted bar handed to Charts::paint, and
 * m_pressed, the bar the left button went down on. setChart resets both and refreshes the
 * accessible name and description. Every change of the highlight goes through setCurrentBar, which
 * repaints only when the bar really changes. The mouse handlers find bars with Charts::barAt
 * against the same rect() that painting uses, and barClicked fires for a press and release on one
 * bar or for Enter or Space.
 */
#include "chartview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Charts::paint lays a white ground over the whole box, so the widget paints every pixel
    // itself and Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::setChart(Charts::Chart chart)
{
    m_chart = std::move(chart);
    m_current = -1;
    m_pressed = -1;
    setAccessibleName(m_chart.title);
    setAccessibleDescription(Charts::description(m_chart));
    update();
}

void ChartView::setCurrentBar(int bar)
{
    const int bars = Charts::shownBars(m_chart);
    // An index outside the bars shown is not clamped: 5 with 3 bars shown becomes -1, which clears
    // the highlight.
    const int current = bar >= 0 && bar < bars ? bar : -1;
    if (current == m_current)
        return;
    m_current = current;
    update();
}

QSize ChartView::sizeHint() const
{
    return {640, 420};
}

QSize ChartView::minimumSizeHint() const
{
    return {240, 160};
}

void ChartView::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    Charts::paint(painter, rect(), m_chart, m_current);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = Charts::barAt(rect(), m_chart, event->position(), this);
    setCurrentBar(m_pressed);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click is a press and a release on the same bar.
    const int bar = Charts::barAt(rect(), m_chart, event->position(), this);
    const bool clicked = bar >= 0 && bar == m_pressed;
    m_pressed = -1;
    if (clicked)
        Q_EMIT barClicked(bar);
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    const int bars = Charts::shownBars(m_chart);
    if (bars == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        // With no bar highlighted, the first arrow press in either direction picks bar 0.
        setCurrentBar(m_current < 0 ? 0 : std::min(m_current + 1, bars - 1));
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        setCurrentBar(m_current < 0 ? 0 : std::max(m_current - 1, 0));
        return;
    case Qt::Key_Home:
        setCurrentBar(0);
        return;
    case Qt::Key_End:
        setCurrentBar(bars - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0) {
            Q_EMIT barClicked(m_current);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
