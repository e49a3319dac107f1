/*
 * Tests the report and chart code that lists and statistics print and show. Stamp rows built here
 * go both into a real table file and into an in-memory record list, and the two must lay out
 * identically, page by page. Charts are checked through their pixels: `barsIn` finds blue runs in
 * a painted image, and `rowsOf` walks `Charts::barAt` down a chart's middle. `ChartView` is tested
 * for resizing, mouse and keyboard clicks, and what a screen reader is told. Every test runs with
 * Danish number formats, which `init` sets.
 */
#include "report/charts.h"
#include "report/chartview.h"
#include "report/report.h"
#include "report/reportpreview.h"
#include "store/recordlist.h"
#include "store/table.h"
#include "store/tablefile.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stamps of a few countries, as the statistics and lists read them.
const QStringList kColumns{u"Land"_s, u"Katalog"_s, u"Aarstal"_s, u"Ialt"_s};

// Gives Danmark the i with i % 3 == 0, Færøerne those with 1 and Grønland those with 2, country by
// country, so the rows come grouped by country. For count 4: Danmark AFA 0 and AFA 3, Færøerne AFA
// 1, Grønland AFA 2. Each row has year 1900 + i and value 1.25 * i, and count 0 gives no rows.
std::vector<std::vector<QVariant>> stampRows(int count)
{
    // Sorted by country as the table's country index sorts them, in the order added.
    const QStringList countries{u"Danmark"_s, u"Færøerne"_s, u"Grønland"_s};
    std::vector<std::vector<QVariant>> rows;
    for (const QString &country : countries)
        for (int i = 0; i < count; ++i)
            if (i % 3 == countries.indexOf(country))
                rows.push_back({country, u"AFA %1"_s.arg(i), 1900 + i, 1.25 * i});
    return rows;
}

// The index sorts by Land and then by the file's own number, which follows insertion order within
// a country. A table opened on IndexLand therefore reads the rows in exactly the order `stampRows`
// gives them, which the comparisons of table against memory rely on.
TTableDef stampTable(const std::vector<std::vector<QVariant>> &rows)
{
    TTableDef def{u"Tmb_Mark.DB"_s,
                  {{u"Land"_s, TFieldType::String, 30},
                   {u"Katalog"_s, TFieldType::String, 20},
                   {u"Aarstal"_s, TFieldType::SmallInt},
                   {u"Ialt"_s, TFieldType::Currency},
                   {u"Num"_s, TFieldType::AutoInc}},
                  {},
                  {{u"IndexLand"_s, {u"Land"_s, u"Num"_s}}},
                  {}};
    for (const std::vector<QVariant> &row : rows) {
        // Copied so the caller's row is left as given while it is padded and numbered.
        std::vector<QVariant> record = row;
        record.resize(4);             // a short row's other fields empty
        record.push_back(QVariant()); // numbered by the file
        def.records.push_back(std::move(record));
    }
    return def;
}

// Catalogue number first, so a printed text named "field 0" is always a catalogue number; the
// widths add up to 140.
std::vector<Report::Column> stampColumns()
{
    return {{u"Katalog"_s, u"Katalognr."_s, 40, Report::Alignment::Left},
            {u"Land"_s, u"Land"_s, 50, Report::Alignment::Left},
            {u"Aarstal"_s, u"År"_s, 20, Report::Alignment::Right},
            {u"Ialt"_s, u"Værdi"_s, 30, Report::Alignment::Right}};
}

// The lengths of the runs of bar-coloured pixels, row by row from the top: a bar's length
// and the rows it covers.
struct PaintedBar
{
    // The bar's first and last image rows, the leftmost bar pixel of its first row, and the
    // largest count of bar pixels in any of its rows.
    int top = 0, bottom = 0, left = 0, length = 0;
};

// A pixel counts as bar colour when blue exceeds red by more than 60 and is above 120. Pure blue
// (0,0,255) qualifies; white, grey, black and red do not.
bool isBar(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > 120;
}

// Consecutive image rows holding any bar pixels merge into one bar, and a row with none ends it.
// Two bars must therefore be separated by at least one empty row to be told apart. Pixels side by
// side in one row are all counted in that row's length, even if they are not contiguous.
std::vector<PaintedBar> barsIn(const QImage &image)
{
    std::vector<PaintedBar> bars;
    bool inBar = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, length = 0;
        for (int x = 0; x < image.width(); ++x)
            if (isBar(image.pixel(x, y))) {
                if (left < 0)
                    left = x;
                ++length;
            }
        // A row without bar colour closes the bar being followed, so the next coloured row starts
        // a new one.
        if (length == 0) {
            inBar = false;
            continue;
        }
        if (!inBar)
            bars.push_back({y, y, left, length});
        inBar = true;
        bars.back().bottom = y;
        // The widest row stands for the bar, so anti-aliased top and bottom rows do not shorten
        // it.
        bars.back().length = std::max(bars.back().length, length);
    }
    return bars;
}

