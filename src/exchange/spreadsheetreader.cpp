#include "spreadsheetreader.h"

#include "paradoxtable.h"
#include "ziparchive.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Spreadsheet {

namespace {

// How often the reader tells its progress: after this many rows of a CSV file, after this
// many unpacked bytes of a sheet.
constexpr int kRowsPerReport = 4096;
constexpr qint64 kBytesPerReport = 256 * 1024;
// The part of a workbook's part that may unpack at any ratio: tiny parts pack very well.
constexpr qint64 kUnratedBytes = 1 << 20;
// Excel's last column, XFD.
constexpr int kLastColumn = 16384;

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

[[noreturn]] void fail(const QString &fileName, const QString &reason)
{
    throw EReadError(u"%1 %2"_s.arg(shown(fileName), reason));
}

[[noreturn]] void damaged(const QString &fileName, const QString &what)
{
    fail(fileName, u"is damaged: %1"_s.arg(what));
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20);
}

// Progress in units that fit an int whatever the file's size.
void tell(const Exchange::Progress &progress, qint64 done, qint64 total)
{
    if (!progress)
        return;
    const qint64 unit = total > (1LL << 30) ? 1024 : 1;
    const qint64 all = std::max<qint64>(total / unit, 1);
    Exchange::advance(progress, int(std::min(done / unit, all)), int(all));
}

// Thrown when the sink of the rows has all it wants: the reading ends there.
struct Stopped
{
};

// The rows of a sheet as they are read, with the limits on their number and size. Each row
// goes to the sink once it is complete; only the row being filled is held.
class Grid
{
public:
    Grid(const QString &fileName, const Limits &limits, const RowSink &sink)
        : m_fileName(fileName), m_limits(limits), m_sink(sink)
    {}

    // Makes `row` (0-based, after the current one) the row being filled; rows in between
    // stay blank.
    void toRow(qint64 row)
    {
        if (row >= m_limits.rows)
            fail(m_fileName, u"has more than %1 rows"_s.arg(m_limits.rows));
        endRow();
        m_current = row;
        m_count = row + 1;
    }

    // The current row's cell in `column` (0-based), the only one of it that has text.
    void set(qint64 column, Cell &&cell)
    {
        if (column >= m_limits.columns)
            fail(m_fileName, u"has more than %1 columns"_s.arg(m_limits.columns));
        if (cell.text.isEmpty())
            return;
        if (++m_cells > m_limits.cells)
            fail(m_fileName, u"has more than %1 cells"_s.arg(m_limits.cells));
        if (m_row.size() <= size_t(column))
            m_row.resize(size_t(column) + 1);
        m_row[size_t(column)] = std::move(cell);
    }

    // The current row is complete: the sink has it if it has a cell with text. Throws
    // Stopped when the sink wants no more.
    void endRow()
    {
        if (m_row.empty())
            return;
        const size_t width = m_row.size();
        const bool more = m_sink(m_current, m_row);
        m_row.clear();
        // The next row is likely as wide, also when the sink took this one's cells.
        m_row.reserve(width);
        if (!more)
            throw Stopped();
    }

    void checkCell(qsizetype characters) const
    {
        if (characters > m_limits.cellCharacters)
            fail(m_fileName,
                 u"has a cell of more than %1 characters"_s.arg(m_limits.cellCharacters));
    }

    // The rows begun, blank ones included.
    qint64 rowCount() const { return m_count; }

private:
    QString m_fileName;
    const Limits &m_limits;
    const RowSink &m_sink;
    std::vector<Cell> m_row;
    qint64 m_current = 0;
    qint64 m_count = 0;
    qint64 m_cells = 0;
};

// Rows kept in a sheet as they come: what read() returns.
class Collector
{
public:
    RowSink sink()
    {
        return [this](qint64 row, std::vector<Cell> &cells) {
            m_rows.resize(size_t(row));
            m_rows.push_back(std::move(cells));
            return true;
        };
    }

    // The rows, blank ones to the `count` the file has included.
    std::vector<std::vector<Cell>> take(qint64 count)
    {
        m_rows.resize(size_t(count));
        return std::move(m_rows);
    }

private:
    std::vector<std::vector<Cell>> m_rows;
};

// ---- CSV -------------------------------------------------------------------------------

QString csvText(const QByteArray &bytes, const QString &fileName)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = decoder(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        text = decoder(QByteArrayView(bytes).sliced(2));
        // The decoder lets a half of a surrogate pair through; no text may keep one.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    } else {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = decoder(bytes);
        if (decoder.hasError())
            text = Paradox::decode(bytes, 1252);
    }
    // No text file holds a NUL: this is some other kind of file.
    if (text.contains(QChar(0)))
        fail(fileName, u"is neither a CSV file nor an xlsx workbook"_s);
    return text;
}

// The separator the first lines agree on: the one found on most lines as often as on the
// first, then the one found most often on the first line; ";" when none is found.
QChar csvSeparator(QStringView text)
{
    constexpr std::array<char16_t, 3> kCandidates = {u';', u',', u'\t'};
    constexpr int kLines = 20;
    std::vector<std::array<int, 3>> counts(1);
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (int(counts.size()) == kLines)
                break;
            counts.push_back({});
        } else if (!quoted) {
            for (size_t k = 0; k < kCandidates.size(); ++k)
                if (c == kCandidates[k])
                    ++counts.back()[k];
        }
    }
    if (counts.size() > 1 && counts.back() == std::array<int, 3>{})
        counts.pop_back(); // the line after the last line end
    int best = -1;
    int bestAgreeing = 0;
    for (size_t k = 0; k < kCandidates.size(); ++k) {
        const int first = counts.front()[k];
        if (first == 0)
            continue;
        int agreeing = 0;
        for (const auto &line : counts)
            agreeing += line[k] == first ? 1 : 0;
        if (best < 0 || agreeing > bestAgreeing ||
            (agreeing == bestAgreeing && first > counts.front()[size_t(best)])) {
            best = int(k);
            bestAgreeing = agreeing;
        }
    }
    return best < 0 ? QChar(u';') : QChar(kCandidates[size_t(best)]);
}

