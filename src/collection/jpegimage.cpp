#include "jpegimage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps
// back to decode(), which throws. Nothing with a destructor lives between the setjmp and
// the jump, so the jump skips no cleanup.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool warned = false; // a corrupt but readable file: cut short, bad data
    // A file that must be whole is refused at its first fault, not after decoding the rest.
    bool stopAtWarning = false;
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (a corrupt but readable file) are not written to stderr; the first is kept.
void quietMessage(j_common_ptr) {}

void noteWarning(j_common_ptr info, int level)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    if (level >= 0 || manager->warned)
        return;
    manager->warned = true;
    (*info->err->format_message)(info, manager->message);
    if (manager->stopAtWarning)
        std::longjmp(manager->jump, 1);
}

// Each progressive scan may cover the whole picture in a few bytes, so a small file of
// thousands of scans keeps the decoder busy for minutes. Real files have a few dozen at most.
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

// Adobe's CMYK JPEGs store the inks inverted; plain CMYK ones do not.
inline uchar fromInk(int ink, int black, bool inverted)
{
    if (!inverted) {
        ink = 255 - ink;
        black = 255 - black;
    }
    return uchar((ink * black + 127) / 255);
}

// The largest of libjpeg's reductions 1/1, 1/2, 1/4 and 1/8 that leaves the longer side at
// least `longestSide` pixels; 1 when none is asked for or the picture is smaller already.
unsigned int reductionFor(const jpeg_decompress_struct &info, int longestSide)
{
    const qint64 longer = std::max(info.image_width, info.image_height);
    unsigned int denominator = 8;
    // libjpeg rounds a reduced side up.
    while (denominator > 1 &&
           (longestSide <= 0 || (longer + denominator - 1) / denominator < qint64(longestSide)))
        denominator /= 2;
    return denominator;
}

// Runs inside the setjmp frame: only plain data here.
bool decodeInto(jpeg_decompress_struct &info, ErrorManager &errors, const QByteArray &data,
                qint64 maxImageBytes, int longestSide, QImage &image, bool &tooLarge)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else
        info.out_color_space = JCS_RGB;
    // The decoder leaves out what a reduced picture does not need (it works on fewer
    // coefficients per block), which is far quicker than decoding it whole and scaling.
    info.scale_num = 1;
    info.scale_denom = reductionFor(info, longestSide);
    jpeg_calc_output_dimensions(&info);
    const qint64 width = info.output_width;
    const qint64 height = info.output_height;
    // The decoder's own buffers come on top of the picture; both count.
    const qint64 pixelBytes = cmyk ? 4 + 3 : info.output_components;
    qint64 bytes = width * height * pixelBytes;
    // A progressive or multi-scan file keeps every coefficient of the whole picture in
    // memory until the end, however much it is reduced.
    if (jpeg_has_multiple_scans(&info))
        bytes += qint64(info.image_width) * info.image_height * 2 * info.num_components;
    if (bytes > maxImageBytes) {
        tooLarge = true;
        return false;
    }
    jpeg_start_decompress(&info);
    const bool grey = info.out_color_space == JCS_GRAYSCALE;
    image =
        QImage(int(width), int(height), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) {
        tooLarge = true;
        jpeg_abort_decompress(&info);
        return false;
    }
    const bool inverted = info.saw_Adobe_marker;
    // The ink row comes from the decoder's own pool, which jpeg_destroy frees after a jump.
    JSAMPARRAY inks = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                       JPOOL_IMAGE, JDIMENSION(width * 4), 1)
                           : nullptr;
    while (info.output_scanline < info.output_height) {
        uchar *line = image.scanLine(int(info.output_scanline));
        JSAMPROW row = cmyk ? inks[0] : line;
        jpeg_read_scanlines(&info, &row, 1);
        if (!cmyk)
            continue;
        const uchar *ink = inks[0];
        for (qint64 x = 0; x < width; ++x, ink += 4, line += 3) {
            line[0] = fromInk(ink[0], ink[3], inverted);
            line[1] = fromInk(ink[1], ink[3], inverted);
            line[2] = fromInk(ink[2], ink[3], inverted);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

namespace JpegImage {

QImage decode(const QByteArray &data, qint64 maxImageBytes, Strictness strictness)
{
    return decodeScaled(data, 0, maxImageBytes, strictness);
}

QImage decodeScaled(const QByteArray &data, int longestSide, qint64 maxImageBytes,
                    Strictness strictness)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.output_message = quietMessage;
    errors.base.emit_message = noteWarning;
    errors.stopAtWarning = strictness == Strictness::Whole;
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    info.progress = &progress;
    QImage image;
    bool tooLarge = false;
    const bool decoded =
        decodeInto(info, errors, data, maxImageBytes, longestSide, image, tooLarge);
    // The picture's own size, whatever it was to be reduced to.
    const qint64 width = info.image_width;
    const qint64 height = info.image_height;
    jpeg_destroy_decompress(&info);
    if (tooLarge)
        throw EJpegError(u"the picture is too large (%1 × %2 pixels)"_s.arg(width).arg(height));
    if (!decoded || (strictness == Strictness::Whole && errors.warned))
        throw EJpegError(QString::fromLocal8Bit(errors.message));
    return image;
}

} // namespace JpegImage

namespace {

// Runs inside the setjmp frame: only plain data here. The rows are RGB888 or Grayscale8.
bool encodeInto(jpeg_compress_struct &info, ErrorManager &errors, const QImage &image, int quality,
                unsigned char *&buffer, unsigned long &size)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

namespace JpegImage {

QByteArray encode(const QImage &image, int quality)
{
    if (image.isNull())
        throw EJpegError(u"there is no picture to write"_s);
    const QImage rows = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.output_message = quietMessage;
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = encodeInto(info, errors, rows, std::clamp(quality, 1, 100), buffer, size);
    jpeg_destroy_compress(&info);
    QByteArray data;
    if (encoded)
        data = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    if (!encoded)
        throw EJpegError(QString::fromLocal8Bit(errors.message));
    return data;
}

QImage load(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJpegError(u"%1: %2"_s.arg(name, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EJpegError(u"%1: %2"_s.arg(name, file.errorString()));
    try {
        return decode(data);
    } catch (const EJpegError &error) {
        throw EJpegError(u"%1: %2"_s.arg(name, error.message()));
    }
}

} // namespace JpegImage
