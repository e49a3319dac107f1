#pragma once

#include "report.h"

#include <QDialog>

class QLabel;
class QScrollArea;
class QSpinBox;

// The preview's own texts: its buttons, their hints and the PDF file dialog, in the language
// of the window that opens it (Danish unless told). The report's printed texts are the
// report's own and stay as it has them.
struct PreviewTexts
{
    QString firstPage = QStringLiteral("Første side");
    QString previousPage = QStringLiteral("Forrige side");
    QString nextPage = QStringLiteral("Næste side");
    QString lastPage = QStringLiteral("Sidste side");
    QString pageCount = QStringLiteral("af %1"); // after the page number; %1 the pages
    QString zoomOut = QStringLiteral("Formindsk");
    QString zoomIn = QStringLiteral("Forstør");
    QString actualSize = QStringLiteral("Naturlig størrelse");
    QString print = QStringLiteral("Udskriv...");
    QString printHint = QStringLiteral("Udskriv på en printer");
    QString savePdf = QStringLiteral("Gem som PDF...");
    QString savePdfHint = QStringLiteral("Gem listen som en PDF-fil");
    QString savePdfTitle = QStringLiteral("Gem som PDF"); // the save dialog's
    QString pdfFilter = QStringLiteral("PDF-filer (*.pdf)|*.pdf");
};

// Shows the pages of a laid-out report one at a time, with page navigation, zoom,
// printing on a printer the user chooses and saving as a PDF file. Only the page on screen is
// painted, so a report of thousands of pages opens at once.
class TReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TReportPreview(Report::Document document, QWidget *parent = nullptr,
                            PreviewTexts texts = {});
    ~TReportPreview() override;

    const Report::Document &document() const { return m_document; }
    int currentPage() const { return m_page; } // from 0
    void showPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void printWithDialog();
    // Every page to a PDF file the user names, without the print dialog.
    void saveAsPdf();

    // Shows the document without blocking the other windows and returns once the preview is
    // closed. While one preview is open, a second call brings it to the front and returns.
    static void preview(Report::Document document, QWidget *parent, PreviewTexts texts = {});
    static TReportPreview *openPreview();

private:
    class PageView;
    void updatePageView();

    Report::Document m_document;
    PreviewTexts m_texts;
    int m_page = 0;
    double m_zoom = 1.0;
    PageView *m_view;
    QScrollArea *m_scroll;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
};
