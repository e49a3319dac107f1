/*
 * Tests the JPEG decoder's reduced decoding, the thumbnail cache's files and memory, and the
 * gallery that shows the overview's stamps as thumbnails. The helpers write two-coloured JPEGs
 * into the Billeder folder. Cache tests either call ThumbnailCache::load, which returns at once,
 * or ask a ThumbnailCache with request and then wait with QTRY until its workers' results have
 * come through the event loop. Gallery tests build a collection with makeStamps or the fixture's
 * makeCollection, start a Program, switch the overview page to the gallery and compare captions,
 * cursor rows and grabbed pixels.
 */
#include "collection/jpegimage.h"
#include "collection/thumbnailcache.h"
#include "mainwindowfixture.h"
#include "overview/gallery.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>

namespace {

// A picture with a colour of its own in each half, so that a thumbnail shows which picture
// it came from and that it was not cropped.
QImage twoColours(QSize size, QColor left, QColor right)
{
    // RGB888 has no alpha, so every pixel gets a colour from fill or from the loop below.
    QImage image(size, QImage::Format_RGB888);
    image.fill(left);
    // The right colour starts at width / 2: for a width of 1500 that is columns 750 to 1499, and
    // for 1001 it is 500 to 1000.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, right);
    return image;
}

void writeJpeg(const QString &path, const QImage &image)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Quality 90 keeps the flat halves close to their colours, within the tolerance of near.
    QVERIFY(file.write(JpegImage::encode(image, 90)) > 0);
}

// Compares each channel on its own, so JPEG loss of up to 24 in each channel still matches: 0xc0
// red read back as 0xb0 passes, while red against blue differs by 0xa0 in the red channel and
// fails.
bool near(QColor actual, QColor expected, int tolerance = 24)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The three colours differ from each other by far more than near's tolerance in at least one
// channel, so a thumbnail cannot pass for the wrong picture.
const QColor kRed(0xc0, 0x20, 0x20);
const QColor kBlue(0x20, 0x30, 0xc0);
const QColor kGreen(0x20, 0xa0, 0x30);

// The cache file is named after the picture with ".miniature" appended, inside the folder
// ThumbnailCache gives for Billeder.
QString cacheFileOf(const QString &picture)
{
    return QDir(ThumbnailCache::cacheFolder(u"Billeder"_s)).filePath(picture + u".miniature"_s);
}

void setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // setFileTime works only on an open file, so it is opened ReadWrite without truncating its
    // contents.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

// Each slot is one test; the _data slots give the rows that the slot of the same name runs once
// each.
class TestGallery : public MainWindowFixture
{
    Q_OBJECT

private:
    // Four stamps of Danmark whose orders differ: by key, by catalogue, by series. The third
    // has neither catalogue nor catalogue number.
    void makeStamps()
    {
        // The stamps are appended to the collection that makeCollection has just made.
        makeCollection(768, 1024, -1, false);
        TDM dm;
        dm.OpenTables();
        dm.LandTable->Append();
        dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Danmark"_s);
        dm.LandTable->Post();
        // The stamps are chosen so that each order gives a different sequence: by catalogue the
        // empty catalogue comes first and "2" before "10", by series Alfa, Beta, Mellem, Zebra.
        const struct
        {
            const char16_t *catalogue, *number, *series;
        } stamps[] = {{u"AFA", u"10", u"Zebra"},
                      {u"AFA", u"2", u"Alfa"},
                      {u"", u"", u"Mellem"},
                      {u"Facit", u"1", u"Beta"}};
        for (const auto &stamp : stamps) {
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(QString::fromUtf16(stamp.catalogue));
            dm.FrimTableKatalognr->setAsString(QString::fromUtf16(stamp.number));
            dm.FrimTableSerie->setAsString(QString::fromUtf16(stamp.series));
            dm.FrimTable->Post();
        }
    }

    static QStringList captions(Gallery &gallery)
    {
        QStringList shown;
        // Reads captions until the first empty one, which marks a row past the last stamp; the
        // bound keeps the loop finite even if captions never come back empty.
        for (int row = 0; row < gallery.verticalScrollBar()->maximum() + 1000; ++row) {
            const QString text = gallery.caption(row);
            if (text.isEmpty())
                break;
            shown.append(text);
        }
        return shown;
    }

