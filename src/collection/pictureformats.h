#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures in the pictures folder are JPEG files, kept as the user's camera or scanner wrote
// them. What comes in in another common format is turned into a JPEG once, on the way in; a
// JPEG is never recompressed. A JPEG's EXIF orientation is left in the file and honoured
// whenever the picture is shown. Every reader here checks a picture's size from its header
// before it decodes a pixel, with the decoder's own limit (JpegImage::kMaxImageBytes).
namespace PictureFormats {

// The formats read besides JPEG: PNG, TIFF, BMP and WebP, told by their content.
// Returns the bytes to store as a stamp's picture: a JPEG byte for byte once it decodes whole,
// any other picture decoded (turned upright where it says so, transparency laid on white)
// and written as a JPEG of quality 92. Throws EJpegError, "<name> is no picture that can be
// shown: <reason>", for anything else: empty, cut short, damaged, too large, no picture.
QByteArray storedJpeg(const QByteArray &data, const QString &nameForMessages);

// The EXIF orientation of a JPEG (1 to 8, as its APP1 "Exif" segment gives it): 1, upright,
// where there is none or it cannot be read.
int exifOrientation(const QByteArray &jpeg);

// The picture turned and mirrored as an EXIF orientation asks, so that it shows upright.
// Any number outside 1 to 8 leaves the picture as it is.
QImage oriented(const QImage &image, int orientation);

// A picture ready to be shown, and its size when shown whole.
struct ShownPicture
{
    QImage image;
    QSize fullSize; // upright, at full resolution
    QString damage; // why only part of it could be read (a file cut short, bad data)
};

// Decodes a JPEG for showing, upright. With `fitInto` given (in pixels) the decoder scales it
// down by up to 8 while it decodes, never below the picture fitted into that box, which is
// many times faster on a camera's picture than a full decode; an empty box decodes it whole.
// A file cut short shows what can be read of it, and says why. Throws EJpegError with the
// decoder's reason.
ShownPicture showable(const QByteArray &jpeg, QSize fitInto = {});

// Reads a JPEG file and decodes it as showable does; the message of any error, and the
// damage, start with the file's name.
ShownPicture loadForShowing(const QString &path, QSize fitInto = {});

} // namespace PictureFormats