// Whether a text begins, after any apostrophes, with a character that makes a spreadsheet
// take it as a formula. The CSV export marks such texts with one more apostrophe.
bool beginsLikeAFormula(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == u'\'')
        ++first;
    if (first == text.size())
        return false;
    const char16_t c = text[first].unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

QString withoutFormulaMark(QString field)
{
    if (field.startsWith(u'\'') && beginsLikeAFormula(QStringView(field).mid(1)))
        field.remove(0, 1);
    return field;
}

} // namespace

namespace {

// The rows of a CSV file's text to `sink`; the number of rows, blank ones included.
qint64 csvRows(const QString &text, const QString &fileName, const RowSink &sink,
               const Exchange::Progress &progress, const Limits &limits)
{
    const QChar separator = csvSeparator(text);
    Grid grid(fileName, limits, sink);
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    qsizetype i = 0;
    qint64 row = 0;
    while (i < size) {
        grid.toRow(row);
        qint64 column = 0;
        bool lineEnded = false;
        // A blank line is a row without cells.
        if (data[i] == u'\n' || data[i] == u'\r') {
            i += (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n') ? 2 : 1;
            lineEnded = true;
        }
        while (!lineEnded) {
            QString field;
            if (i < size && data[i] == u'"') {
                ++i;
                for (;;) {
                    const qsizetype start = i;
                    while (i < size && data[i] != u'"')
                        ++i;
                    grid.checkCell(field.size() + (i - start));
                    field.append(data + start, i - start);
                    if (i >= size)
                        break; // an unclosed quote ends with the file
                    ++i;
                    if (i < size && data[i] == u'"') {
                        field.append(u'"');
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            // Unquoted text, or what follows a closing quote before the separator.
            const qsizetype start = i;
            while (i < size && data[i] != separator && data[i] != u'\n' && data[i] != u'\r')
                ++i;
            if (i > start) {
                grid.checkCell(field.size() + (i - start));
                if (field.isEmpty())
                    field = QString(data + start, i - start);
                else
                    field.append(data + start, i - start);
            }
            if (!field.isEmpty())
                grid.set(column, Cell{withoutFormulaMark(std::move(field)), false, false});
            else if (column >= limits.columns)
                grid.set(column, Cell{});
            ++column;
            if (i >= size) {
                lineEnded = true;
            } else if (data[i] == separator) {
                ++i;
            } else {
                i += (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n') ? 2 : 1;
                lineEnded = true;
            }
        }
        grid.endRow();
        ++row;
        if (row % kRowsPerReport == 0)
            tell(progress, i, size);
    }
    tell(progress, size, size);
    return grid.rowCount();
}

void checkCsvSize(qint64 bytes, const QString &fileName, const Limits &limits)
{
    if (bytes > limits.csvBytes)
        fail(fileName, u"is larger than %1 MB"_s.arg(megabytes(limits.csvBytes)));
}

} // namespace

Sheet readCsv(const QByteArray &bytes, const QString &fileName, const Exchange::Progress &progress,
              const Limits &limits)
{
    checkCsvSize(bytes.size(), fileName, limits);
    Collector rows;
    const qint64 count = csvRows(csvText(bytes, fileName), fileName, rows.sink(), progress, limits);
    return Sheet{QFileInfo(fileName).completeBaseName(), rows.take(count)};
}

namespace {

// ---- xlsx ------------------------------------------------------------------------------

// One part of a workbook as it unpacks, counted against the limits. It ends early, with
// `refusal` saying why, when the part unpacks to more than it may.
class Part : public QIODevice
{
public:
    Part(ZipArchive &zip, const ZipEntry &entry, qint64 packed, qint64 &unpackedSoFar,
         const Limits &limits)
        : m_file(zip, entry), m_packed(std::max<qint64>(packed, 1)), m_unpackedSoFar(unpackedSoFar),
          m_limits(limits)
    {}

    bool open(OpenMode mode) override { return m_file.open() && QIODevice::open(mode); }
    bool isSequential() const override { return true; }
    qint64 unpacked() const { return m_unpacked; }
    const QString &refusal() const { return m_refusal; }
    // Whether the part unpacked whole and to the bytes its checksum promises. What the XML
    // left unread is unpacked first, counted against the limits like the rest.
    bool whole()
    {
        char rest[16 * 1024];
        qint64 got = 0;
        while ((got = readData(rest, sizeof rest)) > 0) {
        }
        return got == 0 && m_file.whole();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_refusal.isEmpty())
            return -1;
        const qint64 got = m_file.read(data, std::min<qint64>(maxSize, 64 * 1024));
        if (got <= 0)
            return got;
        m_unpacked += got;
        m_unpackedSoFar += got;
        if (m_unpackedSoFar > m_limits.unpackedBytes)
            m_refusal = u"unpacks to more than %1 MB"_s.arg(megabytes(m_limits.unpackedBytes));
        else if (m_unpacked > kUnratedBytes &&
                 m_unpacked - kUnratedBytes > m_packed * m_limits.packingRatio)
            m_refusal = u"unpacks to far more than it holds (a zip bomb)"_s;
        return m_refusal.isEmpty() ? got : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipEntryReader m_file;
    qint64 m_packed;
    qint64 &m_unpackedSoFar;
    const Limits &m_limits;
    qint64 m_unpacked = 0;
    QString m_refusal;
};

// ---- A sheet's XML --------------------------------------------------------------------

// XML that is not well-formed, or that a sheet may not hold; `reason` says why.
struct XmlError
{
    QString reason;
};

// A sheet's XML read as a stream of elements and texts, straight from its UTF-8 bytes: a
// sheet of a million rows is hundreds of megabytes of XML, several times faster read so than
// through QXmlStreamReader. Only what a sheet needs: no document type declaration (and so
// no entities but the five predefined ones and character references), names by their local
// part. The XML must be well-formed as far as the reading needs it: tags that match, one
// root element, no text outside it. A part in UTF-16, or in another encoding its declaration
// names, is decoded to UTF-8 first.
class XmlScanner
{
public:
    enum class Token
    {
        Start,
        End,
        Characters,
        Done
    };

    explicit XmlScanner(QIODevice &device) : m_device(device) {}

    // The next element's start or end, or a piece of text; Done after the root element's
    // end. Throws XmlError.
    Token next()
    {
        if (m_pendingEnd) {
            m_pendingEnd = false;
            m_rootClosed = m_openAt.empty();
            return Token::End;
        }
        for (;;) {
            if (m_pos >= m_buffer.size() && !fill()) {
                if (!m_rootClosed)
                    throw XmlError{u"the XML ends before its elements do"_s};
                return Token::Done;
            }
            if (m_buffer[m_pos] != '<') {
                if (readText())
                    return Token::Characters;
                continue;
            }
            if (!ensure(2))
                throw XmlError{u"the XML ends in a tag"_s};
            const char second = m_buffer[m_pos + 1];
            if (second == '/')
                return readEnd();
            if (second == '?') {
                skipPast("?>");
                continue;
            }
            if (second == '!') {
                if (readDeclaration())
                    return Token::Characters;
                continue;
            }
            return readStart();
        }
    }

    // The local name of the element of Start or End.
    QByteArrayView name() const { return m_name; }

    // The value of the attribute `localName` of the element of Start, references replaced;
    // empty when it has none. Valid until the next call.
    QByteArrayView attribute(QByteArrayView localName)
    {
        for (const Attribute &attribute : m_attributes) {
            if (attribute.name != localName)
                continue;
            if (!attribute.value.contains('&'))
                return attribute.value;
            m_decoded = decoded(attribute.value);
            return m_decoded;
        }
        return {};
    }

    // The text of Characters.
    QString text() const
    {
        const bool lineEnds = m_text.contains('\r');
        const bool references = !m_rawText && m_text.contains('&');
        if (!lineEnds && !references)
            return QString::fromUtf8(m_text);
        QByteArray bytes = m_text.toByteArray();
        // XML reads every line end as LF; a CR by reference stays.
        if (lineEnds) {
            bytes.replace("\r\n", "\n");
            bytes.replace('\r', '\n');
        }
        return QString::fromUtf8(references ? decoded(bytes) : bytes);
    }

    // Adds the text of Characters to `utf8`, as UTF-8.
    void appendText(QByteArray &utf8) const
    {
        if (!m_text.contains('\r') && (m_rawText || !m_text.contains('&')))
            utf8 += m_text;
        else
            utf8 += text().toUtf8();
    }

    qint64 lineNumber() const
    {
        return m_linesBefore + std::count(m_buffer.cbegin(), m_buffer.cbegin() + m_pos, '\n') + 1;
    }

private:
    // The most a tag, comment or CDATA section may take.
    static constexpr qsizetype kLongestMarkup = 16 << 20;
    // Text is handed on in pieces of about this size.
    static constexpr qsizetype kPiece = 256 * 1024;
    static constexpr qsizetype kChunk = 64 * 1024;

    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static QByteArrayView localPart(QByteArrayView name)
    {
        const qsizetype colon = name.lastIndexOf(':');
        return colon < 0 ? name : name.sliced(colon + 1);
    }

    // Reads more of the part after what is unread; false when it has ended. Earlier views
    // into the buffer are invalid after it.
    bool fill()
    {
        if (m_ended)
            return false;
        if (m_pos > 0) {
            m_linesBefore += std::count(m_buffer.cbegin(), m_buffer.cbegin() + m_pos, '\n');
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        // UTF-8 is read straight into the buffer; anything else through the decoder.
        const qsizetype kept = m_buffer.size();
        QByteArray raw;
        if (m_decoder)
            raw.resize(kChunk);
        else
            m_buffer.resize(kept + kChunk);
        const qint64 got = m_device.read(m_decoder ? raw.data() : m_buffer.data() + kept, kChunk);
        if (!m_decoder)
            m_buffer.truncate(kept + std::max<qint64>(got, 0));
        if (got < 0)
            throw XmlError{u"the part cannot be read"_s};
        if (got == 0) {
            m_ended = true;
            if (m_decoder && m_decoder->hasError())
                throw XmlError{u"the text is not in its encoding"_s};
            return false;
        }
        if (!m_started) {
            // The first bytes tell the encoding (the buffer was empty before them).
            m_started = true;
            raw = m_buffer.sliced(kept);
            m_buffer.truncate(kept);
            chooseEncoding(raw);
            if (!m_decoder)
                m_buffer += raw;
        } else if (m_decoder) {
            raw.truncate(got);
        }
        if (m_decoder)
            m_buffer += QString((*m_decoder)(raw)).toUtf8();
        return true;
    }

    // Decides from the part's first bytes how its text is to be read.
    void chooseEncoding(QByteArray &head)
    {
        if (head.startsWith("\xEF\xBB\xBF")) {
            head.remove(0, 3);
            return;
        }
        std::optional<QStringConverter::Encoding> encoding;
        if (head.startsWith("\xFF\xFE") || head.startsWith(QByteArrayView("<\0", 2)))
            encoding = QStringConverter::Utf16LE;
        else if (head.startsWith("\xFE\xFF") || head.startsWith(QByteArrayView("\0<", 2)))
            encoding = QStringConverter::Utf16BE;
        if (encoding) {
            m_decoder.emplace(*encoding);
            return;
        }
        // The declaration's encoding="...", when it names one other than UTF-8.
        if (!head.startsWith("<?xml"))
            return;
        const QByteArrayView declaration =
            QByteArrayView(head).first(std::max<qsizetype>(head.indexOf("?>"), 0));
        const qsizetype at = declaration.indexOf("encoding");
        if (at < 0)
            return;
        qsizetype i = at + 8;
        while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '='))
            ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
            return;
        const qsizetype end = declaration.indexOf(declaration[i], i + 1);
        if (end < 0)
            return;
        const QByteArray name = declaration.sliced(i + 1, end - i - 1).toByteArray().toLower();
        if (name == "utf-8" || name == "utf8")
            return;
        const auto named = QStringConverter::encodingForName(name.constData());
        if (!named)
            throw XmlError{u"its encoding is not known"_s};
        if (*named != QStringConverter::Utf8)
            m_decoder.emplace(*named);
    }

    // Whether `count` bytes are there from the current place on, reading more as needed.
    bool ensure(qsizetype count)
    {
        while (m_buffer.size() - m_pos < count)
            if (!fill())
                return false;
        return true;
    }

    // The place of `pattern` at or after `from`, both counted from the current place.
    qsizetype find(QByteArrayView pattern, qsizetype from)
    {
        for (;;) {
            const qsizetype at = QByteArrayView(m_buffer).sliced(m_pos).indexOf(pattern, from);
            if (at >= 0)
                return at;
            if (m_buffer.size() - m_pos > kLongestMarkup)
                throw XmlError{u"a tag is too long"_s};
            from = std::max<qsizetype>(from, m_buffer.size() - m_pos - pattern.size() + 1);
            if (!fill())
                throw XmlError{u"the XML ends in a tag"_s};
        }
    }

    void skipPast(QByteArrayView pattern) { m_pos += find(pattern, 2) + pattern.size(); }

    // Text up to the next tag, or a piece of it. False when there was nothing to hand on.
    bool readText()
    {
        qsizetype end = m_buffer.indexOf('<', m_pos);
        if (end < 0) {
            if (!m_ended && m_buffer.size() - m_pos < kPiece) {
                fill();
                return false;
            }
            end = m_ended ? m_buffer.size() : pieceEnd();
            if (end == m_pos) {
                fill();
                return false;
            }
        }
        m_text = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
        m_rawText = false;
        m_pos = end;
        if (m_openAt.empty()) {
            for (const char c : m_text)
                if (!isSpace(c))
                    throw XmlError{u"there is text outside the root element"_s};
            return false;
        }
        return true;
    }

    // Where a piece of text may end in the buffer: not within a character's bytes, a
    // reference, or a CR LF.
    qsizetype pieceEnd() const
    {
        qsizetype end = m_buffer.size();
        for (qsizetype back = 1; back <= 3 && end - back > m_pos; ++back) {
            const auto byte = uchar(m_buffer[end - back]);
            if (byte >= 0xC0) {
                const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (length > back)
                    end -= back;
                break;
            }
            if (byte < 0x80)
                break;
        }
        const qsizetype ampersand = m_buffer.lastIndexOf('&', end - 1);
        if (ampersand >= std::max(m_pos, end - 12) && m_buffer.indexOf(';', ampersand) < 0)
            end = ampersand;
        if (end > m_pos && m_buffer[end - 1] == '\r')
            --end;
        return end;
    }

    // <!-- comment -->, <![CDATA[ text ]]>; anything else (a document type declaration
    // above all) is refused. True for a CDATA section's text.
    bool readDeclaration()
    {
        if (ensure(4) && QByteArrayView(m_buffer).sliced(m_pos).startsWith("<!--")) {
            m_pos += find("-->", 4) + 3;
            return false;
        }
        if (ensure(9) && QByteArrayView(m_buffer).sliced(m_pos).startsWith("<![CDATA[")) {
            if (m_openAt.empty())
                throw XmlError{u"there is text outside the root element"_s};
            const qsizetype end = find("]]>", 9);
            m_text = QByteArrayView(m_buffer).sliced(m_pos + 9, end - 9);
            m_rawText = true;
            m_pos += end + 3;
            return true;
        }
        throw XmlError{u"it has a declaration a sheet may not have"_s};
    }

    Token readEnd()
    {
        const qsizetype close = find(">", 2);
        QByteArrayView name = QByteArrayView(m_buffer).sliced(m_pos + 2, close - 2);
        while (!name.isEmpty() && isSpace(name.back()))
            name.chop(1);
        if (m_openAt.empty())
            throw XmlError{u"an element ends that never began"_s};
        const QByteArrayView open = QByteArrayView(m_open).sliced(m_openAt.back());
        if (open != name)
            throw XmlError{u"the element %1 ends as %2"_s.arg(QString::fromUtf8(open),
                                                              QString::fromUtf8(name))};
        m_open.resize(m_openAt.back());
        m_openAt.pop_back();
        m_rootClosed = m_openAt.empty();
        m_name = localPart(name);
        m_pos += close + 1;
        return Token::End;
    }

    Token readStart()
    {
        if (m_rootClosed || (m_openAt.empty() && m_rootSeen))
            throw XmlError{u"there is more than one root element"_s};
        // The tag's end: the first ">" outside quoted values.
        qsizetype i = 1;
        char quote = 0;
        for (;; ++i) {
            if (m_pos + i >= m_buffer.size()) {
                if (i > kLongestMarkup)
                    throw XmlError{u"a tag is too long"_s};
                if (!fill())
                    throw XmlError{u"the XML ends in a tag"_s};
            }
            const char c = m_buffer[m_pos + i];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            else if (c == '<')
                throw XmlError{u"a tag holds a \"<\""_s};
        }
        const QByteArrayView tag = QByteArrayView(m_buffer).sliced(m_pos + 1, i - 1);
        m_pos += i + 1;
        const bool empty = tag.endsWith('/');
        const QByteArrayView inside = empty ? tag.chopped(1) : tag;
        qsizetype at = 0;
        while (at < inside.size() && !isSpace(inside[at]))
            ++at;
        const QByteArrayView name = inside.first(at);
        if (name.isEmpty() || name.contains('"') || name.contains('\'') || name.contains('='))
            throw XmlError{u"an element has no name"_s};
        m_attributes.clear();
        for (;;) {
            while (at < inside.size() && isSpace(inside[at]))
                ++at;
            if (at >= inside.size())
                break;
            const qsizetype nameStart = at;
            while (at < inside.size() && inside[at] != '=' && !isSpace(inside[at]))
                ++at;
            const QByteArrayView attributeName = inside.sliced(nameStart, at - nameStart);
            while (at < inside.size() && isSpace(inside[at]))
                ++at;
            if (attributeName.isEmpty() || at >= inside.size() || inside[at] != '=')
                throw XmlError{u"an attribute has no value"_s};
            ++at;
            while (at < inside.size() && isSpace(inside[at]))
                ++at;
            if (at >= inside.size() || (inside[at] != '"' && inside[at] != '\''))
                throw XmlError{u"an attribute's value is not quoted"_s};
            const qsizetype close = inside.indexOf(inside[at], at + 1);
            if (close < 0)
                throw XmlError{u"an attribute's value is not quoted"_s};
            m_attributes.push_back(
                {localPart(attributeName), inside.sliced(at + 1, close - at - 1)});
            at = close + 1;
            if (at < inside.size() && !isSpace(inside[at]))
                throw XmlError{u"attributes run together"_s};
        }
        m_rootSeen = true;
        m_name = localPart(name);
        if (empty) {
            m_pendingEnd = true;
        } else {
            m_openAt.push_back(m_open.size());
            m_open += name;
        }
        return Token::Start;
    }

    // `raw` with its references replaced.
    static QByteArray decoded(QByteArrayView raw)
    {
        QByteArray out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const qsizetype end = raw.indexOf(';', i);
            if (end < 0)
                throw XmlError{u"a reference has no end"_s};
            const QByteArrayView name = raw.sliced(i + 1, end - i - 1);
            i = end;
            if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "amp")
                out += '&';
            else if (name == "apos")
                out += '\'';
            else if (name == "quot")
                out += '"';
            else if (name.startsWith('#'))
                out += character(name.sliced(1));
            else
                throw XmlError{u"it uses an entity that is not declared"_s};
        }
        return out;
    }

    // A character reference's character, as UTF-8.
    static QByteArray character(QByteArrayView number)
    {
        bool ok = false;
        const bool hex = number.startsWith('x');
        const QByteArrayView digits = hex ? number.sliced(1) : number;
        const qlonglong code = digits.isEmpty() || !std::isxdigit(uchar(digits[0]))
                                   ? -1
                                   : digits.toLongLong(&ok, hex ? 16 : 10);
        const bool valid =
            ok && (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                   (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF));
        if (!valid)
            throw XmlError{u"it refers to a character that XML does not allow"_s};
        const char32_t text[] = {char32_t(code)};
        return QString::fromUcs4(text, 1).toUtf8();
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_linesBefore = 0;
    bool m_started = false;
    bool m_ended = false;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_open;               // the names of the open elements, one after the other
    std::vector<qsizetype> m_openAt; // where each begins in m_open
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    bool m_pendingEnd = false; // after an empty element's start, its end
    QByteArrayView m_name;
    std::vector<Attribute> m_attributes;
    QByteArray m_decoded;
    QByteArrayView m_text;
    bool m_rawText = false; // a CDATA section's, without references
};

struct SheetEntry
{
    QString name;
    QString path; // in the zip file
};

class Workbook
{
public:
    Workbook(QIODevice &device, const QString &fileName, const Limits &limits)
        : m_zip(device), m_fileName(fileName), m_limits(limits)
    {
        if (!m_zip.open())
            damaged(m_fileName, u"its zip directory cannot be read"_s);
        const qint64 zipSize = m_zip.size();
        for (const ZipEntry &entry : m_zip.entries()) {
            if (entry.encrypted())
                fail(m_fileName, u"is protected with a password"_s);
            // A part's packed size is never more than the file; a larger one is a lie. Of two
            // parts of one name the first counts, as it is the one read.
            const QString name = entry.name.toLower();
            if (!m_packed.contains(name))
                m_packed.insert(name,
                                std::min<qint64>(entry.packedSize, std::max<qint64>(zipSize, 1)));
        }
        if (!m_packed.contains(u"xl/workbook.xml"_s)) {
            if (m_packed.contains(u"content.xml"_s))
                fail(m_fileName, u"is an OpenDocument spreadsheet, not an xlsx workbook"_s);
            fail(m_fileName, u"is neither a CSV file nor an xlsx workbook"_s);
        }
        readWorkbook();
    }

    const std::vector<SheetEntry> &sheets() const { return m_sheets; }

    // Hands the rows of sheet `index` to `sink`; the number of rows, blank ones included.
    qint64 forEachRow(int index, const RowSink &sink, const Exchange::Progress &progress)
    {
        if (index < 0 || size_t(index) >= m_sheets.size())
            fail(m_fileName, u"has no sheet %1"_s.arg(index + 1));
        // The rows name the shared texts and the styles: both are read before the sheet.
        readSharedStrings();
        readStyles();
        return readSheet(m_sheets[size_t(index)].path, sink, progress);
    }

    Sheet read(int index, const Exchange::Progress &progress)
    {
        Collector rows;
        const qint64 count = forEachRow(index, rows.sink(), progress);
        return Sheet{m_sheets[size_t(index)].name, rows.take(count)};
    }

private:
    bool has(const QString &path) const { return m_packed.contains(path.toLower()); }

    // Runs `handle` on each token of the part at `path`.
    template <typename Handle>
    void parse(const QString &path, Handle &&handle, const Exchange::Progress &progress = {})
    {
        const ZipEntry *entry = m_zip.find(path);
        if (!entry)
            damaged(m_fileName, u"%1 is missing"_s.arg(path));
        Part part(m_zip, *entry, m_packed.value(path.toLower()), m_unpacked, m_limits);
        if (!part.open(QIODevice::ReadOnly))
            damaged(m_fileName, u"%1 cannot be unpacked"_s.arg(path));
        // Only for showing progress: the size the zip directory claims.
        const qint64 claimed = std::max<qint64>(entry->size, 1);
        qint64 told = 0;
        QXmlStreamReader xml(&part);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.hasError())
                break;
            handle(xml);
            if (progress && part.unpacked() - told >= kBytesPerReport) {
                told = part.unpacked();
                tell(progress, std::min(told, claimed), claimed);
            }
        }
        const bool whole = !xml.hasError() && part.whole();
        if (!part.refusal().isEmpty())
            fail(m_fileName, part.refusal());
        if (!xml.hasError() && !whole)
            damaged(m_fileName, u"%1 cannot be unpacked"_s.arg(path));
        if (xml.hasError())
            damaged(m_fileName, u"%1, line %2: %3"_s.arg(path, QString::number(xml.lineNumber()),
                                                         xml.errorString()));
        tell(progress, claimed, claimed);
    }

    // The part a relationship's target names, relative to the workbook's folder.
    static QString partPath(const QString &target)
    {
        if (target.startsWith(u'/'))
            return QDir::cleanPath(target.mid(1));
        return QDir::cleanPath(u"xl/"_s + target);
    }

    void readWorkbook()
    {
        struct Named
        {
            QString name;
            QString relation;
        };
        std::vector<Named> named;
        parse(u"xl/workbook.xml"_s, [&](QXmlStreamReader &xml) {
            if (!xml.isStartElement())
                return;
            if (xml.name() == u"workbookPr") {
                const auto flag = xml.attributes().value("date1904"_L1);
                m_date1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet") {
                Named sheet;
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    if (attribute.name() == u"name")
                        sheet.name = attribute.value().toString();
                    else if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                        sheet.relation = attribute.value().toString();
                }
                if (named.size() >= 10000)
                    damaged(m_fileName, u"too many sheets"_s);
                named.push_back(sheet);
            }
        });
        QHash<QString, QString> targets;
        const QString relations = u"xl/_rels/workbook.xml.rels"_s;
        if (has(relations)) {
            parse(relations, [&](QXmlStreamReader &xml) {
                if (xml.isStartElement() && xml.name() == u"Relationship" &&
                    targets.size() < 100000)
                    targets.insert(xml.attributes().value("Id"_L1).toString(),
                                   xml.attributes().value("Target"_L1).toString());
            });
        }
        for (const Named &sheet : named) {
            QString path = partPath(targets.value(sheet.relation));
            if (!targets.contains(sheet.relation) || !has(path))
                damaged(m_fileName, u"the sheet \"%1\" is missing"_s.arg(sheet.name));
            m_sheets.push_back(SheetEntry{sheet.name, path});
        }
        if (m_sheets.empty())
            damaged(m_fileName, u"it has no sheet"_s);
    }

    void readSharedStrings()
    {
        const QString path = u"xl/sharedStrings.xml"_s;
        if (!has(path))
            return;
        // The text of <t> in <si> and in its runs <r>; not of the phonetic guides <rPh>.
        QString text;
        bool inItem = false;
        int skipped = 0;
        bool inText = false;
        qint64 held = 0;
        scan(path, [&](XmlScanner &xml, XmlScanner::Token token) {
            if (token == XmlScanner::Token::Start) {
                if (xml.name() == "si") {
                    inItem = true;
                    text.clear();
                } else if (xml.name() == "rPh") {
                    ++skipped;
                } else if (xml.name() == "t") {
                    inText = inItem && skipped == 0;
                }
            } else if (token == XmlScanner::Token::End) {
                if (xml.name() == "si") {
                    held += text.size();
                    if (held > m_limits.sharedCharacters)
                        fail(m_fileName, u"holds more than %1 characters of text"_s.arg(
                                             m_limits.sharedCharacters));
                    m_strings.push_back(text);
                    inItem = false;
                } else if (xml.name() == "rPh") {
                    --skipped;
                } else if (xml.name() == "t") {
                    inText = false;
                }
            } else if (inText) {
                text += xml.text();
                if (text.size() > m_limits.cellCharacters)
                    fail(m_fileName,
                         u"has a cell of more than %1 characters"_s.arg(m_limits.cellCharacters));
            }
        });
    }

    // Whether a custom number format shows a date: it has days, months or years outside
    // quoted texts and [colour], [$-locale] or [h] sections. Minutes look like months, so
    // a format with hours or seconds and no days or years is a time, not a date.
    static bool isDateFormat(QStringView format)
    {
        bool quoted = false;
        bool bracket = false;
        bool day = false, month = false, year = false, time = false;
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i].toLower();
            if (quoted) {
                quoted = c != u'"';
            } else if (bracket) {
                bracket = c != u']';
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u'[') {
                bracket = true;
            } else if (c == u'\\' || c == u'_' || c == u'*') {
                ++i; // the next character stands for itself
            } else if (c == u';') {
                break; // the format of positive numbers decides
            } else {
                day |= c == u'd';
                month |= c == u'm';
                year |= c == u'y';
                time |= c == u'h' || c == u's';
            }
        }
        return day || year || (month && !time);
    }

    void readStyles()
    {
        const QString path = u"xl/styles.xml"_s;
        if (!has(path))
            return;
        QHash<int, bool> customDates;
        bool inCellFormats = false;
        parse(path, [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                const QXmlStreamAttributes attributes = xml.attributes();
                if (xml.name() == u"numFmt") {
                    customDates.insert(attributes.value("numFmtId"_L1).toInt(),
                                       isDateFormat(attributes.value("formatCode"_L1)));
                } else if (xml.name() == u"cellXfs") {
                    inCellFormats = true;
                } else if (xml.name() == u"xf" && inCellFormats) {
                    const int id = attributes.value("numFmtId"_L1).toInt();
                    const bool builtInDate = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
                    const bool date =
                        customDates.contains(id) ? customDates.value(id) : builtInDate;
                    if (m_dateStyles.size() < 100000)
                        m_dateStyles.push_back(date);
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellFormats = false;
            }
        });
    }

    // "C12" as its column and row, both from 0; false when it is no cell reference.
    static bool cellReference(QByteArrayView reference, qint64 &column, qint64 &row)
    {
        qsizetype i = 0;
        qint64 letters = 0;
        while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && i < 3)
            letters = letters * 26 + (reference[i++] - 'A' + 1);
        bool ok = false;
        const QByteArrayView digits = reference.sliced(i);
        const qint64 number = digits.toLongLong(&ok);
        if (i == 0 || !ok || number < 1 || digits.startsWith('+') || letters > kLastColumn)
            return false;
        column = letters - 1;
        row = number - 1;
        return true;
    }

    // An Excel day number as a date; an invalid date where it names no day.
    QDate dateOf(double serial) const
    {
        if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
            return {};
        const qint64 day = qint64(std::floor(serial));
        if (m_date1904)
            return QDate(1904, 1, 1).addDays(day);
        // Excel counts a 29 February 1900 that never was (day 60); day 0 is no day either.
        if (day == 0 || day == 60)
            return {};
        return QDate(1899, 12, day < 60 ? 31 : 30).addDays(day);
    }

    // A cell's type attribute "t"; a number when it has none.
    enum class Type
    {
        Shared,
        Text,
        Boolean,
        Date,
        Number
    };

    static Type typeOf(QByteArrayView type)
    {
        if (type == "s")
            return Type::Shared;
        if (type == "inlineStr" || type == "str" || type == "e")
            return Type::Text;
        if (type == "b")
            return Type::Boolean;
        if (type == "d")
            return Type::Date;
        return Type::Number;
    }

    // The cell of a value in UTF-8: a shared text's number is read without making a text.
    Cell cellOf(Type type, int style, const QByteArray &value) const
    {
        Cell cell;
        if (type == Type::Shared) {
            bool ok = false;
            const qint64 index = value.toLongLong(&ok);
            if (!ok || index < 0 || index >= qint64(m_strings.size()))
                damaged(m_fileName, u"a cell names a text that is not there"_s);
            cell.text = m_strings[size_t(index)];
            return cell;
        }
        QString text = QString::fromUtf8(value);
        if (type == Type::Text) {
            cell.text = std::move(text);
        } else if (type == Type::Boolean) {
            cell.text = text.trimmed() == u"0" || text.trimmed() == u"false" ? u"0"_s : u"1"_s;
            cell.number = true;
        } else if (type == Type::Date) {
            const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
            cell.text = date.isValid() ? date.toString(Qt::ISODate) : std::move(text);
            cell.date = date.isValid();
        } else {
            cell.text = std::move(text).trimmed();
            cell.number = !cell.text.isEmpty();
            if (style >= 0 && style < int(m_dateStyles.size()) && m_dateStyles[size_t(style)]) {
                const QDate date = dateOf(cell.text.toDouble());
                if (date.isValid()) {
                    cell.text = date.toString(Qt::ISODate);
                    cell.number = false;
                    cell.date = true;
                }
            }
        }
        return cell;
    }

    // Runs `handle` on each token of the part at `path`, read by XmlScanner: for the parts
    // that may be large, the sheet and its shared texts.
    template <typename Handle>
    void scan(const QString &path, Handle &&handle, const Exchange::Progress &progress = {})
    {
        const ZipEntry *entry = m_zip.find(path);
        if (!entry)
            damaged(m_fileName, u"%1 is missing"_s.arg(path));
        Part part(m_zip, *entry, m_packed.value(path.toLower()), m_unpacked, m_limits);
        if (!part.open(QIODevice::ReadOnly))
            damaged(m_fileName, u"%1 cannot be unpacked"_s.arg(path));
        // Only for showing progress: the size the zip directory claims.
        const qint64 claimed = std::max<qint64>(entry->size, 1);
        qint64 told = 0;
        XmlScanner xml(part);
        try {
            for (XmlScanner::Token token; (token = xml.next()) != XmlScanner::Token::Done;) {
                handle(xml, token);
                if (progress && part.unpacked() - told >= kBytesPerReport) {
                    told = part.unpacked();
                    tell(progress, std::min(told, claimed), claimed);
                }
            }
        } catch (const XmlError &error) {
            if (!part.refusal().isEmpty())
                fail(m_fileName, part.refusal());
            damaged(m_fileName, u"%1, line %2: %3"_s.arg(path, QString::number(xml.lineNumber()),
                                                         error.reason));
        }
        const bool whole = part.whole();
        if (!part.refusal().isEmpty())
            fail(m_fileName, part.refusal());
        if (!whole)
            damaged(m_fileName, u"%1 cannot be unpacked"_s.arg(path));
        tell(progress, claimed, claimed);
    }

    qint64 readSheet(const QString &path, const RowSink &sink, const Exchange::Progress &progress)
    {
        Grid grid(m_fileName, m_limits, sink);
        qint64 row = -1;
        qint64 column = -1;
        Type type = Type::Number;
        int style = 0;
        QByteArray value; // the cell's, in UTF-8
        bool inRow = false;
        bool inCell = false;
        bool hasValue = false;
        bool inText = false; // <v>, or <t> of an inline string outside phonetic guides
        int skipped = 0;
        scan(
            path,
            [&](XmlScanner &xml, XmlScanner::Token token) {
                if (token == XmlScanner::Token::Start) {
                    const QByteArrayView name = xml.name();
                    if (name == "row") {
                        const QByteArrayView number = xml.attribute("r");
                        qint64 next = row + 1;
                        if (!number.isEmpty()) {
                            bool ok = false;
                            next = number.toLongLong(&ok) - 1;
                            if (!ok || next < 0)
                                damaged(m_fileName, u"a row has no number"_s);
                        }
                        if (next <= row)
                            damaged(m_fileName, u"the rows are out of order"_s);
                        row = next;
                        grid.toRow(row);
                        column = -1;
                        inRow = true;
                    } else if (name == "c" && inRow) {
                        const QByteArrayView reference = xml.attribute("r");
                        qint64 cellRow = row;
                        ++column;
                        if (!reference.isEmpty() && !cellReference(reference, column, cellRow))
                            damaged(m_fileName, u"a cell has no place"_s);
                        if (cellRow != row)
                            damaged(m_fileName, u"a cell is outside its row"_s);
                        type = typeOf(xml.attribute("t"));
                        style = xml.attribute("s").toInt();
                        value.truncate(0);
                        inCell = true;
                        hasValue = false;
                        skipped = 0;
                    } else if (inCell && name == "rPh") {
                        ++skipped;
                    } else if (inCell && (name == "v" || (name == "t" && skipped == 0))) {
                        inText = true;
                        hasValue = true;
                    }
                } else if (token == XmlScanner::Token::End) {
                    const QByteArrayView name = xml.name();
                    if (name == "c" && inCell) {
                        inCell = false;
                        // A cell that has only a format has no value to read.
                        if (hasValue) {
                            Cell cell = cellOf(type, style, value);
                            grid.checkCell(cell.text.size());
                            grid.set(column, std::move(cell));
                        }
                    } else if (name == "row") {
                        inRow = false;
                        grid.endRow();
                    } else if (name == "rPh") {
                        --skipped;
                    } else if (name == "v" || name == "t") {
                        inText = false;
                    }
                } else if (inText) {
                    xml.appendText(value);
                    // Past this, the text has more characters than a cell may have.
                    if (value.size() / 3 > m_limits.cellCharacters)
                        grid.checkCell(value.size() / 3);
                }
            },
            progress);
        grid.endRow();
        return grid.rowCount();
    }

    ZipArchive m_zip;
    QString m_fileName;
    const Limits &m_limits;
    QHash<QString, qint64> m_packed; // each part's packed size, by its lower-case path
    qint64 m_unpacked = 0;
    std::vector<SheetEntry> m_sheets;
    std::vector<QString> m_strings;
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
};

