/*
 * Exercises the picture viewer against an in-memory stamp list. FakeSource answers the viewer's
 * questions for paths, captions and stamp moves, and writeJpeg writes pictures into a temporary
 * folder. Each test builds a source and opens a shown 900×640 viewer through shownViewer. It then
 * drives the viewer by keys, buttons, wheel and mouse, and reads back the canvas's rectangle,
 * zoom, decoded size, message and notice. initTestCase installs a message handler that fails the
 * running test on any Qt message except those mentioning propagateSizeHints, so every test also
 * shows that the viewer logs nothing else.
 */
#include "widgets/pictureviewer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The texts every viewer gets; assertions compare against them, e.g. the "%1 af %2" pattern yields
// the "1 af 3" of caption lines, and the message and notice patterns come back with a file name in
// place of %1.
const ViewerTexts kTexts{u"Forrige"_s,
                         u"Næste"_s,
                         u"Tilpas"_s,
                         u"1:1"_s,
                         u"Forrige frimærke"_s,
                         u"Næste frimærke"_s,
                         u"Luk"_s,
                         u"%1 af %2"_s,
                         u"Frimærket har intet billede."_s,
                         u"Billedet kan ikke vises.\n%1"_s,
                         u"Zoom ind"_s,
                         u"Zoom ud"_s,
                         u"Billedet er beskadiget og vises kun delvis. %1"_s};

// A stamp of the list. (cppcheck does not see the members read through QList::at.)
struct FakeStamp
{
    QString name;         // cppcheck-suppress unusedStructMember
    // Captions pair with paths by position; in goingThroughPicturesAndStamps the blank caption of
    // the second picture gives a line with no caption part, and a stamp with fewer captions than
    // paths is allowed.
    QStringList paths;    // cppcheck-suppress unusedStructMember
    QStringList captions; // cppcheck-suppress unusedStructMember
};

// A list of stamps, one of them current, as the main window's cursor gives them.
class FakeSource : public PictureViewerSource
{
public:
    // Every getter reads stamps.at(current), so the list must hold at least one stamp before the
    // viewer asks, and current must stay a valid index.
    QList<FakeStamp> stamps;
    int current = 0;

    QStringList picturePaths() override { return stamps.at(current).paths; }
    QStringList captions() override { return stamps.at(current).captions; }
    QString stampName() override { return stamps.at(current).name; }
    // A move that would leave the list is refused with false and current unchanged; with three
    // stamps and current 2, delta +1 gives 3 ≥ 3 and is refused, which the "past the last stamp"
    // row relies on.
    bool moveToStamp(int delta) override
    {
        if (current + delta < 0 || current + delta >= stamps.size())
            return false;
        current += delta;
        return true;
    }
};

// A picture with a light left half and a dark right half, with an EXIF orientation where one
// is given.
QString writeJpeg(const QString &path, QSize size, int orientation = 0)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(230, 200, 120));
    // The dark half starts at column width / 2, so a 3000-wide picture is light in columns 0–1499
    // and dark in 1500–2999.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(40, 60, 120));
    // Filled only when an orientation is to be inserted.
    QByteArray data;
    {
        // The scope closes the file after saving, so the reopen below reads the complete JPEG.
        QFile file(path);
        if (!image.save(&file, "JPEG", 85))
            qWarning() << "cannot write" << path;
    }
    // Zero means no orientation entry is written at all.
    if (orientation) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite)) {
            data = file.readAll();
            // An APP1 segment with one little-endian TIFF entry: the orientation.
            const QByteArray segment = QByteArray("\xff\xe1\x00\x22"
                                                  "Exif\0\0"
                                                  "II\x2a\x00\x08\x00\x00\x00"
                                                  "\x01\x00"
                                                  "\x12\x01\x03\x00\x01\x00\x00\x00",
                                                  28) +
                                       QByteArray(1, char(orientation)) + QByteArray(7, '\0');
            // Inserted after the first two bytes, the start marker, so the segment comes ahead of
            // the encoder's own segments.
            data.insert(2, segment);
            // The file is rewritten in place from its start with the longer data.
            file.resize(0);
            file.seek(0);
            file.write(data);
        }
    }
    return path;
}

