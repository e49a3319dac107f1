// libFuzzer entry for the pictures brought in and shown: PictureFormats::storedJpeg must give
// a JPEG that decodes whole or throw EJpegError; exifOrientation must give 1 to 8; showable
// must give a picture of the upright size it reports, or throw EJpegError.

#include "collection/jpegimage.h"
#include "collection/pictureformats.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

// Qt's image format plugins are found through the application's library paths.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int orientation = PictureFormats::exifOrientation(bytes);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    try {
        const QByteArray stored = PictureFormats::storedJpeg(bytes, u"fuzz"_s);
        if (!stored.startsWith("\xff\xd8"))
            __builtin_trap();
        // What is stored decodes whole; a JPEG comes back as it came.
        JpegImage::decode(stored, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
        if (bytes.startsWith("\xff\xd8") && stored != bytes)
            __builtin_trap();
    } catch (const EJpegError &) {
    }
    try {
        const PictureFormats::ShownPicture shown = PictureFormats::showable(bytes, {64, 64});
        const QSize decoded = shown.image.size();
        if (shown.image.isNull() || decoded.width() > shown.fullSize.width() ||
            decoded.height() > shown.fullSize.height())
            __builtin_trap();
    } catch (const EJpegError &) {
    }
    return 0;
}
