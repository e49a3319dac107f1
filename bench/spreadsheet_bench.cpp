// Reading a collector's spreadsheet of 25 columns, 100,000 and 1,000,000 rows (or the counts
// given), as a CSV file the way the overview's export writes it and as an xlsx workbook the
// way libxlsxwriter writes one (shared texts, plain numbers, a date column). Beside each, the
// raw cost: reading the file's bytes, and for the workbook unpacking its sheet as well.
// Each file is read whole as a sheet and row by row (forEachRow), and its first 20 rows are
// read as a preview does. Prints the median of R runs and the peak memory of each way.
//
// Usage: albumino_spreadsheet_bench [--rows N[,N...]] [--repeat R]

#include "../tests/zipfixture.h"
#include "benchsupport.h"
#include "exchange/spreadsheetreader.h"
#include "exchange/ziparchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Five kinds of value repeat across the columns by column % 5: texts, a country, a count, an
// amount and a motif.
constexpr int kColumns = 25;

// Column c of row r: texts (catalogue numbers, countries, motifs), counts, amounts, years.
QByteArray valueOf(int row, int column)
{
    switch (column % 5) {
    case 0:
        return "AFA " + QByteArray::number(row);
    case 1:
        return "Land " + QByteArray::number(row % 250);
    case 2:
        return QByteArray::number(row % 7);
    case 3:
        return QByteArray::number((row % 10000) / 4.0, 'f', 2);
    default:
        return "Motiv " + QByteArray::number((row * 31 + column) % 5000);
    }
}

// Writes a semicolon-separated file: a heading row "Felt 0" to "Felt 24", then the rows from
// valueOf, each ending in CRLF. It returns false if the file cannot be opened, or if the last
// chunk is not fully written or the flush fails.
bool writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "\xEF\xBB\xBF";
    for (int c = 0; c < kColumns; ++c)
        chunk += (c ? ";" : "") + QByteArray("Felt ") + QByteArray::number(c);
    chunk += "\r\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            QByteArray value = valueOf(r, c);
            // Amounts take a decimal comma, so row 10's "2.50" is written as "2,50".
            if (c % 5 == 3)
                value.replace('.', ',');
            chunk += (c ? ";" : "") + value;
        }
        chunk += "\r\n";
        // The text is written out once it passes 1 MiB (1 << 20 bytes), so the whole file is never
        // held in memory.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size() && file.flush();
}

// Spreadsheet column letters, counting from 0. Column 24 gives "Y". Column 26 becomes 27, (27 − 1)
// % 26 = 0 prepends "A" and leaves (27 − 1) / 26 = 1, which prepends another "A": "AA".
QByteArray columnName(int column)
{
    QByteArray name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

// The sheet is written straight into the zip, a megabyte at a time.
bool writeXlsx(const QString &path, int rows)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    ZipWriter zip(out);
    QStringList strings;
    QHash<QByteArray, int> index;
    // Returns a text's index in the shared strings, adding it on first use. "Felt 0" gets 0, "Felt
    // 1" gets 1, and "Felt 0" again returns 0.
    const auto shared = [&](const QByteArray &text) {
        const auto found = index.constFind(text);
        if (found != index.cend())
            return *found;
        strings.append(QString::fromUtf8(text));
        return *index.insert(text, int(strings.size() - 1));
    };
    // The sheet template is split at its '@' marker: the part before it opens the sheet, the rows
    // are streamed in, and the part after it closes the sheet.
    QByteArray xml = sheetXml("@");
    const qsizetype split = xml.indexOf('@');
    {
        if (!zip.begin(u"xl/worksheets/sheet1.xml"_s))
            return false;
        QByteArray chunk = xml.left(split);
        // Row 0 is the heading, so rows + 1 rows are written, numbered from 1 in their r
        // attribute.
        for (int r = 0; r <= rows; ++r) {
            const QByteArray number = QByteArray::number(r + 1);
            chunk += "<row r=\"" + number + "\" spans=\"1:25\">";
            for (int c = 0; c < kColumns; ++c) {
                const QByteArray reference = columnName(c) + number;
                const int kind = c % 5;
                if (r == 0) {
                    chunk += "<c r=\"" + reference + "\" t=\"s\"><v>" +
                             QByteArray::number(shared("Felt " + QByteArray::number(c))) +
                             "</v></c>";
                } else if (kind == 2 || kind == 3) {
                    chunk += "<c r=\"" + reference + "\"><v>" + valueOf(r, c) + "</v></c>";
                } else if (c == 24) {
                    chunk += "<c r=\"" + reference + "\" s=\"1\"><v>" +
                             QByteArray::number(30000 + r % 20000) + "</v></c>";
                } else {
                    chunk += "<c r=\"" + reference + "\" t=\"s\"><v>" +
                             QByteArray::number(shared(valueOf(r, c))) + "</v></c>";
                }
            }
            chunk += "</row>";
            if (chunk.size() > (1 << 20)) {
                if (!zip.write(chunk))
                    return false;
                chunk.clear();
            }
        }
        // The template's tail closes the sheet, and end() finishes the zip entry.
        chunk += xml.mid(split + 1);
        if (!zip.write(chunk) || !zip.end())
            return false;
    }
    // The shared strings can only be written once the sheet is done and every text is known. They
    // go in unescaped: valueOf and the headings yield only letters, digits and spaces.
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString &text : std::as_const(strings))
        sst += "<si><t>" + text.toUtf8() + "</t></si>";
    sst += "</sst>";
    const QByteArray styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
        "</cellXfs></styleSheet>";
    // The worksheet that workbookParts makes is skipped, since sheet1.xml is already in the zip.
    QList<ZipPart> parts = workbookParts({{u"Sheet1"_s, {}}}, sst, styles);
    for (const ZipPart &part : parts) {
        if (part.name.contains(u"worksheets"_s))
            continue;
        if (!zip.add(part))
            return false;
    }
    return zip.finish() && out.flush();
}