// One pixel of slack in each direction absorbs the rounding of scaled, fractional sizes.
bool sameSize(QSizeF actual, QSizeF expected)
{
    return std::abs(actual.width() - expected.width()) <= 1 &&
           std::abs(actual.height() - expected.height()) <= 1;
}

} // namespace

class TestPictureViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // Every picture lives in the per-object temporary folder, which is removed together with it.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // A viewer of its own size over the source, shown.
    static std::unique_ptr<PictureViewer> shownViewer(FakeSource &source)
    {
        // A fixed size makes the fitted results the same on every run.
        auto viewer = std::make_unique<PictureViewer>(source, kTexts);
        viewer->resize(900, 640);
        viewer->show();
        // Waiting for exposure lets layout and sizes settle before a test measures; a window that
        // never shows only warns, and the checks that follow then fail.
        if (!QTest::qWaitForWindowExposed(viewer.get()))
            qWarning() << "not exposed";
        return viewer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fails the current test through qFail for any message, whatever its type, except the one
        // text ignored below.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (text.contains(u"propagateSizeHints"_s))
                return;
            QTest::qFail(qPrintable(u"unexpected message (%1): %2"_s.arg(int(type)).arg(text)),
                         __FILE__, __LINE__);
        });
        QVERIFY(m_folder.isValid());
    }

    // Fitted, a picture fills the window on one side and is centred, decoded no larger than
    // shown; at 1:1 it is as large as it is, decoded whole. A smaller one is not enlarged.
    void fitAndActualSize_data()
    {
        // stored is the pixel size written to the file, upright the size expected once the
        // orientation is applied, and fills whether the fitted picture must touch the canvas on
        // one side.
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<bool>("fills");
        QTest::newRow("larger than the window")
            << QSize(3000, 2000) << 0 << QSize(3000, 2000) << true;
        QTest::newRow("tall, larger than the window")
            << QSize(1200, 2400) << 0 << QSize(1200, 2400) << true;
        // Orientation 6 swaps the sides: 3000×2000 stored is shown as 2000×3000.
        QTest::newRow("turned a quarter by EXIF")
            << QSize(3000, 2000) << 6 << QSize(2000, 3000) << true;
        // 300×200 fits inside the window as it is, so fitting leaves it at its own size.
        QTest::newRow("smaller than the window")
            << QSize(300, 200) << 0 << QSize(300, 200) << false;
    }

    void fitAndActualSize()
    {
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(bool, fills);
        FakeSource source;
        // One stamp, one picture, no captions; the file name is reused by every row.
        source.stamps = {{u"AFA 12"_s, {writeJpeg(path(u"fit.jpg"_s), stored, orientation)}, {}}};
        const auto viewer = shownViewer(source);
        PictureCanvas &canvas = *viewer->canvas();
        QVERIFY(canvas.message().isEmpty());
        QCOMPARE(canvas.pictureSize(), upright);

        // The canvas's own rectangle, which is smaller than the window because of the controls
        // around it.
        const QRectF area(canvas.rect());
        // Two rounds: the first returns to fitted by the F key, the second by the Fit button; both
        // must give the same fitted result.
        for (int round = 0; round < 2; ++round) {
            const QRectF fitted = canvas.pictureRect();
            QVERIFY(canvas.isFitted());
            // Half a pixel of slack for edges computed in floating point.
            QVERIFY(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(fitted));
            QVERIFY(std::abs(fitted.center().x() - area.center().x()) <= 1 &&
                    std::abs(fitted.center().y() - area.center().y()) <= 1);
            if (fills) {
                // Filling means one side matches the canvas within a pixel while the aspect ratio
                // stays within 0.01 of the upright picture's.
                QVERIFY(std::abs(fitted.width() - area.width()) < 1 ||
                        std::abs(fitted.height() - area.height()) < 1);
                QVERIFY(std::abs(fitted.width() / fitted.height() -
                                 double(upright.width()) / upright.height()) < 0.01);
                // Decoded scaled down, yet with a pixel for every pixel shown.
                QVERIFY(canvas.decodedSize().width() < upright.width());
                QVERIFY(canvas.decodedSize().width() >= fitted.width() - 1);
            } else {
                QVERIFY(sameSize(fitted.size(), upright));
            }
            // The 1 key shows the picture at its own size, decoded whole and no longer fitted.
            QTest::keyClick(viewer.get(), Qt::Key_1);
            QVERIFY(!canvas.isFitted());
            QVERIFY(sameSize(canvas.pictureRect().size(), upright));
            QCOMPARE(canvas.decodedSize(), upright);
            // Back by the key the first time, by the button the second.
            if (round == 0)
                QTest::keyClick(viewer.get(), Qt::Key_F);
            else
                viewer->findChild<QPushButton *>(u"Fit"_s)->click();
        }
        QVERIFY(canvas.isFitted());
        // A larger window fits it anew.
        const QSizeF before = canvas.pictureRect().size();
        // The resize is handled through events, hence QTRY; for a small picture nothing changes
        // and !fills passes at once.
        viewer->resize(viewer->size() + QSize(200, 200));
        QTRY_VERIFY(canvas.pictureRect().size() != before || !fills);
        QVERIFY(
            QRectF(canvas.rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(canvas.pictureRect()));
    }

    // The keys and the wheel zoom about a point that stays put; zoomed in, the picture is
    // dragged but never leaves a gap.
    void zoomAndDrag()
    {
        FakeSource source;
        source.stamps = {{u"AFA 12"_s, {writeJpeg(path(u"zoom.jpg"_s), {2400, 1600})}, {}}};
        const auto viewer = shownViewer(source);
        PictureCanvas &canvas = *viewer->canvas();
        // The fitted zoom is the base against which every later step is checked.
        const double fitted = canvas.zoom();

        // Each Plus multiplies the zoom by 1.25 and each Minus divides by it; one in and two out
        // give fitted / 1.25.
        QTest::keyClick(viewer.get(), Qt::Key_Plus);
        QVERIFY(std::abs(canvas.zoom() - fitted * 1.25) < 1e-9);
        QTest::keyClick(viewer.get(), Qt::Key_Minus);
        QTest::keyClick(viewer.get(), Qt::Key_Minus);
        QVERIFY(std::abs(canvas.zoom() - fitted / 1.25) < 1e-9);
        QVERIFY(!canvas.isFitted());

        // Two notches in over a point of the picture: that point stays under the pointer.
        QTest::keyClick(viewer.get(), Qt::Key_F);
        // A point 30 % across and 60 % down the picture, in canvas coordinates.
        const QPointF pointer =
            canvas.pictureRect().topLeft() +
            QPointF(canvas.pictureRect().width() * 0.3, canvas.pictureRect().height() * 0.6);
        // An angle delta of 240 is two notches of 120, so the zoom grows by 1.25² = 1.5625.
        QWheelEvent wheel(pointer, canvas.mapToGlobal(pointer), {}, {0, 240}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &wheel);
        QVERIFY(std::abs(canvas.zoom() - fitted * 1.5625) < 1e-9);
        const QRectF zoomed = canvas.pictureRect();
        // After zooming, the same fractions of the picture still lie under the pointer within a
        // pixel.
        QVERIFY(std::abs(zoomed.left() + zoomed.width() * 0.3 - pointer.x()) < 1);
        QVERIFY(std::abs(zoomed.top() + zoomed.height() * 0.6 - pointer.y()) < 1);

        // At 1:1 a drag moves the picture with the pointer, up to its edges.
        QTest::keyClick(viewer.get(), Qt::Key_1);
        const QPointF start = canvas.pictureRect().topLeft();
        const QPoint from = canvas.rect().center();
        // A drag of (−100, −40) moves the picture by exactly that amount.
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, from + QPoint(-100, -40));
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + QPoint(-100, -40));
        QCOMPARE(canvas.pictureRect().topLeft(), start + QPointF(-100, -40));
        // A drag far down and right stops with the picture's top left at the canvas's top left,
        // leaving no gap.
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, from + QPoint(5000, 5000));
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + QPoint(5000, 5000));
        QCOMPARE(canvas.pictureRect().topLeft(), QPointF(0, 0));

        // Zoomed as far in and out as it goes, and no further.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(viewer.get(), Qt::Key_Plus);
        QCOMPARE(canvas.zoom(), 8.0);
        QVERIFY(QRectF(canvas.rect()).intersected(canvas.pictureRect()) == QRectF(canvas.rect()));
        // 80 steps out stop at a quarter of the fitted zoom.
        for (int i = 0; i < 80; ++i)
            QTest::keyClick(viewer.get(), Qt::Key_Minus);
        QVERIFY(std::abs(canvas.zoom() - fitted / 4) < 1e-9);
    }

    // The stamp's pictures and the list's stamps, by keys and buttons, with the line saying
    // which stamp and picture is shown; at either end nothing moves.
    void goingThroughPicturesAndStamps_data()
    {
        // A key name is parsed by QKeySequence, e.g. "Ctrl+Right"; "button:Next" clicks the button
        // with object name "Next".
        QTest::addColumn<QStringList>("steps"); // keys, or "button:" and a button's name
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("pictureShown");
        // The line is the stamp name, then "index af count", then the caption when it is not
        // blank, joined by " – ".
        QTest::newRow("opened") << QStringList{} << u"AFA 12 – 1 af 3 – Forside"_s << true;
        QTest::newRow("next") << QStringList{u"Right"_s} << u"AFA 12 – 2 af 3"_s << true;
        QTest::newRow("next by page down, next by button")
            << QStringList{u"PgDown"_s, u"button:Next"_s} << u"AFA 12 – 3 af 3 – Bagside"_s << true;
        // End goes to the last picture; Right and Next then change nothing.
        QTest::newRow("past the last picture")
            << QStringList{u"End"_s, u"Right"_s, u"button:Next"_s} << u"AFA 12 – 3 af 3 – Bagside"_s
            << true;
        QTest::newRow("back before the first") << QStringList{u"Right"_s, u"Left"_s, u"PgUp"_s}
                                               << u"AFA 12 – 1 af 3 – Forside"_s << true;
        // AFA 13 has no pictures, so the line is its name alone and the canvas shows the
        // no-picture message.
        QTest::newRow("next stamp, without pictures")
            << QStringList{u"Right"_s, u"Ctrl+Right"_s} << u"AFA 13"_s << false;
        // The first click reaches AFA 13, the second AFA 14 with its one picture.
        QTest::newRow("next stamp by button, then its picture")
            << QStringList{u"button:NextStamp"_s, u"button:NextStamp"_s} << u"AFA 14 – 1 af 1"_s
            << true;
        QTest::newRow("past the last stamp")
            << QStringList{u"Ctrl+Right"_s, u"Ctrl+Right"_s, u"Ctrl+Right"_s}
            << u"AFA 14 – 1 af 1"_s << true;
        // From picture 3 of AFA 12, going to AFA 13 and back shows AFA 12 from its first picture;
        // the further moves back are refused at the first stamp.
        QTest::newRow("back to the first stamp's first picture")
            << QStringList{u"End"_s, u"Ctrl+Right"_s, u"Ctrl+Left"_s, u"button:PreviousStamp"_s,
                           u"Ctrl+Left"_s}
            << u"AFA 12 – 1 af 3 – Forside"_s << true;
    }

    void goingThroughPicturesAndStamps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, line);
        QFETCH(bool, pictureShown);
        FakeSource source;
        // Three stamps: three pictures with captions, none, and one picture without captions.
        source.stamps = {
            {u"AFA 12"_s,
             {writeJpeg(path(u"12.jpg"_s), {640, 480}), writeJpeg(path(u"12-2.jpg"_s), {300, 500}),
              writeJpeg(path(u"12-3.jpg"_s), {500, 300})},
             {u"Forside"_s, u"  "_s, u"Bagside"_s}},
            {u"AFA 13"_s, {}, {}},
            {u"AFA 14"_s, {writeJpeg(path(u"14.jpg"_s), {200, 200})}, {}}};
        const auto viewer = shownViewer(source);
        for (const QString &step : steps) {
            if (step.startsWith(u"button:"_s)) {
                // mid(7) drops the seven characters of "button:", leaving the object name.
                auto *button = viewer->findChild<QPushButton *>(step.mid(7));
                QVERIFY2(button, qPrintable(step));
                button->click();
            } else {
                const QKeySequence key(step);
                // Only the first key of the sequence is sent, split into key and modifiers.
                QTest::keyClick(viewer.get(), key[0].key(), key[0].keyboardModifiers());
            }
        }
        // The same line appears as captionLine, as the window title and in the Caption label.
        QCOMPARE(viewer->captionLine(), line);
        QCOMPARE(viewer->windowTitle(), line);
        QCOMPARE(viewer->findChild<QLabel *>(u"Caption"_s)->text(), line);
        PictureCanvas &canvas = *viewer->canvas();
        QCOMPARE(canvas.message().isEmpty(), pictureShown);
        QCOMPARE(canvas.pictureSize().isEmpty(), !pictureShown);
        if (!pictureShown)
            QCOMPARE(canvas.message(), kTexts.noPicture);
        // FakeSource follows the viewer's moves, so this counts the pictures of the stamp shown
        // now.
        const int count = int(source.picturePaths().size());
        // Previous and Next are enabled exactly when a move within the stamp is possible; Fit only
        // when a picture is shown.
        QCOMPARE(viewer->findChild<QPushButton *>(u"Previous"_s)->isEnabled(),
                 viewer->pictureIndex() > 0);
        QCOMPARE(viewer->findChild<QPushButton *>(u"Next"_s)->isEnabled(),
                 viewer->pictureIndex() + 1 < count);
        QCOMPARE(viewer->findChild<QPushButton *>(u"Fit"_s)->isEnabled(), pictureShown);
    }

    // A picture that is missing, damaged or no picture is a message in its place, naming the
    // file and the reason; the next picture shows as ever.
    void aPictureThatCannotBeShownSaysWhy_data()
    {
        // The "missing" row passes a default-constructed array, which is null, so no file is
        // written; the others write their bytes.
        QTest::addColumn<QByteArray>("bytes"); // none: no file at all
        QTest::addColumn<QString>("reason");
        // An empty reason matches any message, so only the prefix with the file name is checked.
        QTest::newRow("missing") << QByteArray() << QString();
        QTest::newRow("empty") << QByteArray("") << u"empty"_s;
        QTest::newRow("text") << QByteArray("Not a picture\n") << u"Not a JPEG file"_s;
        // A valid JPEG, written here so the following rows can be cut from it.
        QFile good(writeJpeg(path(u"good.jpg"_s), {400, 300}));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray jpeg = good.readAll();
        // Only the first 200 bytes of a valid file.
        QTest::newRow("headers only") << jpeg.left(200) << QString();
        QByteArray huge = jpeg;
        // 60000 is written high byte first into the two-byte fields 5 and 7 bytes past the first
        // "\xff\xc0": 60000 >> 8 = 234 and 60000 & 0xff = 96.
        const qsizetype frame = huge.indexOf("\xff\xc0");
        for (const qsizetype at : {frame + 5, frame + 7}) {
            huge[at] = char(60000 >> 8);
            huge[at + 1] = char(60000 & 0xff);
        }
        QTest::newRow("60000 × 60000") << huge << u"too large"_s;
    }

    void aPictureThatCannotBeShownSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString bad = path(u"bad.jpg"_s);
        // The previous row's file is removed first, so the "missing" row really has no file.
        QFile::remove(bad);
        if (!bytes.isNull()) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        FakeSource source;
        source.stamps = {
            {u"AFA 12"_s, {bad, writeJpeg(path(u"fine.jpg"_s), {320, 240})}, {u"Stempel"_s}}};
        const auto viewer = shownViewer(source);
        PictureCanvas &canvas = *viewer->canvas();
        const QString message = canvas.message();
        // The message is the "cannot be shown" text with %1 replaced by the file name, a colon and
        // the reason.
        QVERIFY2(message.startsWith(u"Billedet kan ikke vises.\nbad.jpg: "_s) &&
                     message.contains(reason),
                 qPrintable(message));
        QVERIFY(canvas.pictureSize().isEmpty());
        QCOMPARE(viewer->captionLine(), u"AFA 12 – 1 af 2 – Stempel"_s);
        // Zooming and dragging nothing does nothing.
        QTest::keyClick(viewer.get(), Qt::Key_Plus);
        QTest::keyClick(viewer.get(), Qt::Key_1);
        QTest::mousePress(&canvas, Qt::LeftButton, {}, {10, 10});
        QTest::mouseMove(&canvas, {100, 100});
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, {100, 100});
        // With no picture, zoom, 1:1 and drag must leave the canvas still able to paint.
        QVERIFY(!canvas.grab().isNull());
        // Moving to the good picture clears the message.
        QTest::keyClick(viewer.get(), Qt::Key_Right);
        QVERIFY(canvas.message().isEmpty());
        QCOMPARE(canvas.pictureSize(), QSize(320, 240));
    }

    // A file cut short shows what can be read of it, fitted and at 1:1, with a notice of the
    // damage that goes with the picture.
    void aPictureCutShortIsShownWithANotice()
    {
        QFile whole(writeJpeg(path(u"whole.jpg"_s), {1600, 1200}));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(path(u"cut.jpg"_s));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The copy loses its last 3000 bytes, so the decoder stops short.
        cut.write(whole.readAll().chopped(3000));
        cut.close();
        FakeSource source;
        source.stamps = {{u"AFA 12"_s, {cut.fileName(), whole.fileName()}, {}}};
        const auto viewer = shownViewer(source);
        PictureCanvas &canvas = *viewer->canvas();
        // 0 stands for no key, so the first pass checks the fitted view and the second the 1:1
        // view.
        for (const int key : {0, int(Qt::Key_1)}) {
            if (key)
                QTest::keyClick(viewer.get(), Qt::Key(key));
            QVERIFY(canvas.message().isEmpty());
            // The full size is known from the header although the data is cut.
            QCOMPARE(canvas.pictureSize(), QSize(1600, 1200));
            QVERIFY2(canvas.notice().startsWith(
                         u"Billedet er beskadiget og vises kun delvis. cut.jpg: "_s) &&
                         canvas.notice().contains(u"Premature end"_s),
                     qPrintable(canvas.notice()));
        }
        // The whole copy is the next picture; the notice goes with the damaged picture and is
        // cleared here.
        QTest::keyClick(viewer.get(), Qt::Key_Right);
        QCOMPARE(canvas.notice(), QString());
        QCOMPARE(canvas.pictureSize(), QSize(1600, 1200));
    }

    void escapeCloses()
    {
        FakeSource source;
        source.stamps = {{u"AFA 12"_s, {writeJpeg(path(u"close.jpg"_s), {64, 48})}, {}}};
        const auto viewer = shownViewer(source);
        // Escape hides the viewer; it is shown again to check that the Close button does the same.
        QTest::keyClick(viewer.get(), Qt::Key_Escape);
        QVERIFY(!viewer->isVisible());
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        viewer->findChild<QPushButton *>(u"Close"_s)->click();
        QVERIFY(!viewer->isVisible());
    }
};

QTEST_MAIN(TestPictureViewer)
#include "tst_pictureviewer.moc"
