#include "pictureformats.h"

#include "jpegimage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the function that set the jump, which throws. Nothing with a destructor lives between
// the setjmp and the jump.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX]; // the first: a file cut short, bad data
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void quietMessage(j_common_ptr) {}

// Warnings are not written to stderr; the first is kept.
void noteWarning(j_common_ptr info, int level)
{
    if (level >= 0 || info->err->num_warnings++ > 0)
        return;
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->warning);
}

void useErrors(jpeg_error_mgr &base)
{
    jpeg_std_error(&base);
    base.error_exit = errorExit;
    base.output_message = quietMessage;
    base.emit_message = noteWarning;
}

// --- Writing ------------------------------------------------------------------------------

constexpr int kQuality = 92;

// Runs inside the setjmp frame: only plain data here. `rgb` is a Format_RGB888 picture.
bool compressInto(jpeg_compress_struct &info, ErrorManager &errors, const QImage &rgb,
                  unsigned char **buffer, unsigned long *size)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

QByteArray compressed(const QImage &rgb)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = &errors.base;
    useErrors(errors.base);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool written = compressInto(info, errors, rgb, &buffer, &size);
    jpeg_destroy_compress(&info);
    QByteArray data;
    if (written)
        data = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    if (!written)
        throw EJpegError(QString::fromLocal8Bit(errors.message));
    return data;
}

// The picture as RGB, transparent parts laid on white as a page shows them.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage rgb(premultiplied.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        return rgb;
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        uchar *out = rgb.scanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x, out += 3) {
            const int white = 255 - qAlpha(in[x]);
            out[0] = uchar(qRed(in[x]) + white);
            out[1] = uchar(qGreen(in[x]) + white);
            out[2] = uchar(qBlue(in[x]) + white);
        }
    }
    return rgb;
}

bool isJpeg(const QByteArray &data)
{
    return data.startsWith("\xff\xd8");
}

// The formats read through Qt's readers, by the names QImageReader gives them.
bool isAccepted(const QByteArray &format)
{
    return format == "png" || format == "bmp" || format == "tiff" || format == "tif" ||
           format == "webp";
}

quint32 littleEndian(const QByteArray &data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | uchar(data[at + i]);
    return value;
}

// Qt's BMP reader shows a file cut short with its missing rows black and calls it read; the
// header says how long the pixels are.
bool isBmpCutShort(const QByteArray &data)
{
    if (data.size() < 26)
        return true;
    const qint64 pixelsAt = littleEndian(data, 10, 4);
    const quint32 headerSize = littleEndian(data, 14, 4);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    quint32 compression = 0;
    qint64 pixelBytes = 0;
    if (headerSize == 12) { // OS/2
        width = littleEndian(data, 18, 2);
        height = littleEndian(data, 20, 2);
        bits = littleEndian(data, 24, 2);
    } else if (headerSize >= 40 && data.size() >= 38) {
        width = qint32(littleEndian(data, 18, 4));
        height = qint32(littleEndian(data, 22, 4));
        bits = littleEndian(data, 28, 2);
        compression = littleEndian(data, 30, 4);
        pixelBytes = littleEndian(data, 34, 4);
    } else {
        return true;
    }
    constexpr quint32 kUncompressed = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kUncompressed || compression == kBitFields || compression == kAlphaBitFields)
        pixelBytes = (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    return data.size() < pixelsAt + pixelBytes;
}

