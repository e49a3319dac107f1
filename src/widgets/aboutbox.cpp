/*
 * Shows the program's about window. TAboutBox holds the name, picture and address, and Execute
 * builds a TAboutWnd for one modal showing. The window's constructor fills in the texts, then
 * grows the window by however much the picture exceeds its designed area. It shifts the right-hand
 * labels, moves the buttons, stretches the separator, fixes the size and centres the window on the
 * primary screen. FormCreate then places the version text. Clicking the address label opens it
 * through an event filter, and the system information button starts the first installed viewer
 * from a list.
 */
#include "aboutbox.h"

#include "ui_aboutwnd.h"

#include "messages/handler.h"
#include "messages/messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

TAboutBox::TAboutBox(QObject *owner) : QObject(owner) {}

QString TAboutBox::defaultUrl()
{
    // The maker has no public site yet: an address under a reserved example domain.
    return u"http://www.morvane.example/albumino/"_s;
}

void TAboutBox::Execute()
{
    // If the owner is no widget, the cast gives null and the window has no parent.
    TAboutWnd window(*this, qobject_cast<QWidget *>(parent()));
    window.exec();
}

TAboutWnd::TAboutWnd(const TAboutBox &box, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TAboutWnd>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The designed title and name label hold "%s", which the application name replaces.
    setWindowTitle(windowTitle().replace(u"%s"_s, box.AppName));
    m_ui->lblAppName->setText(m_ui->lblAppName->text().replace(u"%s"_s, box.AppName));
    m_ui->lblUrl->setText(box.Url);
    m_ui->lblUrl->setToolTip(box.Url);
    for (QLabel *label : {m_ui->lblAppName, m_ui->lblUrl})
        label->adjustSize();

    // The picture column takes the picture's width, and its height where that is larger.
    QLabel *picture = m_ui->imgApp;
    // The design size is kept before the pixmap is set, so the growth can be measured against it.
    int designWidth = picture->width();
    int designHeight = picture->height();
    if (!box.Picture.isNull()) {
        picture->setPixmap(box.Picture);
        // A design of 100×120 with a 160×90 picture becomes 160×120, so the window grows 60 wider
        // and 0 taller.
        picture->resize(box.Picture.width(), std::max(picture->height(), box.Picture.height()));
    } else {
        picture->resize(0, 0);
        // Zeroing the design size as well keeps wider and taller at 0, so the window keeps its
        // designed size while the picture collapses.
        designWidth = 0;
        designHeight = 0;
        m_ui->bvlOuter->hide();
    }
    const int wider = picture->width() - designWidth;
    const int taller = picture->height() - designHeight;
    resize(width() + wider, height() + taller);
    // Anchored right: move with the right edge; the separator stretches and, like the
    // buttons, keeps to the bottom.
    for (QWidget *right : std::initializer_list<QWidget *>{m_ui->lblAppName, m_ui->lblVersionInfo,
                                                           m_ui->lblVersion, m_ui->lblUrl})
        right->move(right->x() + wider, right->y());
    for (QWidget *button : std::initializer_list<QWidget *>{m_ui->btnOk, m_ui->btnSysInfo})
        button->move(button->x() + wider, button->y() + taller);
    m_ui->bvlSep->setGeometry(m_ui->bvlSep->x(), m_ui->bvlSep->y() + taller,
                              m_ui->bvlSep->width() + wider, m_ui->bvlSep->height());
    m_ui->bvlOuter->resize(picture->width() + 2, m_ui->bvlOuter->height());
    // Fixed only after every move, so the grown size is the one kept.
    setFixedSize(size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // OK is the default button and, as Escape does, closes with the cancel result.
    connect(m_ui->btnOk, &QPushButton::clicked, this, &QDialog::reject);
    connectHandler(m_ui->btnSysInfo, &QPushButton::clicked, this, [this] { btnSysInfoClick(); });
    // QLabel has no click signal, so eventFilter turns a left-button release into a click.
    m_ui->lblUrl->installEventFilter(this);
    // Runs last, after the right-anchored shift, because it places the version relative to its
    // caption's new position.
    FormCreate();
}

TAboutWnd::~TAboutWnd() = default;

QString TAboutWnd::GetVersionString()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    // Exactly four dotted parts are needed; "8.7" gives an empty string, which also hides the
    // caption.
    if (parts.size() != 4)
        return {};
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // A part that is not a number or lies outside 0 to 65535 empties the whole result.
        if (!ok || numbers[i] < 0 || numbers[i] > 0xffff)
            return {};
    }
    return u"%1.%2 (%3: %4.%5)"_s.arg(numbers[0])
        .arg(numbers[1])
        .arg(u"Build"_s)
        .arg(numbers[2])
        .arg(numbers[3]);
}

void TAboutWnd::FormCreate()
{
    const QString version = GetVersionString();
    m_ui->lblVersion->setText(version);
    m_ui->lblVersion->adjustSize();
    m_ui->lblVersionInfo->setVisible(!version.isEmpty());
    // "Version:" takes the width of its text; the version keeps a space's distance from it.
    QLabel *caption = m_ui->lblVersionInfo;
    caption->adjustSize();
    const int after =
        caption->x() + caption->width() + caption->fontMetrics().horizontalAdvance(u' ');
    // The version label only moves right, away from a caption that grew; it never moves left.
    if (m_ui->lblVersion->x() < after)
        m_ui->lblVersion->move(after, m_ui->lblVersion->y());
}

const QStringList &TAboutWnd::systemInformationPrograms()
{
#ifdef Q_OS_WIN
    // Windows' own, in every edition.
    static const QStringList programs{u"msinfo32"_s};
#else
    static const QStringList programs{u"hardinfo"_s, u"kinfocenter"_s, u"gnome-system-monitor"_s,
                                      u"xfce4-taskmanager"_s, u"lxtask"_s};
#endif
    return programs;
}

void TAboutWnd::btnSysInfoClick()
{
    for (const QString &program : systemInformationPrograms()) {
        const QString path = QStandardPaths::findExecutable(program);
        // An empty path means the program was not found. A failed start falls through to the next
        // candidate.
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    // Shown only after every candidate has failed.
    Messages::showError(u"Could not execute system information!"_s);
}

void TAboutWnd::lblUrlClick()
{
    // The wait cursor covers the opening and is restored afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Messages::openDocument(m_ui->lblUrl->toolTip());
    QApplication::restoreOverrideCursor();
}

bool TAboutWnd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->lblUrl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runHandler([this] { lblUrlClick(); });
        // Returning true consumes the release, so the label never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
