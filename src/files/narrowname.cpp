#include "narrowname.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>

#include <string>
#endif

namespace Files {

#ifdef Q_OS_WIN

namespace {

// `name` in the code page, or an empty array when a letter of it has no place there.
QByteArray inCodePage(const std::wstring &name)
{
    if (name.empty())
        return {};
    const UINT codePage = GetACP();
    // A system whose code page is UTF-8 holds every letter (and refuses the flags below).
    const bool unicode = codePage == CP_UTF8;
    const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    BOOL *const loss = unicode ? nullptr : &lost;
    const int wide = int(name.size());
    const int size =
        WideCharToMultiByte(codePage, flags, name.data(), wide, nullptr, 0, nullptr, loss);
    if (size <= 0 || lost)
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    if (WideCharToMultiByte(codePage, flags, name.data(), wide, bytes.data(), size, nullptr,
                            loss) != size ||
        lost)
        return {};
    return bytes;
}

} // namespace

QByteArray narrowName(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (QByteArray bytes = inCodePage(name); !bytes.isEmpty())
        return bytes;
    const DWORD size = GetShortPathNameW(name.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortName(size, L'\0');
    const DWORD written = GetShortPathNameW(name.c_str(), shortName.data(), size);
    if (written == 0 || written >= size)
        return {};
    shortName.resize(written);
    return inCodePage(shortName);
}

#else

QByteArray narrowName(const QString &path)
{
    return QFile::encodeName(path);
}

#endif

} // namespace Files
