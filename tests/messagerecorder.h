#pragma once

#include "messages/messages.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <functional>

// Stands in for the user at every message box and file dialog: records each request and
// answers it from a queue (an empty answer when the queue has run out). Progress bars are
// recorded apart, and cancelled after `cancelProgressAfter` steps when it is set.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        Messages::setHook([this](const Messages::Request &request) {
            if (request.kind == Messages::Request::Kind::Progress) {
                progressTexts.append(request.text);
                return cancelProgressAfter;
            }
            requests.append(request);
            if (whileShown)
                whileShown();
            return answers.isEmpty() ? QVariant() : answers.takeFirst();
        });
    }
    ~MessageRecorder() { Messages::setHook({}); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // A test that provokes an error report says so; any other error report fails the test
    // when it ends.
    void expectErrors() { m_errorsExpected = true; }
    QString unexpectedErrors() const
    {
        QStringList errors;
        if (!m_errorsExpected)
            for (const Messages::Request &request : requests)
                if (request.kind == Messages::Request::Kind::Error)
                    errors.append(request.text);
        return errors.isEmpty() ? QString()
                                : QStringLiteral("unexpected error report: ") +
                                      errors.join(QStringLiteral("; "));
    }

    // Each box takes the activation while it is open and gives it back when answered, as a
    // real modal box does, so that the controls of the window see the focus leave and return.
    void boxesTakeTheActivation()
    {
        whileShown = [] {
            QWidget *window = QApplication::activeWindow();
            QWidget box;
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            box.hide();
            if (window) {
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
            }
        };
    }

    QList<Messages::Request> requests;
    std::function<void()> whileShown; // runs while a box is open
    QVariantList answers;
    QStringList progressTexts;
    QVariant cancelProgressAfter;

private:
    bool m_errorsExpected = false;
};

// The offscreen platform reports what it cannot do for a window (pass on size hints, raise
// it); the notices say nothing about the program.
inline void quietOffscreen(QtMsgType type, const QMessageLogContext &context,
                           const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("does not support raise")))
        return;
    qt_message_output(type, context, message);
}
