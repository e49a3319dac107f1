/*
 * Draws a scrollable grid of stamp cells straight from a linked table. Every layout value
 * (columns, cell size, visible rows, scroll range) is computed on demand from the viewport, the
 * font and the record count. Only the count and three field indexes are stored, and reread()
 * refreshes them when data events say the table opened, closed or changed its set. A paint asks
 * the thumbnail cache for each visible picture and requests missing ones plus one screen ahead;
 * the cache's ready signal repaints. Keys and clicks set the table's record number, and the
 * resulting data events scroll and repaint.
 */
#include "gallery.h"

#include "messages/handler.h"
#include "store/field.h"
#include "store/table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Thumbnails fit in a square of this side; a cell is at least this plus two margins wide.
constexpr int kSide = ThumbnailCache::kSide;
constexpr int kMargin = 10; // around the thumbnail, inside the cell
constexpr int kCaptionGap = 4;

} // namespace

Gallery::Gallery(const QString &picturesFolder, QWidget *parent)
    : QAbstractScrollArea(parent), m_thumbnails(picturesFolder)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // White as the grid it stands in for.
    viewport()->setAutoFillBackground(false);
    // paintEvent fills the whole viewport white itself, so Qt is told it need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_thumbnails, &ThumbnailCache::ready, viewport(), qOverload<>(&QWidget::update));
    numberCaption = [](const QString &number) { return u"nr. %1"_s.arg(number); };
}

Gallery::~Gallery()
{
    // Detaches from the source here, while the gallery's members still exist.
    TDataLink::setDataSource(nullptr);
}

void Gallery::setDataSource(TDataSource *source)
{
    TDataLink::setDataSource(source);
    reread();
    viewport()->update();
}

int Gallery::recordCount() const
{
    TTable *shown = table();
    return shown && shown->Active() ? shown->RecordCount() : 0;
}

int Gallery::currentRow() const
{
    TTable *shown = table();
    // RecNo is 1-based, so record 1 is row 0. -1 means no current cell, as for a closed or empty
    // table.
    return shown && shown->Active() && m_count > 0 ? shown->RecNo() - 1 : -1;
}

int Gallery::cellWidth() const
{
    // The cells share the width between them, so the columns fill it without a gap.
    return std::max(kSide + 2 * kMargin, viewport()->width() / columns());
}

int Gallery::cellHeight() const
{
    return kMargin + kSide + kCaptionGap + fontMetrics().height() + kMargin;
}

int Gallery::columns() const
{
    // At least one column, even when the viewport is narrower than a cell, so the divisions by
    // columns() never divide by zero.
    return std::max(1, viewport()->width() / (kSide + 2 * kMargin));
}

std::pair<int, int> Gallery::visibleRows() const
{
    if (m_count == 0)
        return {-1, -1};
    const int top = verticalScrollBar()->value();
    const int firstLine = top / cellHeight();
    // The last visible pixel line is height − 1. With top 0, 150-pixel cells and a 300-pixel
    // viewport, lastLine is 299 / 150 = 1, so a third line starting exactly at the border is not
    // counted.
    const int lastLine = (top + std::max(0, viewport()->height() - 1)) / cellHeight();
    const int first = firstLine * columns();
    if (first >= m_count)
        return {-1, -1};
    // Clamped to the final stamp, since the last line may be only partly filled.
    return {first, std::min(m_count - 1, (lastLine + 1) * columns() - 1)};
}

QRect Gallery::cellRect(int row) const
{
    const int line = row / columns();
    const int column = row % columns();
    return {column * cellWidth(), line * cellHeight() - verticalScrollBar()->value(), cellWidth(),
            cellHeight()};
}

int Gallery::rowAt(const QPoint &point) const
{
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int column = point.x() / cellWidth();
    if (column >= columns())
        return -1;
    // Widened to 64 bits, so the scroll offset plus y, and the line times the columns, cannot
    // overflow before the comparison with m_count.
    const qint64 line = (qint64(point.y()) + verticalScrollBar()->value()) / cellHeight();
    const qint64 row = line * columns() + column;
    return row < m_count ? int(row) : -1;
}

QString Gallery::pictureName(int row)
{
    // Empty when the table has no "Num" field or the row lies outside the counted stamps.
    if (m_numberField < 0 || row < 0 || row >= m_count)
        return {};
    const QString number = table()->valueAt(row, m_numberField).toString();
    return number.isEmpty() ? QString() : number + u".jpg"_s;
}

QString Gallery::caption(int row)
{
    if (row < 0 || row >= m_count)
        return {};
    const auto text = [&](int field) {
        return field < 0 ? QString() : table()->valueAt(row, field).toString().trimmed();
    };
    const QString catalogue = text(m_catalogueField);
    const QString catalogueNumber = text(m_catalogueNumberField);
    // With neither catalogue text, the number goes through numberCaption. With one of them, that
    // one stands alone. With both, they are joined by a space.
    if (catalogue.isEmpty() && catalogueNumber.isEmpty())
        return numberCaption(text(m_numberField));
    if (catalogue.isEmpty() || catalogueNumber.isEmpty())
        return catalogue + catalogueNumber;
    return catalogue + u' ' + catalogueNumber;
}

