#pragma once

#include "charts.h"

#include <QWidget>

// Shows a chart at the widget's size. A bar is chosen with a left click, or with the arrow
// keys (Home and End for the first and last) and Enter or Space; the chosen bar is
// highlighted. A screen reader reads the chart's title as the widget's name and its bars or
// points, "label: value" a line, as its description.
class ChartView : public QWidget
{
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    const Charts::Chart &chart() const { return m_chart; }
    void setChart(Charts::Chart chart);
    // The highlighted bar of the bars shown, -1 for none.
    int currentBar() const { return m_current; }
    void setCurrentBar(int bar);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A bar of the bars shown was clicked or chosen with the keyboard; with more bars than a
    // chart shows, the last bar stands for all the rest (see Charts::kMaxBars).
    void barClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Charts::Chart m_chart;
    int m_current = -1;
    int m_pressed = -1; // the bar a left button went down on
};
