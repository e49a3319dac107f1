/*
 * Tests the decoding of JPEG data by JpegImage and how the main window shows, fetches, adds,
 * removes and restores stamp pictures. Test JPEGs come from libjpeg, from ImageMagick's convert
 * run as a child process, or from QImage for plain colour fills. Window tests start from
 * makeCollection, build a Program holding the window and its data module, and open a page with
 * choosePage. Dialogs go through m_messages: each test queues answers in answers before the click
 * that asks, then checks what was asked in requests.
 */
#include "collection/jpegimage.h"
#include "mainwindowfixture.h"
#include "messages/messages.h"
#include "tablefiles.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QUrl>

#include <cstdio>

#include <jpeglib.h>

namespace {

// A JPEG written by libjpeg itself from CMYK inks stored the Adobe way (inverted), as
// colour space CMYK or YCCK.
QByteArray adobeCmykJpeg(int width, int height, const uchar (&inks)[4], J_COLOR_SPACE space)
{
    // libjpeg is driven in its required order: create, set the destination, describe the input,
    // set defaults, start, write every scanline, finish, destroy.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer and sets buffer and size when compression
    // finishes; it is released with free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    // The input colour space must be set before jpeg_set_defaults, which reads it;
    // jpeg_set_colorspace then chooses CMYK or YCCK as the stored colour space.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, space);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Every pixel has the same inks, so one row is built once and written for every scanline. Each
    // ink is stored inverted, for example ink 255 becomes byte 0.
    QByteArray row(width * 4, Qt::Uninitialized);
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < 4; ++i)
            row[x * 4 + i] = char(255 - inks[i]);
    // next_scanline advances by one per jpeg_write_scanlines call, so the loop writes exactly
    // image_height rows.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed and the buffer is freed.
    const QByteArray data(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return data;
}

// A JPEG made by ImageMagick, an encoder independent of ours.
QByteArray magickJpeg(const QStringList &arguments)
{
    // convert builds the picture from the arguments and writes it as JPEG to standard output,
    // named by the jpg:- target.
    QProcess convert;
    convert.start(u"convert"_s, arguments + QStringList{u"jpg:-"_s});
    // On a timeout or a non-zero exit only a warning is printed; the output, possibly empty, is
    // still returned, and callers reject empty data.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        qWarning() << "convert failed:" << convert.readAllStandardError();
    return convert.readAllStandardOutput();
}

// Fills a picture of the given size with one colour and saves it as JPEG at quality 95.
void writePicture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "JPG", 95));
}

