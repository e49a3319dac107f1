#include "ondisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

#ifdef Q_OS_WIN
#include <QDirIterator>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Files {

#ifdef Q_OS_WIN

// Windows writes out one file at a time: each file under the folder in turn.
void writeOut(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const std::wstring name = QDir::toNativeSeparators(files.next()).toStdWString();
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        FlushFileBuffers(file);
        CloseHandle(file);
    }
}

QString moveFolder(const QString &from, const QString &to)
{
    // Without REPLACE_EXISTING an existing `to` is refused; WRITE_THROUGH returns once the
    // move is on the disk.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    return QString::fromStdString(
        std::error_code(int(GetLastError()), std::system_category()).message());
}

#else

namespace {

// Runs `write` on the folder opened for it; a folder that cannot be opened is passed over.
template <typename Write> void onFolder(const QString &folder, Write write)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    write(descriptor);
    ::close(descriptor);
}

} // namespace

// Linux writes out the whole file system the folder is on in one call.
void writeOut(const QString &folder)
{
    onFolder(folder, [](int descriptor) { ::syncfs(descriptor); });
}

QString moveFolder(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // NOREPLACE refuses an existing `to` in the same step as the move; a file system that
    // does not know it (some network shares) is asked first whether `to` exists.
    int moved =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
        if (QFileInfo::exists(to))
            return QString::fromStdString(std::make_error_code(std::errc::file_exists).message());
        moved = ::rename(source.constData(), target.constData());
    }
    if (moved != 0)
        return QString::fromStdString(std::error_code(errno, std::generic_category()).message());
    // The new name is in the folder that holds it, written out with it.
    onFolder(QFileInfo(to).absolutePath(), [](int descriptor) { ::fsync(descriptor); });
    return {};
}

#endif

} // namespace Files
