// Measures the picture viewer on a camera's picture: a 6000 × 4000 colour JPEG opened in the
// viewer until it is painted, switched to 1:1 and to the stamp's next picture, beside libjpeg
// decoding the same file whole and scaled down, without Qt in between. Runs on whatever Qt
// platform is set (offscreen by default).

#include "benchsupport.h"
#include "collection/jpegimage.h"
#include "widgets/pictureviewer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

// Prints the operation and its time, with a goal and an "ok" or "MISSED" verdict only when goalMs
// is positive; the default of 0 leaves the goal out.
void report(const char *operation, double ms, double goalMs = 0)
{
    if (goalMs > 0)
        std::printf("%-52s %8.1f  goal <= %g ms %s\n", operation, ms, goalMs,
                    ms <= goalMs ? "ok" : "MISSED");
    else
        std::printf("%-52s %8.1f\n", operation, ms);
}

// Gradients, soft shapes and grain: about as hard to compress as a photograph.
QImage photoLike(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Seeded generator, so each seed gives the same picture on every run; main uses seeds 1234 and
    // 1235 for its two different pictures.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One noise value in -6..6 is added to all three channels of the pixel, which is the
            // grain.
            const int n = int(random() % 13) - 6;
            // Red waves with x, green rises from top to bottom with a diagonal ripple, and blue
            // falls from left to right; the clamps keep each channel within 0..255.
            const int r = int(128 + 100 * std::sin(x / 370.0) + n);
            const int g = int(40 + 160.0 * y / height + 30 * std::cos((x + y) / 190.0) + n);
            const int b = int(200 - 120.0 * x / width + n);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Sixty translucent, antialiased ellipses are drawn over the gradients. Their centres and
    // radii come from the same generator after the pixel loop, so they too are fixed by the seed.
    for (int i = 0; i < 60; ++i) {
        painter.setPen(QPen(QColor::fromHsv(i * 9 % 360, 160, 200, 160), 2 + i % 7));
        painter.setBrush(QColor::fromHsv(i * 37 % 360, 90, 230, 60));
        painter.drawEllipse(QPoint(int(random() % width), int(random() % height)),
                            int(50 + random() % 600), int(50 + random() % 400));
    }
    return image;
}

// libjpeg alone: the file decoded into one buffer at scale/8 of its size, RGB.
size_t rawDecode(const QByteArray &jpeg, unsigned scale)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager's fatal errors end the process rather than returning here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    // The output is scale/8 of the picture on each side: 8 decodes 6000 × 4000 whole, and 2 gives
    // 1500 × 1000.
    info.scale_num = scale;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    // Three bytes per pixel, since the output is RGB.
    const size_t stride = size_t(info.output_width) * 3;
    std::vector<unsigned char> pixels(stride * info.output_height);
    // One scanline per call, written into that scanline's row of the buffer.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The buffer's size is returned, for example 72,000,000 bytes whole or 4,500,000 at scale 2.
    return pixels.size();
}

// Danish labels and messages, handed to every viewer the bench builds.
const ViewerTexts kTexts{QStringLiteral("Forrige"),
                         QStringLiteral("Næste"),
                         QStringLiteral("Tilpas"),
                         QStringLiteral("1:1"),
                         QStringLiteral("Forrige frimærke"),
                         QStringLiteral("Næste frimærke"),
                         QStringLiteral("Luk"),
                         QStringLiteral("%1 af %2"),
                         QStringLiteral("Frimærket har intet billede."),
                         QStringLiteral("Billedet kan ikke vises.\n%1"),
                         QStringLiteral("Zoom ind"),
                         QStringLiteral("Zoom ud"),
                         QStringLiteral("Billedet er beskadiget og vises kun delvis. %1")};

// Lists the two written pictures with no captions and a fixed stamp name, and refuses every move
// to another stamp.
class OnePictureSource : public PictureViewerSource
{
public:
    QStringList paths;
    QStringList picturePaths() override { return paths; }
    QStringList captions() override { return {}; }
    QString stampName() override { return QStringLiteral("AFA 12"); }
    bool moveToStamp(int) override { return false; }
};

} // namespace

