#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <vector>

// A figure of /proc/self/status ("VmHWM:", "VmRSS:") in MB; -1 where /proc cannot tell.
inline long statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// The most resident memory this process has had, in MB (-1 where /proc cannot tell).
inline long peakMemoryMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// The resident memory this process has now, in MB.
inline long residentMemoryMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// Starts counting the most resident memory afresh from what the process has now, so that
// peakMemoryMegabytes() tells the peak of what follows (Linux only; elsewhere nothing).
inline void resetPeakMemory()
{
#ifdef __GLIBC__
    // What was freed goes back to the system first, so that the peak starts from what is
    // really in use.
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// How long `work` takes, in milliseconds.
inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until it has nothing left to do, work it does bit by bit between
// events (the rest of a large table's keys) included.
inline void waitUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    while (QCoreApplication::eventDispatcher() &&
           QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
    }
}

// A pictures folder "Billeder" in the working folder with 1,000 stamp pictures of 60 KB, as a
// collector with many pictures has; returns its path.
inline QString writeBenchPictures()
{
    const QString pictures = QDir::current().filePath(QStringLiteral("Billeder"));
    QDir().mkpath(pictures);
    const QByteArray picture(60 * 1024, 'x');
    for (int i = 1; i <= 1000; ++i) {
        QFile file(QDir(pictures).filePath(QStringLiteral("%1.jpg").arg(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(picture);
    }
    return pictures;
}

// Qt's offscreen platform for a bench that shows windows, unless QT_QPA_PLATFORM names
// another (xcb, to watch it). Called before the QApplication is made.
inline void offscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Counts a widget's paint events, to be sure that each run really paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
