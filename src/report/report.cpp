/*
 * Turns a Layout of bands and printables, measured in millimetres, into a Document that can paint,
 * print or save its pages. layOut reads the records once, resolves each data printable's fields
 * into DataSource indices, and settles the pages: fixed row counts per page, or an explicit first
 * row per page when group lines split the rows. placedBands stacks a page's bands from the top
 * margin and pins the footer, and texts, bands and paint all walk that list. MaskFormat writes
 * numbers by a picture mask, and tableLayout builds a ready column layout.
 */
#include "report.h"

#include "files/replacefile.h"
#include "store/field.h"
#include "store/numbertext.h"
#include "store/recordlist.h"
#include "store/table.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QUuid>
#include <QVarLengthArray>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace Report {

namespace {

constexpr double kMillimetresPerPoint = 25.4 / 72;

QFont qtFont(const Font &font, double points)
{
    QFont qt(font.family);
    qt.setPointSizeF(points);
    qt.setBold(font.bold);
    return qt;
}

// Text widths for the page model: measured at 72 dots per inch, where a dot is a point.
double textWidthMm(const Font &font, const QString &text)
{
    // Built once, on the first call: a 1×1 image at 72 dots per inch (round(72 / 0.0254) = 2835
    // dots per metre), so its font metrics come out in points on any machine.
    static QImage reference = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return QFontMetricsF(qtFont(font, font.points), &reference).horizontalAdvance(text) *
           kMillimetresPerPoint;
}

bool isData(const Printable &printable)
{
    return printable.kind == Printable::Kind::Field ||
           printable.kind == Printable::Kind::Expression;
}

// The box a printable takes in its band, in millimetres from the band's top left corner.
QRectF boxOf(const Printable &printable, const QString &text, double bandWidth)
{
    const double width = printable.autoWidth ? textWidthMm(printable.font, text) : printable.width;
    double left = printable.left;
    // BandCentre ignores left and centres the box: in a 186 mm band a 20 mm text starts at 83 mm.
    // RightEdge keeps the right end at left + width, so longer text grows leftwards.
    if (printable.anchor == Printable::Anchor::BandCentre)
        left = (bandWidth - width) / 2;
    else if (printable.anchor == Printable::Anchor::RightEdge)
        left = printable.left + printable.width - width;
    return {left, printable.top, width, printable.height};
}

} // namespace

Printable *Layout::printable(const QString &name)
{
    for (Band &band : bands)
        for (Printable &printable : band.printables)
            if (printable.name == name)
                return &printable;
    return nullptr;
}

const Band *Layout::band(Band::Kind kind) const
{
    for (const Band &band : bands)
        if (band.kind == kind)
            return &band;
    return nullptr;
}

Document::Document(Layout layout) : m_layout(std::move(layout)) {}

// data is a cursor shared by one band's printables: each Field or Expression takes the band's next
// value, in the printable order layOut built the sources in. A band placed without values (title,
// header, footer) gives its data printables empty text.
QString Document::textOf(const Printable &printable, const PlacedBand &band, size_t &data,
                         int page) const
{
    switch (printable.kind) {
    case Printable::Kind::Label:
        return printable.text;
    case Printable::Kind::Drawing:
        return {};
    case Printable::Kind::ReportTitle:
        return m_layout.title;
    case Printable::Kind::PageNumber:
        return u"Side "_s + QString::number(page + 1);
    case Printable::Kind::Field:
    case Printable::Kind::Expression:
        return data < band.data.size() ? band.data[data++] : QString();
    }
    return {};
}

// A source with a value index shows the product of two fields through its mask: quantity 3 and
// price 2.5 under mask "0.00" give 7.5 written with two decimals.
std::vector<QString> Document::dataOf(const std::vector<DataSource> &sources, int row) const
{
    std::vector<QString> data;
    data.reserve(sources.size());
    for (const DataSource &source : sources) {
        if (source.value < 0) {
            data.push_back(m_records->text(row, source.field));
            continue;
        }
        // Empty fields count as 0.
        data.push_back(source.format.format(m_records->number(row, source.field) *
                                            m_records->number(row, source.value)));
    }
    return data;
}

