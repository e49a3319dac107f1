/*
 * Shows the picture files of one stamp at a time, with zoom and panning. PictureViewer asks its
 * PictureViewerSource for the stamp's name, picture paths and captions, then hands one path at a
 * time to PictureCanvas. The canvas reads the whole file into memory once and decodes it only at
 * the resolution the present zoom needs; the first decode waits until the canvas is shown and has
 * its size. Every zoom change goes through setZoom, decodeFor and keepInView, then emits
 * zoomChanged, from which the viewer updates its percentage label and its Fit and Actual size
 * buttons. A picture point p is drawn at m_offset + p * m_zoom in the canvas's logical pixels.
 */
#include "pictureviewer.h"

#include "collection/jpegimage.h"
#include "collection/pictureformats.h"
#include "messages/handler.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each wheel notch or key press zooms by this much.
constexpr double kZoomStep = 1.25;
// Zoomed in as far as 8 screen pixels to a picture pixel, out to a quarter of the fitted size.
constexpr double kMaxZoom = 8;
constexpr double kMinZoomOfFitted = 0.25;
// A file larger than this is no picture a camera or a scanner makes; the decoder refuses it
// as the copy into the pictures folder does.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

// Fills the whole canvas before each paint; with WA_OpaquePaintEvent set, nothing else clears the
// widget.
const QColor kBackground(0x30, 0x30, 0x30);

} // namespace

PictureViewerSource::~PictureViewerSource() = default;

// --- The canvas ---------------------------------------------------------------------------

PictureCanvas::PictureCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"PictureCanvas"_s);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // paintEvent covers every pixel with kBackground, so Qt need not erase the widget before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureCanvas::showPicture(const QString &path, const QString &message)
{
    m_path = path;
    m_bytes.clear();
    m_decoded = QImage();
    m_fullSize = QSize();
    m_message = message;
    m_notice.clear();
    // Each new picture starts fitted, so resizing the window refits it until the user zooms.
    m_fitted = true;
    m_dragging = false;
    // The first decode is fitted to the widget, so it waits until the widget has its size;
    // the picture's size comes with it.
    m_decodePending = !path.isEmpty() && readFile();
    // A hidden canvas has no final size yet; showEvent runs the decode once it is shown.
    if (isVisible())
        decodePending();
    keepInView();
    updateCursor();
    update();
    // Emitted before any decode, while m_fullSize is empty, so the viewer blanks its zoom label
    // and disables Fit and Actual size.
    Q_EMIT zoomChanged();
}

void PictureCanvas::decodePending()
{
    if (!m_decodePending)
        return;
    // Cleared first, so a decode that fails is not retried on every later resize.
    m_decodePending = false;
    // Zoom 0 decodes to the canvas's box in device pixels; only this decode tells m_fullSize,
    // which fittedZoom needs next.
    decodeFor(0);
    if (m_fullSize.isValid())
        m_zoom = fittedZoom();
    keepInView();
    updateCursor();
    Q_EMIT zoomChanged();
}

bool PictureCanvas::readFile()
{
    const QString name = QFileInfo(m_path).fileName();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(u"%1: %2"_s.arg(name, file.errorString()));
        return false;
    }
    // Checked before readAll, so an oversized file is never read into memory; kMaxFileBytes >> 20
    // prints 256.
    if (file.size() > kMaxFileBytes) {
        fail(u"%1: the file is larger than %2 MB"_s.arg(name).arg(kMaxFileBytes >> 20));
        return false;
    }
    m_bytes = file.readAll();
    // readAll can stop short without failing, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        fail(u"%1: %2"_s.arg(name, file.errorString()));
        return false;
    }
    if (m_bytes.isEmpty()) {
        fail(u"%1: the file is empty"_s.arg(name));
        return false;
    }
    return true;
}

void PictureCanvas::fail(const QString &reason)
{
    // With m_bytes and m_fullSize empty, decodeFor, setZoom and the wheel do nothing, and
    // paintEvent draws only the message.
    m_bytes.clear();
    m_decoded = QImage();
    m_fullSize = QSize();
    // m_cannotShowText comes from setTexts; its %1 receives the reason.
    m_message = m_cannotShowText.arg(reason);
    m_notice.clear();
    updateCursor();
    update();
}

