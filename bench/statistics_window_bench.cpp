// Measures the statistics window over a collection made before (its program folder the first
// argument; else 100,000 stamps are generated): opening it from the Funktioner menu until it
// is on the screen, until its figures show and until its last list does, the first time
// (when the stamps are read into memory) and again; then a save while it is open, until its
// figures follow. Beside each, the longest the event loop was kept from the keyboard.
// Runs on whatever Qt platform is set (offscreen by default).

#include "ui_mainform.h"

#include "benchsupport.h"
#include "collectiongenerator.h"
#include "data/dm.h"
#include "main/mainform.h"
#include "messages/messages.h"
#include "overview/statisticsform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the event loop until `done`, and tells how long that took and the longest time
// between two turns of the loop: what a key pressed meanwhile would have waited.
struct Wait
{
    double ms = 0;
    double longestTurnMs = 0;
};

Wait waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer turn;
    turn.start();
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        turn.restart();
    });
    ticks.start();
    while (!done() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    return {timer.nsecsElapsed() / 1e6, longest};
}

void report(const char *what, const Wait &wait, double goalMs)
{
    std::printf("%-44s %9.1f %9.1f  %s (goal <= %.0f ms)\n", what, wait.ms, wait.longestTurnMs,
                wait.ms <= goalMs ? "ok" : "MISSED", goalMs);
}

bool hasSheet(const StatisticsForm *form, const QString &name)
{
    if (!form)
        return false;
    for (int i = 0; i < form->pages()->count(); ++i)
        if (form->pages()->tabText(i) == name)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    offscreenUnlessTold();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString collection = arguments.isEmpty() ? folder.path() : arguments.first();
    if (arguments.isEmpty())
        generateCollection(QDir(collection).filePath(u"Data"_s), CollectionSize{});
    QDir::setCurrent(collection);
    Messages::setHook([](const Messages::Request &) { return QVariant(); }); // first-run box

    TDM dm;
    Collection commands(dm, Folders::inProgramFolder(QDir::currentPath()));
    TMainForm window(commands);
    window.show();
    waitUntilIdle();
    std::printf("%d stamps listed\n\n", dm.FrimAllTable->RecordCount());
    std::printf("%-44s %9s %9s\n", "", "ms", "longest turn");

    const auto open = [&](const char *shown, const char *figures, const char *lists) {
        window.ui().Statistik1->trigger();
        auto *form = window.findChild<StatisticsForm *>();
        // The pages are made anew when the figures come.
        int changes = 0;
        QObject::connect(form->pages(), &QTabWidget::currentChanged, form, [&] { ++changes; });
        report(shown, waitFor([&] { return form->isVisible(); }), 100);
        report(figures, waitFor([&] { return changes > 0 && hasSheet(form, u"Lande"_s); }), 1000);
        report(lists, waitFor([&] { return hasSheet(form, u"Bytteliste"_s); }), 3000);
        QObject::disconnect(form->pages(), &QTabWidget::currentChanged, form, nullptr);
        return form;
    };
    StatisticsForm *form =
        open("first opening: the window shows", "first opening: its figures show",
             "first opening: its last list shows");
    form->close();
    waitUntilIdle();
    form = open("again: the window shows", "again: its figures show", "again: its last list shows");

    // A save with the window open: the figures follow once the collector pauses.
    const QString before = form->pages()->tabText(0);
    dm.FrimAllTable->First();
    dm.FrimAllTable->Edit();
    dm.FrimAllTable->FieldByName(u"Ubrugt"_s)
        ->setAsInteger(dm.FrimAllTable->FieldByName(u"Ubrugt"_s)->AsInteger() + 1);
    dm.FrimAllTable->Post();
    const int sheets = int(form->sheets().size());
    bool refilled = false;
    QObject::connect(form->pages(), &QTabWidget::currentChanged, [&] { refilled = true; });
    report("a save: the figures follow (after a pause)",
           waitFor([&] { return refilled && int(form->sheets().size()) >= sheets; }), 1000);
    std::printf("\npeak memory of the process: %ld MB\n", peakMemoryMegabytes());
    window.close();
    return 0;
}
