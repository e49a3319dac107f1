/*
 * Tests the window helpers. TFormShaper keeps a window outline as a length-prefixed block of
 * little-endian int32 values and puts it on a widget as its mask; TMorvane is the splash window
 * shaped by it; WindowPresence supplies font and focus helpers; TPBJustOne is the single-instance
 * guard, driven through separate probe processes. The shaper tests build blocks with
 * TFormShaper::Payload or byte by byte with int32s, load them through a QBuffer, and check what
 * SetActive puts on the target's mask. The probe tests share one title per test process. cleanup
 * removes that title's server names after every test, so each test starts without them.
 */
#include "widgets/formshaper.h"
#include "widgets/morvane.h"
#include "widgets/pbjustone.h"
#include "widgets/windowpresence.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The offscreen platform tells of what it cannot do for a window (masks, raising, size
// hints); the notices say nothing about the program.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages beginning with this text are dropped; all others go on to Qt's default output
    // through qt_message_output.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    qt_message_output(type, context, message);
}

// The union of the rectangles, used as the expected mask in the data rows.
QRegion regionOf(const QList<QRect> &rects)
{
    QRegion region;
    for (const QRect &rect : rects)
        region += rect;
    return region;
}

// Loads a "FormShape" value into a shaper, as the stored layout does.
void load(TFormShaper &shaper, QByteArray payload)
{
    // payload is taken by value so that QBuffer has a non-const array to point at while ReadShape
    // reads it.
    QBuffer stream(&payload);
    stream.open(QIODevice::ReadOnly);
    shaper.ReadShape(stream);
}

// Each value becomes four little-endian bytes, the order the shape block uses; for example,
// int32s({48}) gives the bytes 30 00 00 00.
QByteArray int32s(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        char le[4];
        qToLittleEndian(value, le);
        bytes.append(le, 4);
    }
    return bytes;
}

// A copy of the program's stand-in, started under a title of its own.
struct Probe
{
    QProcess process;
    explicit Probe(const QString &title, const QStringList &options = {})
    {
        // The probe's stderr joins the test's own output, while its stdout stays readable through
        // line().
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ALBUMINO_GUARD_PROBE), QStringList{title} + options);
    }
    ~Probe()
    {
        // waitForFinished lets the killed probe end before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
    }
    // The next line it prints; empty when none comes.
    QString line()
    {
        // QTRY macros end the enclosing function with a bare return on failure, which would not
        // compile in a function returning QString. The lambda gives them a void function and waits
        // up to 30 s; readLine then yields an empty string if no line came.
        [this] { QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 30000); }();
        return QString::fromUtf8(process.readLine()).trimmed();
    }
};

} // namespace

class TestWindowUtils : public QObject
{
    Q_OBJECT

    QString m_title;

private Q_SLOTS:
    void initTestCase()
    {
        qInstallMessageHandler(quietOffscreen);
        // The process id makes the title, and so the guard's server name, differ between test
        // processes running at once.
        m_title = u"AlbuminoProbe-%1"_s.arg(QCoreApplication::applicationPid());
    }
    // The lower-case title is removed too, since secondStart starts a probe under it.
    void cleanup()
    {
        // A killed probe leaves its socket behind.
        for (const QString &title : {m_title, m_title.toLower()})
            QLocalServer::removeServer(TPBJustOne::ServerName(title));
    }

    // --- the form shaper --------------------------------------------------------------------

    void payloadIsTheRegionFormat()
    {
        // Read with the layout checked in splashOutlineIsTheBannersShape: 48 is the size after
        // this first value (52 bytes in all). Then come header size 32, a 1, a count of 1, 16
        // bytes of rectangles, bounds 5, 1, 10, 3, and the one rectangle 5, 1, 10, 3. Right and
        // bottom are exclusive, so QRect's inclusive corner (9, 2) is stored as 10, 3.
        const QByteArray payload = TFormShaper::Payload({QRect(QPoint(5, 1), QPoint(9, 2))});
        const QByteArray expected = int32s({48, 32, 1, 1, 16, 5, 1, 10, 3, 5, 1, 10, 3});
        QCOMPARE(payload, expected);
    }