bool Gallery::visibleThumbnailsKnown()
{
    const auto [first, last] = visibleRows();
    // The row >= 0 test also covers the {-1, -1} of an empty view, which then gives true.
    for (int row = first; row >= 0 && row <= last; ++row) {
        const QString name = pictureName(row);
        // Only a row with a picture name can be loading; a row without a number counts as known.
        if (!name.isEmpty() && m_thumbnails.thumbnail(name).state == ThumbnailCache::State::Loading)
            return false;
    }
    return true;
}

void Gallery::reread()
{
    TTable *shown = table();
    const bool open = shown && shown->Active();
    const auto index = [&](const QString &name) {
        TField *field = open ? shown->FindField(name) : nullptr;
        return field ? field->Index() : -1;
    };
    m_numberField = index(u"Num"_s);
    m_catalogueField = index(u"Katalog"_s);
    m_catalogueNumberField = index(u"Katalognr"_s);
    m_count = recordCount();
    updateScrollRange();
}

void Gallery::updateScrollRange()
{
    // Ceiling division: 7 stamps in 3 columns make 3 lines.
    const qint64 lines = (qint64(m_count) + columns() - 1) / columns();
    const qint64 height = lines * cellHeight();
    QScrollBar *bar = verticalScrollBar();
    // The range is how far the content reaches past one viewport. It is clamped to 0 when
    // everything fits, and to INT_MAX so it stays within the scroll bar's int.
    bar->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, cellHeight() / 3));
}

void Gallery::scrollToRow(int row)
{
    if (row < 0)
        return;
    const QRect cell = cellRect(row);
    QScrollBar *bar = verticalScrollBar();
    // Scrolls only as far as needed: up until the cell's top is at 0, or down until its bottom is
    // the viewport's last pixel. A fully visible cell leaves the bar as it is.
    if (cell.top() < 0)
        bar->setValue(bar->value() + cell.top());
    else if (cell.bottom() >= viewport()->height())
        bar->setValue(bar->value() + cell.bottom() - viewport()->height() + 1);
}

void Gallery::dataEvent(TDataEvent event, TField *)
{
    // Told inside the table's operation: only what is cheap and touches no other record.
    switch (event) {
    // The set opened, closed or changed, so the field indexes and count are read again and the
    // current cell is brought into view.
    case TDataEvent::ActiveChanged:
    case TDataEvent::DataSetChanged:
        reread();
        scrollToRow(currentRow());
        viewport()->update();
        break;
    case TDataEvent::RecordChanged:
        // A save may add or take out the record.
        m_count = recordCount();
        updateScrollRange();
        viewport()->update();
        break;
    // Only the cursor moved; the count and fields stay valid.
    case TDataEvent::DataSetScrolled:
        scrollToRow(currentRow());
        viewport()->update();
        break;
    default:
        break;
    }
}

void Gallery::moveTo(int row)
{
    if (m_count == 0)
        return;
    // Clamping stops arrows and page keys at the first or last stamp. Asking for the current row
    // returns early, so no move reaches the table.
    row = std::clamp(row, 0, m_count - 1);
    if (row == currentRow())
        return;
    // Row 0 is record 1. runHandler takes any error into the default error report.
    runHandler([&] { table()->setRecNo(row + 1); });
}

void Gallery::open()
{
    if (onOpen && currentRow() >= 0)
        runHandler([&] { onOpen(); });
}

void Gallery::keyPressEvent(QKeyEvent *event)
{
    // With no current record, navigation starts from row 0.
    const int current = std::max(0, currentRow());
    // The whole lines that fit the viewport (at least one) times the columns.
    const int perPage = columns() * std::max(1, viewport()->height() / cellHeight());
    switch (event->key()) {
    case Qt::Key_Left:
        moveTo(current - 1);
        break;
    case Qt::Key_Right:
        moveTo(current + 1);
        break;
    case Qt::Key_Up:
        if (current >= columns())
            moveTo(current - columns());
        break;
    case Qt::Key_Down:
        // From the last full line down to the last stamp, as a file manager does.
        if (current / columns() < (m_count - 1) / columns())
            moveTo(current + columns());
        break;
    case Qt::Key_PageUp:
        moveTo(current - perPage);
        break;
    case Qt::Key_PageDown:
        moveTo(current + perPage);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        moveTo(m_count - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A handled key is accepted so it goes no further; the others went to the base class above.
    event->accept();
}

void Gallery::mousePressEvent(QMouseEvent *event)
{
    // Focus is taken for any button, even on empty space, so the keys work afterwards.
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0)
        moveTo(row);
    event->accept();
}

void Gallery::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0) {
        moveTo(row);
        // Opens only if the cursor really reached the row; a move whose error was reported leaves
        // it elsewhere.
        if (currentRow() == row)
            open();
    }
    event->accept();
}