int main(int argc, char *argv[])
{
    offscreenUnlessTold();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    OnePictureSource source;
    QByteArray jpeg;
    // Writes 1.jpg and 2.jpg from different seeds; only the first is read into memory for the
    // decode timings.
    for (int i = 0; i < 2; ++i) {
        const QString path = folder.filePath(QStringLiteral("%1.jpg").arg(i + 1));
        // A failed save is only reported, and the bench goes on.
        if (!photoLike(6000, 4000, 1234 + i).save(path, "JPEG", 90))
            std::printf("  (Qt could not write the JPEG)\n");
        source.paths.append(path);
        if (i == 0) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                jpeg = file.readAll();
        }
    }
    std::printf("the picture: 6000 x 4000, quality 90, %lld KB; viewer of 1200 x 900\n",
                static_cast<long long>(jpeg.size() / 1024));

    const int repeat = 7;
    std::vector<double> rawWhole, rawQuarter, decodes, opens, actualSizes, nexts;
    // The raw libjpeg decodes and JpegImage::decode are timed on the same bytes, seven runs each.
    for (int run = 0; run < repeat; ++run) {
        rawWhole.push_back(millisecondsOf([&] { rawDecode(jpeg, 8); }));
        rawQuarter.push_back(millisecondsOf([&] { rawDecode(jpeg, 2); }));
        decodes.push_back(millisecondsOf([&] { JpegImage::decode(jpeg); }));
    }
    for (int run = 0; run < repeat; ++run) {
        // Each run builds, shows and paints a new viewer inside the timing, so an open includes
        // construction; the counter and decoded size are checked only after the time is taken.
        PaintCounter counter;
        QSize decoded;
        opens.push_back(millisecondsOf([&] {
            PictureViewer viewer(source, kTexts);
            viewer.resize(1200, 900);
            viewer.canvas()->installEventFilter(&counter);
            viewer.show();
            waitUntilIdle();
            decoded = viewer.canvas()->decodedSize();
        }));
        // A run with no paint or no decoded picture is still counted in the median, only flagged.
        if (counter.paints == 0 || decoded.isEmpty())
            std::printf("  (the picture was not painted)\n");
        if (run == 0)
            std::printf("  fitted, decoded at %d x %d\n", decoded.width(), decoded.height());
    }
    {
        // One viewer is kept for these runs. Each run times the switch to 1:1, returns to the
        // fitted view untimed, and then times the move to the other picture.
        PictureViewer viewer(source, kTexts);
        viewer.resize(1200, 900);
        viewer.show();
        waitUntilIdle();
        for (int run = 0; run < repeat; ++run) {
            actualSizes.push_back(millisecondsOf([&] {
                viewer.canvas()->showActualSize();
                waitUntilIdle();
            }));
            viewer.canvas()->fitToWindow();
            waitUntilIdle();
            nexts.push_back(millisecondsOf([&] {
                // 1 minus the index toggles between pictures 0 and 1, so every run loads a picture
                // that is not the one showing.
                viewer.showPicture(1 - viewer.pictureIndex());
                waitUntilIdle();
            }));
        }
    }

    std::printf("picture viewer, %d runs, medians in ms\n", repeat);
    // Only the open and the next picture have a goal, 300 ms each; the others print bare times.
    report("open the viewer on it until painted, fitted", median(opens), 300);
    report("the stamp's next picture, fitted", median(nexts), 300);
    report("switch to 1:1 (decoded whole) until painted", median(actualSizes));
    report("  raw libjpeg: decode whole", median(rawWhole));
    report("  raw libjpeg: decode at 1/4", median(rawQuarter));
    report("  JpegImage::decode whole", median(decodes));
    std::printf("peak memory %ld MB\n", peakMemoryMegabytes());
    return 0;
}