// The half-open row range of a page. With 44 rows on the first page, 46 on later ones and 100
// records, pages 0, 1 and 2 hold rows 0–43, 44–89 and 90–99.
std::pair<int, int> Document::rowsOf(int page) const
{
    const int count = m_records->count();
    if (!m_pageStarts.empty()) {
        const size_t next = size_t(page) + 1;
        return {m_pageStarts[size_t(page)],
                next < m_pageStarts.size() ? m_pageStarts[next] : count};
    }
    const int first = page == 0 ? 0 : m_firstPageRows + (page - 1) * m_pageRows;
    return {first, std::min(count, page == 0 ? m_firstPageRows : first + m_pageRows)};
}

// Throws std::out_of_range for a page outside the document. The title goes on the first page only
// and the column header on every page, each band directly below the one before.
std::vector<Document::PlacedBand> Document::placedBands(int page) const
{
    if (page < 0 || page >= m_pageCount)
        throw std::out_of_range("the report has no such page");
    std::vector<PlacedBand> placed;
    double y = m_layout.topMargin;
    const auto place = [&](int band, std::vector<QString> data = {}) {
        placed.push_back({band, y, std::move(data)});
        y += m_layout.bands[size_t(band)].height;
    };
    if (m_title >= 0 && page == 0)
        place(m_title);
    if (m_header >= 0)
        place(m_header);
    if (m_detail >= 0 && m_records) {
        const auto [first, last] = rowsOf(page);
        for (int row = first; row < last; ++row) {
            // A group line also heads each page's first row, so a group carried over from the
            // previous page is named again.
            if (m_group >= 0 && (row == first || m_groupBegins[size_t(row)]))
                place(m_group, dataOf(m_groupSources, row));
            place(m_detail, dataOf(m_sources, row));
        }
    }
    if (m_footer >= 0) {
        // The footer does not follow the details: its bottom is set on the bottom margin, however
        // far the details reach.
        y = m_layout.page.height() - m_layout.bottomMargin -
            m_layout.bands[size_t(m_footer)].height;
        place(m_footer);
    }
    return placed;
}

std::vector<PlacedText> Document::texts(int page) const
{
    std::vector<PlacedText> placed;
    for (const PlacedBand &band : placedBands(page)) {
        const Band &layout = m_layout.bands[size_t(band.band)];
        size_t data = 0;
        for (const Printable &printable : layout.printables) {
            const QString text = textOf(printable, band, data, page);
            const QRectF box = boxOf(printable, text, m_layout.bandWidth())
                                   .translated(m_layout.leftMargin, band.top);
            placed.push_back({printable.name, text, box});
        }
    }
    return placed;
}

std::vector<std::pair<QString, QRectF>> Document::bands(int page) const
{
    std::vector<std::pair<QString, QRectF>> placed;
    for (const PlacedBand &band : placedBands(page)) {
        const Band &layout = m_layout.bands[size_t(band.band)];
        placed.emplace_back(layout.name, QRectF(m_layout.leftMargin, band.top, m_layout.bandWidth(),
                                                layout.height));
    }
    return placed;
}

