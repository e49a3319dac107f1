// A file manager's part in a drag, for the desktop suite: a small window that, pressed with
// the mouse, drags the files named on its command line as a file manager does (their
// addresses as text/uri-list), and ends when the drag has ended.
//
// Usage: albumino_drag_source X Y FILE...   (the window's top-left corner on the screen)

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource final : public QLabel
{
public:
    explicit DragSource(QList<QUrl> files)
        : QLabel(QStringLiteral("Træk")), m_files(std::move(files))
    {
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: #ffe080; font-size: 20px"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressed).manhattanLength() <
                QApplication::startDragDistance())
            return;
        auto *data = new QMimeData;
        data->setUrls(m_files);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "copied" : "ignored");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QList<QUrl> m_files;
    QPoint m_pressed;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4)
        return 2;
    QList<QUrl> files;
    for (qsizetype i = 3; i < arguments.size(); ++i)
        files.append(QUrl::fromLocalFile(arguments[i]));
    DragSource source(files);
    source.setWindowTitle(QStringLiteral("albumino-drag-source"));
    source.setGeometry(arguments[1].toInt(), arguments[2].toInt(), 160, 90);
    source.show();
    return application.exec();
}
