#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class TRecordList;
class TTable;

// A banded list report over one table's records, or over rows held in memory, laid out in
// millimetres: a title band once at the top of the first page, a column header band at the
// top of every page, one detail band per record, a page footer band at the bottom of every
// page. A group header band, where the
// layout has one, names the group of the details below it. Laying out takes the table's
// records as it shows them; painting lays out any page from them and draws it on any device.
//
// A text longer than its fixed box wraps inside it; when even so it does not fit, the last
// line that fits ends in "…", so a shortened value never passes for another ("100 øre" must
// not print as "100").
namespace Report {

enum class Alignment
{
    Left,
    Centre,
    Right,
};

struct Font
{
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    QColor colour = Qt::black;
};

struct Printable
{
    enum class Kind
    {
        Label,      // fixed text
        Field,      // the field's text of the current record
        Expression, // count field × currency field, formatted by a mask
        ReportTitle,
        PageNumber, // "Side " and the page number
        Drawing,    // painted by `draw`
    };
    enum class Anchor
    {
        Left,       // at `left`
        BandCentre, // the box centred on the band
        RightEdge,  // its right edge at `left` + `width`
    };
    QString name;
    Kind kind = Kind::Label;
    QString text;       // a label's caption
    QString field;      // a field, or an expression's count field
    QString valueField; // an expression's currency field
    QString mask;       // an expression's display mask
    double left = 0, top = 0, width = 0, height = 0;
    bool autoWidth = false; // the width follows the text
    Anchor anchor = Anchor::Left;
    Alignment alignment = Alignment::Left;
    bool wordWrap = false;
    bool white = false; // a white box rather than transparent
    Font font;
    // A drawing's painting, inside `box` (clipped to it). The painter's coordinates are the
    // device's as at the page's real size, so that a point size there is a point on paper and
    // a drawing looks the same on screen at any zoom, on a printer and in a PDF.
    std::function<void(QPainter &painter, const QRectF &box)> draw;
};

struct Band
{
    enum class Kind
    {
        Title,
        ColumnHeader,
        GroupHeader, // before a detail whose `groupField` differs from the one above it, and
                     // before the first detail of every page; only in a report whose records
                     // hold more than one group
        Detail,
        PageFooter,
    };
    QString name;
    Kind kind;
    double height;
    QColor background = Qt::white;
    bool frame = false;
    std::vector<Printable> printables;
    QString groupField; // a group header's
};

struct Layout
{
    QSizeF page{297, 210}; // A4 landscape
    double topMargin = 10, bottomMargin = 10, leftMargin = 5, rightMargin = 5;
    QString title;
    bool printIfEmpty = false;
    std::vector<Band> bands;

    Printable *printable(const QString &name);
    const Band *band(Band::Kind kind) const;
    double bandWidth() const { return page.width() - leftMargin - rightMargin; }
};

// A display mask taken apart once, with the locale's separators, for formatting many values
// as formatMask does.
class MaskFormat
{
public:
    explicit MaskFormat(const QString &mask = {});
    QString format(double value) const;

private:
    QString m_prefix;
    int m_decimals = 0;
    int m_forcedDigits = 0;
    bool m_grouped = false;
    QString m_groupSeparator;
    QString m_decimalPoint;
};

// One printable as placed on a page.
struct PlacedText
{
    QString name;
    QString text;
    QRectF rect; // millimetres from the page's top left corner
};

// The pages of a report. Every band has a fixed height, so the pages follow from the number
// of records alone, and where groups are printed from where the groups begin; each page is
// laid out from the records when it is shown or printed, and the document holds no more than
// the records' keys (and a mark per record where groups are printed), whatever the number of
// pages. Rows held in memory are shared with the record list that holds them.
class Document
{
public:
    Document() = default;
    explicit Document(Layout layout);

    const Layout &layout() const { return m_layout; }
    int pageCount() const { return m_pageCount; }
    QString title() const { return m_layout.title; }
    // Every printable of a page, band by band from the top.
    std::vector<PlacedText> texts(int page) const;
    // The bands of a page with their rectangles, from the top.
    std::vector<std::pair<QString, QRectF>> bands(int page) const;

    // Draws page `page` (from 0) to fill the painter's device, which stands for a page of
    // the report's paper.
    void paint(int page, QPainter &painter) const;
    // Prints the pages in the printer's page range (all when none), with its copies.
    void print(QPrinter &printer) const;
    // Writes every page, as printed, to a PDF file at `path` (A4, fonts embedded). The file
    // is written beside it under another name and takes its name only when complete, so a
    // failure leaves an earlier file of that name as it was, and nothing else.
    void writePdf(const QString &path) const;

private:
    friend Document layOut(const Layout &layout, std::shared_ptr<TRecordList> records);
    struct PlacedBand
    {
        int band;                  // index in the layout
        double top;                // millimetres from the page's top
        std::vector<QString> data; // a detail's field and expression texts, in order
    };
    // A field or expression of the detail or group band: the record list's fields it reads.
    struct DataSource
    {
        int field = -1;
        int value = -1; // an expression's currency field
        MaskFormat format;
    };
    // The texts of a band's fields and expressions for one record.
    std::vector<QString> dataOf(const std::vector<DataSource> &sources, int row) const;
    // The records of a page, from `first` up to `last`.
    std::pair<int, int> rowsOf(int page) const;
    // The bands of a page, each detail with its record's texts.
    std::vector<PlacedBand> placedBands(int page) const;
    QString textOf(const Printable &printable, const PlacedBand &band, size_t &data,
                   int page) const;

    Layout m_layout;
    std::shared_ptr<TRecordList> m_records;
    std::vector<DataSource> m_sources;
    std::vector<DataSource> m_groupSources;
    int m_title = -1, m_header = -1, m_detail = -1, m_footer = -1; // bands, -1: none
    int m_group = -1; // the group header, -1 where no groups are printed
    int m_pageCount = 0;
    int m_firstPageRows = 0; // details on the first page, and on each later one
    int m_pageRows = 0;
    // Where groups are printed: whether each record begins a group, and each page's first.
    std::vector<bool> m_groupBegins;
    std::vector<int> m_pageStarts;
};

// Reads the table's records as it shows them, from the first to the last (it stays on the
// last), with its bound controls suspended; a pending edit is saved first.
Document layOut(const Layout &layout, TTable &table);
// Lays out the report over the rows of a record list, such as rows held in memory
// (TRecordList::ofRows), in their order; a group header groups neighbouring rows, so rows
// are given sorted by the group field. A field of the layout that the rows lack is refused
// (std::invalid_argument), as the table refuses it.
Document layOut(const Layout &layout, std::shared_ptr<TRecordList> records);

// A column of a plain table report: a field of the rows, its caption above it and its width
// in millimetres.
struct Column
{
    QString field;
    QString caption;
    double width = 30;
    Alignment alignment = Alignment::Left;
};

// A list report on A4, portrait or landscape: a title band with the title and today's date,
// column headings on every page, a line per row, the page number at the foot of every page.
// The columns lie left to right from the left margin; where together they are wider than
// the paper they are narrowed in proportion to fit. With a group field, a group header
// names the group above its rows. Printables are named "title", "date", "caption N",
// "field N" (N the column from 0), "group" and "page".
Layout tableLayout(const QString &title, const std::vector<Column> &columns, bool portrait,
                   const QString &groupField = {});

// "kr ###,###.#0": literal text, then the integer part grouped with the locale's separator
// (as many forced digits as the mask has 0s before the point), the locale's decimal
// separator and the mask's decimals, rounded half away from zero.
QString formatMask(double value, const QString &mask);

} // namespace Report
