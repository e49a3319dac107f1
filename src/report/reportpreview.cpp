/*
 * Shows a laid-out report in a dialog one page at a time: the page view paints only the current
 * page of the document, scaled to a widget sized from the paper and the zoom. The toolbar's
 * buttons and page box all go through showPage and setZoom, which clamp their input and repaint.
 * Button actions run through connectHandler. The static preview call keeps one window open at a
 * time and blocks in a local event loop until it closes.
 */
#include "reportpreview.h"

#include "messages/handler.h"
#include "messages/messages.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// Becomes null by itself when the window is destroyed, so once preview returns no stale pointer is
// left behind.
QPointer<TReportPreview> g_openPreview;

// Screen pixels per millimetre at zoom 1: the paper at its real size on a 96 dpi screen.
constexpr double kPixelsPerMm = 96 / 25.4;

} // namespace

// Sized by updatePageView; each paint draws the current page of the owning preview's document over
// the whole widget.
class TReportPreview::PageView : public QWidget
{
public:
    explicit PageView(TReportPreview &preview) : m_preview(preview) {}
    // Another page is tried again after one that could not be painted.
    void pageChanged() { m_failedPage = -1; }

protected:
    // Painting reads the records, which can fail (a file locked or damaged since the report
    // was laid out). The error is reported once, after the paint, through the error path of
    // every handler; until another page is shown the page is painted grey, so that the
    // repaints the report's message box causes do not report it again and again.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int page = m_preview.m_page;
        // An empty report, or a page whose painting has already failed, is just filled grey.
        if (m_preview.m_document.pageCount() == 0 || page == m_failedPage) {
            painter.fillRect(rect(), Qt::gray);
            return;
        }
        std::exception_ptr failure;
        try {
            m_preview.m_document.paint(page, painter);
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        m_failedPage = page;
        painter.fillRect(rect(), Qt::gray);
        // Deferred to the event loop so that the handler's message box opens after paintEvent has
        // returned rather than inside it; the captured exception is rethrown inside runHandler so
        // that it takes the handler's error path.
        QTimer::singleShot(0, this,
                           [failure] { runHandler([&] { std::rethrow_exception(failure); }); });
    }

private:
    TReportPreview &m_preview;
    int m_failedPage = -1;
};

TReportPreview::TReportPreview(Report::Document document, QWidget *parent, PreviewTexts texts)
    : QDialog(parent), m_document(std::move(document)), m_texts(std::move(texts))
{
    setWindowTitle(m_document.title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The window lives on the stack of preview, so it must not delete itself when closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *tools = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &tip, auto action) {
        auto *tool = new QToolButton(this);
        tool->setText(text);
        tool->setToolTip(tip);
        connectHandler(tool, &QToolButton::clicked, this, action);
        tools->addWidget(tool);
        return tool;
    };
    button(u"|◀"_s, m_texts.firstPage, [this] { showPage(0); });
    button(u"◀"_s, m_texts.previousPage, [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    // The minimum stays 1 even for a report of no pages, since a spin box needs a non-empty range.
    m_pageBox->setRange(1, std::max(1, m_document.pageCount()));
    tools->addWidget(m_pageBox);
    m_pageCount = new QLabel(m_texts.pageCount.arg(m_document.pageCount()), this);
    tools->addWidget(m_pageCount);
    // The box counts pages from 1 and showPage counts from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    button(u"▶"_s, m_texts.nextPage, [this] { showPage(m_page + 1); });
    button(u"▶|"_s, m_texts.lastPage, [this] { showPage(m_document.pageCount() - 1); });
    tools->addSpacing(16);
    // Each step scales by 1.25; setZoom keeps the result between 0.25 and 4.
    button(u"−"_s, m_texts.zoomOut, [this] { setZoom(m_zoom / 1.25); });
    button(u"+"_s, m_texts.zoomIn, [this] { setZoom(m_zoom * 1.25); });
    button(u"100 %"_s, m_texts.actualSize, [this] { setZoom(1.0); });
    tools->addSpacing(16);
    button(m_texts.print, m_texts.printHint, [this] { printWithDialog(); });
    button(m_texts.savePdf, m_texts.savePdfHint, [this] {
        saveAsPdf();
    })->setEnabled(m_document.pageCount() > 0);
    tools->addStretch();

    m_view = new PageView(*this);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidget(m_view);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_scroll);
    resize(1180, 900);
    updatePageView();
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::showPage(int page)
{
    if (m_document.pageCount() == 0)
        return;
    // A page out of range goes to the nearest end: asking for page 7 of 5 pages shows page 4, the
    // last.
    m_page = std::clamp(page, 0, m_document.pageCount() - 1);
    m_view->pageChanged();
    // Without the blocker, setValue would emit valueChanged and call showPage a second time.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    m_view->update();
}

void TReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updatePageView();
}

void TReportPreview::updatePageView()
{
    const QSizeF paper = m_document.layout().page;
    // At zoom 1, A4 landscape's 297 mm × 96 / 25.4 gives about 1122.5, so the widget is 1122
    // pixels wide.
    m_view->resize(int(paper.width() * kPixelsPerMm * m_zoom),
                   int(paper.height() * kPixelsPerMm * m_zoom));
    m_view->update();
}

void TReportPreview::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(m_document.title());
    printer.setFromTo(1, std::max(1, m_document.pageCount()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, m_document.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A range of 0 to 0 means no range, which Document::print takes as every page.
    if (printer.printRange() == QPrinter::AllPages)
        printer.setFromTo(0, 0);
    m_document.print(printer);
}

void TReportPreview::saveAsPdf()
{
    const QString path = Messages::chooseDatedSaveFile(this, m_texts.savePdfTitle, QString(),
                                                       u"pdf"_s, m_texts.pdfFilter);
    // An empty path means the user cancelled the file dialog.
    if (!path.isEmpty())
        m_document.writePdf(path);
}

TReportPreview *TReportPreview::openPreview()
{
    return g_openPreview.data();
}

void TReportPreview::preview(Report::Document document, QWidget *parent, PreviewTexts texts)
{
    if (g_openPreview) {
        g_openPreview->raise();
        g_openPreview->activateWindow();
        return;
    }
    // show rather than exec leaves the other windows usable, while the local loop keeps this call
    // from returning until the dialog finishes.
    TReportPreview window(std::move(document), parent, std::move(texts));
    g_openPreview = &window;
    QEventLoop loop;
    connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
}