void Document::paint(int page, QPainter &painter) const
{
    const QPaintDevice *device = painter.device();
    // Each axis is scaled on its own from the page's millimetres to the device's full size: 210 mm
    // across 2480 pixels gives about 11.8 pixels per millimetre.
    const double xScale = device->width() / m_layout.page.width(); // device pixels per mm
    const double yScale = device->height() / m_layout.page.height();
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF(mm.x() * xScale, mm.y() * yScale, mm.width() * xScale, mm.height() * yScale);
    };
    // Point sizes at the page's scale, whatever the device's own resolution.
    const double fontScale = yScale * 25.4 / device->logicalDpiY();

    // The records first: a page that cannot be read leaves the painter as it was.
    const std::vector<PlacedBand> bands = placedBands(page);
    // Saved so that the pen, font and clips set below do not outlive the call.
    painter.save();
    painter.fillRect(QRectF(0, 0, device->width(), device->height()), Qt::white);
    for (const PlacedBand &band : bands) {
        const Band &layout = m_layout.bands[size_t(band.band)];
        const QRectF bandRect =
            toDevice(QRectF(m_layout.leftMargin, band.top, m_layout.bandWidth(), layout.height));
        painter.fillRect(bandRect, layout.background);
        if (layout.frame) {
            painter.setPen(QPen(Qt::black, std::max(1.0, 0.2 * xScale)));
            painter.drawRect(bandRect);
        }
        size_t data = 0;
        for (const Printable &printable : layout.printables) {
            const QString text = textOf(printable, band, data, page);
            // At real size on a 300-dpi printer yScale ≈ 11.81 px/mm and fontScale = 11.81 × 25.4
            // / 300 = 1; a page drawn at half its real size gets 0.5, so 10 pt is set at 5 pt.
            const QFont font = qtFont(printable.font, printable.font.points * fontScale);
            QRectF box = toDevice(boxOf(printable, text, m_layout.bandWidth())
                                      .translated(m_layout.leftMargin, band.top));
            if (printable.white)
                painter.fillRect(box, Qt::white);
            if (printable.kind == Printable::Kind::Drawing) {
                if (!printable.draw || box.isEmpty() || fontScale <= 0)
                    continue;
                // In the coordinates of the device at the page's real size.
                painter.save();
                painter.setClipRect(box);
                // Scaling by fontScale and dividing the box by it hands the callback a box
                // measured as the device would measure it at the page's real size, so point-sized
                // text keeps its proportion to the box on a small preview.
                painter.scale(fontScale, fontScale);
                try {
                    printable.draw(painter,
                                   QRectF(box.topLeft() / fontScale, box.size() / fontScale));
                } catch (...) {
                    // The painter as it was, for the page that is not drawn.
                    painter.restore();
                    painter.restore();
                    throw;
                }
                painter.restore();
                continue;
            }
            if (text.isEmpty())
                continue;
            painter.setFont(font);
            painter.setPen(printable.font.colour);
            const Qt::Alignment horizontal =
                printable.alignment == Alignment::Centre  ? Qt::AlignHCenter
                : printable.alignment == Alignment::Right ? Qt::AlignRight
                                                          : Qt::AlignLeft;
            // Auto-width text is measured again on this device rather than taken from the 72-dpi
            // model, and TextDontClip lets it run past its box.
            if (printable.autoWidth) {
                // A box that follows its text: measured on this device, placed by its anchor.
                const double width = QFontMetricsF(font, device).horizontalAdvance(text);
                if (printable.anchor == Printable::Anchor::BandCentre)
                    box = QRectF(bandRect.center().x() - width / 2, box.y(), width, box.height());
                else if (printable.anchor == Printable::Anchor::RightEdge)
                    box = QRectF(box.right() - width, box.y(), width, box.height());
                else
                    box.setWidth(width);
                painter.drawText(box, int(horizontal | Qt::AlignTop) | Qt::TextDontClip, text);
                continue;
            }
            // A fixed box: the text wraps inside it, and lines that do not fit whole are left
            // out; the last line shown then ends in "…", as does a line too wide for the box.
            QTextLayout lines(text, font, const_cast<QPaintDevice *>(device));
            QTextOption option(horizontal);
            option.setWrapMode(printable.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            lines.setTextOption(option);
            lines.beginLayout();
            double height = 0;
            int fitting = 0;
            for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
                line.setLineWidth(box.width());
                // The first line is always placed, even when taller than the box; later lines stop
                // once one would pass the box's bottom by more than half a device pixel.
                if (height + line.height() > box.height() + 0.5 && height > 0)
                    break;
                line.setPosition(QPointF(0, height));
                height += line.height();
                ++fitting;
            }
            lines.endLayout();
            // Only the lines that fit are drawn: the one that did not is still in the layout,
            // at the top of the box.
            const bool cut = fitting < lines.lineCount();
            const QFontMetricsF metrics(font, device);
            painter.save();
            painter.setClipRect(box);
            for (int i = 0; i < fitting; ++i) {
                const QTextLine line = lines.lineAt(i);
                const bool last = i == fitting - 1;
                // A line is drawn as laid out unless it is the last one shown of a cut text, or
                // wider than the box (no wrapping, or an unbreakable word); those are redrawn
                // elided.
                if (!(last && cut) && line.naturalTextWidth() <= box.width() + 0.5) {
                    line.draw(&painter, box.topLeft());
                    continue;
                }
                // The rest of the text from this line on, shortened to the box with "…".
                const QString rest =
                    last && cut ? text.mid(line.textStart()).simplified()
                                : text.mid(line.textStart(), line.textLength()).simplified();
                // For the last line of a cut text the rest runs to the text's end, so the "…"
                // stands for all that was left out; simplified() folds line breaks into spaces
                // first.
                painter.drawText(
                    QRectF(box.left(), box.top() + line.y(), box.width(), line.height()),
                    int(horizontal | Qt::AlignTop),
                    metrics.elidedText(rest, Qt::ElideRight, box.width()));
            }
            painter.restore();
        }
    }
    painter.restore();
}