enum class Kind
{
    Zip,
    Encrypted,
    Text
};

Kind kindOf(QByteArrayView head)
{
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Kind::Zip;
    // An Office file encrypted with a password is a compound file, as old .xls files are.
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Kind::Encrypted;
    return Kind::Text;
}

QStringList namesOf(const Workbook &workbook)
{
    QStringList names;
    for (const SheetEntry &sheet : workbook.sheets())
        names.append(sheet.name);
    return names;
}

[[noreturn]] void refuseCompound(const QString &fileName)
{
    fail(fileName, u"is protected with a password or is an old Excel file (.xls)"_s);
}

template <typename Work> auto withFile(const QString &path, Work &&work)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, u"cannot be read: %1"_s.arg(file.errorString()));
    const Kind kind = kindOf(file.peek(8));
    file.close();
    return work(file, kind);
}

} // namespace

QStringList xlsxSheetNames(const QByteArray &bytes, const QString &fileName, const Limits &limits)
{
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    const Workbook workbook(buffer, fileName, limits);
    return namesOf(workbook);
}

Sheet readXlsx(const QByteArray &bytes, const QString &fileName, int sheet,
               const Exchange::Progress &progress, const Limits &limits)
{
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    Workbook workbook(buffer, fileName, limits);
    return workbook.read(sheet, progress);
}

