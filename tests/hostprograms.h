#pragma once

#include <QLibrary>
#include <QTest>

// Some suites start programs of the machine they run on (python3 writes old collections and
// reads back workbooks and CSV files, pdftotext reads printed lists). Windows has none of
// them, and under Wine a Linux program's output and exit status do not reach the suite: there
// those tests are skipped.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_HOST_PROGRAMS()                                                               \
    QSKIP("Needs Python or Poppler's tools of the machine, which Windows does not offer")
#else
#define SKIP_WITHOUT_HOST_PROGRAMS()                                                               \
    do {                                                                                           \
    } while (false)
#endif

// Whether the suite runs under Wine rather than on Windows itself: Wine draws and measures text
// with fonts of its own, so what fits on Windows is not told there.
inline bool runsUnderWine()
{
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#define SKIP_TEXT_MEASURES_UNDER_WINE()                                                            \
    do {                                                                                           \
        if (runsUnderWine())                                                                       \
            QSKIP("Wine measures text with fonts of its own, not those of Windows");               \
    } while (false)