// Compares red, green and blue separately against the tolerance and ignores alpha, so lossy JPEG
// colours can match.
bool near(QColor actual, QColor expected, int tolerance = 12)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Runs on MainWindowFixture, whose makeCollection, Program, choosePage and m_messages set up each
// window test.
class TestPictures : public MainWindowFixture
{
    Q_OBJECT

private:
    // The stamp's main picture lies in Billeder under the current stamp's number, e.g. stamp 6
    // gives Billeder/6.jpg.
    QString pictureOf(const TDM &dm) const
    {
        return u"Billeder/%1.jpg"_s.arg(dm.FrimTableNum->AsString());
    }
    // The size of the pixmap in Image15, which tells which picture is being shown.
    static QSize shown(TMainForm &window) { return window.ui().Image15->pixmap().size(); }
    // The size the placeholder is shown at in these tests.
    static const QSize placeholder() { return {321, 186}; }

private Q_SLOTS:
    // Each row pairs JPEG bytes with the colour expected at its centre and whether the decoder
    // should give a grey picture.
    void decodesEveryKindOfJpeg_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("grey");
        // The same colour as the #c03020 in the ImageMagick arguments, so those rows all expect
        // it.
        const QColor red(0xc0, 0x30, 0x20);
        const QStringList redPicture{u"-size"_s, u"40x30"_s, u"xc:#c03020"_s, u"-quality"_s,
                                     u"95"_s};
        QTest::newRow("baseline") << magickJpeg(redPicture) << red << false;
        QTest::newRow("progressive")
            << magickJpeg(redPicture + QStringList{u"-interlace"_s, u"JPEG"_s}) << red << false;
        // A greyscale JPEG decodes to one grey level, so the row expects grey rather than the red
        // it was made from.
        QTest::newRow("greyscale")
            << magickJpeg(redPicture + QStringList{u"-colorspace"_s, u"Gray"_s})
            << QColor(0x4b, 0x4b, 0x4b) << true;
        QTest::newRow("CMYK by ImageMagick")
            << magickJpeg(redPicture + QStringList{u"-colorspace"_s, u"CMYK"_s}) << red << false;
        // Inks in the order cyan, magenta, yellow, black: no cyan, full magenta and yellow, no
        // black, which is pure red.
        const uchar pureRed[4] = {0, 255, 255, 0};
        QTest::newRow("Adobe CMYK")
            << adobeCmykJpeg(16, 8, pureRed, JCS_CMYK) << QColor(255, 0, 0) << false;
        // Full cyan and magenta with black at 128 give blue at 255 - 128 = 127.
        const uchar darkBlue[4] = {255, 255, 0, 128};
        QTest::newRow("Adobe YCCK")
            << adobeCmykJpeg(16, 8, darkBlue, JCS_YCCK) << QColor(0, 0, 127) << false;
    }

    // Also checks the output format: Format_Grayscale8 for grey pictures and Format_RGB888 for all
    // others.
    void decodesEveryKindOfJpeg()
    {
        QFETCH(QByteArray, data);
        QFETCH(QColor, colour);
        QFETCH(bool, grey);
        // Fails early if convert produced nothing, so the decoder is not blamed for a missing
        // tool.
        QVERIFY(!data.isEmpty());
        const QImage image = JpegImage::decode(data);
        QVERIFY(!image.isNull());
        QCOMPARE(image.format(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // Reads the centre pixel, away from the block edges where JPEG colours drift most.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(near(centre, colour), qPrintable(centre.name()));
    }

    // Data that does not begin as a JPEG must throw EJpegError carrying the decoder's own wording,
    // and empty data must throw too.
    void badDataIsRefusedWithTheDecodersMessage()
    {
        try {
            JpegImage::decode("PK\x03\x04 not a picture");
            QFAIL("no error");
        } catch (const EJpegError &error) {
            QVERIFY2(error.message().contains(u"Not a JPEG file"_s), qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(EJpegError, JpegImage::decode(QByteArray()));
    }

    void aPictureTooLargeToHoldIsRefusedBeforeDecoding()
    {
        // A real 16 × 8 file whose header claims 30000 × 30000 pixels (2.7 GB decoded).
        QByteArray data = adobeCmykJpeg(16, 8, {0, 0, 0, 0}, JCS_YCCK);
        // Locates the SOF0 marker; after it come two length bytes and a precision byte, so height
        // sits at +5 and width at +7, each a big-endian 16-bit number.
        const qsizetype frame = data.indexOf("\xff\xc0");
        QVERIFY(frame > 0);
        for (const qsizetype at : {frame + 5, frame + 7}) {
            // 30000 is 0x7530, written as bytes 117 and 48.
            data[at] = char(30000 >> 8);
            data[at + 1] = char(30000 & 0xff);
        }
        try {
            // Must throw because of the header's size; only "too large" in the message shows that
            // it was refused for that reason.
            JpegImage::decode(data);
            QFAIL("no error");
        } catch (const EJpegError &error) {
            QVERIFY2(error.message().contains(u"too large"_s), qPrintable(error.message()));
        }
    }

    // Each saved input must either decode or throw EJpegError; any other exception or a crash
    // fails the test.
    void inputsTheFuzzerFoundDecodeOrFail()
    {
        QDirIterator files(QStringLiteral(ALBUMINO_FUZZ_REGRESSIONS_DIR), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            try {
                JpegImage::decode(file.readAll());
            } catch (const EJpegError &) {
            }
        }
    }

    // A stamp with no file in Billeder shows the placeholder, yet Label24 still names the file it
    // would have, and no message appears.
    void aStampWithoutPictureShowsThePlaceholderUnderItsOwnName()
    {
        // The row names of hentWithoutAStampSaysSoAndWritesNothing_data show that language -1
        // gives Danish texts and 0 gives English.
        makeCollection(768, 1024, -1);
        Program program;
        choosePage(program.window, program.window.ui().TabSheet2);
        QCOMPARE(shown(program.window), placeholder());
        QCOMPARE(program.window.ui().Label24->text(),
                 program.dm.FrimTableNum->AsString() + u".jpg"_s);
        QVERIFY(m_messages->requests.isEmpty());
    }

    // A country with no stamps leaves the stamp number empty, so the label reads only ".jpg".
    void noStampAtAllShowsThePlaceholder()
    {
        makeCollection(768, 1024, -1);
        Program program;
        program.dm.LandTable->Append();
        program.dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
        program.dm.LandTable->Post();
        QCOMPARE(program.dm.FrimTable->RecordCount(), 0);
        // Billede is called directly, since no stamp exists to move to.
        program.window.Billede();
        QCOMPARE(shown(program.window), placeholder());
        QCOMPARE(program.window.ui().Label24->text(), u".jpg"_s);
    }

    void hentWithoutAStampSaysSoAndWritesNothing_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("Dansk") << -1
                               << u"Der er intet frimærke i dette land. Opret et frimærke, før "
                                  u"du henter et billede."_s;
        QTest::newRow("English") << 0
                                 << u"This country has no stamp. Add a stamp before you fetch a "
                                    u"picture."_s;
    }

    // Fetching a picture while the country has no stamp must give only an information message and
    // copy nothing.
    void hentWithoutAStampSaysSoAndWritesNothing()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        makeCollection(768, 1024, language);
        Program program;
        TMainForm &window = program.window;
        program.dm.LandTable->Append();
        program.dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
        program.dm.LandTable->Post();
        window.DBGrid2DblClick();
        QCOMPARE(program.dm.FrimTable->RecordCount(), 0);
        writePicture(u"chosen.jpg"_s, {80, 60}, Qt::blue);
        // The queued file name is never used: the count of one request shows that no file dialog
        // opened.
        m_messages->requests.clear();
        m_messages->answers = {QDir::current().filePath(u"chosen.jpg"_s)};
        window.ui().SpeedButton1->click();
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Information);
        QCOMPARE(m_messages->requests[0].text, text);
        // Billeder still holds only the placeholder's Ingen.jpg, so no copy was written.
        QCOMPARE(QDir(u"Billeder"_s).entryList(QDir::Files), QStringList{u"Ingen.jpg"_s});
    }

    // Slet only hides the picture; the file stays, and the stamp shows it again once it becomes
    // current again.
    void sletShowsThePlaceholderUntilTheNextMove()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        writePicture(pictureOf(program.dm), {64, 48}, Qt::red);
        choosePage(window, window.ui().TabSheet2);
        QCOMPARE(shown(window), QSize(64, 48));
        const QString own = window.ui().Label24->text();
        // SpeedButton5 switches to the placeholder and its name Ingen.jpg without deleting the
        // stamp's file.
        window.ui().SpeedButton5->click();
        QCOMPARE(shown(window), placeholder());
        QCOMPARE(window.ui().Label24->text(), u"Ingen.jpg"_s);
        QVERIFY(QFile::exists(pictureOf(program.dm)));
        // Moving away and back reloads the stamp's own picture, which ends the placeholder shown
        // by Slet.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Next);
        QCOMPARE(shown(window), placeholder());
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Prior);
        QCOMPARE(shown(window), QSize(64, 48));
        QCOMPARE(window.ui().Label24->text(), own);
        // A new stamp has no picture yet: never the previous stamp's.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Insert);
        QCOMPARE(shown(window), placeholder());
        QCOMPARE(window.ui().Label24->text(), u".jpg"_s);
        // Cancelling the insert returns to the earlier stamp, so its picture and name come back.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Cancel);
        QCOMPARE(shown(window), QSize(64, 48));
        QCOMPARE(window.ui().Label24->text(), own);
    }

    // Hent on a stamp being inserted first posts it, so the stamp gets its number before the
    // picture is copied under that number.
    void hentSavesANewStampAndStoresThePictureUnderItsNumber()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet2);
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Insert);
        QTest::keyClicks(window.ui().DBEdit2, u"Facit"_s);
        writePicture(u"chosen.jpg"_s, {80, 60}, Qt::blue);
        m_messages->answers = {QDir::current().filePath(u"chosen.jpg"_s)};
        window.ui().SpeedButton1->click();
        // Browse state shows the new record was posted, with the Katalog text typed before the
        // click.
        QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Browse);
        QCOMPARE(program.dm.FrimTableKatalog->AsString(), u"Facit"_s);
        const QString target = pictureOf(program.dm);
        QCOMPARE(target, u"Billeder/6.jpg"_s);
        QFile copied(target), chosen(u"chosen.jpg"_s);
        QVERIFY(copied.open(QIODevice::ReadOnly) && chosen.open(QIODevice::ReadOnly));
        // The copy must match the chosen file byte for byte.
        QCOMPARE(copied.readAll(), chosen.readAll());
        QCOMPARE(window.ui().Label24->text(), u"6.jpg"_s);
        QCOMPARE(shown(window), QSize(80, 60));
        // Exactly one request, the file dialog, with its caption and filter checked below.
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::OpenFile);
        QCOMPARE(m_messages->requests[0].caption, u"Hent billede"_s);
        QCOMPARE(m_messages->requests[0].filter, u"Billeder (*.jpg)|*.jpg"_s);
    }

    // Further pictures come from "Tilføj...", a drop and Ctrl+V; the box says which it shows,
    // moves between them, and a removed picture comes back with "Fortryd".
    void furtherPicturesOnTheStampPage()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        writePicture(pictureOf(program.dm), {64, 48}, Qt::red);
        choosePage(window, window.ui().TabSheet2);
        // BilledNr1 shows the current picture and the count, here 1 of 1, and NaesteBillede1 is
        // disabled with no next picture.
        QCOMPARE(window.ui().BilledNr1->text(), u"1 af 1"_s);
        QVERIFY(!window.ui().NaesteBillede1->isEnabled());

        writePicture(u"back.jpg"_s, {50, 70}, Qt::blue);
        QImage certificate(90, 40, QImage::Format_ARGB32);
        certificate.fill(Qt::green);
        QVERIFY(certificate.save(u"certificate.png"_s, "PNG"));
        m_messages->requests.clear();
        // One answer holds both files, since OpenFiles returns a list; a PNG is accepted as a
        // further picture.
        m_messages->answers = {QStringList{QDir::current().filePath(u"back.jpg"_s),
                                           QDir::current().filePath(u"certificate.png"_s)}};
        window.ui().TilfoejBillede1->click();
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::OpenFiles);
        // After adding two pictures the first added one is shown: 2 of 3, stored as
        // <number>-2.jpg.
        QCOMPARE(window.ui().BilledNr1->text(), u"2 af 3"_s);
        QCOMPARE(shown(window), QSize(50, 70));
        QCOMPARE(window.ui().Label24->text(),
                 u"%1-2.jpg"_s.arg(program.dm.FrimTableNum->AsString()));
        // PageDown and PageUp in the picture box step through the stamp's pictures.
        QTest::keyClick(window.ui().ScrollBox1, Qt::Key_PageDown);
        QCOMPARE(window.ui().BilledNr1->text(), u"3 af 3"_s);
        QCOMPARE(shown(window), QSize(90, 40));
        QTest::keyClick(window.ui().ScrollBox1, Qt::Key_PageUp);
        QTest::keyClick(window.ui().ScrollBox1, Qt::Key_PageUp);
        QCOMPARE(window.ui().BilledNr1->text(), u"1 af 3"_s);

        // Dropped from a file manager.
        QMimeData dragged;
        writePicture(u"plate.jpg"_s, {30, 30}, Qt::yellow);
        dragged.setUrls({QUrl::fromLocalFile(QDir::current().filePath(u"plate.jpg"_s))});
        QWidget *box = window.ui().ScrollBox1->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dragged, Qt::LeftButton,
                              Qt::NoModifier);
        // The drag must be accepted on enter before the drop is sent.
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        // QTRY_COMPARE retries for a while, so the check also holds if the drop is finished later
        // by the event loop.
        QTRY_COMPARE(window.ui().BilledNr1->text(), u"4 af 4"_s);
        QCOMPARE(shown(window), QSize(30, 30));

        // Pasted from another program.
        QImage scan(44, 22, QImage::Format_RGB32);
        scan.fill(Qt::magenta);
        // The clipboard image is inserted by IndsaetBillede1 as the fifth picture.
        QApplication::clipboard()->setImage(scan);
        window.ui().IndsaetBillede1->trigger();
        QCOMPARE(window.ui().BilledNr1->text(), u"5 af 5"_s);
        QCOMPARE(shown(window), QSize(44, 22));

        // Removed after its question, and back with "Fortryd".
        m_messages->requests.clear();
        // The answer true confirms the removal, which asks one Confirmation first.
        m_messages->answers = {true};
        window.ui().FjernBillede1->trigger();
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Confirmation);
        // Removing the fifth picture leaves four, with the last one current.
        QCOMPARE(window.ui().BilledNr1->text(), u"4 af 4"_s);
        window.ui().Fortryd1->trigger();
        // Fortryd puts the removed picture back as the fifth while the fourth stays current; the
        // next one shows the 44 × 22 scan again.
        QTRY_COMPARE(window.ui().BilledNr1->text(), u"4 af 5"_s);
        window.ui().NaesteBillede1->click();
        QCOMPARE(shown(window), QSize(44, 22));
    }

    // Every way of changing the current stamp must also change the picture shown.
    void thePictureIsAlwaysTheCurrentStamps()
    {
        // Stamp 1 of Côte d'Ivoire has a scan larger than the box; Danmark's stamp has none.
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        // 900 × 700 is larger than the box, so it is shown at full size with scroll bars.
        writePicture(pictureOf(dm), {900, 700}, Qt::red);
        choosePage(window, ui.TabSheet2);
        QCOMPARE(shown(window), QSize(900, 700));
        // Opened at its top-left corner, so its edges are seen first.
        QCOMPARE(ui.ScrollBox1->horizontalScrollBar()->value(), 0);
        QCOMPARE(ui.ScrollBox1->verticalScrollBar()->value(), 0);
        // A double-click on another country opens its first stamp with that stamp's picture.
        choosePage(window, ui.TabSheet1);
        // Danmark's stamp is number 5 and has no picture file.
        QVERIFY(dm.LandTable->Locate(u"Land"_s, u"Danmark"_s));
        window.DBGrid2DblClick();
        QCOMPARE(shown(window), placeholder());
        QCOMPARE(ui.Label24->text(), u"5.jpg"_s);
        // The overview's choice of a country, then the stamp page.
        choosePage(window, ui.TabSheet3);
        // Choosing a country in the overview and then opening the stamp page shows that country's
        // first stamp and its picture.
        QVERIFY(ui.DBLookupComboBox11->choose(u"Côte d'Ivoire"_s));
        choosePage(window, ui.TabSheet2);
        QCOMPARE(dm.FrimTableLand->AsString(), u"Côte d'Ivoire"_s);
        QCOMPARE(ui.Label24->text(), u"1.jpg"_s);
        QCOMPARE(shown(window), QSize(900, 700));
        // A new stamp shows no picture; saved, it shows its own (none yet).
        ui.DBNavigator1->BtnClick(TNavigateBtn::Insert);
        QCOMPARE(shown(window), placeholder());
        QTest::keyClicks(ui.DBEdit2, u"Facit"_s);
        // Once posted, the new stamp gets number 6 and still shows the placeholder, as no 6.jpg
        // exists.
        ui.DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(ui.Label24->text(), u"6.jpg"_s);
        QCOMPARE(shown(window), placeholder());
        // A delete shows the stamp that becomes current.
        QVERIFY(dm.FrimTable->Locate(u"Num"_s, 1));
        QCOMPARE(shown(window), QSize(900, 700));
        // The answer true confirms the delete.
        m_messages->answers = {true};
        ui.DBNavigator1->BtnClick(TNavigateBtn::Delete);
        // The stamp that becomes current after the delete has no picture file.
        QCOMPARE(ui.Label24->text(), dm.FrimTableNum->AsString() + u".jpg"_s);
        QCOMPARE(shown(window), placeholder());
    }

    // An existing picture is replaced with only the file dialog, and no question.
    void hentReplacesAPictureWithoutAsking()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        writePicture(pictureOf(program.dm), {64, 48}, Qt::red);
        choosePage(window, window.ui().TabSheet2);
        // Any name and extension: the copy takes the stamp's name.
        writePicture(u"scan.jpeg"_s, {800, 600}, Qt::green);
        m_messages->answers = {QDir::current().filePath(u"scan.jpeg"_s)};
        window.ui().SpeedButton1->click();
        QCOMPARE(m_messages->requests.size(), 1);
        // The stored copy has the new picture's size even though the chosen file had another name
        // and extension.
        QCOMPARE(JpegImage::load(pictureOf(program.dm)).size(), QSize(800, 600));
        // Larger than the box: full size, with scroll bars.
        QCOMPARE(shown(window), QSize(800, 600));
        // Image15 takes the picture's full size, so the scroll box gets scroll ranges in both
        // directions.
        QCOMPARE(window.ui().Image15->size(), QSize(800, 600));
        QVERIFY(window.ui().ScrollBox1->horizontalScrollBar()->maximum() > 0);
        QVERIFY(window.ui().ScrollBox1->verticalScrollBar()->maximum() > 0);
    }

    // A chosen file is read and decoded before it replaces anything: a bad one is refused
    // by name and why, and the stamp's earlier picture stays byte for byte.
    void aBadFileNeverReplacesThePicture_data()
    {
        // Each row names a way to spoil the chosen file and a word the error message must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << u"empty"_s << u"empty"_s;
        QTest::newRow("cut short") << u"cut"_s << u"Premature end"_s;
        QTest::newRow("text") << u"text"_s << u"Not a JPEG file"_s;
        QTest::newRow("PNG named .jpg") << u"png"_s << u"Not a JPEG file"_s;
        QTest::newRow("60,000 x 60,000 pixels") << u"huge"_s << u"too large"_s;
    }

    void aBadFileNeverReplacesThePicture()
    {
        // Error messages are expected in this test.
        m_messages->expectErrors();
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        writePicture(pictureOf(program.dm), {64, 48}, Qt::red);
        // The digest of the present picture, compared after the attempt to prove it is unchanged.
        const QByteArray good = TableFiles::digest(pictureOf(program.dm));
        choosePage(window, window.ui().TabSheet2);

        writePicture(u"scan.jpg"_s, {400, 300}, Qt::blue);
        QFile scan(u"scan.jpg"_s);
        QVERIFY(scan.open(QIODevice::ReadOnly));
        QByteArray bytes = scan.readAll();
        scan.close();
        if (kind == u"empty"_s) {
            bytes.clear();
        } else if (kind == u"cut"_s) {
            // Keeping a third of the file ends the data early, so the decoder reports a premature
            // end.
            bytes.truncate(bytes.size() / 3);
        } else if (kind == u"text"_s) {
            bytes = "Not a picture at all\n";
        } else if (kind == u"png"_s) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            // PNG bytes saved under a .jpg name, so the refusal has to come from the content and
            // not from the name.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG"));
        } else {
            // The frame header (SOF0) declares 60,000 x 60,000 pixels.
            const qsizetype frame = bytes.indexOf("\xff\xc0");
            QVERIFY(frame > 0);
            // Same SOF0 layout as in aPictureTooLargeToHoldIsRefusedBeforeDecoding: 60000 is
            // 0xEA60, bytes 234 and 96, written as height and width.
            for (qsizetype at : {frame + 5, frame + 7}) {
                bytes[at] = char(60000 >> 8);
                bytes[at + 1] = char(60000 & 0xff);
            }
        }
        QFile chosen(u"chosen.jpg"_s);
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.write(bytes);
        chosen.close();

        m_messages->answers = {QDir::current().filePath(u"chosen.jpg"_s)};
        window.ui().SpeedButton1->click();
        // Two requests: the file dialog, then the error that names the file and the reason.
        QCOMPARE(m_messages->requests.size(), 2);
        const QString message = m_messages->requests[1].text;
        QCOMPARE(m_messages->requests[1].kind, Messages::Request::Kind::Error);
        QVERIFY2(message.contains(u"chosen.jpg"_s) && message.contains(reason),
                 qPrintable(message));
        QCOMPARE(TableFiles::digest(pictureOf(program.dm)), good);
        QCOMPARE(shown(window), QSize(64, 48));
        // Two files: the stamp's picture and Ingen.jpg; any third would be a leftover from the
        // failed copy.
        QCOMPARE(QDir(u"Billeder"_s).entryList(QDir::Files).size(), 2); // no temporary left
    }

    // Both rows expect the reason for a missing file or folder in Danish.
    void aFailedCopyKeepsTheEarlierPicture_data()
    {
        // The system's reason comes in the window's language (Danish here), through Qt's
        // translations.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreadable source")
            << u"missing.jpg"_s << false << u"Filen eller mappen findes ikke"_s;
        QTest::newRow("no pictures folder")
            << u"chosen.jpg"_s << true << u"Filen eller mappen findes ikke"_s;
    }

    void aFailedCopyKeepsTheEarlierPicture()
    {
        m_messages->expectErrors();
        QFETCH(QString, source);
        QFETCH(bool, folderMissing);
        QFETCH(QString, reason);
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        writePicture(pictureOf(program.dm), {64, 48}, Qt::red);
        choosePage(window, window.ui().TabSheet2);
        writePicture(u"chosen.jpg"_s, {80, 60}, Qt::blue);
        // The pictures folder may go while the program runs (a drive that was unplugged).
        if (folderMissing)
            QVERIFY(QDir().rename(u"Billeder"_s, u"Borte"_s));
        m_messages->answers = {QDir::current().filePath(source)};
        window.ui().SpeedButton1->click();
        if (folderMissing)
            QVERIFY(QDir().rename(u"Borte"_s, u"Billeder"_s));
        QCOMPARE(m_messages->requests.size(), 2);
        const QString message = m_messages->requests[1].text;
        QVERIFY2(message.contains(source) && message.contains(reason), qPrintable(message));
        // The earlier picture must still load at its old size, with the label and the shown
        // picture unchanged.
        QCOMPARE(JpegImage::load(pictureOf(program.dm)).size(), QSize(64, 48));
        QCOMPARE(window.ui().Label24->text(), program.dm.FrimTableNum->AsString() + u".jpg"_s);
        QCOMPARE(shown(window), QSize(64, 48));
        QCOMPARE(QDir(u"Billeder"_s).entryList(QDir::Files).size(), 2); // no temporary left
    }
};

// Creates the application and runs every private slot of TestPictures as a test, each _data slot
// before its test.
QTEST_MAIN(TestPictures)

#include "tst_pictures.moc"
