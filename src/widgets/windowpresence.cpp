/*
 * Sets the main window's font, raises and restores it, sizes and places it frame included, and
 * hands its activations on to a modal window that blocks it. HideApplicationButton installs the
 * event filter for that once per window, finding it again by its object name; BringToFront raises
 * the main window first and the modal one after, so the modal one ends on top.
 */
#include "windowpresence.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>
#include <QWindow>

namespace {

// The main window stays active only while no modal window of the program blocks it.
class ModalActivationRelay : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only posts a call and returns the base result, so the activation itself still goes through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (event->type() == QEvent::WindowActivate && modal && blocks(*modal, watched)) {
            // Not inside the activation that is still being handled.
            QMetaObject::invokeMethod(
                modal,
                [modal] {
                    modal->raise();
                    modal->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Its own window is never blocked; an application-modal window blocks every other window, any
    // other modal one only its parent's window.
    static bool blocks(const QWidget &modal, const QObject *window)
    {
        if (modal.window() == window)
            return false;
        if (modal.windowModality() == Qt::ApplicationModal)
            return true;
        const QWidget *parent = modal.parentWidget();
        return parent && parent->window() == window;
    }
};

void restore(QWidget &window)
{
    // Clears only the minimised bit, so a window minimised from maximised comes back maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

} // namespace

namespace WindowPresence {

QFont SystemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

void ApplySystemFont(QWidget &window)
{
    window.setFont(SystemFont());
}

void HideApplicationButton(QWidget &mainWindow)
{
    const Qt::WindowFlags flags = mainWindow.windowFlags();
    // Replaces only the window type and keeps the other flags: a Qt::Tool window becomes
    // Qt::Window.
    if ((flags & Qt::WindowType_Mask) != Qt::Window)
        mainWindow.setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
    const QString relayName = QStringLiteral("ModalActivationRelay");
    // A second call returns here, so no second filter is ever installed.
    if (mainWindow.findChild<QObject *>(relayName, Qt::FindDirectChildrenOnly))
        return;
    auto *relay = new ModalActivationRelay(&mainWindow);
    relay->setObjectName(relayName);
    mainWindow.installEventFilter(relay);
}

void BringToFront(QWidget &mainWindow)
{
    QWidget *popup = QApplication::activeModalWidget();
    if (!popup)
        popup = &mainWindow;
    restore(mainWindow);
    mainWindow.raise();
    restore(*popup);
    popup->raise();
    popup->activateWindow();
}

QSize OuterSize(const QWidget &window)
{
    if (const QWindow *handle = window.windowHandle())
        return handle->frameGeometry().size();
    return window.frameGeometry().size();
}

void PlaceFrame(QWidget &window, const QRect &outer)
{
    // The client's place from the platform window's frame: a widget that has not yet learnt
    // its frame would otherwise put its client where the frame belongs.
    const QWindow *handle = window.windowHandle();
    // Without a platform window the margins are zero, and the outer rectangle becomes the
    // client's.
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    window.setGeometry(outer.marginsRemoved(frame));
}

} // namespace WindowPresence
