#include "collection/collection.h"
#include "collection/folders.h"
#include "data/dm.h"
#include "main/mainform.h"
#include "messages/handler.h"
#include "store/backgrounderrors.h"
#include "widgets/morvane.h"
#include "widgets/pbjustone.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(ALBUMINO_VERSION));
    // The designed fonts, on their metric-compatible free counterparts.
    QFont::insertSubstitution(u"MS Sans Serif"_s, u"Liberation Sans"_s);
    QFont::insertSubstitution(u"Arial"_s, u"Liberation Sans"_s);
    QFont::insertSubstitution(u"Times New Roman"_s, u"Liberation Serif"_s);

    QApplication::setApplicationName(u"Albumino"_s);

    // The program lives in a folder of its own with its collection, pictures, help pages and
    // language files; it works there whatever folder it was started from, so that a start
    // from a terminal elsewhere never makes a second, empty collection beside the real
    // pictures.
    const Folders folders = Folders::inProgramFolder(QCoreApplication::applicationDirPath());
    QDir::setCurrent(folders.program);

    // A second start brings the running copy to the front and ends here, before it opens a
    // table or shows a window, so the guard comes before the splash. The main window owns it.
    auto *guard = new TPBJustOne;
    guard->setObjectName(u"PBJustOne1"_s);
    if (guard->AnotherCopyRuns()) {
        delete guard;
        return 0;
    }

    // On the screen while the data module and the main window are created; it goes when it
    // loses the activation, at the latest when the main window is shown.
    QPointer<TMorvane> splash = new TMorvane;
    splash->ShowAndPaint();

    // What fails in the table engine's own work in the event loop (reading the rest of a
    // large table's keys) is reported like any error of a command, and the program goes on.
    Store::setBackgroundErrorHandler(
        [](std::exception_ptr error) { runHandler([&] { std::rethrow_exception(error); }); });

    // A restore that a crash interrupted is finished or undone before anything reads the
    // collection, and what an interrupted import built is removed; if that fails the folders
    // stay as they are for the next start. A first start then makes the collection.
    runHandler([&] { Collection::prepare(folders); });

    // The data module and the collection's commands are made first and go last: the window
    // points at them all its life.
    TDM dm(folders.data);
    Collection collection(dm, folders);
    TMainForm mainForm(collection);
    guard->setParent(&mainForm);
    if (splash)
        splash->DestroyWhenShown(&mainForm);
    mainForm.show();
    return application.exec();
}