    Gallery &openGallery(TMainForm &window)
    {
        choosePage(window, window.ui().TabSheet3);
        // Clicking the check box swaps the grid for the gallery; a second click swaps it back, as
        // the end of theGalleryListsWhatTheOverviewLists shows.
        QTest::mouseClick(window.ui().GalleriCheckBox, Qt::LeftButton);
        return *window.gallery();
    }

private Q_SLOTS:
    // --- decoding reduced -----------------------------------------------------------------

    void theDecoderReducesAsFarAsTheWantedSideAllows_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("longestSide");
        QTest::addColumn<QSize>("decoded");
        // The rows expect the decoder to pick the strongest reduction of 1/8, 1/4 or 1/2 whose
        // longest side still reaches the wanted side: 1500/8 = 187.5 rounds to 188, which reaches
        // 160, but not 200, so 200 takes 1/4, giving 375.
        QTest::newRow("1/8") << QSize(1500, 1000) << 160 << QSize(188, 125);
        QTest::newRow("1/4, as 1/8 is short") << QSize(1500, 1000) << 200 << QSize(375, 250);
        QTest::newRow("1/2") << QSize(1500, 1000) << 400 << QSize(750, 500);
        QTest::newRow("whole, as 1/2 is short") << QSize(1500, 1000) << 800 << QSize(1500, 1000);
        QTest::newRow("upright") << QSize(1000, 1500) << 160 << QSize(125, 188);
        QTest::newRow("exactly 1/8") << QSize(1280, 640) << 160 << QSize(160, 80);
        // 1001/8 = 125.125 and 9/8 = 1.125 are both rounded up, to 126 and 2, so even a thin
        // picture keeps a side of at least one pixel.
        QTest::newRow("a side rounded up") << QSize(1001, 9) << 126 << QSize(126, 2);
        // A picture already smaller than the wanted side, or a wanted side of 0, is decoded whole.
        QTest::newRow("smaller than wanted") << QSize(100, 80) << 160 << QSize(100, 80);
        QTest::newRow("nothing wanted: whole") << QSize(640, 480) << 0 << QSize(640, 480);
    }

    void theDecoderReducesAsFarAsTheWantedSideAllows()
    {
        QFETCH(QSize, picture);
        QFETCH(int, longestSide);
        QFETCH(QSize, decoded);
        const QByteArray data = JpegImage::encode(twoColours(picture, kRed, kBlue), 90);
        const QImage image = JpegImage::decodeScaled(data, longestSide);
        QCOMPARE(image.size(), decoded);
        // Sampling a quarter and three quarters across checks that the reduction kept both halves
        // in place and cropped neither.
        QVERIFY(near(image.pixelColor(image.width() / 4, image.height() / 2), kRed));
        QVERIFY(near(image.pixelColor(image.width() * 3 / 4, image.height() / 2), kBlue));
    }

    void aReducedDecodeNeverHoldsTheWholePicture()
    {
        // Whole, the picture needs 48 MB; the limit lets only a reduced one through.
        const QByteArray data = JpegImage::encode(twoColours({4000, 4000}, kRed, kBlue), 80);
        // 4000 × 4000 × 3 bytes is 48,000,000, far above the 8,388,608 bytes allowed; the 1/8
        // reduction, 500 × 500 × 3 = 750,000 bytes, fits.
        const qint64 limit = 8 * 1024 * 1024;
        QVERIFY_THROWS_EXCEPTION(EJpegError, JpegImage::decode(data, limit));
        // A wanted side of 500 is exactly 4000/8, so the eighth is chosen and no scaling follows.
        QCOMPARE(JpegImage::decodeScaled(data, 500, limit).size(), QSize(500, 500));
    }

    // --- the cache files ------------------------------------------------------------------

    void aCacheFileServesOnlyThePictureItWasMadeFrom_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("madeAgain");
        QTest::addColumn<QColor>("shown");
        // Each row changes either the picture or its cache file; madeAgain says whether load must
        // write the cache file anew and shown which colour the thumbnail must have afterwards.
        QTest::newRow("nothing changed") << u"none"_s << false << kRed;
        QTest::newRow("picture replaced, same time") << u"replace"_s << true << kGreen;
        QTest::newRow("picture touched") << u"touch"_s << true << kRed;
        QTest::newRow("cache file cut short") << u"cut"_s << true << kRed;
        QTest::newRow("a byte of the cache file changed") << u"flip"_s << true << kRed;
        QTest::newRow("another program's file") << u"foreign"_s << true << kRed;
        QTest::newRow("an empty file") << u"empty"_s << true << kRed;
    }

    void aCacheFileServesOnlyThePictureItWasMadeFrom()
    {
        QFETCH(QString, change);
        QFETCH(bool, madeAgain);
        QFETCH(QColor, shown);
        const QString picture = u"Billeder/7.jpg"_s;
        writeJpeg(picture, twoColours({1500, 1000}, kRed, kRed));
        // An hour back, so that "touch" can move the time by one second and the replaced picture
        // can keep this very time.
        const QDateTime pictureTime = QDateTime::currentDateTime().addSecs(-3600);
        setModified(picture, pictureTime);
        // The decoder's eighth, 188 × 125, brought down to the thumbnail's side.
        QCOMPARE(ThumbnailCache::load(u"Billeder"_s, u"7.jpg"_s).size(), QSize(160, 106));
        const QString cacheFile = cacheFileOf(u"7.jpg"_s);
        QVERIFY(QFileInfo::exists(cacheFile));
        // An old time on the cache file tells whether it is written again.
        const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0));
        setModified(cacheFile, longAgo);
        QByteArray bytes;
        {
            QFile file(cacheFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // After each rewrite the old time is put back, so that a changed time after load can only
        // come from load writing the file.
        const auto rewrite = [&](const QByteArray &with) {
            QFile file(cacheFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(with);
            file.close();
            setModified(cacheFile, longAgo);
        };
        if (change == u"replace"_s) {
            // A green picture of another size but with the old time: the cache file must be
            // rejected for more than the picture's time.
            writeJpeg(picture, twoColours({1200, 800}, kGreen, kGreen));
            setModified(picture, pictureTime);
        } else if (change == u"touch"_s) {
            setModified(picture, pictureTime.addSecs(1));
        } else if (change == u"cut"_s) {
            rewrite(bytes.left(bytes.size() - 20));
        } else if (change == u"flip"_s) {
            // XOR with 0x10 flips a single bit of the middle byte, leaving the length unchanged.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
            rewrite(bytes);
        } else if (change == u"foreign"_s) {
            rewrite("[Desktop Entry]\nIcon=stamp\n");
        } else if (change == u"empty"_s) {
            rewrite({});
        }
        const QImage thumbnail = ThumbnailCache::load(u"Billeder"_s, u"7.jpg"_s);
        QVERIFY(!thumbnail.isNull());
        // (80, 50) lies inside the 160 × 106 thumbnail; on failure the colour found is printed.
        QVERIFY2(near(thumbnail.pixelColor(80, 50), shown),
                 qPrintable(thumbnail.pixelColor(80, 50).name()));
        QCOMPARE(modified(cacheFile) != longAgo, madeAgain);
        // What was made again serves the next look as it is.
        if (madeAgain) {
            // The file made again must pass its own check: a second load leaves its time at
            // longAgo.
            setModified(cacheFile, longAgo);
            QVERIFY(!ThumbnailCache::load(u"Billeder"_s, u"7.jpg"_s).isNull());
            QCOMPARE(modified(cacheFile), longAgo);
        }
    }

    void aHostilePictureHasNoThumbnail_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = JpegImage::encode(twoColours({64, 48}, kRed, kBlue), 90);
        // The frame header's height and width, after the marker, its length and precision.
        QByteArray huge = good;
        // The search for the frame marker fails the row setup if the encoder wrote no such frame.
        const qsizetype frame = huge.indexOf("\xff\xc0");
        QVERIFY(frame > 0);
        // The offset 5 is two bytes of marker, two of length and one of precision; the four bytes
        // then replace the height and the width, two bytes each.
        huge.replace(frame + 5, 4, QByteArray("\xea\x60\xea\x60", 4));
        QTest::newRow("60000 × 60000 in its header") << huge;
        QTest::newRow("cut short") << good.left(good.size() / 2);
        // frame + 20 keeps the headers up to and somewhat past the frame header but none of the
        // picture's data.
        QTest::newRow("only the header") << good.left(frame + 20);
        QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n\x1a\n not really", 20);
        QTest::newRow("empty") << QByteArray();
    }

    void aHostilePictureHasNoThumbnail()
    {
        QFETCH(QByteArray, data);
        {
            QFile file(u"Billeder/9.jpg"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(ThumbnailCache::load(u"Billeder"_s, u"9.jpg"_s).isNull());
        // Two seconds bounds the time spent, so a header claiming a huge picture must be refused
        // rather than decoded.
        QVERIFY(timer.elapsed() < 2000);
        // The same through the workers: the placeholder's state, and no cache file.
        ThumbnailCache cache(u"Billeder"_s);
        QSignalSpy ready(&cache, &ThumbnailCache::ready);
        cache.request({u"9.jpg"_s});
        // Even a picture that cannot be read ends its request with exactly one ready signal.
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(cache.thumbnail(u"9.jpg"_s).state, ThumbnailCache::State::None);
        QVERIFY(!QFileInfo::exists(cacheFileOf(u"9.jpg"_s)));
    }

    void namesThatLeaveThePicturesFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << u"../outside.jpg"_s;
        QTest::newRow("the cache folder") << u".miniaturer"_s;
        QTest::newRow("a folder") << u"5.jpg"_s;
        QTest::newRow("missing") << u"6.jpg"_s;
    }

    void namesThatLeaveThePicturesFolderAreRefused()
    {
        QFETCH(QString, name);
        // outside.jpg is a real JPEG one folder above Billeder, so "../outside.jpg" would succeed
        // if the name were followed.
        writeJpeg(u"outside.jpg"_s, twoColours({64, 48}, kRed, kBlue));
        // mkpath makes 5.jpg a folder, so that name points at something that exists but is not a
        // file.
        QVERIFY(QDir().mkpath(u"Billeder/5.jpg"_s));
        // The cache folder is created so that the row naming it meets a folder that exists.
        QVERIFY(QDir().mkpath(ThumbnailCache::cacheFolder(u"Billeder"_s)));
        QVERIFY(ThumbnailCache::load(u"Billeder"_s, name).isNull());
    }

    void memoryHoldsTheRecentThumbnailsUpToItsBound()
    {
        for (int number = 1; number <= 6; ++number)
            writeJpeg(u"Billeder/%1.jpg"_s.arg(number), twoColours({800, 600}, kRed, kBlue));
        ThumbnailCache cache(u"Billeder"_s);
        // Room for two thumbnails of 160 × 120 (75 kB each).
        cache.setMemoryLimit(2 * 80 * 1024);
        for (int number = 1; number <= 6; ++number) {
            const QString name = u"%1.jpg"_s.arg(number);
            cache.request({name});
            // Each request is waited for before the next, so the thumbnails reach memory in the
            // order 1 to 6.
            QTRY_COMPARE(cache.thumbnail(name).state, ThumbnailCache::State::Ready);
            QCOMPARE(cache.thumbnail(name).image.size(), QSize(160, 120));
        }
        int held = 0;
        for (int number = 1; number <= 6; ++number)
            held += cache.thumbnail(u"%1.jpg"_s.arg(number)).state == ThumbnailCache::State::Ready;
        QCOMPARE(held, 2);
        // The last one asked for is among the two still held.
        QCOMPARE(cache.thumbnail(u"6.jpg"_s).state, ThumbnailCache::State::Ready);
        // What memory let go comes back from the cache file.
        cache.request({u"1.jpg"_s});
        // 1.jpg was let go from memory but its cache file remains, so it becomes Ready again.
        QTRY_COMPARE(cache.thumbnail(u"1.jpg"_s).state, ThumbnailCache::State::Ready);
    }

    void aBackupHoldsNoThumbnail()
    {
        makeCollection(768, 1024, -1);
        Program program;
        const QString picture =
            program.dm.FrimAllTable->FieldByName(u"Num"_s)->AsString() + u".jpg"_s;
        writeJpeg(u"Billeder/"_s + picture, twoColours({400, 300}, kRed, kBlue));
        // Loading first writes the cache file, so the backup has one to leave out.
        QVERIFY(!ThumbnailCache::load(u"Billeder"_s, picture).isNull());
        QVERIFY(QFileInfo::exists(cacheFileOf(picture)));
        const Backup::Info backup =
            program.collection.backUp(QDir::current().filePath(u"Kopier"_s));
        QCOMPARE(backup.pictures, 1);
        QStringList files;
        // Hidden entries and subfolders are included so that a cache file anywhere in the backup
        // would be found.
        QDirIterator walk(backup.folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            files.append(QDir(backup.folder).relativeFilePath(walk.next()));
        QVERIFY2(files.contains(u"Billeder/"_s + picture), qPrintable(files.join(u", ")));
        for (const QString &file : files)
            QVERIFY2(!file.contains(u"miniature"_s), qPrintable(file));
    }

    // --- the gallery -------------------------------------------------------------------------

    void theGalleryListsWhatTheOverviewLists_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("by key") << QString() << QString()
                                << QStringList{u"AFA 10"_s, u"AFA 2"_s, u"nr. 3"_s, u"Facit 1"_s};
        QTest::newRow("by catalogue")
            << u"IndexKatalog"_s << QString()
            << QStringList{u"nr. 3"_s, u"AFA 2"_s, u"AFA 10"_s, u"Facit 1"_s};
        QTest::newRow("by series")
            << u"IndexSerie"_s << QString()
            << QStringList{u"AFA 2"_s, u"Facit 1"_s, u"nr. 3"_s, u"AFA 10"_s};
        // The lower-case "zebra" is expected to find the series Zebra, so the search ignores case.
        QTest::newRow("a search") << u"IndexSerie"_s << u"zebra"_s << QStringList{u"AFA 10"_s};
        // A search that matches nothing leaves the gallery with no captions.
        QTest::newRow("a search for nothing") << QString() << u"Yeti"_s << QStringList();
    }

    void theGalleryListsWhatTheOverviewLists()
    {
        QFETCH(QString, order);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        makeStamps();
        Program program;
        Gallery &gallery = openGallery(program.window);
        QVERIFY(gallery.isVisible());
        QVERIFY(!program.window.ui().DBGrid1->isVisible());
        // Before any order or search the gallery shows all four stamps.
        QCOMPARE(captions(gallery).size(), 4);
        program.collection.orderOverview(order);
        program.collection.searchInOverview(search);
        QCOMPARE(captions(gallery), shown);
        // And back to everything, as "Vis alle" does.
        program.collection.showAllInOverview();
        QCOMPARE(captions(gallery).size(), 4);
        // The grid comes back unchanged in its place.
        QTest::mouseClick(program.window.ui().GalleriCheckBox, Qt::LeftButton);
        QVERIFY(!gallery.isVisible());
        QVERIFY(program.window.ui().DBGrid1->isVisible());
    }

    void theGalleryFollowsAnUndo()
    {
        makeStamps();
        Program program;
        Gallery &gallery = openGallery(program.window);
        program.dm.FrimAllTable->Last();
        program.dm.FrimAllTable->Delete();
        // Deleting the last row removes "Facit 1"; the undo must bring it back at the end.
        QCOMPARE(captions(gallery), (QStringList{u"AFA 10"_s, u"AFA 2"_s, u"nr. 3"_s}));
        program.collection.undo();
        QCOMPARE(captions(gallery),
                 (QStringList{u"AFA 10"_s, u"AFA 2"_s, u"nr. 3"_s, u"Facit 1"_s}));
    }

    void keysAndTheMouseMoveTheCursor_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");
        // Two stamps a line in a gallery of 400 pixels.
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1;
        QTest::newRow("down") << QList<int>{Qt::Key_Down} << 2;
        // Down on the last line keeps the cursor where it is, as Left does at the start.
        QTest::newRow("down on the last line") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("right, down") << QList<int>{Qt::Key_Right, Qt::Key_Down} << 3;
        QTest::newRow("end") << QList<int>{Qt::Key_End} << 3;
        QTest::newRow("end, home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
        QTest::newRow("left at the start") << QList<int>{Qt::Key_Left} << 0;
        // The page of 300 pixels holds one line, so Page Down moves from row 0 to row 2.
        QTest::newRow("page down: a line a page") << QList<int>{Qt::Key_PageDown} << 2;
        QTest::newRow("end, up") << QList<int>{Qt::Key_End, Qt::Key_Up} << 1;
    }

    void keysAndTheMouseMoveTheCursor()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        makeStamps();
        Program program;
        Gallery &gallery = openGallery(program.window);
        // Adding the frame and scroll bar width makes the viewport itself exactly 400 pixels wide.
        gallery.resize(400 + (gallery.width() - gallery.viewport()->width()), 300);
        QCOMPARE(gallery.columns(), 2);
        program.dm.FrimAllTable->First();
        for (const int key : keys)
            QTest::keyClick(&gallery, Qt::Key(key));
        // RecNo counts from 1 and the gallery's rows from 0, hence row + 1.
        QCOMPARE(program.dm.FrimAllTable->RecNo(), row + 1);
        // A click goes where it points.
        QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {}, gallery.cellRect(1).center());
        // Cell 1 is the second stamp, so RecNo becomes 2 whatever the keys did.
        QCOMPARE(program.dm.FrimAllTable->RecNo(), 2);
    }

    void openingAStampShowsItOnTheStampPage_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("double-click") << false;
        QTest::newRow("Enter") << true;
    }

    void openingAStampShowsItOnTheStampPage()
    {
        QFETCH(bool, byKey);
        makeCollection(768, 1024, -1);
        Program program;
        TTable &listed = *program.dm.FrimAllTable;
        // The stamp of Danmark, whose country is not the current one.
        QVERIFY(listed.Locate(u"Land"_s, u"Danmark"_s));
        // The gallery's row is RecNo - 1, as RecNo counts from 1.
        const int row = listed.RecNo() - 1;
        const QString number = listed.FieldByName(u"Num"_s)->AsString();
        // Moving both tables to their first records means opening the stamp has to change the
        // country and the current stamp.
        program.dm.LandTable->First();
        listed.First();
        Gallery &gallery = openGallery(program.window);
        if (byKey) {
            // The click makes the Danmark stamp current; Return then opens it.
            QTest::mouseClick(gallery.viewport(), Qt::LeftButton, {},
                              gallery.cellRect(row).center());
            QTest::keyClick(&gallery, Qt::Key_Return);
        } else {
            QTest::mouseDClick(gallery.viewport(), Qt::LeftButton, {},
                               gallery.cellRect(row).center());
        }
        // Opening switches to the stamp page, shows the stamp's country and makes the stamp
        // current there.
        QCOMPARE(program.window.ui().PageControl1->currentWidget(), program.window.ui().TabSheet2);
        QCOMPARE(program.dm.LandTable->FieldByName(u"Land"_s)->AsString(), u"Danmark"_s);
        QCOMPARE(program.dm.FrimTableNum->AsString(), number);
    }

    void theGalleryShowsThumbnailsAndPlaceholders()
    {
        makeStamps();
        Program program;
        // Pictures for the first and the fourth stamp; the second's is no JPEG.
        TTable &listed = *program.dm.FrimAllTable;
        // valueAt takes the row and the column index of Num, so each picture is named after its
        // stamp's number.
        const int number = listed.FieldByName(u"Num"_s)->Index();
        writeJpeg(u"Billeder/%1.jpg"_s.arg(listed.valueAt(0, number).toString()),
                  twoColours({1500, 1000}, kRed, kBlue));
        writeJpeg(u"Billeder/%1.jpg"_s.arg(listed.valueAt(3, number).toString()),
                  twoColours({600, 900}, kGreen, kGreen));
        QFile broken(u"Billeder/%1.jpg"_s.arg(listed.valueAt(1, number).toString()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // The last stamp is made current so its cell shows the highlight.
        listed.Last();
        Gallery &gallery = openGallery(program.window);
        gallery.resize(800, 600);
        // The grab waits until every visible cell's thumbnail is known, whether as a picture or as
        // a placeholder.
        QTRY_VERIFY(gallery.visibleThumbnailsKnown());
        const QImage shot = gallery.viewport()->grab().toImage();
        const auto colourAt = [&](int row, int dx) {
            const QRect cell = gallery.cellRect(row);
            // Each sample is taken 10 + 80 pixels below the cell's top, dx pixels from its centre.
            return shot.pixelColor(cell.center().x() + dx, cell.top() + 10 + 80);
        };
        // 40 pixels left and right of the centre fall in the red and the blue half of the first
        // stamp's picture.
        QVERIFY(near(colourAt(0, -40), kRed));
        QVERIFY(near(colourAt(0, 40), kBlue));
        QVERIFY(near(colourAt(3, 0), kGreen));
        // The placeholder: pale, neither white nor a picture's colour.
        for (const int row : {1, 2}) {
            const QColor pale = colourAt(row, -30);
            QVERIFY2(pale.lightness() > 200 && pale != QColor(Qt::white), qPrintable(pale.name()));
        }
        // The current stamp, the last, is marked in the highlight's colour.
        const QRect last = gallery.cellRect(3);
        QVERIFY(shot.pixelColor(last.left() + 3, last.center().y()) != QColor(Qt::white));
        // The last cell's height is used for cell 2 as well, so both samples are taken at the same
        // height and only the highlight differs.
        QCOMPARE(shot.pixelColor(gallery.cellRect(2).left() + 3, last.center().y()),
                 QColor(Qt::white));
    }

    void aGalleryGivenAnOpenTableShowsItsStamps()
    {
        makeStamps();
        TDM dm;
        dm.OpenTables();
        Gallery gallery(u"Billeder"_s);
        gallery.resize(800, 600);
        // A Gallery made on its own, given the data source of tables already open, lists the same
        // four stamps.
        gallery.setDataSource(dm.FrimAllSource);
        QCOMPARE(captions(gallery),
                 (QStringList{u"AFA 10"_s, u"AFA 2"_s, u"nr. 3"_s, u"Facit 1"_s}));
        // At 800 × 600 the first and the last row, 0 and 3, are both visible.
        QCOMPARE(gallery.visibleRows(), (std::pair{0, 3}));
    }

    // A picture replaced while its thumbnail is being made (a picture fetched, a backup
    // restored) is forgotten by the collection; the thumbnail of the picture that was, which
    // the worker brings back afterwards, is not kept: the new picture's is made.
    void aThumbnailOfAPictureForgottenMeanwhileIsNotKept_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("that picture forgotten") << u"one"_s;
        QTest::newRow("every picture forgotten") << u"all"_s;
        QTest::newRow("the work finished for a restore") << u"restore"_s;
    }

    void aThumbnailOfAPictureForgottenMeanwhileIsNotKept()
    {
        QFETCH(QString, how);
        writeJpeg(u"Billeder/1.jpg"_s, twoColours({400, 300}, kRed, kRed));
        ThumbnailCache cache(u"Billeder"_s);
        cache.request({u"1.jpg"_s});
        // The worker reads the red picture; what it made waits for the event loop.
        QThread::msleep(300);
        writeJpeg(u"Billeder/1.jpg"_s, twoColours({400, 300}, kBlue, kBlue));
        if (how == u"one"_s) {
            cache.forget(u"1.jpg"_s);
        } else if (how == u"all"_s) {
            cache.forgetAll();
        } else {
            // As the window does around a restore: the work finished, the folder replaced,
            // then every picture forgotten and the shown ones asked for again.
            cache.finishWork();
            cache.forgetAll();
            cache.request({u"1.jpg"_s});
        }
        // In every row the thumbnail that ends up Ready is blue, and no work is left pending.
        QTRY_COMPARE(cache.thumbnail(u"1.jpg"_s).state, ThumbnailCache::State::Ready);
        QTRY_COMPARE(cache.pending(), 0);
        QVERIFY(near(cache.thumbnail(u"1.jpg"_s).image.pixelColor(60, 40), kBlue));
    }

    void aPictureFetchedShowsAtOnce()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TTable &listed = *program.dm.FrimAllTable;
        listed.First();
        const QString picture = listed.FieldByName(u"Num"_s)->AsString() + u".jpg"_s;
        writeJpeg(u"Billeder/"_s + picture, twoColours({400, 300}, kRed, kRed));
        Gallery &gallery = openGallery(program.window);
        // The red thumbnail is in memory before the picture is replaced.
        QTRY_COMPARE(gallery.thumbnails().thumbnail(picture).state, ThumbnailCache::State::Ready);
        // Opened on the stamp page, where "Hent" replaces its picture.
        QTest::mouseDClick(gallery.viewport(), Qt::LeftButton, {}, gallery.cellRect(0).center());
        QCOMPARE(program.dm.FrimTableNum->AsString() + u".jpg"_s, picture);
        writeJpeg(u"chosen.jpg"_s, twoColours({400, 300}, kBlue, kBlue));
        program.collection.fetchPicture(QDir::current().filePath(u"chosen.jpg"_s));
        choosePage(program.window, program.window.ui().TabSheet3);
        // Back in the gallery, the fetched blue picture must replace the red thumbnail.
        QTRY_COMPARE(gallery.thumbnails().thumbnail(picture).state, ThumbnailCache::State::Ready);
        QVERIFY(near(gallery.thumbnails().thumbnail(picture).image.pixelColor(60, 40), kBlue));
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