void Gallery::focusInEvent(QFocusEvent *event)
{
    // Repainted because the current cell's tint and frame width depend on hasFocus().
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void Gallery::focusOutEvent(QFocusEvent *event)
{
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void Gallery::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The column count follows the width, so the scroll range and the current cell's place must be
    // worked out again.
    updateScrollRange();
    scrollToRow(currentRow());
}

const QPixmap &Gallery::placeholder()
{
    // A blank stamp: a pale sheet with perforated edges and a frame for its picture.
    if (!m_placeholder.isNull())
        return m_placeholder;
    const QSize size(96, 116);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(4, 4, size.width() - 8, size.height() - 8);
    QPainterPath outline;
    outline.addRect(sheet);
    constexpr qreal kHole = 3.2;
    constexpr qreal kStep = 9.0;
    QPainterPath holes;
    // Holes run along the top and bottom, both corners included (the 0.5 absorbs rounding). The
    // side loops start one step lower and stop before the bottom, so no corner gets a hole twice.
    for (qreal x = sheet.left(); x <= sheet.right() + 0.5; x += kStep) {
        holes.addEllipse(QPointF(x, sheet.top()), kHole, kHole);
        holes.addEllipse(QPointF(x, sheet.bottom()), kHole, kHole);
    }
    for (qreal y = sheet.top() + kStep; y < sheet.bottom() - 0.5; y += kStep) {
        holes.addEllipse(QPointF(sheet.left(), y), kHole, kHole);
        holes.addEllipse(QPointF(sheet.right(), y), kHole, kHole);
    }
    // Subtracting the hole circles cuts half-circles out of the sheet's edges, which gives the
    // perforation.
    painter.fillPath(outline.subtracted(holes), QColor(0xf1, 0xef, 0xea));
    painter.setPen(QPen(QColor(0xd4, 0xd0, 0xc8), 1));
    painter.drawPath(outline.subtracted(holes));
    // The picture frame leaves more room below it than above.
    painter.drawRect(sheet.adjusted(10, 10, -10, -24));
    painter.end();
    m_placeholder = pixmap;
    return m_placeholder;
}

void Gallery::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette &colours = palette();
    // The opaque-paint attribute means nothing else clears the viewport, so it is filled first.
    painter.fillRect(viewport()->rect(), Qt::white);
    const auto [first, last] = visibleRows();
    if (first < 0)
        return;
    const int current = currentRow();
    const QFontMetrics metrics = fontMetrics();
    QStringList wanted;
    for (int row = first; row <= last; ++row) {
        const QRect cell = cellRect(row);
        const QRect picture(cell.left() + (cell.width() - kSide) / 2, cell.top() + kMargin, kSide,
                            kSide);
        if (row == current) {
            QColor tint = colours.color(QPalette::Highlight);
            // With focus, the tint is stronger and the frame is 2 pixels wide instead of 1.
            tint.setAlpha(hasFocus() ? 60 : 30);
            painter.fillRect(cell.adjusted(2, 2, -2, -2), tint);
            painter.setPen(QPen(colours.color(QPalette::Highlight), hasFocus() ? 2 : 1));
            painter.drawRect(cell.adjusted(3, 3, -3, -3));
        }
        const QString name = pictureName(row);
        const ThumbnailCache::Lookup lookup =
            name.isEmpty() ? ThumbnailCache::Lookup{ThumbnailCache::State::None, {}}
                           : m_thumbnails.thumbnail(name);
        // A row still loading shows the placeholder for now, and its name is requested at the end.
        if (lookup.state == ThumbnailCache::State::Loading)
            wanted.append(name);
        if (lookup.state == ThumbnailCache::State::Ready) {
            const QSize size = lookup.image.size();
            // A thumbnail smaller than the square is centred in it.
            const QPoint at(picture.left() + (kSide - size.width()) / 2,
                            picture.top() + (kSide - size.height()) / 2);
            painter.drawImage(at, lookup.image);
            painter.setPen(QColor(0xc8, 0xc8, 0xc8));
            painter.drawRect(QRect(at, size).adjusted(-1, -1, 0, 0));
        } else {
            const QPixmap &blank = placeholder();
            painter.drawPixmap(picture.left() + (kSide - blank.width()) / 2,
                               picture.top() + (kSide - blank.height()) / 2, blank);
        }
        // The caption line sits just below the picture square, 4 pixels in from each side, and is
        // cut with an ellipsis to that width.
        const QRect text(cell.left() + 4, picture.bottom() + 1 + kCaptionGap, cell.width() - 8,
                         metrics.height());
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(caption(row), Qt::ElideRight, text.width()));
    }
    // The next screen is read ahead, after the visible ones, so scrolling finds it ready.
    const int ahead = last - first + 1;
    for (int row = last + 1; row <= std::min(m_count - 1, last + ahead); ++row) {
        const QString name = pictureName(row);
        if (!name.isEmpty() && m_thumbnails.thumbnail(name).state == ThumbnailCache::State::Loading)
            wanted.append(name);
    }
    // A single request per paint, with the visible names listed before the read-ahead ones.
    m_thumbnails.request(wanted);
}
