#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The most resident memory this process has had, in MB (-1 where /proc cannot tell).
inline long peakMemoryMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// Starts counting the most resident memory afresh from what the process has now, so that
// peakMemoryMegabytes() tells the peak of what follows (Linux only; elsewhere nothing).
inline void resetPeakMemory()
{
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