// An entry's unpacked bytes as a device, for QXmlStreamReader.
class EntryDevice : public QIODevice
{
public:
    explicit EntryDevice(ZipEntryReader &entry) : m_entry(entry) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return m_entry.read(data, maxSize); }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipEntryReader &m_entry;
};

// Runs work repeat times and returns the median of the times in milliseconds.
template <typename Work> double medianMilliseconds(int repeat, Work &&work)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i)
        times.push_back(millisecondsOf(work));
    return median(times);
}

void report(const QString &what, double milliseconds)
{
    std::printf("%-58s %10.1f ms\n", qPrintable(what), milliseconds);
}

// The peak since resetPeakMemory(), and how far it rose above the `before` in use then.
void peak(const QString &what, long before)
{
    const long megabytes = peakMemoryMegabytes();
    std::printf("%-58s %10ld MB (%ld MB above the %ld MB before)\n", qPrintable(what), megabytes,
                megabytes - before, before);
}

} // namespace

// Row counts default to 100,000 and 1,000,000. --rows with a comma list replaces them, and
// --repeat is at least 1.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QList<int> counts{100000, 1000000};
    int repeat = 3;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"--rows"_s) {
            counts.clear();
            for (const QString &count : arguments[i + 1].split(u','))
                counts.append(count.toInt());
        }
        if (arguments[i] == u"--repeat"_s)
            repeat = std::max(1, arguments[i + 1].toInt());
    }
    QTemporaryDir folder;
    try {
        for (const int rows : counts) {
            // Each row count overwrites the same two files in the temporary folder.
            const QString csv = folder.filePath(u"samling.csv"_s);
            const QString xlsx = folder.filePath(u"samling.xlsx"_s);
            if (!writeCsv(csv, rows) || !writeXlsx(xlsx, rows)) {
                std::fprintf(stderr, "the files cannot be written\n");
                return 1;
            }
            std::printf("%d rows of %d columns: CSV %.1f MB, xlsx %.1f MB\n", rows, kColumns,
                        double(QFileInfo(csv).size()) / 1e6, double(QFileInfo(xlsx).size()) / 1e6);
            for (const QString &path : {csv, xlsx}) {
                const QString kind = path == csv ? u"CSV"_s : u"xlsx"_s;
                report(kind + u": the file's bytes"_s, medianMilliseconds(repeat, [&] {
                           QFile file(path);
                           if (file.open(QIODevice::ReadOnly))
                               file.readAll();
                       }));
                if (path == xlsx) {
                    // The sheet entry is unpacked in 64 KiB reads that are then thrown away. If
                    // the zip does not open or lacks the sheet, the run returns at once and its
                    // time is close to nothing.
                    report(kind + u": the sheet unpacked, nothing parsed"_s,
                           medianMilliseconds(repeat, [&] {
                               QFile file(path);
                               ZipArchive zip(file);
                               const ZipEntry *entry =
                                   zip.open() ? zip.find(u"xl/worksheets/sheet1.xml"_s) : nullptr;
                               if (!entry)
                                   return;
                               ZipEntryReader sheet(zip, *entry);
                               sheet.open();
                               QByteArray buffer(1 << 16, Qt::Uninitialized);
                               while (sheet.read(buffer.data(), buffer.size()) > 0) {
                               }
                           }));
                    // Every token of the sheet is read, but no cell is built from it.
                    report(kind + u": sheet tokenized by QXmlStreamReader, no cells"_s,
                           medianMilliseconds(repeat, [&] {
                               QFile file(path);
                               ZipArchive zip(file);
                               const ZipEntry *entry =
                                   zip.open() ? zip.find(u"xl/worksheets/sheet1.xml"_s) : nullptr;
                               if (!entry)
                                   return;
                               ZipEntryReader sheet(zip, *entry);
                               sheet.open();
                               EntryDevice device(sheet);
                               device.open(QIODevice::ReadOnly);
                               QXmlStreamReader xml(&device);
                               while (!xml.atEnd())
                                   xml.readNext();
                           }));
                }
                // Row by row, each row's cells taken as an import takes them.
                qint64 streamed = 0;
                // Adds up the first cell's text length of every row across all runs, so a read
                // that yields no text at all is reported at the end.
                qint64 characters = 0;
                // The peak is reset and the memory in use noted, so peak() reports how far
                // row-by-row reading rose above it.
                resetPeakMemory();
                long before = residentMemoryMegabytes();
                report(kind + u": row by row (forEachRow)"_s, medianMilliseconds(repeat, [&] {
                           streamed = 0;
                           Spreadsheet::forEachRow(
                               path, 0, [&](qint64, std::vector<Spreadsheet::Cell> &cells) {
                                   // Each row's cells are moved out and kept until the callback
                                   // returns, as an import takes them.
                                   const std::vector<Spreadsheet::Cell> taken = std::move(cells);
                                   characters += taken.front().text.size();
                                   ++streamed;
                                   return true;
                               });
                       }));
                peak(kind + u": peak memory row by row"_s, before);
                // Expects the heading plus every data row; any other count ends the benchmark with
                // 1.
                if (streamed != qint64(rows) + 1) {
                    std::fprintf(stderr, "%s: %lld rows streamed\n", qPrintable(kind),
                                 static_cast<long long>(streamed));
                    return 1;
                }
                qint64 previewed = 0;
                report(kind + u": the first 20 rows (forEachRow, stopped)"_s,
                       medianMilliseconds(repeat, [&] {
                           previewed = 0;
                           Spreadsheet::forEachRow(path, 0,
                                                   [&](qint64, std::vector<Spreadsheet::Cell> &) {
                                                       // Stops on the 20th row, when ++previewed reaches
                                                       // 20. A file with fewer rows stops at its end
                                                       // instead, which is the rows + 1 in the check below.
                                                       return ++previewed < 20;
                                                   });
                       }));
                if (previewed != std::min<qint64>(20, rows + 1)) {
                    std::fprintf(stderr, "%s: %lld rows previewed\n", qPrintable(kind),
                                 static_cast<long long>(previewed));
                    return 1;
                }
                size_t read = 0;
                int told = 0;
                resetPeakMemory();
                before = residentMemoryMegabytes();
                report(kind + u": read as a sheet"_s, medianMilliseconds(repeat, [&] {
                           // Reads the whole sheet into memory and counts the progress callback's
                           // calls. The total over all runs, divided by repeat, gives the calls
                           // per read.
                           read = Spreadsheet::read(path, 0, [&](int, int) {
                                      ++told;
                                      return true;
                                  }).rows.size();
                       }));
                peak(kind + u": peak memory as a sheet"_s, before);
                // The whole-sheet read must also hold the heading plus every data row.
                if (read != size_t(rows) + 1) {
                    std::fprintf(stderr, "%s: %zu rows read\n", qPrintable(kind), read);
                    return 1;
                }
                std::printf("%-58s %10d\n", qPrintable(kind + u": progress reports per read"_s),
                            told / repeat);
                if (characters == 0)
                    std::printf("no text read\n");
            }
        }
    } catch (const Spreadsheet::EReadError &error) {
        // A read error is printed and ends the benchmark with 1.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