// Paints the chart on a white image, so only the chart's own colours can pass `isBar`.
QImage painted(const Charts::Chart &chart, QSize size = {800, 500}, int highlighted = -1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Charts::paint(painter, QRectF(QPointF(), size), chart, highlighted);
    return image;
}

// Runs pdftotext with page layout kept, writing to standard output, where pages are separated by
// form feeds. A reader that has not finished within 30 seconds yields an empty text.
QString pdfText(const QString &path)
{
    QProcess reader;
    reader.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!reader.waitForFinished(30000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Where the bars' rows lie down the middle of a chart painted into `box`.
std::vector<std::pair<int, double>> rowsOf(const QRectF &box, const Charts::Chart &chart)
{
    // Probes every half unit down the box's vertical centre line. Each time the bar under the
    // point changes, the run that just ended is recorded if it was a bar, with its middle y. A bar
    // from y 10 to 20 is left at 20.5 and recorded at (10 + 20.5) / 2 = 15.25. Gaps (-1) are never
    // recorded, and neither is a bar still under the point at the box's bottom.
    std::vector<std::pair<int, double>> rows; // each bar with a y inside its row
    int previous = -1;
    double start = 0;
    for (double y = box.top(); y <= box.bottom(); y += 0.5) {
        const int bar = Charts::barAt(box, chart, QPointF(box.center().x(), y));
        if (bar != previous && previous >= 0)
            rows.emplace_back(previous, (start + y) / 2);
        if (bar != previous)
            start = y;
        previous = bar;
    }
    return rows;
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows of the test of the same
// name.
class TestCharts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Danish settings make 12.5 read "12,5" and 1234 read "1.234" in the texts compared below.
    void init() { QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark)); }

    // Rows held in memory read as a cursor's rows of the same values: a number's text in the
    // general form, a count whole, an empty value empty and 0.
    void rowsInMemoryReadAsACursorsRows()
    {
        // Holds a number with a fraction, empty values, a zero and a short row, the cases the
        // memory list must read as the cursor does.
        const std::vector<std::vector<QVariant>> rows{
            {u"Danmark"_s, u"AFA 1"_s, 1904, 12.5},
            {u"Færøerne"_s, QVariant(), QVariant(), 0.1},
            {u"Grønland"_s}, // a short row: the rest empty
        };
        QTemporaryDir folder;
        // The same rows go into a real table file in a temporary folder, to be read back through a
        // cursor.
        createTableFile(folder.path(), stampTable(rows));
        TTable table;
        table.setDatabaseName(folder.path());
        table.setTableName(u"Tmb_Mark.DB"_s);
        table.setIndexName(u"IndexLand"_s);
        table.Open();
        // The cursor's list starts at the table's first record in IndexLand order, which is the
        // order of `rows`.
        table.First();
        const std::shared_ptr<TRecordList> cursor = table.recordList(kColumns);
        const std::shared_ptr<TRecordList> memory = TRecordList::ofRows(kColumns, rows);
        QCOMPARE(memory->count(), cursor->count());
        for (const QString &column : kColumns) {
            // Looked up in upper case: the memory list finds a field whatever the case of its
            // name.
            const int field = memory->fieldIndex(column.toUpper());
            QVERIFY(field >= 0);
            for (int row = 0; row < memory->count(); ++row) {
                const int cursorField = cursor->fieldIndex(column);
                QCOMPARE(memory->text(row, field), cursor->text(row, cursorField));
                QCOMPARE(memory->number(row, field), cursor->number(row, cursorField));
            }
        }
        QCOMPARE(memory->text(0, memory->fieldIndex(u"Ialt"_s)), u"12,5"_s); // Danish settings
        // Outside the rows and columns: empty, as a deleted record reads.
        QCOMPARE(memory->text(3, 0), QString());
        QCOMPARE(memory->text(0, 4), QString());
        // A row before the first reads as 0, like the rows past the end.
        QCOMPARE(memory->number(-1, 3), 0.0);
        QCOMPARE(memory->fieldIndex(u"Notater"_s), -1);
    }

    // The same rows in memory and in a table give the same pages, bands and texts.
    void rowsInMemoryArePrintedAsATablesRows_data()
    {
        QTest::addColumn<int>("stamps");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QString>("groupField");
        QTest::addColumn<bool>("chart");
        // No stamps gives no pages; 130 rows fill several pages in either orientation. A single
        // stamp is only Danmark, so grouping by country has a single group.
        QTest::newRow("none") << 0 << true << QString() << false;
        QTest::newRow("one page") << 10 << true << QString() << false;
        QTest::newRow("several pages") << 130 << false << QString() << false;
        QTest::newRow("several pages, a chart above") << 130 << true << QString() << true;
        QTest::newRow("grouped by country") << 130 << true << u"Land"_s << false;
        QTest::newRow("grouped, a chart above") << 90 << false << u"Land"_s << true;
        QTest::newRow("one country: no group lines") << 1 << true << u"Land"_s << false;
    }

    void rowsInMemoryArePrintedAsATablesRows()
    {
        QFETCH(int, stamps);
        QFETCH(bool, portrait);
        QFETCH(QString, groupField);
        QFETCH(bool, chart);
        const std::vector<std::vector<QVariant>> rows = stampRows(stamps);
        QTemporaryDir folder;
        createTableFile(folder.path(), stampTable(rows));
        TTable table;
        table.setDatabaseName(folder.path());
        table.setTableName(u"Tmb_Mark.DB"_s);
        table.setIndexName(u"IndexLand"_s);
        table.Open();

        Report::Layout layout =
            Report::tableLayout(u"Mærker"_s, stampColumns(), portrait, groupField);
        // Places a two-bar chart above the list, which takes room from the first page and shifts
        // the rows after it.
        if (chart)
            Charts::placeAboveTable(
                layout,
                {Charts::Chart::Kind::Bars, u"Pr. land"_s, {u"Danmark"_s, u"Grønland"_s}, {3, 4}});
        const Report::Document fromTable = Report::layOut(layout, table);
        const Report::Document fromMemory =
            Report::layOut(layout, TRecordList::ofRows(kColumns, rows));
        // Page counts must match before pages are compared one by one.
        QCOMPARE(fromMemory.pageCount(), fromTable.pageCount());
        if (stamps == 0) {
            QCOMPARE(fromMemory.pageCount(), 0);
            return;
        }
        // More than 100 stamps must spill over onto a second page, and any stamps give at least
        // one page.
        QVERIFY(fromMemory.pageCount() > (stamps > 100 ? 1 : 0));
        bool groups = false;
        QStringList printed; // the catalogue numbers, page after page
        for (int page = 0; page < fromMemory.pageCount(); ++page) {
            QCOMPARE(fromMemory.bands(page), fromTable.bands(page));
            const std::vector<Report::PlacedText> memoryTexts = fromMemory.texts(page);
            const std::vector<Report::PlacedText> tableTexts = fromTable.texts(page);
            QCOMPARE(memoryTexts.size(), tableTexts.size());
            for (size_t i = 0; i < memoryTexts.size(); ++i) {
                QCOMPARE(memoryTexts[i].name, tableTexts[i].name);
                QCOMPARE(memoryTexts[i].text, tableTexts[i].text);
                QCOMPARE(memoryTexts[i].rect, tableTexts[i].rect);
                // "field 0" is the catalogue number, the first of `stampColumns`, so collecting it
                // gives the rows in printed order.
                if (memoryTexts[i].name == u"field 0"_s)
                    printed.append(memoryTexts[i].text);
                groups = groups || memoryTexts[i].name == u"group"_s;
            }
            // Every page's footer at the bottom margin, every text on the paper.
            const QSizeF paper = fromMemory.layout().page;
            QCOMPARE(fromMemory.bands(page).back().first, u"PageFooterBand"_s);
            // 12 is the margin below the footer; every page's last band is the footer, ending
            // exactly there.
            QCOMPARE(fromMemory.bands(page).back().second.bottom(), paper.height() - 12);
            for (const Report::PlacedText &text : memoryTexts)
                QVERIFY2(text.rect.right() <= paper.width() - 12 + 1e-9, qPrintable(text.name));
        }
        // Every row is printed once, in the order of `rows`, over all pages.
        QCOMPARE(printed.size(), qsizetype(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(printed.at(qsizetype(i)), rows[i][1].toString());
        // Group lines appear only when a group field is set and there is more than one stamp, so
        // the single Danish stamp prints none.
        QCOMPARE(groups, !groupField.isEmpty() && stamps > 1);
    }

    // Columns wider than the paper together are narrowed to fit it, in their proportions.
    void columnsKeepToThePaper_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<double>("width"); // of each of the three columns
        QTest::newRow("portrait, room to spare") << true << 40.0;
        QTest::newRow("portrait, too wide") << true << 100.0;
        QTest::newRow("landscape, too wide") << false << 150.0;
    }

    void columnsKeepToThePaper()
    {
        QFETCH(bool, portrait);
        QFETCH(double, width);
        // Three equal columns: 40 each fits portrait paper, 100 each does not, and 150 each is too
        // wide even in landscape.
        const std::vector<Report::Column> columns{{u"Katalog"_s, u"Katalognr."_s, width, {}},
                                                  {u"Land"_s, u"Land"_s, width, {}},
                                                  {u"Aarstal"_s, u"År"_s, width, {}}};
        const Report::Layout layout = Report::tableLayout(u"Mærker"_s, columns, portrait);
        QCOMPARE(layout.page, portrait ? QSizeF(210, 297) : QSizeF(297, 210));
        const Report::Document document =
            Report::layOut(layout, TRecordList::ofRows(kColumns, stampRows(3)));
        QCOMPARE(document.pageCount(), 1);
        std::vector<QRectF> boxes;
        for (const Report::PlacedText &text : document.texts(0))
            if (text.name.startsWith(u"caption"_s))
                boxes.push_back(text.rect);
        QCOMPARE(boxes.size(), size_t(3));
        // Each column is shown at its own width, or at a third of the band when the three together
        // are wider. Equal columns narrowed in proportion stay equal, so 100-wide columns on
        // portrait paper each become a third of the band.
        const double shown = std::min(width, layout.bandWidth() / 3);
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Captions sit side by side from the left margin, each starting where the one before
            // ended.
            QCOMPARE(boxes[i].left(), layout.leftMargin + double(i) * shown);
            QVERIFY(boxes[i].right() <= layout.page.width() - layout.rightMargin);
        }
    }

    // No rows, or no record list at all: no pages, or one without lines where the layout
    // prints even so.
    void noRows_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("printIfEmpty");
        QTest::newRow("empty list") << true << false;
        QTest::newRow("no list") << false << false;
        QTest::newRow("no list, printed even so") << false << true;
    }

    void noRows()
    {
        QFETCH(bool, list);
        QFETCH(bool, printIfEmpty);
        Report::Layout layout = Report::tableLayout(u"Bytteliste"_s, stampColumns(), true);
        layout.printIfEmpty = printIfEmpty;
        // A null record list stands for having no list at all.
        const Report::Document document =
            Report::layOut(layout, list ? TRecordList::ofRows(kColumns, {}) : nullptr);
        QCOMPARE(document.pageCount(), printIfEmpty ? 1 : 0);
        if (printIfEmpty) {
            QStringList bands;
            for (const auto &[name, rect] : document.bands(0))
                bands.append(name);
            // An empty report printed even so has only the title, the column headers and the
            // footer, with no detail or group bands.
            QCOMPARE(bands,
                     (QStringList{u"TitleBand"_s, u"ColumnHeaderBand"_s, u"PageFooterBand"_s}));
        }
    }

    void aFieldTheRowsLackIsRefused()
    {
        const Report::Layout layout = Report::tableLayout(
            u"Mærker"_s, {{u"Motiv"_s, u"Motiv"_s, 40, Report::Alignment::Left}}, true);
        // Motiv is not among `kColumns`, so laying out a column on it must throw rather than print
        // empty cells, even for a single empty row.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Report::layOut(layout, TRecordList::ofRows(kColumns, {{}})));
    }

    // A drawing paints into its own box on the page, at any size of the device, with a point
    // a point on paper.
    void aDrawingFillsItsBox_data()
    {
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<int>("dpi"); // the device's own resolution
        // Pixels per millimetre: 96 / 25.4 ≈ 3.78 for a screen, twice that zoomed, 300 / 25.4 ≈
        // 11.8 for a printer. The image's own resolution is set separately, so zooming changes the
        // scale without changing the dpi.
        QTest::newRow("a screen's page") << 96 / 25.4 << 96;
        QTest::newRow("zoomed in") << 2 * 96 / 25.4 << 96;
        QTest::newRow("a printer's page") << 300 / 25.4 << 300;
    }

    void aDrawingFillsItsBox()
    {
        QFETCH(double, pixelsPerMm);
        QFETCH(int, dpi);
        Report::Layout layout = Report::tableLayout(u"Mærker"_s, stampColumns(), false);
        QRectF given;
        double inchPoints = 0; // a 72 point font's height in the drawing's coordinates
        Report::Printable drawing;
        drawing.name = u"drawing"_s;
        drawing.kind = Report::Printable::Kind::Drawing;
        // In millimetres from the band's left edge and top; the expected rectangle below places it
        // at the left margin plus 20 and the top margin plus 2.
        drawing.left = 20;
        drawing.top = 2;
        drawing.width = 100;
        drawing.height = 12;
        drawing.draw = [&](QPainter &painter, const QRectF &box) {
            given = box;
            // Fills well past the box on every side; only the box itself may turn red, which shows
            // the drawing is clipped to it.
            painter.fillRect(box.adjusted(-50, -50, 50, 50), Qt::red); // clipped to the box
            QFont font;
            font.setPointSizeF(72);
            // Measured on the painter's device, so the answer depends on the device's dots per
            // inch and on the scale the drawing is painted at.
            inchPoints = QFontMetricsF(font, painter.device()).height();
        };
        layout.bands.front().printables.push_back(drawing);
        const Report::Document document =
            Report::layOut(layout, TRecordList::ofRows(kColumns, stampRows(3)));
        QImage page(QSizeF(layout.page * pixelsPerMm).toSize(), QImage::Format_RGB32);
        // Dots per inch converted to dots per metre: 96 / 0.0254 ≈ 3779.5, rounded to 3780.
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        {
            QPainter painter(&page);
            // The painter is ended when this block closes, before the image's pixels are read.
            document.paint(0, painter);
        }
        // An invalid box would mean the drawing was never called.
        QVERIFY(given.isValid());
        // The red box where the printable is, on the page's scale.
        const QRectF expected(QPointF(layout.leftMargin + 20, layout.topMargin + 2) * pixelsPerMm,
                              QSizeF(100, 12) * pixelsPerMm);
        // The bounding rectangle of all pure red pixels, built one pixel at a time.
        QRect red;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) == qRgb(255, 0, 0))
                    red |= QRect(x, y, 1, 1);
        // A pixel of tolerance on each side. QRect's right and bottom are the last pixel inside,
        // hence the + 1 before comparing with the exact edge.
        QVERIFY2(
            std::abs(red.left() - expected.left()) <= 1 &&
                std::abs(red.right() + 1 - expected.right()) <= 1 &&
                std::abs(red.top() - expected.top()) <= 1 &&
                std::abs(red.bottom() + 1 - expected.bottom()) <= 1,
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height())));
        // A 72 point line, an inch high on paper, is as high as an inch of the page in the
        // drawing's coordinates: the box is 100 mm wide.
        const double inchInBox = given.width() / 100 * 25.4;
        // A font's height is its ascent plus descent, usually somewhat more than its point size,
        // so the upper bound allows more room than the lower one.
        QVERIFY2(inchPoints > inchInBox * 0.9 && inchPoints < inchInBox * 1.4,
                 qPrintable(u"%1 against %2"_s.arg(inchPoints).arg(inchInBox)));
    }

    // A drawing that fails fails the page, and leaves the painter as it was, for the preview
    // to paint the page grey with it.
    void aDrawingThatFailsLeavesThePainterAsItWas()
    {
        Report::Layout layout = Report::tableLayout(u"Mærker"_s, stampColumns(), true);
        Report::Printable drawing;
        drawing.kind = Report::Printable::Kind::Drawing;
        drawing.width = drawing.height = 50;
        // Any exception from a drawing must pass out of `paint`.
        drawing.draw = [](QPainter &, const QRectF &) { throw std::runtime_error("no figures"); };
        layout.bands.front().printables.push_back(drawing);
        const Report::Document document =
            Report::layOut(layout, TRecordList::ofRows(kColumns, stampRows(3)));
        // Twice the A4 millimetres in pixels, the size of the image only.
        QImage page(420, 594, QImage::Format_RGB32);
        QPainter painter(&page);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, document.paint(0, painter));
        // No clip and an identity transform: the painter has been restored although the drawing
        // threw.
        QVERIFY(!painter.hasClipping());
        QVERIFY(painter.transform().isIdentity());
    }

    // The preview shows the chart above the list at every zoom, on the page's scale.
    void thePreviewShowsTheChart()
    {
        Report::Layout layout = Report::tableLayout(u"Statistik"_s, stampColumns(), false);
        Charts::placeAboveTable(
            layout,
            {Charts::Chart::Kind::Bars, u"Pr. land"_s, {u"Danmark"_s, u"Grønland"_s}, {2, 4}});
        TReportPreview preview(Report::layOut(layout, TRecordList::ofRows(kColumns, stampRows(9))));
        // The scroll area's widget is the page as drawn, so grabbing it catches the chart at the
        // current zoom.
        QWidget *page = preview.findChild<QScrollArea *>()->widget();
        std::vector<int> lengths;
        for (const double zoom : {1.0, 2.0}) {
            preview.setZoom(zoom);
            const std::vector<PaintedBar> bars = barsIn(page->grab().toImage());
            // Only the chart is drawn in bar colour, so exactly its two bars are found.
            QCOMPARE(bars.size(), size_t(2));
            // Values 2 and 4: the second bar is twice as long as the first, within 2 pixels.
            QVERIFY(std::abs(bars[1].length - 2 * bars[0].length) <= 2);
            lengths.push_back(bars[1].length);
        }
        // Doubling the zoom doubles a bar's length, within 3 pixels.
        QVERIFY2(std::abs(lengths[1] - 2 * lengths[0]) <= 3,
                 qPrintable(u"%1 and %2"_s.arg(lengths[0]).arg(lengths[1])));
    }

    // Every page to a PDF, rows, title and chart readable in it.
    void aListOfRowsInMemoryPrintsToPdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("bars") << int(Charts::Chart::Kind::Bars)
                              << QStringList{u"Danmark"_s, u"Færøerne"_s, u"Grønland"_s};
        QTest::newRow("a line over years")
            << int(Charts::Chart::Kind::Line)
            << QStringList{u"2019"_s, u"2020"_s, u"2021"_s, u"2022"_s};
    }

    void aListOfRowsInMemoryPrintsToPdf()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, labels);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Ønskeliste.pdf"_s);
        Report::Layout layout =
            Report::tableLayout(u"Ønskeliste"_s, stampColumns(), true, u"Land"_s);
        Charts::Chart chart;
        chart.kind = Charts::Chart::Kind(kind);
        chart.title = u"Mærker i samlingen"_s;
        chart.labels = labels;
        chart.values = {12, 30, 7.5, 41};
        // Cut to the number of labels: three bars keep 12, 30 and 7.5, the line keeps all four
        // values.
        chart.values.resize(size_t(labels.size()));
        Charts::placeAboveTable(layout, chart);
        const std::vector<std::vector<QVariant>> rows = stampRows(80);
        const Report::Document document =
            Report::layOut(layout, TRecordList::ofRows(kColumns, rows));
        QVERIFY(document.pageCount() >= 2);
        document.writePdf(path);
        // When the variable names a folder, the PDF is copied there under the data tag, to be
        // looked at by eye.
        if (qEnvironmentVariableIsSet("ALBUMINO_CHART_IMAGES"))
            QFile::copy(path, qEnvironmentVariable("ALBUMINO_CHART_IMAGES") + u"/"_s +
                                  QString::fromUtf8(QTest::currentDataTag()) + u".pdf"_s);
        const QStringList pages = pdfText(path).split(u'\f');
        // At least as many parts as pages, since a form feed after the last page leaves an empty
        // part after it.
        QVERIFY(pages.size() >= document.pageCount());
        const QString all = pages.join(u'\n');
        QVERIFY2(pages.first().contains(u"Ønskeliste"_s), qPrintable(pages.first()));
        QVERIFY2(pages.first().contains(chart.title), qPrintable(pages.first()));
        for (const QString &label : labels)
            QVERIFY2(pages.first().contains(label), qPrintable(label + u"\n"_s + pages.first()));
        // Word boundaries keep "AFA 1" from being found inside "AFA 10" or "AFA 1" followed by
        // another digit.
        for (const std::vector<QVariant> &row : rows)
            QVERIFY2(all.contains(QRegularExpression(u"\\b"_s + row[1].toString() + u"\\b"_s)),
                     qPrintable(row[1].toString()));
        // Each page's footer carries its own page number.
        for (int page = 0; page < document.pageCount(); ++page)
            QVERIFY(pages.at(page).contains(u"Side %1"_s.arg(page + 1)));
    }

    // Bars are as long as their values on one scale, and the chart says each value at its
    // bar's end.
    void barsAreInProportion_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::vector<double>>("values");
        QTest::newRow("1 and 2, a window") << QSize(800, 500) << std::vector<double>{1, 2};
        QTest::newRow("2 and 1, small") << QSize(300, 160) << std::vector<double>{2, 1};
        // Values with fractions, so the chart is painted as amounts.
        QTest::newRow("amounts") << QSize(1024, 600) << std::vector<double>{0.35, 0.7, 1.4};
        QTest::newRow("a zero") << QSize(800, 500) << std::vector<double>{0, 3};
    }

    void barsAreInProportion()
    {
        QFETCH(QSize, size);
        QFETCH(std::vector<double>, values);
        Charts::Chart chart;
        chart.title = u"Mærker pr. land"_s;
        for (size_t i = 0; i < values.size(); ++i)
            chart.labels.append(u"Land %1"_s.arg(i));
        chart.values = values;
        // The chart counts as amounts when any value has a fraction; 0.35 does, 1 and 2 do not.
        chart.amounts = std::any_of(values.begin(), values.end(),
                                    [](double value) { return value != std::floor(value); });
        const QImage image = painted(chart, size);
        if (chart.amounts && qEnvironmentVariableIsSet("ALBUMINO_CHART_IMAGES"))
            image.save(qEnvironmentVariable("ALBUMINO_CHART_IMAGES") + u"/chart-bars.png"_s);
        std::vector<PaintedBar> bars = barsIn(image);
        // A zero has no bar.
        const size_t zeros = size_t(std::count(values.begin(), values.end(), 0.0));
        QCOMPARE(bars.size(), values.size() - zeros);
        const double largest = *std::max_element(values.begin(), values.end());
        const PaintedBar &longest = *std::max_element(
            bars.begin(), bars.end(), [](auto &a, auto &b) { return a.length < b.length; });
        size_t bar = 0;
        for (const double value : values) {
            if (value == 0)
                continue;
            // Scaled to the longest bar found: for values 1 and 2 with the longer bar 300 pixels,
            // the shorter one is expected at 150.
            const double expected = value / largest * longest.length;
            QVERIFY2(std::abs(bars[bar].length - expected) <= 1.5,
                     qPrintable(u"%1 pixels for %2, %3 expected"_s.arg(bars[bar].length)
                                    .arg(value)
                                    .arg(expected)));
            // All bars start from the same axis, so their left pixels match the longest bar's.
            QCOMPARE(bars[bar].left, longest.left); // all from the same axis
            ++bar;
        }
        // The bar under a point, and none between the bars.
        const QRectF box(QPointF(), size);
        for (size_t i = 0; i + 1 < bars.size(); ++i) {
            const QPointF inside(bars[i].left + 1, (bars[i].top + bars[i].bottom) / 2.0);
            // The painted bar i is value i + zeros, since in these rows any zero comes before the
            // values that are painted.
            QCOMPARE(Charts::barAt(box, chart, inside), int(i + zeros));
            const QPointF between(bars[i].left + 1, (bars[i].bottom + bars[i + 1].top) / 2.0);
            // Halfway between one bar's last row and the next bar's first: a point in the gap hits
            // no bar.
            QCOMPARE(Charts::barAt(box, chart, between), -1);
        }
        // The top-left corner lies outside every bar.
        QCOMPARE(Charts::barAt(box, chart, QPointF(1, 1)), -1);
    }

    void aLineRisesWithItsValues()
    {
        Charts::Chart chart;
        chart.kind = Charts::Chart::Kind::Line;
        chart.title = u"Samlingens værdi"_s;
        chart.amounts = true;
        for (int year = 1990; year <= 2024; ++year) {
            chart.labels.append(QString::number(year));
            // Rising values, from 12.5 for 1990 to about 2588 for 2024 (35 to the power 1.5, times
            // 12.5).
            chart.values.push_back(std::pow(year - 1989, 1.5) * 12.5);
        }
        const QImage image = painted(chart, {800, 500});
        if (qEnvironmentVariableIsSet("ALBUMINO_CHART_IMAGES"))
            image.save(qEnvironmentVariable("ALBUMINO_CHART_IMAGES") + u"/chart-line.png"_s);
        // The line's pixels in the left and right quarters: the right ones higher up.
        const auto heightIn = [&](int from, int to) {
            double sum = 0;
            int count = 0;
            for (int x = from; x < to; ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (isBar(image.pixel(x, y))) {
                        sum += y;
                        ++count;
                    }
            return count > 0 ? sum / count : -1.0;
        };
        const double left = heightIn(0, 200);
        const double right = heightIn(600, 800);
        QVERIFY(left > 0 && right > 0);
        // A smaller y is higher in the image, so the right quarter's line must sit at least 100
        // pixels above the left quarter's.
        QVERIFY2(right < left - 100, qPrintable(u"%1 against %2"_s.arg(right).arg(left)));
        // A line chart has no bars to be found under a point.
        QCOMPARE(Charts::barAt(QRectF(0, 0, 800, 500), chart, QPointF(400, 250)), -1);
    }

    // What is shown, and what a screen reader reads: values that cannot be drawn as 0, and
    // more bars than fit summed into the last one.
    void theChartInWords_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<bool>("amounts");
        QTest::addColumn<QStringList>("lines"); // first and last shown
        QTest::addColumn<int>("bars");
        QTest::newRow("counts") << QStringList{u"Danmark"_s, u"Norge"_s}
                                << std::vector<double>{1234, 5} << false
                                << QStringList{u"Danmark: 1.234"_s, u"Norge: 5"_s} << 2;
        QTest::newRow("amounts") << QStringList{u"1950'erne"_s, u"1960'erne"_s}
                                 << std::vector<double>{1234.5, 0.25} << true
                                 << QStringList{u"1950'erne: 1.234,50"_s, u"1960'erne: 0,25"_s}
                                 << 2;
        QTest::newRow("negative, unknown and missing values")
            << QStringList{u"a"_s, u"b"_s, u"c"_s}
            << std::vector<double>{-3, std::numeric_limits<double>::quiet_NaN()} << false
            << QStringList{u"a: 0"_s, u"c: 0"_s} << 3;
        QStringList many;
        std::vector<double> ones;
        for (int i = 0; i < 45; ++i) {
            many.append(u"Land %1"_s.arg(i));
            ones.push_back(1);
        }
        QTest::newRow("more than fit")
            << many << ones << false << QStringList{u"Land 0: 1"_s, u"Andre: 16"_s} << 30;
        QTest::newRow("just as many as fit")
            << many.mid(0, 30) << std::vector<double>(30, 2.0) << false
            << QStringList{u"Land 0: 2"_s, u"Land 29: 2"_s} << 30;
    }

    void theChartInWords()
    {
        QFETCH(QStringList, labels);
        QFETCH(std::vector<double>, values);
        QFETCH(bool, amounts);
        QFETCH(QStringList, lines);
        QFETCH(int, bars);
        Charts::Chart chart;
        chart.labels = labels;
        chart.values = values;
        chart.amounts = amounts;
        // The label of the bar that sums the values beyond those that fit.
        chart.others = u"Andre"_s;
        const QStringList description = Charts::description(chart).split(u'\n');
        // When the variable is set, the chart with 30 bars is saved as an image to be looked at by
        // eye.
        if (bars == 30 && qEnvironmentVariableIsSet("ALBUMINO_CHART_IMAGES"))
            painted(chart, {1024, 700})
                .save(qEnvironmentVariable("ALBUMINO_CHART_IMAGES") + u"/chart-many.png"_s);
        QCOMPARE(description.size(), bars);
        QCOMPARE(description.first(), lines.first());
        QCOMPARE(description.last(), lines.last());
        // The description has one line per shown bar, and `shownBars` agrees with it.
        QCOMPARE(Charts::shownBars(chart), bars);
        // The widget tells a screen reader the same.
        ChartView view;
        chart.title = u"Mærker pr. land"_s;
        view.setChart(chart);
        QCOMPARE(view.accessibleName(), chart.title);
        QCOMPARE(view.accessibleDescription(), description.join(u'\n'));
        // Asks Qt's accessibility layer, which a screen reader uses, rather than only the widget's
        // own properties.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), chart.title);
        QCOMPARE(accessible->text(QAccessible::Description), description.join(u'\n'));
        // Every shown bar is drawn and found.
        const QRectF box(0, 0, 800, 700);
        const std::vector<std::pair<int, double>> rows = rowsOf(box, chart);
        // Every shown bar is found down the middle of the box, in order from 0 at the top,
        // including the summed one.
        QCOMPARE(int(rows.size()), bars);
        for (int i = 0; i < bars; ++i)
            QCOMPARE(rows[size_t(i)].first, i);
    }

    // The chart fills the view at any size, and a click finds its bars at that size.
    void theViewFollowsItsSize()
    {
        ChartView view;
        view.setChart({Charts::Chart::Kind::Bars, u"Pr. årti"_s, {u"1950"_s, u"1960"_s}, {1, 2}});
        std::vector<int> lengths;
        // 1000 × 700 is 2.5 times wider than 400 × 300, so the longer bar must more than double in
        // length.
        for (const QSize size : {QSize(400, 300), QSize(1000, 700)}) {
            view.resize(size);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            view.setCurrentBar(-1); // the bar clicked before is highlighted
            const std::vector<PaintedBar> bars = barsIn(view.grab().toImage());
            QCOMPARE(bars.size(), size_t(2));
            lengths.push_back(bars[1].length);
            QSignalSpy clicked(&view, &ChartView::barClicked);
            // Two pixels inside the second bar's left end, halfway down it: the click must report
            // bar 1 at either size.
            QTest::mouseClick(&view, Qt::LeftButton, {},
                              QPoint(bars[1].left + 2, (bars[1].top + bars[1].bottom) / 2));
            QCOMPARE(clicked.size(), 1);
            // The signal's argument is the index of the bar clicked.
            QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        }
        QVERIFY2(lengths[1] > lengths[0] * 2,
                 qPrintable(u"%1 and %2"_s.arg(lengths[0]).arg(lengths[1])));
    }

    void aBarIsClickedWithTheMouseOrTheKeyboard()
    {
        ChartView view;
        Charts::Chart chart;
        chart.title = u"Mærker pr. land"_s;
        chart.labels = QStringList{u"Danmark"_s, u"Færøerne"_s, u"Grønland"_s};
        chart.values = {3, 1, 2};
        view.setChart(chart);
        view.resize(640, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // StrongFocus lets the view take the focus from both Tab and a click, which the keyboard
        // part below needs.
        QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
        QSignalSpy clicked(&view, &ChartView::barClicked);
        // The bars' rows found through `barAt` on the view's own rectangle, at its current size.
        const std::vector<std::pair<int, double>> rows = rowsOf(view.rect(), chart);
        QCOMPARE(rows.size(), size_t(3));
        const int x = view.width() / 2;
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(x, qRound(rows[1].second)));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.takeFirst().at(0).toInt(), 1);
        // A click also makes the bar clicked the current one.
        QCOMPARE(view.currentBar(), 1);
        // Between two bars, and with the other button: nothing.
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          QPoint(x, qRound((rows[1].second + rows[2].second) / 2)));
        QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(x, qRound(rows[2].second)));
        QCOMPARE(clicked.size(), 0);
        // Pressed on one bar, released on another: no click.
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(x, qRound(rows[0].second)));
        // A press and a release on different bars must not count as a click on either.
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(x, qRound(rows[2].second)));
        QCOMPARE(clicked.size(), 0);

        // The keyboard: from the highlighted bar down, up and to the ends.
        view.setFocus();
        view.setCurrentBar(-1);
        // Return with no current bar chooses nothing.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(clicked.size(), 0); // no bar chosen yet
        // Each key with the bar it highlights.
        const std::pair<Qt::Key, int> keys[] = {
            {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
            {Qt::Key_Up, 1},   {Qt::Key_Home, 0}, {Qt::Key_End, 2}};
        for (const auto &[key, current] : keys) {
            QTest::keyClick(&view, key);
            QCOMPARE(view.currentBar(), current);
        }
        // Space clicks the current bar 2; after Up, Enter clicks bar 1, so both keys click.
        QTest::keyClick(&view, Qt::Key_Space);
        QTest::keyClick(&view, Qt::Key_Up);
        QTest::keyClick(&view, Qt::Key_Enter);
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);
        QCOMPARE(clicked.at(1).at(0).toInt(), 1);
        // The highlighted bar is drawn in another colour: one bar less in the bars' colour.
        view.clearFocus();
        // Bar 1 is still current, so it is drawn in another colour and only the other two bars are
        // found.
        QCOMPARE(barsIn(view.grab().toImage()).size(), size_t(2));
        // A new chart starts with none highlighted.
        view.setChart(chart);
        QCOMPARE(view.currentBar(), -1);
    }
};

// Creates the application and runs every test slot of `TestCharts` in turn.
QTEST_MAIN(TestCharts)

#include "tst_charts.moc"
