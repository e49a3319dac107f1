#include "picturefile.h"

#include "jpegimage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace PictureFile {

void copyOver(const QString &source, const QString &target)
{
    const auto fail = [&](const QString &reason) {
        throw EPictureCopyError(u"%1 cannot be copied to %2: %3"_s.arg(
            QDir::toNativeSeparators(source), QDir::toNativeSeparators(target), reason));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(in.errorString());
    // No JPEG a scanner or a camera makes comes near this; a larger file is no picture.
    constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
    if (in.size() > kMaxFileBytes)
        fail(u"the file is larger than %1 MB"_s.arg(kMaxFileBytes >> 20));
    const QByteArray bytes = in.read(kMaxFileBytes + 1);
    if (in.error() != QFileDevice::NoError)
        fail(in.errorString());
    if (bytes.isEmpty())
        fail(u"the file is empty"_s);
    if (bytes.size() > kMaxFileBytes)
        fail(u"the file is larger than %1 MB"_s.arg(kMaxFileBytes >> 20));
    try {
        JpegImage::decode(bytes, JpegImage::kMaxImageBytes, JpegImage::Strictness::Whole);
    } catch (const EJpegError &error) {
        throw EPictureCopyError(u"%1 is no picture that can be shown: %2"_s.arg(
            QDir::toNativeSeparators(source), error.message()));
    }
    // The bytes that were decoded are the ones written, whatever the file holds by now;
    // unbuffered, so that a disk without room fails the write rather than losing its end.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(out.errorString());
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        fail(out.errorString());
    }
    if (!out.commit())
        fail(out.errorString());
}

} // namespace PictureFile
