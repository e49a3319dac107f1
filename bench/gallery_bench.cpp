// Measures the overview's gallery on a generated collection with 20,000 pictures of
// 1500 × 1000 pixels: the first screen of thumbnails with the cache files made and without,
// a screen's scroll, and the memory the gallery takes; beside them the decoder's own reduced
// decode of the same files through libjpeg-turbo's C API, and ThumbnailCache's making and
// reading of one thumbnail. Runs on whatever Qt platform is set (offscreen by default).
// Usage: albumino_gallery_bench [stamps ...] (100000 and 1000000 by default).

#include "benchsupport.h"
#include "collection/jpegimage.h"
#include "collection/thumbnailcache.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "overview/gallery.h"
#include "store/table.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// With kDistinctPictures this sets the reuse: 20,000 picture files over 24 sources means each
// source is linked about 833 times.
constexpr int kPictures = 20000;
constexpr int kDistinctPictures = 24;
constexpr QSize kPictureSize(1500, 1000);
// The gallery's viewport as it is in a 1024 × 768 window, and in a large one.
constexpr QSize kSmallWindow(1000, 460);
// Both sizes are looped over in benchStamps, so each stamp count is measured twice.
constexpr QSize kLargeWindow(1576, 880);

void report(const char *operation, double ms, double goalMs = 0)
{
    if (goalMs > 0)
        std::printf("%-52s %8.2f  goal <= %g ms %s\n", operation, ms, goalMs,
                    ms <= goalMs ? "ok" : "MISSED");
    else
        std::printf("%-52s %8.2f\n", operation, ms);
}

long residentMegabytes()
{
    // Read from /proc/self/status, so this works only on Linux; elsewhere the file is missing and
    // -1 comes back.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// Gradients, soft shapes and grain: about as hard to compress as a scanned stamp.
QByteArray photoLikeJpeg(int variant)
{
    QImage image(kPictureSize, QImage::Format_RGB32);
    // The seed depends on the variant only, so each variant gives the same picture on every run,
    // and the 24 variants differ from each other.
    std::mt19937 random(1234 + variant);
    std::normal_distribution<double> grain(0, 6);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double n = grain(random);
            // Each channel mixes a smooth wave or ramp with normal grain of standard deviation 6;
            // the clamp below keeps the result between 0 and 255 wherever the sum overshoots.
            const int r = int(128 + 100 * std::sin((x + variant * 40) / 170.0) + n);
            const int g = int(40 + 160.0 * y / image.height() + 30 * std::cos((x + y) / 90.0) + n);
            const int b = int(200 - 120.0 * x / image.width() + n);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(QPen(QColor::fromHsv((i + variant) * 9 % 360, 160, 200, 160), 1 + i % 5));
        painter.setBrush(QColor::fromHsv(i * 37 % 360, 90, 230, 60));
        // Centres fall anywhere in the 1500 × 1000 picture; the two radii are 20 to 219 and 20 to
        // 169 pixels.
        painter.drawEllipse(QPoint(int(random() % 1500), int(random() % 1000)),
                            int(20 + random() % 200), int(20 + random() % 150));
    }
    painter.end();
    return JpegImage::encode(image, 90);
}

// Every `step`th stamp (by number) gets one of the distinct pictures, linked rather than
// copied so that 20,000 pictures take the disk of 24.
void writePictures(const QString &pictures, const QStringList &sources, int step)
{
    QDir().mkpath(pictures);
    for (int i = 0; i < kPictures; ++i) {
        // File names are stamp numbers 1 + i × step; with 100,000 stamps step is 5, giving 1.jpg,
        // 6.jpg, ... 99996.jpg, and with 1,000,000 it is 50.
        const QString target = QDir(pictures).filePath(u"%1.jpg"_s.arg(1 + i * step));
        const QString source = sources[i % sources.size()];
        // link returns nonzero on failure, for example across file systems, and then the picture
        // is copied instead.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()))
            QFile::copy(source, target);
    }
}

// libjpeg-turbo alone: the file read and decoded at 1/8, rows into one buffer.
void rawReducedDecode(const QByteArray &data)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    // libjpeg rounds the scaled size up, so a 1500 × 1000 picture comes out as 188 × 125 pixels.
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Three bytes per pixel, since the output colour space is RGB.
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
        // One row per call, each written at its own offset in the one buffer, so the whole reduced
        // picture ends up in pixels.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens a gallery of the stamps on a new window and waits until its visible cells know
