#pragma once
// The overview's stamps as a gallery: a cell per stamp with its picture's thumbnail and its
// catalogue number below, in the order and selection of the table it shows.
//
// Nothing is kept per stamp: a paint reads the visible rows from the table's cursor (its
// block cache makes that cheap) and asks the thumbnail cache for their pictures, so a
// gallery of a million stamps opens and scrolls as one of ten. The current cell is the
// table's current record; keys and the mouse move that record, and the gallery follows every
// move, search, order or change of the table through its data link.

#include "collection/thumbnailcache.h"
#include "store/datasource.h"

#include <QAbstractScrollArea>
#include <QPixmap>

#include <functional>

class Gallery : public QAbstractScrollArea, private TDataLink
{
    Q_OBJECT
public:
    explicit Gallery(const QString &picturesFolder, QWidget *parent = nullptr);
    ~Gallery() override;

    // Shows the table of `source` as it is now, open or not, and follows it from then on.
    void setDataSource(TDataSource *source);
    ThumbnailCache &thumbnails() { return m_thumbnails; }

    // The caption of a stamp with neither catalogue nor catalogue number, "nr. %1" style,
    // asked at each paint so it follows the window's language.
    std::function<QString(const QString &number)> numberCaption;
    // A double-click on a stamp, or Enter: the table's cursor is on it. Errors it throws
    // are shown by the default error report.
    std::function<void()> onOpen;

    // --- what is shown, for the window and its checks -------------------------------------

    int columns() const;
    // The stamps' rows (0-based, in the table's order) of the first and last cell at least
    // partly visible; -1 for both when there is none.
    std::pair<int, int> visibleRows() const;
    // The cell of a row in viewport coordinates, and the row under a viewport point (-1).
    QRect cellRect(int row) const;
    int rowAt(const QPoint &point) const;
    // The caption under a row's cell, and its picture's file name (empty without a number).
    QString caption(int row);
    QString pictureName(int row);
    // Whether every visible cell shows its thumbnail or knows it has none.
    bool visibleThumbnailsKnown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void dataEvent(TDataEvent event, TField *field) override;
    TTable *table() const { return TDataLink::DataSet(); }
    int recordCount() const;
    int currentRow() const;
    int cellWidth() const;
    int cellHeight() const;
    // Reads the table's size and fields again, after it opened, closed or changed its set.
    void reread();
    void updateScrollRange();
    void scrollToRow(int row);
    // Moves the table's cursor to a row, with its errors in the default error report.
    void moveTo(int row);
    void open();
    const QPixmap &placeholder();

    ThumbnailCache m_thumbnails;
    int m_count = 0;
    int m_numberField = -1;
    int m_catalogueField = -1;
    int m_catalogueNumberField = -1;
    QPixmap m_placeholder;
};
