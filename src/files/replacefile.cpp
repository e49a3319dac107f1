#include "replacefile.h"

#include <QDir>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Files {

QString replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // MoveFileEx replaces the file in one step; WRITE_THROUGH returns once the move is on
    // the disk, and without COPY_ALLOWED it is never a copy that a crash could cut short.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return QString::fromStdString(
        std::error_code(int(GetLastError()), std::system_category()).message());
#else
    // rename(2) replaces the name in one step.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return error ? QString::fromStdString(error.message()) : QString();
#endif
}

} // namespace Files