// Decodes as many pixels as `zoom` shows, or as a fitted picture shows where it is 0. What is
// decoded is kept while it is enough and not much more than needed, so that zooming back out
// gives up a full decode's memory and draws from a picture close to the size shown.
void PictureCanvas::decodeFor(double zoom)
{
    if (m_bytes.isEmpty())
        return;
    const double ratio = devicePixelRatioF();
    QSize box;
    double wanted = 0; // decoded pixels per picture pixel
    if (zoom <= 0) {
        box = size() * ratio;
    } else {
        // Never more than the full picture. For example, zoom 0.2 at device pixel ratio 2 gives
        // wanted 0.4; for a picture 4000 wide, a decode at least 1600 wide is enough.
        wanted = std::min(1.0, zoom * ratio);
        const bool enough =
            m_decoded.width() >= std::floor(m_fullSize.width() * wanted) && !m_decoded.isNull();
        // A decode twice the size needed or more is dropped: after a full decode (m_decodedFor 1),
        // zooming out to wanted 0.4 decodes again at 1600 wide.
        if (enough && wanted >= m_decodedFor / 2)
            return;
        // At wanted 1 the box stays an invalid QSize.
        if (wanted < 1)
            box = QSize(int(std::ceil(m_fullSize.width() * wanted)),
                        int(std::ceil(m_fullSize.height() * wanted)));
    }
    try {
        PictureFormats::ShownPicture shown = PictureFormats::showable(m_bytes, box);
        m_fullSize = shown.fullSize;
        m_notice =
            shown.damage.isEmpty()
                ? QString()
                : m_damagedText.arg(u"%1: %2"_s.arg(QFileInfo(m_path).fileName(), shown.damage));
        // A fitted decode has no wanted value, so it is measured: a 1000-pixel-wide decode of a
        // 4000-wide picture gives 0.25.
        m_decodedFor = wanted > 0 ? wanted : double(shown.image.width()) / m_fullSize.width();
        // Drawn as it is, without a conversion on every paint.
        m_decoded = shown.image.convertToFormat(QImage::Format_RGB32);
        if (m_decoded.isNull())
            fail(u"%1: the picture is too large"_s.arg(QFileInfo(m_path).fileName()));
    } catch (const EJpegError &error) {
        fail(u"%1: %2"_s.arg(QFileInfo(m_path).fileName(), error.message()));
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
    }
}

double PictureCanvas::fittedZoom() const
{
    // Returns 1 when there is no picture, so callers never divide by an empty size.
    if (m_fullSize.isEmpty())
        return 1;
    // A canvas of 800 by 600 and a picture of 4000 by 3000 give min(0.2, 0.2) = 0.2.
    const double fit =
        std::min(double(width()) / m_fullSize.width(), double(height()) / m_fullSize.height());
    // A picture smaller than the window is not enlarged to fill it.
    return std::min(fit, 1.0 / devicePixelRatioF());
}

QRectF PictureCanvas::pictureRect() const
{
    if (m_fullSize.isEmpty())
        return {};
    // In the canvas's logical coordinates, moved by panning and sized by the zoom.
    return {m_offset, QSizeF(m_fullSize) * m_zoom};
}

void PictureCanvas::fitToWindow()
{
    // Keeps resizeEvent refitting until zoomBy or showActualSize clears it.
    m_fitted = true;
    setZoom(fittedZoom(), rect().center());
}

void PictureCanvas::showActualSize()
{
    m_fitted = false;
    setZoom(1.0 / devicePixelRatioF(), rect().center());
}

void PictureCanvas::zoomBy(double factor, QPointF anchor)
{
    m_fitted = false;
    setZoom(m_zoom * factor, anchor);
}

