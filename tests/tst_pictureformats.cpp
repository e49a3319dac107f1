#include "collection/jpegimage.h"
#include "collection/pictureformats.h"

#include <QBuffer>
#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(turn);
    if (!writer.write(image))
        qWarning() << format << writer.errorString();
    return data;
}

// Four quarters of different colours, so that any turn or mirror shows.
const QColor kTopLeft(220, 30, 30);
const QColor kTopRight(30, 200, 30);
const QColor kBottomLeft(30, 30, 220);
const QColor kBottomRight(240, 240, 240);

QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y,
                                y < halfHeight ? (x < halfWidth ? kTopLeft : kTopRight)
                                               : (x < halfWidth ? kBottomLeft : kBottomRight));
    return image;
}

// The colour in the middle of one quarter: 0 top left, 1 top right, 2 bottom left,
// 3 bottom right.
QColor quarterColour(const QImage &image, int quarter)
{
    const int x = image.width() * (quarter % 2 ? 3 : 1) / 4;
    const int y = image.height() * (quarter / 2 ? 3 : 1) / 4;
    return image.pixelColor(x, y);
}

bool near(QColor actual, QColor expected, int tolerance = 16)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

void put16(QByteArray &data, bool bigEndian, quint16 value)
{
    data.append(char(bigEndian ? value >> 8 : value & 0xff));
    data.append(char(bigEndian ? value & 0xff : value >> 8));
}

void put32(QByteArray &data, bool bigEndian, quint32 value)
{
    put16(data, bigEndian, quint16(bigEndian ? value >> 16 : value & 0xffff));
    put16(data, bigEndian, quint16(bigEndian ? value & 0xffff : value >> 16));
}

// The TIFF structure of an EXIF segment with a first directory of two entries: the picture's
// width, then the orientation (of the type and count given).
QByteArray exifTiff(bool bigEndian, quint16 orientation, quint16 type = 3, quint32 count = 1)
{
    QByteArray tiff = bigEndian ? "MM" : "II";
    put16(tiff, bigEndian, 42);
    put32(tiff, bigEndian, 8);
    put16(tiff, bigEndian, 2);
    put16(tiff, bigEndian, 0x0100); // the width, a LONG
    put16(tiff, bigEndian, 4);
    put32(tiff, bigEndian, 1);
    put32(tiff, bigEndian, 32);
    put16(tiff, bigEndian, 0x0112);
    put16(tiff, bigEndian, type);
    put32(tiff, bigEndian, count);
    put16(tiff, bigEndian, orientation);
    put16(tiff, bigEndian, 0);
    put32(tiff, bigEndian, 0); // no further directory
    return tiff;
}

// The JPEG with an APP1 segment holding `payload` after "Exif\0\0", just after its start
// marker; `declaredLength` overrides the segment's length where it is not 0.
QByteArray withExif(QByteArray jpeg, const QByteArray &payload, int declaredLength = 0)
{
    QByteArray segment("\xff\xe1", 2);
    const int length = declaredLength ? declaredLength : int(2 + 6 + payload.size());
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append("Exif\0\0", 6);
    segment.append(payload);
    return jpeg.insert(2, segment);
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffff;
    for (const char byte : data) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return ~crc;
}

// A real PNG whose header claims another size, its checksum mended so that only the size is
// wrong.
QByteArray pngClaiming(QSize size)
{
    QByteArray png = encoded(quarters({16, 16}), "PNG");
    const qsizetype header = png.indexOf("IHDR");
    QByteArray fields;
    put32(fields, true, quint32(size.width()));
    put32(fields, true, quint32(size.height()));
    png.replace(header + 4, 8, fields);
    QByteArray crc;
    put32(crc, true, crc32(png.mid(header, 4 + 13)));
    png.replace(header + 4 + 13, 4, crc);
    return png;
}

} // namespace

class TestPictureFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- Pictures coming in ----------------------------------------------------------------

    // A JPEG is kept as it is; any other format becomes a JPEG of the same picture, upright,
    // with transparency laid on white.
    void eachFormatIsStoredAsAJpeg_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("quarters");

        const QSize size(37, 23);
        const QImage picture = quarters(size);
        const QList<QColor> same{kTopLeft, kTopRight, kBottomLeft, kBottomRight};
        QTest::newRow("JPEG") << encoded(picture, "JPEG", 90) << true << size << same;
        QTest::newRow("PNG") << encoded(picture, "PNG") << false << size << same;
        QTest::newRow("PNG, 16 bits")
            << encoded(picture.convertToFormat(QImage::Format_RGBA64), "PNG") << false << size
            << same;
        QTest::newRow("BMP") << encoded(picture, "BMP") << false << size << same;
        QTest::newRow("TIFF") << encoded(picture, "TIFF") << false << size << same;
        QTest::newRow("WebP") << encoded(picture, "WEBP", 100) << false << size << same;
        // Colours of a wider colour space than sRGB, as some scanners write them.
        QImage wide = picture;
        wide.setColorSpace(QColorSpace::ProPhotoRgb);
        const QColorTransform toSrgb =
            QColorSpace(QColorSpace::ProPhotoRgb).transformationToColorSpace(QColorSpace::SRgb);
        QList<QColor> inSrgb;
        for (const QColor &colour : same)
            inSrgb.append(toSrgb.map(colour));
        QVERIFY(!near(inSrgb[0], same[0]));
        QTest::newRow("PNG in ProPhoto RGB") << encoded(wide, "PNG") << false << size << inSrgb;
        // Stored a quarter turn counter-clockwise, the picture says to turn it back.
        QTest::newRow("TIFF that says to turn it")
            << encoded(picture.transformed(QTransform().rotate(-90)), "TIFF", -1,
                       QImageIOHandler::TransformationRotate90)
            << false << size << same;

        // The top half fully transparent, the bottom left half so, the bottom right opaque.
        QImage clear(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                clear.setPixelColor(x, y,
                                    y < size.height() / 2  ? QColor(0, 0, 0, 0)
                                    : x < size.width() / 2 ? QColor(0, 0, 0, 128)
                                                           : kBottomLeft);
        const QList<QColor> onWhite{Qt::white, Qt::white, QColor(127, 127, 127), kBottomLeft};
        QTest::newRow("PNG with transparency") << encoded(clear, "PNG") << false << size << onWhite;
        QTest::newRow("WebP with transparency")
            << encoded(clear, "WEBP", 100) << false << size << onWhite;
        QTest::newRow("TIFF with transparency")
            << encoded(clear, "TIFF") << false << size << onWhite;
    }

    void eachFormatIsStoredAsAJpeg()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, kept);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, quarters);
        QVERIFY(!data.isEmpty());
        const QByteArray stored = PictureFormats::storedJpeg(data, u"scan"_s);
        QCOMPARE(stored == data, kept);
        const QImage image =
            JpegImage::decode(stored, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
        QCOMPARE(image.size(), size);
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QColor colour = quarterColour(image, quarter);
            QVERIFY2(near(colour, quarters[quarter]),
                     qPrintable(u"quarter %1: %2"_s.arg(quarter).arg(colour.name())));
        }
    }

    // Pictures another program wrote (ImageMagick, for the fuzzer's seeds): among them TIFFs
    // compressed with JPEG and with Deflate, as scanners write them and Qt's own writer never
    // does, so that the TIFF library's codecs are used. Each is a gradient from red at the
    // top to blue at the bottom, with the top half transparent in some; it is stored as it
    // looks, the transparency laid on white.
    void anotherProgramsPicturesAreStoredAsTheyLook_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColor>("top");

        const QColor red(0xc0, 0x30, 0x20);
        const QColor halfRedOnWhite(223, 151, 143);
        QTest::newRow("PNG") << u"rgb.png"_s << red;
        QTest::newRow("PNG with transparency") << u"alpha.png"_s << halfRedOnWhite;
        QTest::newRow("BMP") << u"rgb.bmp"_s << red;
        QTest::newRow("BMP with transparency") << u"alpha.bmp"_s << halfRedOnWhite;
        QTest::newRow("TIFF, LZW") << u"rgb.tif"_s << red;
        QTest::newRow("TIFF, JPEG") << u"jpeg.tif"_s << red;
        QTest::newRow("TIFF, Deflate") << u"deflate.tif"_s << red;
        QTest::newRow("TIFF with transparency") << u"alpha.tif"_s << halfRedOnWhite;
        QTest::newRow("WebP, lossy") << u"lossy.webp"_s << red;
        QTest::newRow("WebP, lossless with transparency") << u"alpha.webp"_s << halfRedOnWhite;
    }

    void anotherProgramsPicturesAreStoredAsTheyLook()
    {
        QFETCH(QString, file);
        QFETCH(QColor, top);
        QFile picture(QStringLiteral(ALBUMINO_FUZZ_DIR) + u"/corpus-pictureformats/"_s + file);
        QVERIFY2(picture.open(QIODevice::ReadOnly), qPrintable(picture.fileName()));
        const QByteArray stored = PictureFormats::storedJpeg(picture.readAll(), file);
        const QImage image =
            JpegImage::decode(stored, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
        QCOMPARE(image.size(), QSize(12, 8));
        const QColor first = image.pixelColor(6, 0);
        const QColor last = image.pixelColor(6, 7);
        const QColor blue(0x20, 0x40, 0xd0);
        // The lossy WebP (quality 50) shifts the colours of so small a picture by up to 25;
        // a turned picture or red and blue swapped are 150 off.
        const int tolerance = 32;
        QVERIFY2(near(first, top, tolerance) && near(last, blue, tolerance),
                 qPrintable(u"top %1, bottom %2"_s.arg(first.name(), last.name())));
    }

    // Whatever is wrong with a file, it is refused with its name and the reason, before it
    // takes much memory.
    void whatIsNoPictureIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");

        const QImage picture = quarters({64, 48});
        const QByteArray jpeg = encoded(picture, "JPEG", 90);
        const QByteArray png = encoded(picture, "PNG");
        QTest::newRow("empty") << QByteArray() << u"empty"_s;
        QTest::newRow("text") << QByteArray("Not a picture at all\n") << u"not a JPEG, PNG"_s;
        QTest::newRow("GIF") << QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00;", 14)
                             << u"not a JPEG, PNG"_s;
        QTest::newRow("JPEG cut short") << jpeg.chopped(20) << u"Premature end"_s;
        QTest::newRow("JPEG headers only") << jpeg.left(jpeg.size() * 2 / 3) << u"Premature end"_s;
        QTest::newRow("JPEG start only") << jpeg.left(2) << QString();
        QByteArray hugeJpeg = jpeg;
        const qsizetype frame = hugeJpeg.indexOf("\xff\xc0");
        for (const qsizetype at : {frame + 5, frame + 7}) {
            hugeJpeg[at] = char(60000 >> 8);
            hugeJpeg[at + 1] = char(60000 & 0xff);
        }
        QTest::newRow("JPEG of 60000 × 60000") << hugeJpeg << u"too large"_s;
        QTest::newRow("PNG cut short") << png.left(png.size() / 2) << QString();
        QTest::newRow("PNG header only") << png.left(33) << QString();
        QTest::newRow("PNG of 60000 × 60000") << pngClaiming({60000, 60000}) << u"too large"_s;
        // Small on disk, 1.8 GB decoded: refused by its header, before any pixel.
        QTest::newRow("PNG bomb") << pngClaiming({16000, 16000}) << u"too large"_s;
        QTest::newRow("PNG of 0 × 0") << pngClaiming({0, 0}) << QString();
        const QByteArray bmp = encoded(picture, "BMP");
        for (const int side : {60000, 16000}) {
            QByteArray hugeBmp = bmp;
            QByteArray bmpSize;
            put32(bmpSize, false, quint32(side));
            put32(bmpSize, false, quint32(side));
            hugeBmp.replace(18, 8, bmpSize);
            QTest::addRow("BMP of %d × %d", side, side)
                << hugeBmp << (side == 16000 ? u"too large"_s : QString());
        }
        QTest::newRow("BMP cut short") << bmp.left(bmp.size() / 2) << u"cut short"_s;
        QTest::newRow("BMP one byte short") << bmp.chopped(1) << u"cut short"_s;
        QTest::newRow("BMP header cut short") << bmp.left(30) << QString();
        // Without Qt's TIFF or WebP plugin there would be no sample, and an empty file says
        // nothing about these formats.
        const QByteArray tiff = encoded(picture, "TIFF");
        QVERIFY(!tiff.isEmpty());
        QTest::newRow("TIFF cut short") << tiff.left(tiff.size() / 2) << QString();
        const QByteArray webp = encoded(picture, "WEBP", 80);
        QVERIFY(!webp.isEmpty());
        QTest::newRow("WebP cut short") << webp.left(webp.size() / 2) << QString();
    }

    void whatIsNoPictureIsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        try {
            PictureFormats::storedJpeg(data, u"scan.png"_s);
            QFAIL("accepted");
        } catch (const EJpegError &error) {
            const QString message = error.message();
            QVERIFY2(message.startsWith(u"scan.png is no picture that can be shown: "_s) &&
                         message.size() > 45 && message.contains(reason),
                     qPrintable(message));
        }
    }

    // --- Orientation -----------------------------------------------------------------------

    // Where the stored picture's top left and top right corners show, for each orientation
    // as EXIF defines it by where its first row and column go.
    void theExifOrientationTurnsThePictureUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("topLeftAt");  // quarter: 0 top left, 1 top right, 2 bottom left, 3
        QTest::addColumn<int>("topRightAt"); // bottom right
        QTest::newRow("1 upright") << 1 << false << 0 << 1;
        QTest::newRow("2 mirrored") << 2 << true << 1 << 0;
        QTest::newRow("3 upside down") << 3 << false << 3 << 2;
        QTest::newRow("4 flipped") << 4 << true << 2 << 3;
        QTest::newRow("5 first row on the left, first column at the top") << 5 << false << 0 << 2;
        QTest::newRow("6 first row on the right, first column at the top") << 6 << true << 1 << 3;
        QTest::newRow("7 first row on the right, first column at the bottom")
            << 7 << false << 3 << 1;
        QTest::newRow("8 first row on the left, first column at the bottom") << 8 << true << 2 << 0;
    }

    void theExifOrientationTurnsThePictureUpright()
    {
        QFETCH(int, orientation);
        QFETCH(bool, bigEndian);
        QFETCH(int, topLeftAt);
        QFETCH(int, topRightAt);
        const QSize stored(64, 32);
        const QByteArray jpeg = withExif(encoded(quarters(stored), "JPEG", 95),
                                         exifTiff(bigEndian, quint16(orientation)));
        QCOMPARE(PictureFormats::exifOrientation(jpeg), orientation);
        const QSize upright = orientation >= 5 ? stored.transposed() : stored;

        // Decoded whole, scaled down by the decoder, and from the file.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"1.jpg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        file.close();
        const std::array shown{PictureFormats::showable(jpeg),
                               PictureFormats::showable(jpeg, upright / 2),
                               PictureFormats::loadForShowing(path)};
        const std::array sizes{upright, upright / 2, upright};
        for (size_t i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].fullSize, upright);
            QCOMPARE(shown[i].image.size(), sizes[i]);
            QVERIFY2(near(quarterColour(shown[i].image, topLeftAt), kTopLeft),
                     qPrintable(quarterColour(shown[i].image, topLeftAt).name()));
            QVERIFY2(near(quarterColour(shown[i].image, topRightAt), kTopRight),
                     qPrintable(quarterColour(shown[i].image, topRightAt).name()));
        }
    }

    // A damaged or unusual EXIF segment reads as upright, and nothing is read beyond it.
    void anOrientationThatCannotBeReadIsUpright_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("orientation");
        const QByteArray plain = encoded(quarters({16, 16}), "JPEG", 90);
        const QByteArray little = exifTiff(false, 6);
        const QByteArray big = exifTiff(true, 6);
        QTest::newRow("no EXIF") << plain << 1;
        QTest::newRow("not a JPEG") << little << 1;
        QTest::newRow("readable") << withExif(plain, big) << 6;
        QTest::newRow("no orientation 9") << withExif(plain, exifTiff(false, 9)) << 1;
        QTest::newRow("no orientation 0") << withExif(plain, exifTiff(true, 0)) << 1;
        QTest::newRow("orientation as a LONG") << withExif(plain, exifTiff(false, 6, 4)) << 1;
        QTest::newRow("two orientations") << withExif(plain, exifTiff(true, 6, 3, 2)) << 1;
        QTest::newRow("no byte order") << withExif(plain, QByteArray("XX\0*\0\0\0\x08", 8)) << 1;
        QTest::newRow("TIFF header only") << withExif(plain, little.left(8)) << 1;
        QTest::newRow("directory cut short") << withExif(plain, little.left(20)) << 1;
        QByteArray farDirectory = little;
        farDirectory[4] = '\xf0';
        farDirectory[7] = '\x7f';
        QTest::newRow("directory beyond the segment") << withExif(plain, farDirectory) << 1;
        QByteArray manyEntries = big;
        manyEntries[8] = '\xff';
        manyEntries[9] = '\xff';
        QTest::newRow("65535 entries") << withExif(plain, manyEntries) << 6;
        QTest::newRow("65535 entries, cut short")
            << withExif(plain, manyEntries.left(24) + QByteArray(4, '\0')) << 1;
        QTest::newRow("segment longer than the file")
            << withExif(plain, little, 0xfff0).left(40) << 1;
        QTest::newRow("segment shorter than its header") << withExif(plain, little, 6) << 1;
        QTest::newRow("segment cut after its length")
            << withExif(plain, little, 0xffff).left(6) << 1;
        QTest::newRow("after the first scan")
            << plain.left(plain.size() - 2) + withExif("\xff\xd8", big).mid(2) << 1;
    }

    void anOrientationThatCannotBeReadIsUpright()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, orientation);
        // A copy of its own size, so that the sanitizer sees any read beyond the end.
        const QByteArray exact(jpeg.constData(), jpeg.size());
        QCOMPARE(PictureFormats::exifOrientation(exact), orientation);
    }

    // --- Showing ---------------------------------------------------------------------------

    // The decoder scales down as far as the picture still fills the box it is fitted into.
    void showingDecodesNoLargerThanNeeded_data()
    {
        QTest::addColumn<QSize>("fitInto");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("whole") << QSize() << QSize(1600, 1200);
        QTest::newRow("a box of the picture's shape") << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("a square box") << QSize(500, 500) << QSize(600, 450);
        QTest::newRow("a tall box") << QSize(100, 600) << QSize(200, 150);
        QTest::newRow("a box larger than the picture") << QSize(3000, 3000) << QSize(1600, 1200);
    }

    void showingDecodesNoLargerThanNeeded()
    {
        QFETCH(QSize, fitInto);
        QFETCH(QSize, decoded);
        const QByteArray jpeg = encoded(quarters({1600, 1200}), "JPEG", 85);
        const PictureFormats::ShownPicture shown = PictureFormats::showable(jpeg, fitInto);
        QCOMPARE(shown.image.size(), decoded);
        QCOMPARE(shown.fullSize, QSize(1600, 1200));
        QVERIFY(near(quarterColour(shown.image, 3), kBottomRight));
        QCOMPARE(shown.damage, QString());
    }

    // A file cut short shows what can be read, and says so; one that is no picture is refused
    // by name.
    void showingTakesWhatCanBeRead()
    {
        const QByteArray jpeg = encoded(quarters({640, 480}), "JPEG", 85);
        for (const QSize fitInto : {QSize(), QSize(100, 100)}) {
            const PictureFormats::ShownPicture shown =
                PictureFormats::showable(jpeg.left(jpeg.size() / 2), fitInto);
            QCOMPARE(shown.fullSize, QSize(640, 480));
            QVERIFY(near(quarterColour(shown.image, 0), kTopLeft));
            QVERIFY2(shown.damage.contains(u"Premature end"_s), qPrintable(shown.damage));
        }
        QTemporaryDir folder;
        for (const QByteArray &bad : {QByteArray(), QByteArray("text"), jpeg.left(100)}) {
            const QString path = folder.filePath(u"7.jpg"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bad);
            file.close();
            for (const QSize fitInto : {QSize(), QSize(100, 100)}) {
                try {
                    PictureFormats::loadForShowing(path, fitInto);
                    QFAIL("shown");
                } catch (const EJpegError &error) {
                    QVERIFY2(error.message().startsWith(u"7.jpg: "_s), qPrintable(error.message()));
                }
            }
        }
        QVERIFY_THROWS_EXCEPTION(EJpegError, PictureFormats::loadForShowing(u"/no/such.jpg"_s));
    }
};

QTEST_GUILESS_MAIN(TestPictureFormats)
#include "tst_pictureformats.moc"
