#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

// The words of the picture viewer in one language.
struct ViewerTexts
{
    QString previous;      // the stamp's previous picture
    QString next;          // its next picture
    QString fit;           // the picture fitted to the window
    QString actualSize;    // one picture pixel to one screen pixel
    QString previousStamp; // the list's previous stamp
    QString nextStamp;     // its next stamp
    QString close;
    QString pictureOf;  // %1 the picture's number, %2 the stamp's pictures
    QString noPicture;  // a stamp without pictures
    QString cannotShow; // %1 the reason: a picture missing, damaged or no picture
    QString zoomIn;     // the hint of the zoom keys
    QString zoomOut;
    QString damaged; // %1 the reason: below a picture of which only a part could be read
};

// Where the viewer takes its pictures from: the stamps of a list, one of them current. The
// main window implements it over its cursor.
class PictureViewerSource
{
public:
    virtual ~PictureViewerSource();
    // The current stamp's picture files, the main one first.
    virtual QStringList picturePaths() = 0;
    // Their captions, in the same order; a missing or empty one is none.
    virtual QStringList captions() = 0;
    // The stamp as the user names it ("AFA 12").
    virtual QString stampName() = 0;
    // Moves by `delta` stamps in the list; false, and no move, past either end.
    virtual bool moveToStamp(int delta) = 0;
};

// One picture, fitted to the widget or zoomed, dragged with the mouse. It decodes only as many
// pixels as it shows: a camera's picture fitted to a window is decoded scaled down by the
// decoder, and decoded again in full only when zoomed in that far. A picture that cannot be
// shown, and the reason, are drawn in its place.
class PictureCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget *parent = nullptr);

    // The JPEG file to show, fitted; an empty path shows `message` alone.
    void showPicture(const QString &path, const QString &message = {});
    // The texts drawn in place of a picture that cannot be shown and below one of which only
    // a part can be read, %1 the reason.
    void setTexts(const QString &cannotShow, const QString &damaged)
    {
        m_cannotShowText = cannotShow;
        m_damagedText = damaged;
    }

    void fitToWindow();
    void showActualSize();
    // Zooms by `factor` keeping the picture's point under `anchor` (in the widget) in place.
    void zoomBy(double factor, QPointF anchor);
    void zoomBy(double factor) { zoomBy(factor, rect().center()); }

    bool isFitted() const { return m_fitted; }
    // Widget pixels per picture pixel.
    double zoom() const { return m_zoom; }
    // The picture's upright size, and the size and place it has in the widget.
    QSize pictureSize() const { return m_fullSize; }
    QRectF pictureRect() const;
    // Empty while a picture is shown.
    QString message() const { return m_message; }
    // Empty unless only a part of the picture could be read.
    QString notice() const { return m_notice; }
    // The decoded picture's size: less than pictureSize() where scaled down while decoding.
    QSize decodedSize() const { return m_decoded.size(); }

Q_SIGNALS:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double fittedZoom() const;
    void setZoom(double zoom, QPointF anchor);
    void keepInView();
    bool readFile();
    void decodePending();
    void decodeFor(double zoom);
    void fail(const QString &reason);
    void updateCursor();

    QString m_path;
    QByteArray m_bytes;
    QImage m_decoded;
    double m_decodedFor = 1; // the decoded pixels per picture pixel it was decoded for
    QSize m_fullSize;
    QString m_message;
    bool m_decodePending = false; // read, to be decoded once the widget is shown
    QString m_notice;
    QString m_cannotShowText = QStringLiteral("%1");
    QString m_damagedText = QStringLiteral("%1");
    double m_zoom = 1;
    bool m_fitted = true;
    // The picture's top left corner in the widget.
    QPointF m_offset;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

// The window that shows a stamp's pictures one at a time, at full resolution: fitted or 1:1
// ("F", "1"), zoomed with the wheel or "+" and "-", dragged to pan. Left and Right (or Page Up
// and Page Down) go through the stamp's pictures, with Ctrl through the list's stamps; Escape
// closes.
class PictureViewer : public QDialog
{
    Q_OBJECT
public:
    PictureViewer(PictureViewerSource &source, const ViewerTexts &texts, QWidget *parent = nullptr);

    // Shows the current stamp's picture of this number (from 0).
    void showPicture(int index);
    void nextPicture() { showPicture(m_index + 1); }
    void previousPicture() { showPicture(m_index - 1); }
    void moveToStamp(int delta);

    int pictureIndex() const { return m_index; }
    QString captionLine() const;
    PictureCanvas *canvas() const { return m_canvas; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStamp();
    void updateControls();

    PictureViewerSource &m_source;
    ViewerTexts m_texts;
    QStringList m_paths;
    QStringList m_captions;
    QString m_stampName;
    int m_index = 0;
    PictureCanvas *m_canvas = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_fit = nullptr;
    QPushButton *m_actualSize = nullptr;
    QPushButton *m_previousStamp = nullptr;
    QPushButton *m_nextStamp = nullptr;
};