// their thumbnails; returns the milliseconds, and the first paint's (placeholders) in `paint`.
double firstScreen(TDM &dm, QSize size, double &paint, std::unique_ptr<Gallery> &gallery,
                   const QString &pictures)
{
    QElapsedTimer timer;
    // The timer starts before the Gallery is made, so construction, and the destruction of any
    // gallery `gallery` held before, fall inside the timed span.
    timer.start();
    gallery = std::make_unique<Gallery>(pictures);
    gallery->setDataSource(dm.FrimAllSource);
    gallery->resize(size);
    gallery->show();
    // repaint paints at once instead of queueing, so `paint` covers a real first paint, before any
    // thumbnail is known.
    gallery->viewport()->repaint();
    paint = double(timer.nsecsElapsed()) / 1e6;
    while (!gallery->visibleThumbnailsKnown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    gallery->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void benchStamps(int stamps, const QStringList &sources, const QString &scratch)
{
    std::printf("\n%d stamps, %d pictures of %d × %d\n", stamps, kPictures, kPictureSize.width(),
                kPictureSize.height());
    // Each stamp count gets its own folder, so the two sizes never share a collection or a
    // thumbnail cache.
    const QString folder = QDir(scratch).filePath(u"stamps-%1"_s.arg(stamps));
    QDir().mkpath(folder);
    // TDM is opened below with no path, after the current folder is set to the one holding the
    // generated Data.
    QDir::setCurrent(folder);
    CollectionSize size;
    size.stamps = stamps;
    const double generated =
        millisecondsOf([&] { generateCollection(QDir(folder).filePath(u"Data"_s), size); });
    const QString pictures = QDir(folder).filePath(u"Billeder"_s);
    // step is stamps / 20,000, so the pictures spread evenly over the stamp numbers.
    writePictures(pictures, sources, stamps / kPictures);
    std::printf("  (collection and pictures written in %.0f s)\n", generated / 1000);

    TDM dm;
    dm.OpenTables();
    waitUntilIdle();
    std::printf("  the overview lists %d stamps\n", dm.FrimAllTable->RecordCount());
    std::unique_ptr<Gallery> gallery;
    for (const QSize window : {kSmallWindow, kLargeWindow}) {
        std::printf("  gallery of %d × %d\n", window.width(), window.height());
        // The cache folder is deleted before each window size, so the cold first screen has no
        // cache files to read.
        QDir(ThumbnailCache::cacheFolder(pictures)).removeRecursively();
        double paint = 0;
        const double cold = firstScreen(dm, window, paint, gallery, pictures);
        const auto [first, last] = gallery->visibleRows();
        int withPicture = 0;
        // Counts the visible rows whose thumbnail is Ready, to show how many cells had a picture
        // to load.
        for (int row = first; row <= last; ++row)
            withPicture += gallery->thumbnails().thumbnail(gallery->pictureName(row)).state ==
                           ThumbnailCache::State::Ready;
        std::printf("    %d cells, %d with a picture\n", last - first + 1, withPicture);
        report("    first paint (placeholders)", paint);
        report("    first screen, cold cache", cold, 400);
        std::vector<double> warm;
        // Each of the five runs makes a new gallery, which finds the cache files left by the cold
        // run.
        for (int i = 0; i < 5; ++i)
            warm.push_back(firstScreen(dm, window, paint, gallery, pictures));
        report("    first screen, warm cache (median of 5)", median(warm), 50);

        // Ten screens down once to make their cache files, then scrolled again with the
        // memory empty, as after a restart.
        QScrollBar *bar = gallery->verticalScrollBar();
        // Advances by the scroll bar's page step, one screen per step, and waits each time until
        // that screen's thumbnails are known.
        for (int i = 0; i < 10; ++i) {
            bar->setValue(bar->value() + bar->pageStep());
            gallery->viewport()->repaint();
            while (!gallery->visibleThumbnailsKnown())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // A new gallery replaces the old one, so the earlier scroll bar pointer no longer belongs
        // to the gallery shown and is fetched again on the next line.
        firstScreen(dm, window, paint, gallery, pictures);
        bar = gallery->verticalScrollBar();
        std::vector<double> frames;
        std::vector<double> complete;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + bar->pageStep());
            gallery->viewport()->repaint();
            // frames holds the time up to the first paint after the scroll; complete, below, the
            // time until every visible thumbnail is shown.
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
            while (!gallery->visibleThumbnailsKnown())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
            gallery->viewport()->repaint();
            complete.push_back(double(timer.nsecsElapsed()) / 1e6);
            // The next screen is read ahead while the user looks at this one.
            QTest::qWait(60);
        }
        report("    scroll a screen, warm cache: paint (median)", median(frames), 16);
        report("    scroll a screen, warm cache: all shown (median)", median(complete));
        // Far down at once, as a drag of the scroll bar does.
        const double jump = millisecondsOf([&] {
            // Half the scroll bar's range, so the jump lands far from any screen cached by the ten
            // page steps above.
            bar->setValue(bar->maximum() / 2);
            gallery->viewport()->repaint();
        });
        report("    jump to the middle: paint", jump, 16);
        // Waits for the middle screen's thumbnails before the next window size begins.
        while (!gallery->visibleThumbnailsKnown())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // residentMegabytes is read once for the printout and again for the verdict; the 300 MB goal
    // is judged only for a million stamps or more.
    std::printf("  memory with the gallery open: %ld MB resident (peak %ld MB)%s\n",
                residentMegabytes(), peakMemoryMegabytes(),
                stamps >= 1000000 ? (residentMegabytes() <= 300 ? "  goal <= 300 MB ok"
                                                                : "  goal <= 300 MB MISSED")
                                  : "");
    // The last gallery is destroyed while dm is still open.
    gallery.reset();
}

void benchDecoding(const QStringList &sources, const QString &scratch)
{
    // Four rounds over the 24 sources give 96 timings per median.
    std::printf("\nOne picture of %d × %d (median of %d)\n", kPictureSize.width(),
                kPictureSize.height(), int(sources.size()) * 4);
    std::vector<double> full;
    std::vector<double> raw;
    std::vector<double> ours;
    std::vector<double> made;
    std::vector<double> read;
    const QString pictures = QDir(scratch).filePath(u"decode"_s);
    QDir().mkpath(pictures);
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < sources.size(); ++i) {
            // Names are round × 100 + i (0–23, 100–123, 200–223, 300–323), so each copy is a file
            // not loaded before.
            const QString name = u"%1.jpg"_s.arg(round * 100 + i);
            QFile::copy(sources[i], QDir(pictures).filePath(name));
            const QString path = QDir(pictures).filePath(name);
            // Every timed call reads the file from disk again, so each figure includes the read.
            raw.push_back(millisecondsOf([&] { rawReducedDecode(readFile(path)); }));
            ours.push_back(millisecondsOf([&] { JpegImage::decodeScaled(readFile(path), 160); }));
            full.push_back(millisecondsOf([&] { JpegImage::decode(readFile(path)); }));
            // The same call is timed twice on the same new name; the report labels the first as
            // making the thumbnail and the second as reading it from its cache file.
            made.push_back(millisecondsOf([&] { ThumbnailCache::load(pictures, name); }));
            read.push_back(millisecondsOf([&] { ThumbnailCache::load(pictures, name); }));
        }
    report("  libjpeg-turbo alone, read + decode at 1/8", median(raw));
    report("  JpegImage::decodeScaled(160), read + decode", median(ours));
    report("  JpegImage::decode, read + whole decode", median(full));
    report("  thumbnail made (decode, scale, encode, write)", median(made));
    report("  thumbnail read from its cache file", median(read));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which settles the Qt platform when it is constructed.
    offscreenUnlessTold();
    QApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {100000, 1000000};
    QTemporaryDir scratch;
    const QString sourceFolder = QDir(scratch.path()).filePath(u"sources"_s);
    QDir().mkpath(sourceFolder);
    QStringList sources;
    for (int i = 0; i < kDistinctPictures; ++i) {
        const QString path = QDir(sourceFolder).filePath(u"%1.jpg"_s.arg(i));
        QFile file(path);
        // The bench stops with 1 if any source picture cannot be written.
        if (!file.open(QIODevice::WriteOnly) || file.write(photoLikeJpeg(i)) <= 0)
            return 1;
        sources.append(path);
    }
    std::printf("Pictures of %ld KB on average\n", long(QFileInfo(sources.first()).size() / 1024));
    // Decoding is measured first, on its own folder, before any collection is generated.
    benchDecoding(sources, scratch.path());
    for (const int stamps : sizes)
        benchStamps(stamps, sources, scratch.path());
    return 0;
}
