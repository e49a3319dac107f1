/*
 * Checks the stamp list report, from its number masks to the pages, preview and PDF files it
 * produces. printFrom runs the print command and takes a copy of the laid-out Report::Document
 * from the preview that command opens. textOf and bandsOf read texts and band names from the
 * document's pages. wordsOf reads a PDF back through pdftotext, word by word with its box. Several
 * tests also run pdfinfo, pdffonts and pdftotext, and SKIP_WITHOUT_HOST_PROGRAMS skips those tests
 * when the programs are not installed. Most tests build a collection with makeCollection, open a
 * Program and compare the named texts of the report items on its pages.
 */
#include "dbcontrols/dbnavigator.h"
#include "hostprograms.h"
#include "main/languagetexts.h"
#include "mainwindowfixture.h"
#include "overview/qrlistform.h"
#include "report/report.h"
#include "report/reportpreview.h"
#include "tablefiles.h"

#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs the print command and takes the report from its preview, which is then closed.
Report::Document printFrom(TMainForm &window)
{
    Report::Document document;
    // The single-shot fires only once control reaches an event loop, here while Udskrivning1Click
    // waits on its preview; closing the preview lets the command return.
    QTimer::singleShot(0, [&] {
        // If no preview opened, the document stays default-constructed.
        if (TReportPreview *preview = TReportPreview::openPreview()) {
            document = preview->document();
            preview->close();
        }
    });
    // Returns only after the timer has copied the document and closed the preview.
    window.Udskrivning1Click();
    return document;
}

// The first text with that name on the page; "(none)" tells an item that was not printed from one
// printed empty.
QString textOf(const Report::Document &document, int page, const QString &name)
{
    for (const Report::PlacedText &text : document.texts(page))
        if (text.name == name)
            return text.text;
    return u"(none)"_s;
}

// The page's band names in the order the document lists them.
QStringList bandsOf(const Report::Document &document, int page)
{
    QStringList names;
    for (const auto &[name, rect] : document.bands(page))
        names.append(name);
    return names;
}

// Each added stamp has the catalogue "Facit".
void addStamps(int count)
{
    TDM dm;
    dm.OpenTables();
    for (int i = 0; i < count; ++i) {
        dm.FrimTable->Append();
        dm.FrimTableKatalog->setAsString(u"Facit"_s);
        dm.FrimTable->Post();
    }
}

// Every word of a PDF with its box, as pdftotext reads them back.
struct PrintedWord
{
    QString text;
    QRectF box;
};