void Document::print(QPrinter &printer) const
{
    if (m_pageCount == 0)
        return;
    // Full-page mode makes the device cover the whole sheet, as paint() maps the page's
    // millimetres onto the device's full width and height.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer cannot be started.");
    // The range is 1-based with 0 for no limit: from 2 to 9 in a 5-page document prints pages 1 to
    // 4 here; a start beyond the last page prints nothing.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last =
        printer.toPage() > 0 ? std::min(printer.toPage(), pageCount()) - 1 : pageCount() - 1;
    // A printer that makes copies itself gets the range once; otherwise the range is painted
    // copyCount times in a row.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    bool firstSheet = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            if (!firstSheet)
                printer.newPage();
            firstSheet = false;
            paint(page, painter);
        }
    }
    painter.end();
}

// Writes a hidden file beside the target, named from a dot, the target's name and eight characters
// of a new UUID, and puts it in the target's place only once complete; each failure removes it and
// throws.
void Document::writePdf(const QString &path) const
{
    const QFileInfo target(path);
    const QString partial =
        target.dir().filePath(u'.' + target.fileName() + u"-"_s +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    const auto cannot = [&](const QString &why) {
        QFile::remove(partial);
        return std::runtime_error(
            u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(path), why).toStdString());
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partial);
    // The paper is always A4, turned to landscape when the layout's page is wider than high.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(m_layout.page.width() > m_layout.page.height()
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    printer.setDocName(title());
    printer.setCreator(QCoreApplication::applicationName());
    printer.setFontEmbeddingEnabled(true);
    {
        // The folder must take a file at all: the printer itself says nothing when it cannot.
        QFile probe(partial);
        if (!probe.open(QIODevice::WriteOnly))
            throw cannot(probe.errorString());
    }
    try {
        print(printer);
    } catch (const std::exception &) {
        throw cannot(u"the pages cannot be drawn"_s);
    }
    // A PDF ends with its trailer; one cut short (a full disk) does not.
    QFile written(partial);
    // The last 32 bytes must hold "%%EOF"; a file shorter than that fails too.
    if (!written.open(QIODevice::ReadOnly) || written.size() < 32 ||
        !written.seek(written.size() - 32) || !written.read(32).contains("%%EOF"))
        throw cannot(u"the file is not complete"_s);
    written.close();
    // An empty text means the target was replaced; anything else is the reason it was not.
    const QString refused = Files::replaceFile(partial, path);
    if (!refused.isEmpty())
        throw cannot(refused);
}

namespace {

// The fields a layout's detail and group bands read.
QStringList fieldsOf(const Layout &layout)
{
    QStringList fields;
    for (const Band &band : layout.bands) {
        if (band.kind != Band::Kind::Detail && band.kind != Band::Kind::GroupHeader)
            continue;
        for (const Printable &printable : band.printables)
            if (isData(printable)) {
                fields.append(printable.field);
                if (printable.kind == Printable::Kind::Expression)
                    fields.append(printable.valueField);
            }
        if (band.kind == Band::Kind::GroupHeader)
            fields.append(band.groupField);
    }
    return fields;
}

} // namespace

