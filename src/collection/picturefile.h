#pragma once

#include <QString>

#include <stdexcept>

// A picture file that could not be copied into the pictures folder.
class EPictureCopyError : public std::runtime_error
{
public:
    explicit EPictureCopyError(const QString &message) : std::runtime_error(message.toStdString())
    {}
};

namespace PictureFile {

// Copies the picture `source` over `target` once it has been read and decoded whole, through
// a temporary file beside the target that replaces it only once the copy is complete: a file
// that is empty, cut short, no JPEG or too large, or a copy that fails, leaves any earlier
// target byte for byte as it was. Throws EPictureCopyError naming the file and the reason.
void copyOver(const QString &source, const QString &target);

} // namespace PictureFile