// A picture of another format, read within the size limit and written as a JPEG.
QByteArray convertedToJpeg(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (!isAccepted(format))
        throw EJpegError(u"not a JPEG, PNG, TIFF, BMP or WebP picture"_s);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw EJpegError(u"the picture's size cannot be read"_s);
    // Read as 32-bit pixels and written from a 24-bit copy: both count.
    constexpr qint64 kBytesPerPixel = 4 + 3;
    if (qint64(size.width()) * size.height() * kBytesPerPixel > JpegImage::kMaxImageBytes)
        throw EJpegError(
            u"the picture is too large (%1 × %2 pixels)"_s.arg(size.width()).arg(size.height()));
    if (format == "bmp" && isBmpCutShort(data))
        throw EJpegError(u"the file is cut short"_s);
    reader.setAllocationLimit(int(JpegImage::kMaxImageBytes >> 20));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw EJpegError(reader.errorString());
    // A reader that delivers more than its header said is not trusted with the rest.
    if (image.size() != size && image.size() != size.transposed())
        throw EJpegError(u"the picture's size does not match its header"_s);
    // Colours in the picture's own colour space are turned into sRGB, as JPEGs without a
    // profile are read; on 32-bit pixels, which every colour transform takes.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    const QImage rgb = onWhite(image);
    if (rgb.isNull())
        throw EJpegError(
            u"the picture is too large (%1 × %2 pixels)"_s.arg(size.width()).arg(size.height()));
    return compressed(rgb);
}

// --- Reading the orientation --------------------------------------------------------------

// Bounds-checked reads of a TIFF structure in either byte order.
class TiffReader
{
public:
    TiffReader(const uchar *data, qsizetype size) : m_data(data), m_size(size) {}

    bool readByteOrder()
    {
        if (m_size < 8)
            return false;
        if (m_data[0] == 'I' && m_data[1] == 'I')
            m_bigEndian = false;
        else if (m_data[0] == 'M' && m_data[1] == 'M')
            m_bigEndian = true;
        else
            return false;
        return value16(2) == 42;
    }
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    // Callers check has() first.
    quint16 value16(qint64 at) const
    {
        const uchar *p = m_data + at;
        return m_bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    }
    quint32 value32(qint64 at) const
    {
        return m_bigEndian ? quint32(value16(at)) << 16 | value16(at + 2)
                           : quint32(value16(at + 2)) << 16 | value16(at);
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    bool m_bigEndian = false;
};

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;

int orientationInTiff(const uchar *data, qsizetype size)
{
    TiffReader tiff(data, size);
    if (!tiff.readByteOrder())
        return 1;
    const qint64 directory = tiff.value32(4);
    if (!tiff.has(directory, 2))
        return 1;
    const int entries = tiff.value16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12LL * i;
        if (!tiff.has(entry, 12))
            return 1;
        if (tiff.value16(entry) != kOrientationTag)
            continue;
        if (tiff.value16(entry + 2) != kShortType || tiff.value32(entry + 4) != 1)
            return 1;
        const int orientation = tiff.value16(entry + 8);
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

// --- Decoding scaled down -----------------------------------------------------------------

// As the full decoder: a small file of thousands of progressive scans is refused.
constexpr int kMaxScans = 500;

void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans)
        return;
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "the picture has more than %d scans",
                  kMaxScans);
    std::longjmp(manager->jump, 1);
}

struct JpegHeader
{
    qint64 width = 0;
    qint64 height = 0;
    bool plain = false; // greyscale or colour the decoder turns into RGB itself (not CMYK)
};

// Runs inside the setjmp frame: only plain data here.
bool readHeader(jpeg_decompress_struct &info, ErrorManager &errors, const QByteArray &data,
                JpegHeader &header)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    header.width = info.image_width;
    header.height = info.image_height;
    header.plain = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
                   info.jpeg_color_space == JCS_RGB;
    return true;
}