void PictureCanvas::setZoom(double zoom, QPointF anchor)
{
    if (m_fullSize.isEmpty())
        return;
    // The lower bound follows the fitted zoom, so even a small picture shrinks to no less than a
    // quarter of its fitted size.
    zoom = std::clamp(zoom, fittedZoom() * kMinZoomOfFitted, kMaxZoom);
    // The picture's point under the anchor stays there.
    const QPointF at = (anchor - m_offset) / m_zoom;
    // With anchor (400, 300), offset (-100, 0) and zoom 0.5, the anchored point is (1000, 600); at
    // zoom 1 the offset becomes (-600, -300) before keepInView clamps it.
    m_zoom = zoom;
    m_offset = anchor - at * zoom;
    // Runs after m_zoom is set and before painting, so the decode matches the zoom being drawn.
    decodeFor(zoom);
    keepInView();
    updateCursor();
    update();
    Q_EMIT zoomChanged();
}

// A picture smaller than the widget is centred; a larger one covers it, never leaving a gap
// on one side while the other is cut.
void PictureCanvas::keepInView()
{
    const QSizeF shown = QSizeF(m_fullSize) * m_zoom;
    const auto place = [](double offset, double shownLength, double length) {
        // A canvas 800 wide and a picture shown 600 wide give offset 100.
        if (shownLength <= length)
            return (length - shownLength) / 2;
        // A picture shown 1200 wide in 800 keeps its offset between -400 and 0.
        return std::clamp(offset, length - shownLength, 0.0);
    };
    m_offset = QPointF(place(m_offset.x(), shown.width(), width()),
                       place(m_offset.y(), shown.height(), height()));
}

void PictureCanvas::updateCursor()
{
    const QRectF shown = pictureRect();
    // A hand cursor only when there is something to pan; dragging a picture that fits is undone by
    // keepInView.
    const bool draggable = shown.width() > width() || shown.height() > height();
    if (!draggable)
        unsetCursor();
    else
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!m_decoded.isNull()) {
        // Only the part in view is drawn: a picture zoomed in is many times the window.
        const QRectF shown = pictureRect();
        const QRectF visible = shown.intersected(QRectF(rect()));
        // Decoded pixels per logical canvas pixel: a picture 4000 wide, decoded 2000 wide and
        // shown at zoom 0.25 gives 2, so the source rectangle is the visible one doubled.
        const double scale = double(m_decoded.width()) / m_fullSize.width() / m_zoom;
        const QRectF source((visible.topLeft() - shown.topLeft()) * scale, visible.size() * scale);
        // Smooth while the picture is scaled down or a little up; square pixels beyond, as
        // one zooms in to see them.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale > 0.5 / devicePixelRatioF());
        painter.drawImage(visible, m_decoded, source);
    }
    if (!m_notice.isEmpty()) {
        // A band along the bottom, over the picture's grey where the file was cut short.
        const QRect band = rect().adjusted(0, height() - 3 * fontMetrics().height(), 0, 0);
        painter.fillRect(band, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(band.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         m_notice);
    }
    if (!m_message.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                         m_message);
    }
}

void PictureCanvas::showEvent(QShowEvent *)
{
    // The first moment the canvas has its laid-out size for the fitted decode.
    decodePending();
}

void PictureCanvas::resizeEvent(QResizeEvent *)
{
    // A pending picture is decoded here only once visible, since a hidden widget's size is not
    // final.
    if (isVisible())
        decodePending();
    // Only a fitted picture follows the window; a zoomed one keeps its zoom and is clamped by
    // keepInView.
    if (m_fitted && !m_fullSize.isEmpty()) {
        m_zoom = fittedZoom();
        decodeFor(m_zoom);
    }
    keepInView();
    updateCursor();
    if (m_fitted)
        Q_EMIT zoomChanged();
}

// The wheel zooms about the pointer, as in image viewers, with Ctrl or without.
void PictureCanvas::wheelEvent(QWheelEvent *event)
{
    // In eighths of a degree; 120 is one standard notch, so 120 zooms by 1.25 and -240 by 1 /
    // 1.5625 = 0.64.
    const int notches = event->angleDelta().y();
    if (notches == 0 || m_fullSize.isEmpty()) {
        // Passed on to the parent when there is nothing to zoom.
        event->ignore();
        return;
    }
    zoomBy(std::pow(kZoomStep, notches / 120.0), event->position());
    event->accept();
}

void PictureCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Kept as a point and updated on each move, so each move pans only by the distance since the
    // last one.
    m_dragFrom = event->position().toPoint();
    updateCursor();
}

void PictureCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    // Pans by the pointer's movement; keepInView then takes back any part that would open a gap.
    m_offset += at - m_dragFrom;
    m_dragFrom = at;
    keepInView();
    update();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    updateCursor();
}

// --- The window ---------------------------------------------------------------------------

PictureViewer::PictureViewer(PictureViewerSource &source, const ViewerTexts &texts, QWidget *parent)
    : QDialog(parent), m_source(source), m_texts(texts)
{
    setObjectName(u"PictureViewer"_s);
    // A top-level window with minimise and maximise buttons, unlike a plain dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(6);
    m_caption = new QLabel(this);
    m_caption->setObjectName(u"Caption"_s);
    m_caption->setContentsMargins(10, 6, 10, 0);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    QFont captionFont = m_caption->font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.2);
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    layout->addWidget(m_caption);
    m_canvas = new PictureCanvas(this);
    m_canvas->setTexts(texts.cannotShow, texts.damaged);
    layout->addWidget(m_canvas, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    const auto button = [this, buttons](const QString &text, const QString &name,
                                        const QKeySequence &key) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(name);
        // The buttons are not taken by click focus or by Enter as the default, so the keyboard
        // stays with the canvas and keyPressEvent.
        made->setAutoDefault(false);
        made->setFocusPolicy(Qt::TabFocus);
        // The tooltip names the key that keyPressEvent handles; the key is not a shortcut bound to
        // the button.
        made->setToolTip(key.toString(QKeySequence::NativeText));
        buttons->addWidget(made);
        return made;
    };
    m_previousStamp =
        button(texts.previousStamp, u"PreviousStamp"_s, QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_previous = button(texts.previous, u"Previous"_s, QKeySequence(Qt::Key_Left));
    m_next = button(texts.next, u"Next"_s, QKeySequence(Qt::Key_Right));
    m_nextStamp = button(texts.nextStamp, u"NextStamp"_s, QKeySequence(Qt::CTRL | Qt::Key_Right));
    buttons->addStretch();
    m_fit = button(texts.fit, u"Fit"_s, QKeySequence(Qt::Key_F));
    m_fit->setCheckable(true);
    m_actualSize = button(texts.actualSize, u"ActualSize"_s, QKeySequence(Qt::Key_1));
    m_actualSize->setCheckable(true);
    auto *zoomLevel = new QLabel(this);
    zoomLevel->setObjectName(u"ZoomLevel"_s);
    zoomLevel->setToolTip(u"%1: +, %2: −"_s.arg(texts.zoomIn, texts.zoomOut));
    // Wide enough for four digits, so the label does not jump as the percentage changes.
    zoomLevel->setMinimumWidth(zoomLevel->fontMetrics().horizontalAdvance(u"8888 %"_s));
    zoomLevel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttons->addWidget(zoomLevel);
    buttons->addStretch();
    QPushButton *close = button(texts.close, u"Close"_s, QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);

    connectHandler(m_previousStamp, &QPushButton::clicked, this, [this] { moveToStamp(-1); });
    connectHandler(m_previous, &QPushButton::clicked, this, [this] { previousPicture(); });
    connectHandler(m_next, &QPushButton::clicked, this, [this] { nextPicture(); });
    connectHandler(m_nextStamp, &QPushButton::clicked, this, [this] { moveToStamp(1); });
    connect(m_fit, &QPushButton::clicked, m_canvas, &PictureCanvas::fitToWindow);
    connect(m_actualSize, &QPushButton::clicked, m_canvas, &PictureCanvas::showActualSize);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_canvas, &PictureCanvas::zoomChanged, this, [this, zoomLevel] {
        const bool shown = !m_canvas->pictureSize().isEmpty();
        // At zoom 0.5 and device pixel ratio 2 this gives 100, which checks Actual size.
        const double percent = m_canvas->zoom() * m_canvas->devicePixelRatioF() * 100;
        zoomLevel->setText(shown ? QLocale().toString(std::round(percent), 'f', 0) + u" %"_s
                                 : QString());
        m_fit->setChecked(shown && m_canvas->isFitted());
        m_actualSize->setChecked(shown && std::abs(percent - 100) < 0.01);
        m_fit->setEnabled(shown);
        m_actualSize->setEnabled(shown);
    });

    // Most of the screen, for a picture at full resolution.
    const QRect screen = this->screen()->availableGeometry();
    // Most of the screen, so a picture at full resolution has room.
    resize(screen.size() * 0.8);
    m_canvas->setFocus();
    // The first stamp is read through runHandler, as the buttons' actions are run through
    // connectHandler.
    runHandler([this] { showStamp(); });
}

