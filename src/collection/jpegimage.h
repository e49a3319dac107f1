#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

// A picture that cannot be read or decoded. The message names the file where one is known.
class EJpegError : public std::runtime_error
{
public:
    explicit EJpegError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

namespace JpegImage {

// Decoded pictures larger than this are refused before any pixel is decoded.
inline constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;

enum class Strictness
{
    Readable, // a file cut short or with bad data shows what can be read of it
    Whole,    // such a file is refused
};

// Decodes a baseline or progressive JPEG, greyscale, RGB/YCbCr or CMYK/YCCK, into a QImage
// (Grayscale8 or RGB888). Throws EJpegError with the decoder's own message.
QImage decode(const QByteArray &data, qint64 maxImageBytes = kMaxImageBytes,
              Strictness strictness = Strictness::Readable);

// As decode(), reduced by the decoder itself (1/2, 1/4 or 1/8) as far as it goes while the
// longer side keeps at least `longestSide` pixels; a picture that is smaller already, or a
// `longestSide` of 0, comes whole. Only what the reduced picture needs is decoded, so a
// thumbnail of a large picture costs a fraction of its full decode. The limit counts the
// reduced picture and what the decoder must hold of the whole one.
QImage decodeScaled(const QByteArray &data, int longestSide, qint64 maxImageBytes = kMaxImageBytes,
                    Strictness strictness = Strictness::Readable);

// A picture (of any format) as a baseline JPEG of the given quality (1..100).
QByteArray encode(const QImage &image, int quality);

// Reads and decodes a file; the message of any error starts with the file's name.
QImage load(const QString &path);

} // namespace JpegImage