// An empty table without printIfEmpty is not read at all. Otherwise controls are disabled while
// the table is moved to its first row and read, and enabled again even when reading throws; the
// table is left on its last row.
Document layOut(const Layout &layout, TTable &table)
{
    if (table.IsEmpty() && !layout.printIfEmpty)
        return Document(layout);
    std::shared_ptr<TRecordList> records;
    table.DisableControls();
    try {
        table.First();
        records = table.recordList(fieldsOf(layout));
        table.Last();
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    return layOut(layout, std::move(records));
}

Document layOut(const Layout &layout, std::shared_ptr<TRecordList> records)
{
    Document document(layout);
    if (!records) // no rows, with every field the layout reads
        records = TRecordList::ofRows(fieldsOf(layout), {});
    // With no rows and no printIfEmpty the document keeps no records and none of the band indices
    // set below.
    if (records->count() == 0 && !layout.printIfEmpty)
        return document;
    const auto indexOf = [&](Band::Kind kind) {
        for (size_t i = 0; i < layout.bands.size(); ++i)
            if (layout.bands[i].kind == kind)
                return int(i);
        return -1;
    };
    document.m_title = indexOf(Band::Kind::Title);
    document.m_header = indexOf(Band::Kind::ColumnHeader);
    document.m_detail = indexOf(Band::Kind::Detail);
    document.m_footer = indexOf(Band::Kind::PageFooter);
    const auto heightOf = [&](int band) {
        return band >= 0 ? layout.bands[size_t(band)].height : 0.0;
    };
    const double footerTop =
        layout.page.height() - layout.bottomMargin - heightOf(document.m_footer);

    // How many details a page takes below its title and header. A detail is placed on a new
    // page even where it does not fit, so later pages take one at least; the first page may
    // take none and leave its records to the next.
    const double detailHeight = heightOf(document.m_detail);
    // A detail height of 0 or less means any number fit. Top margin 12, title 16 and header 7 put
    // the first detail at 35 mm; with footerTop 277 and 5.5 mm details, 44 fit there (35 + 44 ×
    // 5.5 = 277) and 46 on later pages.
    const auto detailsBelow = [&](double y) {
        int count = 0;
        if (detailHeight <= 0)
            return std::numeric_limits<int>::max();
        for (; y + detailHeight <= footerTop + 1e-6; y += detailHeight)
            ++count;
        return count;
    };
    const double firstTop =
        layout.topMargin + heightOf(document.m_title) + heightOf(document.m_header);
    document.m_firstPageRows = detailsBelow(firstTop);
    // At least one row on later pages, so the page count division below never divides by zero.
    document.m_pageRows = std::max(1, detailsBelow(layout.topMargin + heightOf(document.m_header)));

    // The fields of the detail band: only these are read.
    struct Wanted
    {
        QString field;
        QString value;
        QString mask;
    };
    // A band's data printables in printable order, the order textOf consumes values in; an empty
    // value marks a plain field.
    const auto wantedOf = [&](int band) {
        std::vector<Wanted> wanted;
        if (band >= 0)
            for (const Printable &printable : layout.bands[size_t(band)].printables)
                if (isData(printable)) {
                    const bool expression = printable.kind == Printable::Kind::Expression;
                    wanted.push_back({printable.field,
                                      expression ? printable.valueField : QString(),
                                      printable.mask});
                }
        return wanted;
    };
    const std::vector<Wanted> wanted = wantedOf(document.m_detail);
    // Groups are printed between details only.
    const int group = document.m_detail >= 0 ? indexOf(Band::Kind::GroupHeader) : -1;
    const std::vector<Wanted> groupWanted = wantedOf(group);
    // Every field a read band names must exist; a missing one throws std::invalid_argument naming
    // it.
    for (const QString &field : fieldsOf(layout))
        if (records->fieldIndex(field) < 0)
            throw std::invalid_argument(u"The rows have no field %1."_s.arg(field).toStdString());
    document.m_records = std::move(records);
    const auto sourcesOf = [&](const std::vector<Wanted> &wantedData) {
        std::vector<Document::DataSource> sources;
        for (const Wanted &data : wantedData)
            sources.push_back(
                {document.m_records->fieldIndex(data.field),
                 data.value.isEmpty() ? -1 : document.m_records->fieldIndex(data.value),
                 MaskFormat(data.mask)});
        return sources;
    };
    document.m_sources = sourcesOf(wanted);
    // Without a detail band there are no rows, so the report is one page of title, header and
    // footer.
    const int rows = document.m_detail >= 0 ? document.m_records->count() : 0;

    if (group >= 0) {
        // Where each group begins; a report of one group prints none.
        const int field = document.m_records->fieldIndex(layout.bands[size_t(group)].groupField);
        std::vector<bool> begins(static_cast<size_t>(rows));
        bool several = false;
        QString previous;
        // A row begins a group when its group field's text differs from the row above; several
        // turns true only when a row after the first begins one.
        for (int row = 0; row < rows; ++row) {
            QString value = document.m_records->text(row, field);
            begins[size_t(row)] = row == 0 || value != previous;
            several = several || (row > 0 && begins[size_t(row)]);
            previous = std::move(value);
        }
        if (several) {
            // Each page from its first record, with a group line above it and wherever a
            // group begins; a group line is never left at a page's foot without its detail.
            const double groupHeight = heightOf(group);
            const double laterTop = layout.topMargin + heightOf(document.m_header);
            std::vector<int> starts{0};
            double y = firstTop;
            int onPage = 0;
            for (int row = 0; row < rows; ++row) {
                double need = detailHeight + (onPage == 0 || begins[size_t(row)] ? groupHeight : 0);
                // A row that does not fit starts a new page, unless it would be the first on a
                // page after the first: there it stays even when too tall, so no run of empty
                // pages follows. The new page repeats the group line, so need includes it.
                if (y + need > footerTop + 1e-6 && (onPage > 0 || starts.size() == 1)) {
                    starts.push_back(row);
                    y = laterTop;
                    onPage = 0;
                    need = detailHeight + groupHeight;
                }
                y += need;
                ++onPage;
            }
            document.m_group = group;
            document.m_groupSources = sourcesOf(groupWanted);
            document.m_groupBegins = std::move(begins);
            document.m_pageStarts = std::move(starts);
            document.m_pageCount = int(document.m_pageStarts.size());
            return document;
        }
    }
    const int later = std::max(0, rows - document.m_firstPageRows);
    // Ceiling division of the rows after the first page: 100 rows at 44 and 46 a page give 1 + (56
    // + 45) / 46 = 3 pages; no rows still give one.
    document.m_pageCount = 1 + (later + document.m_pageRows - 1) / document.m_pageRows;
    return document;
}

// Everything before the first '#' or '0' is the prefix; each character after '.' counts as a
// decimal, each '0' before it as a digit always shown, and a ',' there turns on grouping. "Nr.
// #,##0.00" gives prefix "Nr. ", two decimals, one forced digit and grouping.
MaskFormat::MaskFormat(const QString &mask)
{
    const qsizetype firstDigit = [&] {
        for (qsizetype i = 0; i < mask.size(); ++i)
            if (mask[i] == u'#' || mask[i] == u'0')
                return i;
        return mask.size();
    }();
    m_prefix = mask.left(firstDigit);
    const QStringView pattern = QStringView(mask).mid(firstDigit);
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView integerPattern = point < 0 ? pattern : pattern.left(point);
    m_decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    m_forcedDigits = int(integerPattern.count(u'0'));
    m_grouped = integerPattern.contains(u',');
    const QLocale locale;
    m_groupSeparator = locale.groupSeparator();
    m_decimalPoint = locale.decimalPoint();
}

QString MaskFormat::format(double value) const
{
    if (!std::isfinite(value))
        return m_prefix + QString::number(value);
    const NumberText::RoundedDigits rounded = NumberText::roundedDigits(value, m_decimals);
    const char *digits = rounded.digits.data();
    // The integer part without leading zeros, then padded to the forced digits.
    int first = 0;
    // Zeros are dropped only while more integer digits remain than the mask forces.
    while (first < rounded.integerDigits && digits[first] == '0' &&
           rounded.integerDigits - first > m_forcedDigits)
        ++first;
    const int integerDigits = rounded.integerDigits - first;
    const int padding = std::max(0, m_forcedDigits - integerDigits);
    const int shown = integerDigits + padding;

    // Written into a buffer and made a text once: the one allocation of the text.
    QVarLengthArray<QChar, 48> text;
    text.append(m_prefix.constData(), m_prefix.size());
    // A value that rounds to nothing shows no sign.
    if (value < 0 && !rounded.zero)
        text.append(u'-');
    for (int i = 0; i < shown; ++i) {
        // A separator goes before digit i when the digits from i to the end number a multiple of
        // three: 1234567 becomes 1,234,567 where the locale groups with commas.
        if (m_grouped && i > 0 && (shown - i) % 3 == 0)
            text.append(m_groupSeparator.constData(), m_groupSeparator.size());
        text.append(i < padding ? QChar(u'0') : QChar(QLatin1Char(digits[first + i - padding])));
    }
    if (m_decimals > 0) {
        text.append(m_decimalPoint.constData(), m_decimalPoint.size());
        // The decimals follow the integer digits in rounded.digits; 1234.5 under "Nr. #,##0.00" is
        // read as 123450 and written "Nr. 1,234.50" where the locale uses comma and point.
        for (int i = 0; i < m_decimals; ++i)
            text.append(QChar(QLatin1Char(digits[rounded.integerDigits + i])));
    }
    return QString(text.constData(), text.size());
}

QString formatMask(double value, const QString &mask)
{
    return MaskFormat(mask).format(value);
}

// A4 in millimetres with 12 mm margins: a title with today's date at the right, a grey column
// header, an optional group header, one detail row per record and a centred page number in the
// footer.
Layout tableLayout(const QString &title, const std::vector<Column> &columns, bool portrait,
                   const QString &groupField)
{
    Layout layout;
    layout.page = portrait ? QSizeF(210, 297) : QSizeF(297, 210);
    layout.leftMargin = layout.rightMargin = 12;
    layout.topMargin = layout.bottomMargin = 12;
    layout.title = title;
    const double width = layout.bandWidth();
    const auto font = [](double points, bool bold) {
        Font font;
        font.points = points;
        font.bold = bold;
        return font;
    };
    const auto text = [](QString name, Printable::Kind kind, double left, double top,
                         double boxWidth, double height, Font font = {}) {
        Printable printable;
        printable.name = std::move(name);
        printable.kind = kind;
        printable.left = left;
        printable.top = top;
        printable.width = boxWidth;
        printable.height = height;
        printable.font = std::move(font);
        return printable;
    };

    Band titleBand{u"TitleBand"_s, Band::Kind::Title, 16, Qt::white, false, {}, {}};
    titleBand.printables.push_back(
        text(u"title"_s, Printable::Kind::ReportTitle, 0, 1, width * 0.75, 9, font(16, true)));
    Printable date = text(u"date"_s, Printable::Kind::Label, width * 0.75, 3, width * 0.25, 6);
    // The date is fixed when the layout is built, not when it is printed.
    date.text = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    date.alignment = Alignment::Right;
    titleBand.printables.push_back(std::move(date));
    layout.bands.push_back(std::move(titleBand));

    // Columns wider than the paper together are narrowed in proportion: none is printed
    // off the page's edge.
    double total = 0;
    for (const Column &column : columns)
        total += std::max(0.0, column.width);
    // Negative widths count as 0. In a 186 mm band, columns of 100, 80 and 60 mm are scaled by 186
    // / 240 = 0.775 to 77.5, 62 and 46.5 mm.
    const double narrowing = total > width ? width / total : 1.0;
    Band header{
        u"ColumnHeaderBand"_s, Band::Kind::ColumnHeader, 7, QColor(230, 230, 230), false, {}, {}};
    Band detail{u"DetailBand"_s, Band::Kind::Detail, 5.5, Qt::white, false, {}, {}};
    double left = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &column = columns[i];
        const double columnWidth = std::max(0.0, column.width) * narrowing;
        // A little space between neighbouring columns.
        const double inner = std::max(0.0, columnWidth - 1.5);
        Printable caption = text(u"caption %1"_s.arg(i), Printable::Kind::Label, left, 1.2, inner,
                                 5, font(9, true));
        caption.text = column.caption;
        caption.alignment = column.alignment;
        header.printables.push_back(std::move(caption));
        Printable field = text(u"field %1"_s.arg(i), Printable::Kind::Field, left, 0.8, inner, 4.5,
                               font(9, false));
        field.field = column.field;
        field.alignment = column.alignment;
        detail.printables.push_back(std::move(field));
        left += columnWidth;
    }
    layout.bands.push_back(std::move(header));
    if (!groupField.isEmpty()) {
        Band group{
            u"GroupHeaderBand"_s, Band::Kind::GroupHeader, 8, Qt::white, false, {}, groupField};
        Printable name = text(u"group"_s, Printable::Kind::Field, 0, 2, width, 5.5, font(10, true));
        name.field = groupField;
        group.printables.push_back(std::move(name));
        layout.bands.push_back(std::move(group));
    }
    layout.bands.push_back(std::move(detail));

    Band footer{u"PageFooterBand"_s, Band::Kind::PageFooter, 8, Qt::white, false, {}, {}};
    // Width 0 with autoWidth: the box takes its text's width, centred in the band.
    Printable page = text(u"page"_s, Printable::Kind::PageNumber, 0, 2, 0, 5);
    page.autoWidth = true;
    page.anchor = Printable::Anchor::BandCentre;
    footer.printables.push_back(std::move(page));
    layout.bands.push_back(std::move(footer));
    return layout;
}

} // namespace Report