QStringList sheetNames(const QString &path, const Limits &limits)
{
    return withFile(path, [&](QFile &file, Kind kind) {
        if (kind == Kind::Encrypted)
            refuseCompound(path);
        if (kind == Kind::Text)
            return QStringList{QFileInfo(path).completeBaseName()};
        const Workbook workbook(file, path, limits);
        return namesOf(workbook);
    });
}

namespace {

// The text of the CSV file at `path`; its bytes are let go once they are decoded.
QString csvFileText(QFile &file, const QString &path, int sheet, const Limits &limits)
{
    checkCsvSize(file.size(), path, limits);
    if (sheet != 0)
        fail(path, u"has no sheet %1"_s.arg(sheet + 1));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, u"cannot be read: %1"_s.arg(file.errorString()));
    // As many bytes as the file has (QIODevice::read() would take the whole limit's memory
    // at once), and on when it has grown since its size was asked, one past the limit at most.
    QByteArray bytes = file.read(std::min(file.size(), limits.csvBytes) + 1);
    while (file.error() == QFileDevice::NoError && !file.atEnd() &&
           bytes.size() <= limits.csvBytes) {
        const QByteArray more =
            file.read(std::min<qint64>(limits.csvBytes + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        fail(path, u"cannot be read: %1"_s.arg(file.errorString()));
    // The file may have grown since its size was asked.
    checkCsvSize(bytes.size(), path, limits);
    return csvText(std::exchange(bytes, {}), path);
}

} // namespace

Sheet read(const QString &path, int sheet, const Exchange::Progress &progress, const Limits &limits)
{
    return withFile(path, [&](QFile &file, Kind kind) {
        if (kind == Kind::Encrypted)
            refuseCompound(path);
        if (kind == Kind::Zip) {
            Workbook workbook(file, path, limits);
            return workbook.read(sheet, progress);
        }
        Collector rows;
        const qint64 count =
            csvRows(csvFileText(file, path, sheet, limits), path, rows.sink(), progress, limits);
        return Sheet{QFileInfo(path).completeBaseName(), rows.take(count)};
    });
}

void forEachRow(const QString &path, int sheet, const RowSink &sink,
                const Exchange::Progress &progress, const Limits &limits)
{
    withFile(path, [&](QFile &file, Kind kind) {
        if (kind == Kind::Encrypted)
            refuseCompound(path);
        try {
            if (kind == Kind::Zip) {
                Workbook workbook(file, path, limits);
                workbook.forEachRow(sheet, sink, progress);
            } else {
                csvRows(csvFileText(file, path, sheet, limits), path, sink, progress, limits);
            }
        } catch (const Stopped &) {
            // The sink has the rows it wants; the rest of the file stays unread.
        }
    });
}

} // namespace Spreadsheet