// Coordinates are in PDF points with the origin at the top left; a run that takes more than 30 s
// yields no words.
std::vector<PrintedWord> wordsOf(const QString &pdfFile)
{
    QProcess reader;
    reader.start(u"pdftotext"_s, {u"-bbox-layout"_s, pdfFile, u"-"_s});
    if (!reader.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    std::vector<PrintedWord> words;
    for (const QRegularExpressionMatch &match : word.globalMatch(html)) {
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.push_back({match.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

} // namespace

class TestReport : public MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void masks_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        // '#' prints a digit only where the value has one, so leading zeros vanish; '0' forces a
        // digit.
        const QString money = u"kr ###,###.#0"_s;
        QTest::newRow("thousands") << 1234.5 << money << u"kr 1.234,50"_s;
        // 0.5 has no integer digit, so nothing is printed before the comma.
        QTest::newRow("below one: no digit") << 0.5 << money << u"kr ,50"_s;
        QTest::newRow("zero") << 0.0 << money << u"kr ,00"_s;
        QTest::newRow("a million") << 1000000.0 << money << u"kr 1.000.000,00"_s;
        // Expected 2,68 even though the double nearest 2.675 is slightly below it.
        QTest::newRow("half away from zero") << 2.675 << money << u"kr 2,68"_s;
        QTest::newRow("negative") << -0.5 << money << u"kr -,50"_s;
        // 999999.995 rounds up to 1000000,00, which needs an extra thousands group.
        QTest::newRow("carry into a new group") << 999999.995 << money << u"kr 1.000.000,00"_s;
        // −0.004 rounds to zero, and a zero is printed without a sign.
        QTest::newRow("rounds to zero: no sign") << -0.004 << money << u"kr ,00"_s;
        QTest::newRow("15 significant digits")
            << 123456789012.345 << money << u"kr 123.456.789.012,35"_s;
        // Every '0' forces a digit, so 5 becomes 000.005.
        QTest::newRow("forced digits, grouped") << 5.0 << u"000,000"_s << u"000.005"_s;
        // 0.25 rounded half away from zero to one decimal gives 0,3.
        QTest::newRow("forced digit, no grouping") << 0.25 << u"0.0"_s << u"0,3"_s;
        // With no decimal point in the mask, 1234.5 rounds to 1235, and this mask prints no
        // grouping.
        QTest::newRow("no decimals") << 1234.5 << u"# ###"_s << u"1235"_s;
    }

    void masks()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QCOMPARE(Report::formatMask(value, mask), text);
    }

    void pagesHoldTheirRows_data()
    {
        QTest::addColumn<int>("stamps");
        QTest::addColumn<int>("pages");
        // 25 rows fit under the title on the first page, 27 on every later one.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("five") << 5 << 1;
        QTest::newRow("a full first page") << 25 << 1;
        QTest::newRow("one more") << 26 << 2;
        QTest::newRow("two full pages") << 52 << 2;
        // 53 = 25 + 27 + 1, one row onto a third page.
        QTest::newRow("three pages") << 53 << 3;
    }

    void pagesHoldTheirRows()
    {
        QFETCH(int, stamps);
        QFETCH(int, pages);
        makeCollection(768, 1024, -1, stamps > 0);
        // The collection already holds five stamps, so only the rest are added; 53 adds 48.
        if (stamps > 5)
            addStamps(stamps - 5);
        if (stamps > 0) {
            // The stamps of one country.
            TDM dm;
            dm.OpenTables();
            QVERIFY(dm.FrimAllTable->Locate(u"Land"_s, u"Danmark"_s));
            dm.FrimAllTable->Edit();
            dm.FrimAllTable->FieldByName(u"Land"_s)->setAsString(u"Côte d'Ivoire"_s);
            dm.FrimAllTable->Post();
        }
        Program program;
        const Report::Document document = printFrom(program.window);
        QCOMPARE(document.pageCount(), pages);
        if (pages == 0)
            return;
        QCOMPARE(bandsOf(document, 0).first(), u"TitleBand1"_s);
        // The first page holds at most 25 detail rows, so a 5-stamp list shows 5 and longer lists
        // show 25.
        QCOMPARE(bandsOf(document, 0).count(u"DetailBand1"_s), std::min(stamps, 25));
        for (int page = 0; page < pages; ++page) {
            const QStringList bands = bandsOf(document, page);
            QCOMPARE(bands.contains(u"TitleBand1"_s), page == 0);
            // The column header comes right after the title on page one and first on every later
            // page.
            QCOMPARE(bands.at(page == 0 ? 1 : 0), u"ColumnHeaderBand1"_s);
            QCOMPARE(bands.last(), u"PageFooterBand1"_s);
            // "Side N" numbers the pages from 1.
            QCOMPARE(textOf(document, page, u"QRSysData2"_s), u"Side %1"_s.arg(page + 1));
            // The footer sits at the page's bottom margin.
            QCOMPARE(document.bands(page).back().second.bottom(), 200.0);
            // Only pages between the first and the last must be full; the last holds what remains.
            if (page > 0 && page < pages - 1)
                QCOMPARE(bands.count(u"DetailBand1"_s), 27);
        }
        // The walk leaves the overview on its last stamp.
        QCOMPARE(program.dm.FrimAllTable->RecNo(), stamps);
    }

    void aStampDeletedOnTheStampPageIsNotPrinted()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet2);
        // The recorded answer confirms the delete question.
        m_messages->answers = {true};
        window.ui().DBNavigator1->button(TNavigateBtn::Delete)->click();
        choosePage(window, window.ui().TabSheet3);
        const Report::Document document = printFrom(window);
        // Four of the five stamps are left, four rows are printed, and the count text agrees.
        QCOMPARE(bandsOf(document, 0).count(u"DetailBand1"_s), 4);
        QCOMPARE(textOf(document, 0, u"QRLabel20"_s), u"4"_s);
        // Every printed line is a stamp's: none without its catalogue.
        int catalogues = 0;
        for (const Report::PlacedText &text : document.texts(0))
            if (text.name == u"QRDBText1"_s) {
                QVERIFY(text.text.startsWith(u"AFA"_s));
                ++catalogues;
            }
        QCOMPARE(catalogues, 4);
    }

    // The pages are laid out from the records as the overview listed them when the list was
    // printed: a later selection or order in the overview does not change them, and a report
    // that outlives the collection's files shows empty lines rather than failing.
    void aReportKeepsItsRecords()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        const Report::Document document = printFrom(window);
        // Reads the document afresh on each call, so each comparison below sees it after the
        // overview has changed.
        const auto catalogues = [&] {
            QStringList texts;
            for (const Report::PlacedText &text : document.texts(0))
                if (text.name == u"QRDBText1"_s)
                    texts.append(text.text);
            return texts;
        };
        const QStringList printed = catalogues();
        QCOMPARE(printed.size(), 5);
        TTable &all = *program.dm.FrimAllTable;
        // Filtering and a new order on the overview after printing must not change the pages
        // already laid out.
        all.setFilter(u"Land = 'Danmark'"_s);
        all.setFiltered(true);
        window.ui().RadioButton2->click();
        QCOMPARE(catalogues(), printed);
        program.dm.CloseTables();
        // With the tables closed the five rows are still there, with empty catalogue texts.
        QCOMPARE(catalogues(), QStringList(5, QString()));
        QCOMPARE(document.pageCount(), 1);
    }

    void theCommandFillsTitleAndFooter()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        Report::Document document = printFrom(window);
        QCOMPARE(textOf(document, 0, u"QRSysData1"_s), u"Albumino"_s);
        QCOMPARE(textOf(document, 0, u"QRLabel17"_s), u"Alle lande"_s);
        QCOMPARE(textOf(document, 0, u"QRLabel20"_s), u"5"_s);
        // The total value, right-aligned with leading spaces.
        QCOMPARE(textOf(document, 0, u"QRLabel22"_s), u"   13,75"_s);
        // After a selection the country line names the stamp page's country.
        QVERIFY(window.ui().DBLookupComboBox7->choose(u"AFA 0"_s));
        document = printFrom(window);
        // AFA 0 of Côte d'Ivoire and of Danmark, each with its country.
        QCOMPARE(document.texts(0).size(), 2 + 17 + 2 * 20 + 5);
        QCOMPARE(textOf(document, 0, u"QRLabel17"_s), u"Côte d'Ivoire"_s);
        QCOMPARE(textOf(document, 0, u"QRLabel20"_s), u"2"_s);
        // Conditions choose no country: the stamps of all countries that meet them.
        window.ui().RadioButton1->click();
        Conditions several;
        several.list = {Condition{Condition::Test::SeveralCopies, {}, {}, 0, 0}};
        window.conditionsChosen(several);
        QVERIFY(!window.ui().RadioButton1->isChecked());
        QCOMPARE(textOf(printFrom(window), 0, u"QRLabel17"_s), u"Alle lande"_s);
        QVERIFY(window.ui().DBLookupComboBox7->choose(u"AFA 0"_s));
        // Clears the conditions, keeping the AFA 0 choice.
        window.conditionsChosen({});
        // From the stamp page: the totals of the stamps listed, not the country's that the
        // stamp page shows, the overview in front afterwards.
        choosePage(window, window.ui().TabSheet2);
        // The stamp page shows the country's total of 12,50, while the printed list totals only
        // the two listed stamps, 2,50.
        QCOMPARE(window.ui().Label31->text(), u"   12,50"_s);
        document = printFrom(window);
        QCOMPARE(textOf(document, 0, u"QRLabel20"_s), u"2"_s);
        QCOMPARE(textOf(document, 0, u"QRLabel22"_s), u"    2,50"_s);
        // Printing from the stamp page leaves the overview page in front.
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet3);
    }

    void detailColumns()
    {
        makeCollection(768, 1024, -1);
        {
            TDM dm;
            dm.OpenTables();
            // Saved through the overview, which leaves an empty count empty.
            dm.FrimAllTable->First();
            dm.FrimAllTable->Edit();
            // Clear makes the count empty rather than zero.
            dm.FrimAllTable->FieldByName(u"Ubrugt"_s)->Clear();
            dm.FrimAllTable->FieldByName(u"Ekstra"_s)->setAsString(u"+10 øre"_s);
            dm.FrimAllTable->Post();
        }
        Program program;
        const Report::Document document = printFrom(program.window);
        const std::vector<Report::PlacedText> texts =
            program.window.isVisible() ? document.texts(0) : std::vector<Report::PlacedText>{};
        const auto find = [&](const QString &name) {
            for (const Report::PlacedText &text : texts)
                if (text.name == name)
                    return text;
            return Report::PlacedText{};
        };
        QCOMPARE(find(u"QRDBText14"_s).text, QString()); // the empty count
        // The empty count still enters the expression as zero, printed "kr ,00".
        QCOMPARE(find(u"QRExpr7"_s).text, u"kr ,00"_s);
        QCOMPARE(find(u"QRDBText5"_s).text, u"+10 øre"_s);
        // The extra text starts at the left edge of its heading.
        QCOMPARE(find(u"QRDBText5"_s).rect.left(), find(u"QRLabel6"_s).rect.left());
        QCOMPARE(find(u"QRLabel6"_s).text, u"Extra+"_s);
        // The second stamp: 2 unused copies at 1,25.
        int expression = 0;
        // The second QRExpr7 on the page belongs to the second stamp; 2 × 1,25 gives kr 2,50.
        for (const Report::PlacedText &text : texts)
            if (text.name == u"QRExpr7"_s && ++expression == 2)
                QCOMPARE(text.text, u"kr 2,50"_s);
    }

    void aSecondPrintCommandLeavesThePreview()
    {
        makeCollection(768, 1024, -1);
        Program program;
        bool checked = false;
        // Runs inside the first print command's wait; the second command must return at once and
        // keep the same preview and its document.
        QTimer::singleShot(0, [&] {
            TReportPreview *first = TReportPreview::openPreview();
            QVERIFY(first);
            first->showPage(0);
            program.window.Udskrivning1Click(); // returns at once
            QCOMPARE(TReportPreview::openPreview(), first);
            QCOMPARE(first->document().pageCount(), 1);
            QVERIFY(first->isVisible());
            checked = true;
            first->close();
        });
        program.window.Udskrivning1Click();
        // Without checked, a preview that never opened would pass unnoticed.
        QVERIFY(checked);
        // After closing, no preview remains open.
        QVERIFY(!TReportPreview::openPreview());
    }

    void aReportPrintsToPdf()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        makeCollection(768, 1024, -1);
        Program program;
        const Report::Document document = printFrom(program.window);
        QPdfWriter pdf(u"list.pdf"_s);
        // A4 landscape without margins at 300 dpi.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF());
        pdf.setResolution(300);
        {
            // The painter's scope ends the PDF before pdftotext reads it.
            QPainter painter(&pdf);
            document.paint(0, painter);
        }
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, u"list.pdf"_s, u"-"_s});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {u"Albumino"_s, u"Alle lande"_s, u"Katalognr."_s, u"AFA 3"_s,
                                        u"Side 1"_s, u"kr 5,00"_s})
            QVERIFY2(printed.contains(expected), qPrintable(expected + u"\n"_s + printed));
    }

    // A page whose records cannot be read when it is shown (another program has locked the
    // stamp file since the list was laid out) is reported once, through the error report,
    // and shown grey; the preview shows it once the file reads again.
    void aPageThatCannotBeReadIsReportedOnce()
    {
        makeCollection(768, 1024, -1);
        addStamps(40);
        Program program;
        const Report::Document document = printFrom(program.window);
        QCOMPARE(document.pageCount(), 2);
        // Saved since, so that the pages' rows are read from the file again.
        program.dm.FrimTable->Edit();
        program.dm.FrimTableKatalog->setAsString(u"AFA 9"_s);
        program.dm.FrimTable->Post();

        m_messages->expectErrors();
        TReportPreview preview(document);
        // The widget the page is drawn on, inside the preview's scroll area.
        QWidget *page = preview.findChild<QScrollArea *>()->widget();
        const QColor grey(Qt::gray);
        // The colour at the centre of the drawn page.
        const auto paperColour = [&] {
            const QImage painted = page->grab().toImage();
            return painted.pixelColor(painted.width() / 2, painted.height() / 2);
        };
        const auto errors = [&] {
            return std::count_if(m_messages->requests.begin(), m_messages->requests.end(),
                                 [](const Messages::Request &request) {
                                     return request.kind == Messages::Request::Kind::Error;
                                 });
        };
        {
            TableFiles::ExclusiveLock lock(program.dm.FrimAllTable->filePath());
            // take() returns an empty string when the lock was taken.
            QCOMPARE(lock.take(), QString());
            QCOMPARE(paperColour(), grey);
            QCOMPARE(paperColour(), grey); // painted again, not read again
        }
        // The error is reported after painting, hence QTRY; exactly one for two paints.
        QTRY_COMPARE(errors(), 1);
        QVERIFY2(m_messages->requests.last().text.contains(u"låst af et andet program"_s),
                 qPrintable(m_messages->requests.last().text));
        QCOMPARE(paperColour(), grey);
        // showPage reads the page again; with the lock gone it is drawn normally, without a
        // further error.
        preview.showPage(0);
        QVERIFY(paperColour() != grey);
        QCOMPARE(errors(), 1);
    }

    void theListSavesAsPdf()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        makeCollection(768, 1024, -1);
        addStamps(40);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        const QString saved = QDir::current().filePath(u"Listen"_s); // ".pdf" is added
        const QString missing = QDir::current().filePath(u"Findes ikke/Listen.pdf"_s);
        m_messages->expectErrors();
        // One answer per save dialog, in order: the working folder, then a folder that does not
        // exist.
        m_messages->answers = {saved, missing};
        Report::Document document;
        QTimer::singleShot(0, [&] {
            TReportPreview *preview = TReportPreview::openPreview();
            QVERIFY(preview);
            document = preview->document();
            const auto buttons = preview->findChildren<QToolButton *>();
            // The save button is found by its caption.
            const auto save = std::find_if(buttons.begin(), buttons.end(), [](auto *button) {
                return button->text() == u"Gem som PDF..."_s;
            });
            QVERIFY(save != buttons.end());
            (*save)->click(); // into the working folder
            (*save)->click(); // into a folder that does not exist
            preview->close();
        });
        window.Udskrivning1Click();
        // The first request is the save dialog, with its title and a .pdf filter; the last is the
        // error for the missing folder.
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::SaveFile);
        QCOMPARE(m_messages->requests[0].text, u"Gem som PDF"_s);
        QVERIFY(m_messages->requests[0].filter.endsWith(u".pdf"_s));
        QCOMPARE(m_messages->requests.last().kind, Messages::Request::Kind::Error);
        QVERIFY2(m_messages->requests.last().text.contains(u"Listen.pdf kan ikke skrives"_s),
                 qPrintable(m_messages->requests.last().text));
        // No file is left in the missing folder, and no hidden ".Listen*" file is left in the
        // working folder.
        QVERIFY(!QFileInfo::exists(missing));
        QCOMPARE(QDir::current().entryList({u".Listen*"_s}, QDir::Files | QDir::Hidden),
                 QStringList());

        // Runs a program for at most 30 s and returns its standard output as UTF-8.
        const auto run = [](const QString &program, const QStringList &arguments) {
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(30000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString file = saved + u".pdf"_s;
        const QString info = run(u"pdfinfo"_s, {file});
        QVERIFY2(document.pageCount() >= 2, "the list should take more than one page");
        // pdfinfo's "Pages:" line must match the document's page count.
        QCOMPARE(QRegularExpression(u"Pages: +(\\d+)"_s).match(info).captured(1).toInt(),
                 document.pageCount());
        // A4 across: 842 x 595 points.
        QVERIFY2(QRegularExpression(u"Page size: +842 x 595 pts \\(A4\\)"_s).match(info).hasMatch(),
                 qPrintable(info));
        // Every font is in the file, so it reads the same on any computer.
        const QStringList fonts =
            run(u"pdffonts"_s, {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(u" yes "_s), qPrintable(font));
        // Page by page the headings and "Side N"; the title with its country line and the
        // first stamps on the first page, the totals at the end.
        const QStringList pages = run(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s}).split(u'\f');
        for (int page = 0; page < document.pageCount(); ++page) {
            const QString &text = pages.at(page);
            for (const QString &expected : {u"Katalognr."_s, u"Side %1"_s.arg(page + 1)})
                QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        }
        QVERIFY(pages.first().contains(u"Albumino"_s));
        QVERIFY(pages.first().contains(u"Alle lande"_s));
        QVERIFY(pages.first().contains(u"AFA 3"_s));
        const QString last = pages.at(document.pageCount() - 1);
        // The last page holds the total value, compared without its padding spaces.
        QVERIFY2(
            last.contains(textOf(document, document.pageCount() - 1, u"QRLabel22"_s).trimmed()),
            qPrintable(last));
    }

    // Where the list may hold stamps of more than one country, each line begins with its
    // stamp's country: "AFA 0" of Côte d'Ivoire and "AFA 0" of Danmark must not look alike.
    // The other columns close up and nothing overlaps. A list of one country, or of a
    // collection with one country, is printed as designed.
    void countriesAreToldApart_data()
    {
        // Empty strings mean nothing is chosen on the overview, so all countries or catalogues are
        // listed.
        QTest::addColumn<QString>("country");   // chosen on the overview; empty: all
        QTest::addColumn<QString>("catalogue"); // chosen on the overview; empty: all
        QTest::addColumn<int>("moreStamps");
        QTest::addColumn<bool>("column");
        QTest::newRow("all countries") << QString() << QString() << 0 << true;
        QTest::newRow("two pages") << QString() << QString() << 40 << true;
        QTest::newRow("one catalogue number of two countries")
            << QString() << u"AFA 0"_s << 0 << true;
        QTest::newRow("one country") << u"Côte d'Ivoire"_s << QString() << 0 << false;
    }

    void countriesAreToldApart()
    {
        QFETCH(QString, country);
        QFETCH(QString, catalogue);
        QFETCH(int, moreStamps);
        QFETCH(bool, column);
        makeCollection(768, 1024, -1);
        addStamps(moreStamps);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        if (!country.isEmpty())
            QVERIFY(window.ui().DBLookupComboBox11->choose(country));
        if (!catalogue.isEmpty())
            QVERIFY(window.ui().DBLookupComboBox7->choose(catalogue));
        TTable &all = *program.dm.FrimAllTable;
        QStringList countries; // of the listed stamps, in the overview's order
        // Read straight from the overview's rows, in the order the report should print them.
        for (int row = 0; row < all.RecordCount(); ++row)
            countries.append(all.valueAt(row, all.FieldByName(u"Land"_s)->Index()).toString());
        const Report::Document document = printFrom(window);
        QVERIFY(document.pageCount() > 0);
        QStringList printed;
        for (int page = 0; page < document.pageCount(); ++page) {
            std::vector<Report::PlacedText> texts = document.texts(page);
            for (const Report::PlacedText &text : texts)
                if (text.name == u"QRDBText19"_s)
                    printed.append(text.text);
            // No two texts of a line, nor two headings, overlap.
            if (runsUnderWine())
                continue; // Wine measures text with fonts of its own
            // Every pair of non-empty texts on the page, headings included, must not intersect.
            for (std::size_t a = 0; a < texts.size(); ++a)
                for (std::size_t b = a + 1; b < texts.size(); ++b)
                    if (!texts[a].text.isEmpty() && !texts[b].text.isEmpty())
                        QVERIFY2(!texts[a].rect.intersects(texts[b].rect),
                                 qPrintable(u"%1 \"%2\" and %3 \"%4\""_s.arg(
                                     texts[a].name, texts[a].text, texts[b].name, texts[b].text)));
        }
        if (column) {
            QCOMPARE(printed, countries);
            QCOMPARE(textOf(document, 0, u"QRLabel23"_s), u"Land"_s);
        } else {
            QVERIFY(printed.isEmpty());
            // Without the country column: 2 + 16 + 19 per line + 5 texts.
            QCOMPARE(document.texts(0).size(), 2 + 16 + countries.size() * 19 + 5);
        }
    }

    void aCollectionOfOneCountryIsPrintedAsDesigned()
    {
        makeCollection(768, 1024, -1, false);
        {
            TDM dm;
            dm.OpenTables();
            // Færøerne is the collection's only country, so the list prints without a country
            // column and its line reads "Alle lande".
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Færøerne"_s);
            dm.LandTable->Post();
            for (int i = 0; i < 3; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableKatalog->setAsString(u"AFA %1"_s.arg(i));
                dm.FrimTable->Post();
            }
        }
        Program program;
        choosePage(program.window, program.window.ui().TabSheet3);
        const Report::Document document = printFrom(program.window);
        QCOMPARE(textOf(document, 0, u"QRLabel17"_s), u"Alle lande"_s);
        QCOMPARE(textOf(document, 0, u"QRDBText19"_s), u"(none)"_s);
        QCOMPARE(textOf(document, 0, u"QRDBText1"_s), u"AFA 0"_s);
    }

    // A text cut by its box ends in "…": a shortened value never passes for another.
    void aCutTextEndsInAnEllipsis_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("printable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("cut");
        // Each row sets one field of the only stamp and names the report item that prints it; cut
        // tells whether the value must be shortened.
        QTest::newRow("face value, two words")
            << u"Paalydende"_s << u"QRDBText3"_s << u"100 øre"_s << true;
        QTest::newRow("face value that fits")
            << u"Paalydende"_s << u"QRDBText3"_s << u"25 øre"_s << false;
        QTest::newRow("one long word")
            << u"Katalog"_s << u"QRDBText1"_s << u"Spezialkatalog"_s << true;
        QTest::newRow("perforation")
            << u"Takning"_s << u"QRDBText11"_s << u"Kamtakket 12 3/4"_s << true;
    }

    void aCutTextEndsInAnEllipsis()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        QFETCH(QString, field);
        QFETCH(QString, printable);
        QFETCH(QString, value);
        QFETCH(bool, cut);
        makeCollection(768, 1024, -1, false);
        {
            TDM dm;
            dm.OpenTables();
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Færøerne"_s);
            dm.LandTable->Post();
            dm.FrimTable->Append();
            dm.FrimTable->FieldByName(field)->setAsString(value);
            dm.FrimTable->Post();
        }
        Program program;
        const Report::Document document = printFrom(program.window);
        QCOMPARE(document.pageCount(), 1);
        // Stays empty if the item is not printed, which the check below catches.
        QRectF box; // the value's box on the page, in millimetres
        for (const Report::PlacedText &text : document.texts(0))
            if (text.name == printable)
                box = text.rect;
        QVERIFY(!box.isEmpty());
        document.writePdf(u"Afskåret.pdf"_s);

        // The words printed inside the box, in points as pdftotext gives them.
        constexpr double kPointsPerMillimetre = 72 / 25.4;
        const QRectF points(box.topLeft() * kPointsPerMillimetre,
                            box.size() * kPointsPerMillimetre);
        QStringList inBox;
        // A word counts as inside when its centre lies in the box.
        for (const PrintedWord &word : wordsOf(u"Afskåret.pdf"_s))
            if (points.contains(word.box.center()))
                inBox.append(word.text);
        const QString printed = inBox.join(u' ');
        if (!cut) {
            QCOMPARE(printed, value);
            return;
        }
        QVERIFY2(printed.endsWith(u'…'), qPrintable(printed));
        // What is left after the ellipsis must be a non-empty beginning of the value and shorter
        // than it.
        const QString kept = printed.chopped(1).trimmed();
        QVERIFY2(!kept.isEmpty() && value.startsWith(kept) && kept.size() < value.size(),
                 qPrintable(printed));
    }

    void longTextsKeepToTheirBoxes()
    {
        SKIP_WITHOUT_HOST_PROGRAMS();
        // Texts longer than their columns wrap; a second line has no room in the row and
        // must not be printed over the first.
        makeCollection(768, 1024, -1);
        {
            TDM dm;
            dm.OpenTables();
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"Facit Special"_s);
            dm.FrimTableSerie->setAsString(u"Fyrtårn (nytryk)"_s);
            dm.FrimTable->FieldByName(u"Paalydende"_s)->setAsString(u"1 krona"_s);
            dm.FrimTable->FieldByName(u"Motiv"_s)->setAsString(u"Skibe og fyrtårne"_s);
            dm.FrimTable->FieldByName(u"Anskaffet"_s)->setAsString(u"Auktion 12"_s);
            dm.FrimTable->FieldByName(u"Takning"_s)->setAsString(u"Kamtakket 12 3/4"_s);
            dm.FrimTable->Post();
        }
        Program program;
        const Report::Document document = printFrom(program.window);
        // Printed through QPrinter at high resolution into a PDF, A4 landscape.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(u"long.pdf"_s);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        document.print(printer);
        const std::vector<PrintedWord> words = wordsOf(u"long.pdf"_s);
        QVERIFY(!words.empty());
        const auto printed = [&](const QString &text) {
            return std::any_of(words.begin(), words.end(),
                               [&](const PrintedWord &word) { return word.text == text; });
        };
        // The serie's first line, cut by its narrow box, shows its start and "…".
        QVERIFY(std::any_of(words.begin(), words.end(), [](const PrintedWord &word) {
            return word.text.size() > 1 && word.text.endsWith(u'…') &&
                   u"Fyrtårn"_s.startsWith(word.text.chopped(1));
        }));
        QVERIFY(printed(u"Side"_s));
        // No two words may overlap by 0.5 pt or more in both width and height.
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size(); ++j) {
                const QRectF overlap = words[i].box.intersected(words[j].box);
                QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(words[i].text + u" overlaps "_s + words[j].text));
            }
    }

    // The preview's own controls and its PDF dialog read the texts they are given, in each
    // language; the report itself keeps its designed texts.
    void thePreviewShowsTheTextsItIsGiven_data()
    {
        QTest::addColumn<int>("language");
        // One row per language, in menu order, named after the language.
        for (const Language language : kLanguageMenuOrder)
            QTest::newRow(qPrintable(languageTexts(languageIndex(language)).name))
                << languageIndex(language);
    }

    void thePreviewShowsTheTextsItIsGiven()
    {
        QFETCH(int, language);
        const PreviewTexts &texts = languageTexts(language).preview;
        makeCollection(768, 1024, -1);
        addStamps(40);
        Program program;
        const Report::Document document = printFrom(program.window);
        QCOMPARE(document.pageCount(), 2);
        // A preview given the language's texts; the document itself stays as printed.
        TReportPreview preview(document, nullptr, texts);
        // Tool tips or captions of all tool buttons, in the order findChildren returns them.
        const auto buttonTexts = [](const TReportPreview &window, bool hint) {
            QStringList texts;
            for (const QToolButton *button : window.findChildren<QToolButton *>())
                texts.append(hint ? button->toolTip() : button->text());
            return texts;
        };
        const QStringList hints = buttonTexts(preview, true);
        // The tool tips in button order: page navigation, zoom, actual size, print and PDF.
        QCOMPARE(hints, (QStringList{texts.firstPage, texts.previousPage, texts.nextPage,
                                     texts.lastPage, texts.zoomOut, texts.zoomIn, texts.actualSize,
                                     texts.printHint, texts.savePdfHint}));
        const QStringList captions = buttonTexts(preview, false);
        QVERIFY(captions.contains(texts.print));
        QVERIFY(captions.contains(texts.savePdf));
        QVERIFY(texts.pageCount.contains(u"%1"_s));
        // The page count label is the pattern with 2 for %1.
        QCOMPARE(preview.findChild<QLabel *>()->text(), texts.pageCount.arg(2));
        // Danish is what a preview shows unasked; every other language has texts of its own.
        if (language == languageIndex(Language::Dansk)) {
            const TReportPreview unasked(document);
            QCOMPARE(buttonTexts(unasked, true), hints);
            QCOMPARE(buttonTexts(unasked, false), captions);
        } else {
            QVERIFY(texts.savePdfHint != PreviewTexts().savePdfHint);
        }

        // An empty answer stands for the cancelled dialog.
        m_messages->answers = {QString()}; // the dialog is cancelled
        preview.saveAsPdf();
        QCOMPARE(m_messages->requests.last().kind, Messages::Request::Kind::SaveFile);
        QCOMPARE(m_messages->requests.last().text, texts.savePdfTitle);
        // Cancelling leaves the window title as the document's title.
        QCOMPARE(preview.windowTitle(), document.title());
    }
};

QTEST_MAIN(TestReport)

#include "tst_report.moc"