void PictureViewer::showStamp()
{
    m_stampName = m_source.stampName();
    m_paths = m_source.picturePaths();
    m_captions = m_source.captions();
    // -1 matches no index, so showPicture(0) does not return early for the new stamp.
    m_index = -1;
    showPicture(0);
}

void PictureViewer::showPicture(int index)
{
    // With no paths every index goes on and shows the "no picture" text at index 0; after that,
    // Home returns at once because 0 equals m_index.
    if (index == m_index || (!m_paths.isEmpty() && (index < 0 || index >= m_paths.size())))
        return;
    m_index = m_paths.isEmpty() ? 0 : index;
    if (m_paths.isEmpty())
        m_canvas->showPicture({}, m_texts.noPicture);
    else
        m_canvas->showPicture(m_paths.at(m_index));
    updateControls();
}

void PictureViewer::moveToStamp(int delta)
{
    if (m_source.moveToStamp(delta))
        showStamp();
}

QString PictureViewer::captionLine() const
{
    QStringList parts{m_stampName};
    if (!m_paths.isEmpty()) {
        // The position counts from 1: index 2 of 5 paths gives 3 and 5.
        parts.append(m_texts.pictureOf.arg(m_index + 1).arg(m_paths.size()));
        // value gives an empty caption where the source has fewer captions than pictures.
        const QString caption = m_captions.value(m_index).trimmed();
        if (!caption.isEmpty())
            parts.append(caption);
    }
    // Drops an empty stamp name, so the line never starts with a separator.
    parts.removeAll(QString());
    return parts.join(u" – "_s);
}

void PictureViewer::updateControls()
{
    const QString line = captionLine();
    m_caption->setText(line);
    setWindowTitle(line);
    m_previous->setEnabled(m_index > 0);
    // Next stays off on the last picture and when there are no paths.
    m_next->setEnabled(m_index + 1 < m_paths.size());
}

void PictureViewer::keyPressEvent(QKeyEvent *event)
{
    // Ctrl with Left, Right, PageUp or PageDown moves between stamps instead of between pictures.
    const bool control = event->modifiers() & Qt::ControlModifier;
    bool handled = true;
    runHandler([&] {
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            control ? moveToStamp(1) : nextPicture();
            break;
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            control ? moveToStamp(-1) : previousPicture();
            break;
        case Qt::Key_Home:
            showPicture(0);
            break;
        case Qt::Key_End:
            // With no paths this gives -1, which showPicture accepts as the "no picture" case.
            showPicture(int(m_paths.size()) - 1);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            m_canvas->zoomBy(kZoomStep);
            break;
        case Qt::Key_Minus:
            m_canvas->zoomBy(1 / kZoomStep);
            break;
        case Qt::Key_F:
            m_canvas->fitToWindow();
            break;
        case Qt::Key_1:
            m_canvas->showActualSize();
            break;
        default:
            // Other keys, Escape among them, go to QDialog, which closes the window through reject
            // on Escape.
            handled = false;
        }
    });
    if (!handled)
        QDialog::keyPressEvent(event);
}