// Runs inside the setjmp frame: only plain data here. Decodes at eighths/8 of the full size;
// the header has been read already.
bool decodeScaledInto(jpeg_decompress_struct &info, ErrorManager &errors, int eighths,
                      QImage &image)
{
    if (setjmp(errors.jump))
        return false;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height),
                   grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_abort_decompress(&info);
        std::snprintf(errors.message, sizeof errors.message, "the picture is too large");
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Decodes a greyscale or colour JPEG scaled down as far as it stays at least as large as the
// picture fitted into `fitInto`, and
// gives its full size. Returns a null picture where the full decoder is to do it (and give
// the reason of any failure): no scaling to do, a CMYK picture, one too large, or damage.
QImage decodeScaled(const QByteArray &data, QSize fitInto, QSize &fullSize, QString &damage)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = &errors.base;
    useErrors(errors.base);
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    info.progress = &progress;
    JpegHeader header;
    QImage image;
    bool decoded = false;
    if (readHeader(info, errors, data, header) && header.plain && header.width > 0 &&
        header.height > 0) {
        // The full decoder's limit, counted as it counts it, so that a picture is shown
        // either way or not at all.
        const qint64 components = info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
        const qint64 pixelBytes =
            components + (jpeg_has_multiple_scans(&info) ? 2 * info.num_components : 0);
        int eighths = 8;
        // As long as the next smaller eighth still covers the picture fitted into the box.
        while (eighths > 1 && (header.width * (eighths - 1) >= 8LL * fitInto.width() ||
                               header.height * (eighths - 1) >= 8LL * fitInto.height()))
            --eighths;
        if (eighths < 8 && header.width * header.height * pixelBytes <= JpegImage::kMaxImageBytes)
            decoded = decodeScaledInto(info, errors, eighths, image);
    }
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return {};
    fullSize = QSize(int(header.width), int(header.height));
    if (errors.base.num_warnings > 0)
        damage = QString::fromLocal8Bit(errors.warning);
    return image;
}

} // namespace

namespace PictureFormats {

QByteArray storedJpeg(const QByteArray &data, const QString &nameForMessages)
{
    try {
        if (data.isEmpty())
            throw EJpegError(u"the file is empty"_s);
        if (isJpeg(data)) {
            JpegImage::decode(data, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
            return data;
        }
        return convertedToJpeg(data);
    } catch (const EJpegError &error) {
        throw EJpegError(
            u"%1 is no picture that can be shown: %2"_s.arg(nameForMessages, error.message()));
    }
}

int exifOrientation(const QByteArray &jpeg)
{
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (!isJpeg(jpeg))
        return 1;
    // The segments before the first scan, each a marker and a length that counts itself.
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xff)
            return 1;
        const uchar marker = data[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) // start of scan, end of picture
            return 1;
        const qsizetype length = data[at + 2] << 8 | data[at + 3];
        if (length < 2 || length > size - at - 2)
            return 1;
        const uchar *segment = data + at + 4;
        const qsizetype segmentSize = length - 2;
        constexpr char kExif[] = "Exif\0";
        if (marker == 0xe1 && segmentSize >= 6 && std::equal(kExif, kExif + 6, segment))
            return orientationInTiff(segment + 6, segmentSize - 6);
        at += 2 + length;
    }
    return 1;
}

QImage oriented(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // flipped along the diagonal from the top left
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // flipped along the diagonal from the top right
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

ShownPicture showable(const QByteArray &jpeg, QSize fitInto)
{
    const int orientation = exifOrientation(jpeg);
    const bool turned = orientation >= 5;
    if (turned)
        fitInto.transpose();
    QImage image;
    QSize fullSize;
    QString damage;
    if (!fitInto.isEmpty())
        image = decodeScaled(jpeg, fitInto, fullSize, damage);
    if (image.isNull()) {
        // A damaged file is decoded a second time, for what can be read of it.
        try {
            image =
                JpegImage::decode(jpeg, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
        } catch (const EJpegError &error) {
            image = JpegImage::decode(jpeg);
            damage = error.message();
        }
        fullSize = image.size();
    }
    image = oriented(image, orientation);
    if (turned)
        fullSize.transpose();
    return {image, fullSize, damage};
}

ShownPicture loadForShowing(const QString &path, QSize fitInto)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJpegError(u"%1: %2"_s.arg(name, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EJpegError(u"%1: %2"_s.arg(name, file.errorString()));
    try {
        ShownPicture shown = showable(data, fitInto);
        if (!shown.damage.isEmpty())
            shown.damage = u"%1: %2"_s.arg(name, shown.damage);
        return shown;
    } catch (const EJpegError &error) {
        throw EJpegError(u"%1: %2"_s.arg(name, error.message()));
    }
}

} // namespace PictureFormats