    void shapeWrittenReadAndApplied_data()
    {
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<QRegion>("region");
        QTest::newRow("one rectangle")
            << QList<QRect>{QRect(10, 10, 20, 20)} << QRegion(10, 10, 20, 20);
        const QList<QRect> bands{QRect(12, 3, 30, 4), QRect(8, 7, 10, 5), QRect(25, 7, 20, 5)};
        // With bands that touch, the expected mask is whatever QRegion makes of their union.
        QTest::newRow("two bands") << bands << regionOf(bands);
        // As the window system does, an empty rectangle adds nothing.
        QTest::newRow("empty rectangle")
            << QList<QRect>{QRect(10, 10, 20, 20), QRect(40, 5, 0, 10)} << QRegion(10, 10, 20, 20);
    }

    void shapeWrittenReadAndApplied()
    {
        QFETCH(QList<QRect>, rects);
        QFETCH(QRegion, region);
        const QByteArray payload = TFormShaper::Payload(rects);
        QWidget window;
        window.resize(100, 100);
        auto *target = new QWidget(&window);
        target->setGeometry(0, 0, 60, 60);
        TFormShaper shaper(target);
        // Read from the stream's position, not its start.
        QByteArray stored = "layout" + payload;
        QBuffer stream(&stored);
        stream.open(QIODevice::ReadOnly);
        stream.seek(6);
        shaper.SetShape(stream);
        // ShapeSize counts the block without its leading length, 4 bytes less than the payload.
        QCOMPARE(shaper.ShapeSize(), payload.size() - 4);
        QCOMPARE(shaper.Shape(), payload);
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        shaper.WriteShape(out);
        // WriteShape writes back exactly the bytes that were read, length included.
        QCOMPARE(written, payload);

        // SetShape only stores the block; the mask appears when SetActive(true) builds it.
        QVERIFY(target->mask().isEmpty());
        shaper.SetActive(true);
        QVERIFY(shaper.Active());
        QCOMPARE(target->mask(), region);
        QCOMPARE(shaper.Region(), region);
        // Only the region takes the mouse.
        QCOMPARE(window.childAt(region.begin()->topLeft()), target);
        // (59, 59) lies inside target's 60 × 60 geometry but outside every row's region, so with
        // the mask set no child is found there.
        QCOMPARE(window.childAt(QPoint(59, 59)), nullptr);
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("data");
        // The payload without its leading length. For one rectangle that is 32 + 16 = 48 bytes,
        // the size the value 48 announces.
        const QByteArray block = TFormShaper::Payload({QRect(1, 1, 4, 4)}).mid(4);
        QTest::newRow("empty stream") << QByteArray() << QByteArray();
        QTest::newRow("whole value") << int32s({48}) + block << block;
        // The length says 48, but the stream holds only 20 bytes after it. Those read as the 20
        // bytes plus 28 zero bytes, keeping the announced size.
        QTest::newRow("ends early")
            << int32s({48}) + block.left(20) << block.left(20) + QByteArray(28, '\0');
        // A zero length reads as no data, like an empty stream.
        QTest::newRow("zero length") << int32s({0}) << QByteArray();
        // A damaged length must not make it allocate gigabytes.
        QTest::newRow("a length of 2 GB") << int32s({0x7fffffff, 32}) << QByteArray();
    }

    void reader()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, data);
        QWidget window;
        TFormShaper shaper(&window);
        // A shape is loaded and activated first, so each row shows what a second load does to an
        // active shaper.
        load(shaper, TFormShaper::Payload({QRect(0, 0, 9, 9)}));
        shaper.SetActive(true);
        load(shaper, stream);
        QCOMPARE(shaper.ShapeData(), data);
        QCOMPARE(shaper.ShapeSize(), data.size());
        QCOMPARE(shaper.Shape().isEmpty(), data.isEmpty());
        // Loading leaves Active as it was.
        QVERIFY(shaper.Active());
        if (stream.isEmpty()) {
            // An empty value clears the shape and takes the region off the window.
            QVERIFY(window.mask().isEmpty());
            QVERIFY(shaper.Region().isEmpty());
        } else {
            // Reading does not apply what it read.
            QCOMPARE(window.mask(), QRegion(0, 0, 9, 9));
        }
    }

    void noShapeWritesNothing()
    {
        // A shaper made without a parent has no target.
        TFormShaper shaper;
        QCOMPARE(shaper.ShapeSize(), 0);
        QVERIFY(shaper.Shape().isEmpty());
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        shaper.WriteShape(out);
        // Without a shape, WriteShape writes no bytes at all, not even a zero length.
        QCOMPARE(out.pos(), 0);
        // Without a target nothing happens.
        load(shaper, TFormShaper::Payload({QRect(0, 0, 9, 9)}));
        shaper.SetActive(true);
        QVERIFY(!shaper.Active());
    }

    void refusedRegion_data()
    {
        QTest::addColumn<QByteArray>("block");
        // rect and bounds hold the same four values, 0, 0, 9, 9, as two separate blocks.
        const QByteArray rect = int32s({0, 0, 9, 9});
        const QByteArray bounds = int32s({0, 0, 9, 9});
        // Rows in order: only 16 bytes in all; a header size of 28; a 2 where the stored shape has
        // its 1; and a count of 2 with 32 bytes announced but only one rectangle's 16 after the
        // bounds.
        QTest::newRow("short header") << int32s({32, 1, 0, 0});
        QTest::newRow("header size below 32") << int32s({28, 1, 1, 16}) + bounds + rect;
        QTest::newRow("not rectangles") << int32s({32, 2, 1, 16}) + bounds + rect;
        QTest::newRow("count beyond the data") << int32s({32, 1, 2, 32}) + bounds + rect;
    }

    void refusedRegion()
    {
        QFETCH(QByteArray, block);
        // BuildRegion takes the block without its leading length and returns no region for these.
        QVERIFY(!TFormShaper::BuildRegion(block));
        QWidget window;
        TFormShaper shaper(&window);
        // Prefixed with its own size, each refused block still loads; activating then sets no
        // mask.
        load(shaper, int32s({qint32(block.size())}) + block);
        shaper.SetActive(true);
        QVERIFY(shaper.Active());
        QVERIFY(window.mask().isEmpty());
    }

    void rectanglesBeyondAnyScreenAreLeftOut()
    {
        // Found by fuzzing: such a rectangle overflowed Qt's width arithmetic.
        const QByteArray block = int32s({32, 1, 2, 32, 0, 0, 9, 9}) +
                                 int32s({-2013265920, 0, 2097151999, 10}) + int32s({0, 0, 9, 9});
        // The middle rectangle's left and right, -2013265920 and 2097151999, lie more than INT_MAX
        // apart, so its width does not fit an int. The region keeps only the other rectangle, 0,
        // 0, 9, 9.
        const std::optional<QRegion> region = TFormShaper::BuildRegion(block);
        QVERIFY(region);
        QCOMPARE(*region, QRegion(0, 0, 9, 9));
    }

    void activeTwiceBuildsOnceAndDataSurvives()
    {
        QWidget window;
        TFormShaper shaper(&window);
        load(shaper, TFormShaper::Payload({QRect(2, 2, 8, 8)}));
        shaper.SetActive(true);
        QCOMPARE(window.mask(), QRegion(2, 2, 8, 8));
        // A second True neither builds nor sets the region again.
        window.setMask(QRegion(0, 0, 3, 3));
        shaper.SetActive(true);
        QCOMPARE(window.mask(), QRegion(0, 0, 3, 3));
        // SetActive(false) takes the mask off but keeps the 48-byte block, so activating again
        // rebuilds the same mask.
        shaper.SetActive(false);
        QVERIFY(!shaper.Active());
        QVERIFY(window.mask().isEmpty());
        QCOMPARE(shaper.ShapeSize(), 48);
        shaper.SetActive(true);
        QCOMPARE(window.mask(), QRegion(2, 2, 8, 8));
    }

    void controlToShapeChanges()
    {
        QWidget owner;
        QWidget other;
        TFormShaper shaper(&owner);
        load(shaper, TFormShaper::Payload({QRect(2, 2, 8, 8)}));
        shaper.SetActive(true);
        // A new control to shape deactivates the shaper and clears the old target's mask. The new
        // target gets the mask only on the next SetActive(true).
        shaper.SetControlToShape(&other);
        QVERIFY(!shaper.Active());
        QVERIFY(owner.mask().isEmpty());
        QVERIFY(other.mask().isEmpty());
        shaper.SetActive(true);
        QCOMPARE(other.mask(), QRegion(2, 2, 8, 8));
        QVERIFY(owner.mask().isEmpty());
    }

    void removalNotice()
    {
        QWidget owner;
        TFormShaper shaper(&owner);
        load(shaper, TFormShaper::Payload({QRect(2, 2, 8, 8)}));
        auto other = std::make_unique<QWidget>();
        shaper.SetControlToShape(other.get());
        shaper.SetActive(true);
        // Destroying the control set by SetControlToShape clears it in the shaper and deactivates
        // the shaper. The next SetActive(true) shapes the owner again.
        other.reset();
        QCOMPARE(shaper.ControlToShape(), nullptr);
        QVERIFY(!shaper.Active());
        shaper.SetActive(true);
        QCOMPARE(owner.mask(), QRegion(2, 2, 8, 8));
    }

    // --- the splash window ------------------------------------------------------------------

    void splashWindow()
    {
        TMorvane splash;
        QCOMPARE(splash.objectName(), u"Morvane"_s);
        QCOMPARE(splash.windowTitle(), u"Morvane"_s);
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash.size(), QSize(580, 80));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centred on the primary screen's available area, within one pixel where halving leaves a
        // remainder.
        QVERIFY((splash.geometry().center() - screen.center()).manhattanLength() <= 1);
        auto *image = splash.findChild<QLabel *>(u"Image1"_s);
        QVERIFY(image);
        QCOMPARE(image->geometry(), QRect(0, 0, 578, 85));
        QCOMPARE(image->pixmap().size(), QSize(578, 85));
        QCOMPARE(image->toolTip(), u"Højreklik for at lukke"_s);
        QCOMPARE(splash.PopupMenu1()->actions().size(), 1);
        QCOMPARE(splash.Luk1()->text(), u"Luk"_s);
        // Shaped from its creation, although the stored layout says inactive.
        TFormShaper *shaper = splash.FormShaper1();
        QCOMPARE(shaper->objectName(), u"FormShaper1"_s);
        QVERIFY(shaper->Active());
        QCOMPARE(shaper->ControlToShape(), nullptr);
        QVERIFY(!splash.mask().isEmpty());
        QCOMPARE(splash.mask(), shaper->Region());
        QCOMPARE(shaper->Shape(), TMorvane::StoredShape());
    }

    void splashOutlineIsTheBannersShape()
    {
        QFile file(u":/splash/banner.bmp"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In the BMP header the two bytes at offset 28 hold the bits per pixel, so the banner must
        // be a 24-bit bitmap.
        QCOMPARE(qFromLittleEndian<quint16>(file.readAll().constData() + 28), quint16(24));
        const QImage banner = TMorvane::Banner();
        QCOMPARE(banner.size(), QSize(578, 85));

        const QByteArray shape = TMorvane::StoredShape();
        const auto at = [&shape](int offset) {
            return qFromLittleEndian<qint32>(shape.constData() + offset);
        };
        // The block's layout: the length, then at bytes 4 to 16 header size, a 1, the count and
        // the rectangle bytes, then the bounds at 20 to 35. From byte 36 come count rectangles of
        // left, top, right and bottom.
        const int count = at(12);
        QVERIFY(count > 0);
        QCOMPARE(shape.size(), 4 + 32 + count * 16);
        QCOMPARE(at(0), shape.size() - 4);
        QCOMPARE(at(4), 32);
        QCOMPARE(at(8), 1);
        QCOMPARE(at(16), count * 16);
        QRect bounds;
        QPoint previous(INT_MIN, INT_MIN);
        for (int i = 0; i < count; ++i) {
            const int offset = 36 + i * 16;
            const QPoint topLeft(at(offset), at(offset + 4));
            // The (top, left) pairs must rise strictly, so two rectangles with the same top-left
            // also fail.
            QVERIFY2(std::pair(topLeft.y(), topLeft.x()) > std::pair(previous.y(), previous.x()),
                     "ordered by top, then left");
            previous = topLeft;
            // Right and bottom are exclusive, hence the -1 for QRect's inclusive corner; bounds
            // grows to cover each rectangle.
            bounds |= QRect(topLeft, QPoint(at(offset + 8) - 1, at(offset + 12) - 1));
        }
        // The bounds stored in the header must be exactly the rectangles' bounding box.
        QCOMPARE(QRect(QPoint(at(20), at(24)), QPoint(at(28) - 1, at(32) - 1)), bounds);
        // Inside the window, the outline is every pixel of the banner but the key colour.
        TMorvane splash;
        const QRegion outline = splash.mask();
        // The window is 580 × 80 and the banner 578 × 85. Rows 80 to 84 fall outside the window,
        // and columns 578 and 579 have no banner pixel, so they must stay out of the outline.
        QVERIFY(QRect(0, 0, 580, 80).contains(outline.boundingRect()));
        const QRgb key = qRgb(0xff, 0x00, 0xff);
        // The banner's top-left pixel carries the key colour, so the key in use matches the image.
        QCOMPARE(banner.pixel(0, 0), key);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 580; ++x) {
                const bool drawn = x < banner.width() && banner.pixel(x, y) != key;
                if (outline.contains(QPoint(x, y)) != drawn)
                    QFAIL(qPrintable(u"outline differs at %1, %2"_s.arg(x).arg(y)));
            }
    }

    void splashLifetime_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("main window shown") << u"shown"_s;
        QTest::newRow("activation lost") << u"deactivated"_s;
        QTest::newRow("Luk from its menu") << u"Luk"_s;
    }

    void splashLifetime()
    {
        QFETCH(QString, end);
        // The QPointer turns null once the splash is deleted, which lets each row watch for its
        // end.
        QPointer<TMorvane> splash = new TMorvane;
        splash->ShowAndPaint();
        // On the screen before start-up goes on.
        QVERIFY(splash->windowHandle()->isExposed());
        QWidget mainWindow;
        splash->DestroyWhenShown(&mainWindow);
        QCoreApplication::processEvents();
        QVERIFY(splash);
        if (end == u"shown"_s) {
            mainWindow.show();
            // Gone with the showing itself, before the window system tells of the activation.
            QVERIFY(splash->isHidden());
            // The splash goes by a deferred delete; sending the pending DeferredDelete events
            // carries it out at once.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!splash);
            return;
        } else if (end == u"deactivated"_s) {
            splash->activateWindow();
            QTRY_VERIFY(splash->isActiveWindow());
            QWidget other;
            other.show();
            other.activateWindow();
            // QTRY_VERIFY keeps processing events until the splash is gone or its default timeout
            // passes.
            QTRY_VERIFY(!splash);
            return;
        } else {
            auto *image = splash->findChild<QLabel *>(u"Image1"_s);
            const QPoint at = image->rect().center();
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, image->mapToGlobal(at));
            QCoreApplication::sendEvent(image, &rightClick);
            QMenu *menu = splash->PopupMenu1();
            QTRY_VERIFY(menu->isVisible());
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(splash->Luk1()).center());
            // Straight after Luk the splash is hidden but still alive; the deletion comes from the
            // event loop.
            QVERIFY(splash);
            QVERIFY(splash->isHidden());
        }
        // Never inside the handler that ends it.
        QVERIFY(splash);
        QTRY_VERIFY(!splash);
    }

    // --- window presence --------------------------------------------------------------------

    void systemFontReplacesTheDesignedOne()
    {
        QWidget window;
        QFont designed(u"MS Sans Serif"_s);
        designed.setPixelSize(11);
        designed.setBold(true);
        designed.setItalic(true);
        window.setFont(designed);
        auto *follows = new QLabel(&window);
        auto *ownFont = new QLabel(&window);
        ownFont->setFont(QFont(u"Liberation Serif"_s, 10));
        // The window and the label without a font of its own take the system font. A label with
        // its own font keeps its family.
        WindowPresence::ApplySystemFont(window);
        const QFont system = WindowPresence::SystemFont();
        QCOMPARE(window.font(), system);
        QCOMPARE(follows->font(), system);
        QCOMPARE(ownFont->font().family(), u"Liberation Serif"_s);
    }

    void mainWindowStandsForTheProgram()
    {
        QWidget mainWindow(nullptr, Qt::Tool | Qt::WindowCloseButtonHint);
        WindowPresence::HideApplicationButton(mainWindow);
        // The Tool type is replaced by a plain Qt::Window, while the other flags, such as the
        // close button hint, stay.
        QCOMPARE(mainWindow.windowType(), Qt::Window);
        QVERIFY(mainWindow.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        mainWindow.show();
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        // Activating the program while a modal window is open activates the modal window.
        QDialog modal(&mainWindow);
        modal.setWindowModality(Qt::WindowModal);
        modal.show();
        QTRY_COMPARE(QApplication::activeWindow(), &modal);
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        // Activating the main window hands activation to its open window-modal dialog.
        mainWindow.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &modal);
    }

    void bringToFront_data()
    {
        QTest::addColumn<bool>("modalOpen");
        QTest::newRow("minimised") << false;
        QTest::newRow("modal dialog open") << true;
    }

    void bringToFront()
    {
        QFETCH(bool, modalOpen);
        QWidget mainWindow;
        mainWindow.show();
        QDialog modal(&mainWindow);
        modal.setWindowModality(Qt::WindowModal);
        // One row opens the dialog and leaves the main window normal; the other minimises the main
        // window with no dialog.
        if (modalOpen)
            modal.show();
        else
            mainWindow.showMinimized();
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        WindowPresence::BringToFront(mainWindow);
        // BringToFront restores a minimised window, and activation goes to the dialog when one is
        // open.
        QVERIFY(!mainWindow.isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), modalOpen ? &modal : &mainWindow);
    }

    // --- the single-instance guard, with real processes ---------------------------------

    void secondStart_data()
    {
        QTest::addColumn<bool>("sameTitle");
        QTest::newRow("same title") << true;
        QTest::newRow("title in other letter case") << false;
    }

    void secondStart()
    {
        QFETCH(bool, sameTitle);
        Probe first(m_title, {u"minimized"_s});
        QCOMPARE(first.line(), u"first"_s);
        // A title differing only in letter case names a separate guard, so that probe also reports
        // "first".
        Probe second(sameTitle ? m_title : m_title.toLower());
        if (!sameTitle) {
            QCOMPARE(second.line(), u"first"_s);
            return;
        }
        // It ends at once, without a window, and the first comes forward restored.
        QCOMPARE(second.line(), u"second"_s);
        QTRY_COMPARE(second.process.state(), QProcess::NotRunning);
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        // The first probe reports coming forward, with minimized=0 meaning it was restored from
        // its minimised start.
        QCOMPARE(first.line(), u"front minimized=0"_s);
    }

    void socketOfAKilledCopyDoesNotBlock()
    {
        {
            Probe crashed(m_title);
            QCOMPARE(crashed.line(), u"first"_s);
        }
        // ServerName gives a path in the file system, and the killed probe's socket file is still
        // there.
        QVERIFY(QFile::exists(TPBJustOne::ServerName(m_title)));
        Probe next(m_title);
        QCOMPARE(next.line(), u"first"_s);
        Probe later(m_title);
        QCOMPARE(later.line(), u"second"_s);
        QCOMPARE(next.line(), u"front minimized=0"_s);
    }

    void simultaneousStartsLeaveOneRunning()
    {
        std::vector<std::unique_ptr<Probe>> copies;
        // All four probes start before any line is read, so their guards race for the same name.
        for (int i = 0; i < 4; ++i)
            copies.push_back(std::make_unique<Probe>(m_title));
        QStringList lines;
        for (const auto &copy : copies)
            lines.append(copy->line());
        // Lines are read in start order, but only the totals are checked: exactly one first and
        // three seconds.
        QCOMPARE(lines.count(u"first"_s), 1);
        QCOMPARE(lines.count(u"second"_s), 3);
    }
};

QTEST_MAIN(TestWindowUtils)
#include "tst_windowutils.moc"
