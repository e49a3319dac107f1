// The readers of a collector's spreadsheets: CSV files of every common making, xlsx workbooks
// as LibreOffice and libxlsxwriter write them, and damaged or hostile files refused.

#include "zipfixture.h"

#include "data/dm.h"
#include "exchange/csvexport.h"
#include "exchange/spreadsheetreader.h"
#include "exchange/xlsxexport.h"
#include "store/table.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using Rows = QList<QStringList>;

namespace {

// Declared ahead because described() just below calls it before its definition further down.
QStringList describedRow(const std::vector<Spreadsheet::Cell> &row);

// A sheet as texts: a number marked "#", a date "@", so that a table of cases shows both.
Rows described(const Spreadsheet::Sheet &sheet)
{
    Rows rows;
    // Every sheet row gives exactly one entry, an empty row an empty list, so entry i stays sheet
    // row i when tables of cases compare by position.
    for (const auto &row : sheet.rows)
        rows.append(describedRow(row));
    return rows;
}

// A row as texts, marked as described() marks them.
QStringList describedRow(const std::vector<Spreadsheet::Cell> &row)
{
    QStringList cells;
    for (const Spreadsheet::Cell &cell : row)
        cells.append((cell.number ? u"#"_s : cell.date ? u"@"_s : QString()) + cell.text);
    return cells;
}

// The rows that have a cell with text, each with its number: what forEachRow hands on.
using NumberedRows = QList<QPair<qint64, QStringList>>;

// Mirrors what the streaming reader is expected to hand on, so that streamed() and
// numbered(read()) can be compared for the same file.
NumberedRows numbered(const Spreadsheet::Sheet &sheet)
{
    NumberedRows rows;
    // The index kept is the row's place in sheet.rows, counted from 0, so rows skipped below leave
    // gaps in the numbers. For example, rows {a}, {}, {x} give numbers 0 and 2.
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        QStringList cells = describedRow(sheet.rows[i]);
        // Trailing empty texts are dropped, so {"a", ""} becomes {"a"} and a row of only empty
        // cells becomes empty and is then skipped. A number or date cell with empty text still
        // carries its mark and is kept.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (!cells.isEmpty())
            rows.append({qint64(i), cells});
    }
    return rows;
}

// The rows forEachRow hands on, up to `wanted` of them (all when it is negative), each
// taken from the reader as a caller may take it.
NumberedRows streamed(const QString &path, int sheet = 0, int wanted = -1,
                      const Exchange::Progress &progress = {},
                      const Spreadsheet::Limits &limits = {})
{
    // Filled in the order forEachRow calls the sink, each entry with the row number the reader
    // passes.
    NumberedRows rows;
    Spreadsheet::forEachRow(
        path, sheet,
        [&](qint64 row, std::vector<Spreadsheet::Cell> &cells) {
            // The cells are moved out of the reader's vector, so the reader must not rely on that
            // vector's contents once the sink returns.
            const std::vector<Spreadsheet::Cell> taken = std::move(cells);
            QStringList texts = describedRow(taken);
            // Trimmed as numbered() trims, so that the two lists compare equal when the reader and
            // the sink agree.
            while (!texts.isEmpty() && texts.last().isEmpty())
                texts.removeLast();
            rows.append({row, texts});
            // Returning false asks the reader to stop. With wanted = 20 the sink returns false
            // after the 20th row; with a negative wanted it never asks to stop.
            return wanted < 0 || rows.size() < wanted;
        },
        progress, limits);
    return rows;
}

// Both builders are defined at the end of the file but are used by the test data functions in the
// class.
QByteArray libreOfficeWorkbook();
QByteArray libxlsxwriterWorkbook(const QByteArray &workbookProperties);

// Little-endian numbers in a zip file's records.
void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    // Low byte first, as zip records store their numbers: 0x1234 is written as 0x34 then 0x12.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // Two 16-bit halves, the low half first, so 0x7FFFFFF0 becomes F0 FF FF 7F. The caller must
    // leave four bytes of room at `at`.
    put16(bytes, at, quint16(value & 0xFFFF));
    put16(bytes, at + 2, quint16(value >> 16));
}

// Where the central directory's record of the part `name` starts (it comes after the parts'
// own headers, so its name is the last one in the file).
qsizetype directoryRecord(const QByteArray &bytes, const QByteArray &name)
{
    // A central directory record has 46 fixed bytes before the file name, so stepping back 46 from
    // the name reaches the record's start. lastIndexOf returns -1 when the name is absent, which
    // gives a negative start and ends in the fatal error.
    const qsizetype record = bytes.lastIndexOf(name) - 46;
    // The record must begin with the central directory signature; otherwise the name was found
    // somewhere else and the offsets used by the callers would land on the wrong bytes.
    if (record < 0 || !bytes.mid(record).startsWith("PK\x01\x02"))
        qFatal("no directory record of the part");
    return record;
}

} // namespace

// Spreadsheet reading checked against CSV and xlsx files that are built in memory and written to a
// temporary folder. Each case runs both through Spreadsheet::read and through row-by-row
// streaming, and the two results must agree.
class TestSpreadsheet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files go into one temporary folder that lasts as long as the test object, and a later write
    // under the same name replaces the earlier file. A file that cannot be written stops the run,
    // so no test reads a missing or partial file.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("the test file cannot be written");
        return path;
    }

private Q_SLOTS:
    // Each case pairs the raw bytes of a file with the rows the reader must make of them,
    // described as described() shows them.
    void csvFilesOfEveryMaking_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        // The byte-order mark must not end up in the first cell, and CR LF ends a line without
        // leaving a CR in "Pris".
        QTest::newRow("semicolon, BOM, CR LF, decimal comma")
            << QByteArray("\xEF\xBB\xBFLand;Pris\r\nDanmark;12,50\r\n")
            << Rows{{u"Land"_s, u"Pris"_s}, {u"Danmark"_s, u"12,50"_s}};
        // The comma inside the quoted field stays in the text instead of splitting the field.
        QTest::newRow("comma, LF, decimal point in quotes")
            << QByteArray("Land,Pris,Motiv\nDanmark,12.50,\"Skibe, fyrt\xC3\xA5rne\"\n")
            << Rows{{u"Land"_s, u"Pris"_s, u"Motiv"_s},
                    {u"Danmark"_s, u"12.50"_s, u"Skibe, fyrtårne"_s}};
        QTest::newRow("tab") << QByteArray("Land\tPris\nNorge\t3,5\n")
                             << Rows{{u"Land"_s, u"Pris"_s}, {u"Norge"_s, u"3,5"_s}};
        // The data lines hold commas as well, yet the expected rows keep "1,5" and "2,25" whole,
        // so the semicolon must still be taken as the separator.
        QTest::newRow("decimal commas do not outvote the separator")
            << QByteArray("Land;Pris;Værdi\nDanmark;1,5;2,25\nNorge;3,75;4\n")
            << Rows{{u"Land"_s, u"Pris"_s, u"Værdi"_s},
                    {u"Danmark"_s, u"1,5"_s, u"2,25"_s},
                    {u"Norge"_s, u"3,75"_s, u"4"_s}};
        // The only semicolon on the first line is inside quotes, and the expected split is on the
        // comma, so quoted text must not count toward the choice of separator.
        QTest::newRow("separator inside quotes on the first line")
            << QByteArray("\"a;b\",c\n1,2\n") << Rows{{u"a;b"_s, u"c"_s}, {u"1"_s, u"2"_s}};
        // The bytes are not valid UTF-8, and the expected texts are the Windows-1252 reading of
        // them, where 0x80 is the euro sign.
        QTest::newRow("Windows-1252") << QByteArray("Land;Motiv\r\n\xC6r\xF8;\x80 og \xE5\r\n")
                                      << Rows{{u"Land"_s, u"Motiv"_s}, {u"Ærø"_s, u"€ og å"_s}};
        // An explicit length of 10 is given because the UTF-16 data holds NUL bytes, which would
        // end a C-string literal early. The final line end adds no further row.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE"
                                                            "\xC6\x00;\x00\x31\x00\n\x00",
                                                            10)
                                              << Rows{{u"Æ"_s, u"1"_s}};
        // After the mark come a high surrogate standing alone, then a full pair. The lone half
        // must become U+FFFD while the pair decodes to one character.
        QTest::newRow("UTF-16 with half a surrogate pair")
            << QByteArray("\xFF\xFE\x3D\xD8;\x00\x3D\xD8\x00\xDE", 10)
            << Rows{{u"\uFFFD"_s, u"\U0001F600"_s}};
        // A quoted field keeps its CR LF, and a doubled quote inside it becomes one quote. The
        // empty quoted field on the last line leaves the row with the single cell "2".
        QTest::newRow("line breaks and quotes in quoted fields")
            << QByteArray("Nr;Notat\r\n1;\"F\xC3\xB8rste\r\nanden \"\"linje\"\"\"\r\n2;\"\"\r\n")
            << Rows{{u"Nr"_s, u"Notat"_s}, {u"1"_s, u"Første\r\nanden \"linje\""_s}, {u"2"_s}};
        // A lone CR also ends a line: the two CRs in a row give an empty row between them, and the
        // final CR adds no row.
        QTest::newRow("blank line kept, last line end and lone CR")
            << QByteArray("a;b\r\rc;d\r") << Rows{{u"a"_s, u"b"_s}, {}, {u"c"_s, u"d"_s}};
        // Inner empty fields are kept as empty texts, while a line of only separators reads as an
        // empty row. The last line is read though no line end follows it.
        QTest::newRow("no line end at the end, empty fields")
            << QByteArray("a;;c\n;;\nx") << Rows{{u"a"_s, QString(), u"c"_s}, {}, {u"x"_s}};
        // In these cases the leading apostrophe is taken off only where it is followed by =, + , -
        // or another apostrophe. In "'hej" and in a lone "'" it stays as it is.
        QTest::newRow("the formula mark taken off")
            << QByteArray("\"'=SUM(A1)\";\"''+2\";'hej;\"'-5 \xC3\xB8re\";'\n")
            << Rows{{u"=SUM(A1)"_s, u"'+2"_s, u"'hej"_s, u"-5 øre"_s, u"'"_s}};
        // With no closing quote, everything to the end of the file, line break included, belongs
        // to the field.
        QTest::newRow("unclosed quote ends with the file")
            << QByteArray("a;\"b\nc") << Rows{{u"a"_s, u"b\nc"_s}};
        // An empty file reads as a sheet with no rows, not as an error.
        QTest::newRow("empty file") << QByteArray() << Rows{};
    }

    void csvFilesOfEveryMaking()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        // The sheet of a CSV file is named after the file without its suffix, so "Samling.csv"
        // gives "Samling".
        const Spreadsheet::Sheet sheet = Spreadsheet::read(write(u"Samling.csv"_s, bytes));
        QCOMPARE(sheet.name, u"Samling"_s);
        QCOMPARE(described(sheet), rows);
    }

    // The overview's CSV export, in both of its dialects, read back to the very texts.
    void theExportReadsBackExactly_data()
    {
        // The export formats its numbers by the locale, so each locale is a separate dialect of
        // the file to be read back.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Danish") << QLocale(QLocale::Danish, QLocale::Denmark);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }

    void theExportReadsBackExactly()
    {
        QFETCH(QLocale, locale);
        QTemporaryDir folder;
        // The data folder is created, and TDM is opened, while the temporary folder is the current
        // one. The scope guard restores the previous folder even when a QVERIFY or QCOMPARE
        // returns early.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        QVERIFY(TDM::CreateDataFolderIfMissing());
        // Texts that begin with =, +, an apostrophe, CR or tab, or that hold separators, quotes or
        // line breaks. Whatever the export does to them, reading must undo it exactly.
        const QStringList texts{u"=SUM(A1:A3) er ikke en formel"_s,
                                u"+45 12 34 56 78"_s,
                                u"'=1"_s,
                                u"''+2"_s,
                                u"'45 takket"_s,
                                u"\r\nanden linje"_s,
                                u"\tfra Jens"_s,
                                u"Æbler; \"Øer\", og å"_s,
                                u"Første linje\r\nAnden linje"_s};
        TDM dm;
        dm.OpenTables();
        for (const QString &text : texts) {
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"AFA"_s);
            dm.FrimTable->FieldByName(u"Motiv"_s)->setAsString(text);
            dm.FrimTable->FieldByName(u"VaerdiUbrugt"_s)->setAsFloat(-12.5);
            dm.FrimTable->Post();
        }
        TTable &all = *dm.FrimAllTable;
        // The rows are compared with texts by position, so the export must run in the order the
        // stamps were posted, which ordering by Num is relied on to give.
        all.setIndexFieldNames(u"Num"_s);
        const QString csv = folder.filePath(u"Oversigt.csv"_s);
        // The header "=Værdi" starts like a formula too. The call returns the number of stamp rows
        // written, one for each text.
        QCOMPARE(CsvExport::write(all,
                                  {{u"Motiv"_s, u"Motiv, tekst"_s},
                                   {u"VaerdiUbrugt"_s, u"=Værdi"_s},
                                   {u"Antal"_s, u"Antal"_s}},
                                  csv, locale),
                 int(texts.size()));
        const Rows rows = described(Spreadsheet::read(csv));
        // One header row plus one row for each stamp.
        QCOMPARE(rows.size(), texts.size() + 1);
        QCOMPARE(rows[0], (QStringList{u"Motiv, tekst"_s, u"=Værdi"_s, u"Antal"_s}));
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(rows[i + 1], (QStringList{texts[i], locale.toString(-12.5, 'f', 2)}));
    }

    // The overview exported as a workbook into a folder and under a name of any letters, and
    // read back. On Windows the spreadsheet writer opens its files by names in the system's
    // code page, which holds æøå but neither ł nor Greek.
    void aWorkbookIntoAFolderOfAnyName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("Danish letters") << u"Frimærker æøå ÆØÅ"_s << u"Oversigt æøå.xlsx"_s;
        // Names that hold letters outside the code page named above, in both the folder and the
        // file.
        QTest::newRow("letters beyond the code page")
            << u"Złoty ł Ελλάδα"_s << u"Łódź Ελλάδα.xlsx"_s;
    }

    void aWorkbookIntoAFolderOfAnyName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir collection;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(collection.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        QVERIFY(TDM::CreateDataFolderIfMissing());
        TDM dm;
        dm.OpenTables();
        // One motif within that code page and one beyond it, so both kinds of letter go through
        // the workbook's shared text.
        for (const QString &motif : {u"Ærø"_s, u"Łódź"_s}) {
            dm.FrimTable->Append();
            dm.FrimTableKatalog->setAsString(u"AFA"_s);
            dm.FrimTable->FieldByName(u"Motiv"_s)->setAsString(motif);
            dm.FrimTable->Post();
        }
        TTable &all = *dm.FrimAllTable;
        all.setIndexFieldNames(u"Num"_s);
        // The export folder sits inside the temporary collection folder, which is what lets the
        // count of entries below show stray files beside it.
        const QString into = QDir(collection.path()).filePath(folder);
        QVERIFY(QDir().mkdir(into));
        const QString workbook = QDir(into).filePath(name);
        // The call returns the number of stamp rows written, which is 2.
        QCOMPARE(XlsxExport::write(all, {{u"Katalog"_s, u"Katalog"_s}, {u"Motiv"_s, u"Motiv"_s}},
                                   workbook),
                 2);
        // The workbook alone is there, under its own name: no scratch file is left, and none
        // was written under a name the letters were changed in.
        QCOMPARE(QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{name});
        // The two entries counted in the parent are the export folder and what preparing the data
        // folder put there. A scratch file written beside the export folder would raise the count.
        QCOMPARE(QDir(collection.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 2);
        QCOMPARE(described(Spreadsheet::read(workbook)),
                 (Rows{{u"Katalog"_s, u"Motiv"_s}, {u"AFA"_s, u"Ærø"_s}, {u"AFA"_s, u"Łódź"_s}}));
    }

    void workbooksOfEveryMaking_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Rows>("rows");
        const QStringList both{u"Frimærker"_s, u"Lande"_s};
        // A skipped column and a skipped row come back as an empty cell and an empty row. Serial
        // 45000 under the custom date format becomes a date, 12.5 under the kr format stays a
        // number, and 0.5 under HH:MM stays a number. Day 61 under built-in format 14 lands on 1
        // March. The format-only cell F4 reads as empty, and the phonetic guide is left out of
        // "Færøerne".
        QTest::newRow("LibreOffice")
            << libreOfficeWorkbook() << 0 << both
            << Rows{{u"Land"_s, u"Katalog"_s, QString(), u"Udgivet"_s, u"Pris"_s},
                    {u"Danmark"_s, u"AFA 1"_s, QString(), u"@2023-03-15"_s, u"#12.5"_s},
                    {},
                    {u"Færøerne"_s, u"AFA 2"_s, u"#0.5"_s, u"@1900-03-01"_s, u"#1"_s, QString(),
                     u"#N/A"_s}};
        // The second sheet mixes an inline string with shared string 4, whose rich-text runs join
        // to "Danmark".
        QTest::newRow("LibreOffice, second sheet")
            << libreOfficeWorkbook() << 1 << both << Rows{{u"Lande"_s}, {u"Danmark"_s}};
        // A number without a type is still a number. Day 0 under the date format stays the number
        // 0, and "-1.25E-3" keeps the text the file had instead of being formatted again.
        QTest::newRow("libxlsxwriter")
            << libxlsxwriterWorkbook({}) << 0 << QStringList{u"Sheet1"_s}
            << Rows{{u"Katalog"_s, u"Antal"_s}, {u"AFA 7"_s, u"#3"_s, u"#0"_s, u"#-1.25E-3"_s}};
        // With the 1904 day count, the same day 0 becomes 1 January 1904.
        QTest::newRow("days counted from 1904")
            << libxlsxwriterWorkbook(R"(<workbookPr date1904="1"/>)") << 0
            << QStringList{u"Sheet1"_s}
            << Rows{{u"Katalog"_s, u"Antal"_s},
                    {u"AFA 7"_s, u"#3"_s, u"@1904-01-01"_s, u"#-1.25E-3"_s}};
    }

    void workbooksOfEveryMaking()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sheet);
        QFETCH(QStringList, names);
        QFETCH(Rows, rows);
        QVERIFY(!bytes.isEmpty());
        const QString path = write(u"Samling.xlsx"_s, bytes);
        // Every sheet name is listed in the workbook's order, and the sheet that is read carries
        // the name at its index.
        QCOMPARE(Spreadsheet::sheetNames(path), names);
        const Spreadsheet::Sheet read = Spreadsheet::read(path, sheet);
        QCOMPARE(read.name, names[sheet]);
        QCOMPARE(described(read), rows);
    }

    // Streamed, the rows and their numbers are those read() has, in files of every making.
    void csvFilesStreamed_data() { csvFilesOfEveryMaking_data(); }

    void csvFilesStreamed()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write(u"Samling.csv"_s, bytes);
        // The streamed rows, with their numbers, must equal what read() gives after the trimming
        // and skipping that numbered() does.
        QCOMPARE(streamed(path), numbered(Spreadsheet::read(path)));
    }

    void workbooksStreamed_data() { workbooksOfEveryMaking_data(); }

    void workbooksStreamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sheet);
        const QString path = write(u"Samling.xlsx"_s, bytes);
        QCOMPARE(streamed(path, sheet), numbered(Spreadsheet::read(path, sheet)));
    }

    // A sheet's XML in the forms XML allows, beyond those Excel and LibreOffice write.
    void sheetXmlOfEveryForm_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Rows>("rows");
        // Wraps a text in one row holding one inline-string cell, passed on to sheetXml.
        const auto inline_ = [](const QByteArray &text) {
            return sheetXml("<row><c t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>");
        };
        // Elements and attributes carry a namespace prefix. Row 2 and cell B2 place the value one
        // row down and one column across, leaving an empty first row and an empty first cell.
        QTest::newRow("prefixed names")
            << QByteArray("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/"
                          "spreadsheetml/2006/main\"><x:sheetData><x:row x:r=\"2\"><x:c "
                          "r=\"B2\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>")
            << Rows{{}, {QString(), u"#1"_s}};
        // The five predefined entities, and both decimal and hex character references, one of them
        // beyond the 16-bit range.
        QTest::newRow("references") << inline_("A &amp; B &lt;&#230;&#x1F600;&gt; &quot;&apos;")
                                    << Rows{{u"A & B <æ\U0001F600> \"'"_s}};
        // The text of a CDATA section is taken as written, so its "&amp;" is not turned into "&".
        QTest::newRow("CDATA") << inline_("a<![CDATA[<b>&amp;</b>]]>z")
                               << Rows{{u"a<b>&amp;</b>z"_s}};
        // The row inside the comment must not be read, and the processing instruction inside a row
        // is skipped. A comment and a line end after the root element are allowed.
        QTest::newRow("comments and instructions")
            << sheetXml("<!-- <row><c><v>9</v></c></row> --><row><?x <y>?><c><v>1</v></c>"
                        "</row>") +
                   "<!-- end -->\n"
            << Rows{{u"#1"_s}};
        // Single quotes, spaces around "=", a ">" inside a quoted value, a space before ">" and a
        // line break before an attribute. The empty cell C1 at the end of the row is not kept.
        QTest::newRow("quotes, spaces and a > in attributes")
            << sheetXml("<row r = '1' ><c r='B1' x=\"a>b\" t = \"inlineStr\" ><is><t>b</t>"
                        "</is></c ><c\nr=\"C1\"/></row >")
            << Rows{{QString(), u"b"_s}};
        // CR LF and a lone CR both read as LF, while a CR written as the reference &#13; stays a
        // CR.
        QTest::newRow("line ends read as LF")
            << inline_("a\r\nb\rc&#13;d") << Rows{{u"a\nb\nc\rd"_s}};
        QTest::newRow("UTF-8 with its mark")
            << "\xEF\xBB\xBF" + inline_("\xC3\xA6") << Rows{{u"æ"_s}};
        // The text is carried over to UTF-16 through QString. Any "UTF-8" in the XML is changed to
        // "UTF-16" first, so a declaration written there agrees with the bytes.
        const QString utf16 =
            QString::fromUtf8(inline_("\xC3\xA6\xF0\x9F\x98\x80").replace("UTF-8", "UTF-16"));
        // FF FE marks little-endian UTF-16; each UTF-16 unit of the string gives two bytes.
        QTest::newRow("UTF-16 with its mark")
            << "\xFF\xFE" +
                   QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2)
            << Rows{{u"æ\U0001F600"_s}};
        // In ISO-8859-1, the single byte 0xE6 is "æ".
        QTest::newRow("Latin-1 as declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData>"
                          "<row><c t=\"inlineStr\"><is><t>\xE6</t></is></c></row></sheetData>"
                          "</worksheet>")
            << Rows{{u"æ"_s}};
        // Longer than the reader's pieces of text, with characters and references across them.
        const QByteArray longText = QByteArray("\xC3\xA6&amp;").repeated(100000);
        // Each repeat is 7 bytes (2 for "æ" and 5 for "&amp;") and reads as 2 characters, so
        // 700000 bytes must read as 200000 characters.
        QTest::newRow("long text") << inline_(longText) << Rows{{u"æ&"_s.repeated(100000)}};
    }

    void sheetXmlOfEveryForm()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Rows, rows);
        // The XML becomes the only sheet, "Ark", of an otherwise complete workbook. It is checked
        // both read whole and streamed.
        QList<ZipPart> parts = workbookParts({{u"Ark"_s, xml}});
        const QString path = write(u"Former.xlsx"_s, zipOf(parts));
        QCOMPARE(described(Spreadsheet::read(path)), rows);
        QCOMPARE(streamed(path), numbered(Spreadsheet::read(path)));
    }

    // Excel's day numbers around its 29 February 1900 that never was.
    void dayNumbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("cell");
        // Day 1 is the first day of 1900.
        QTest::newRow("first day") << QByteArray("1") << u"@1900-01-01"_s;
        QTest::newRow("last real February day") << QByteArray("59") << u"@1900-02-28"_s;
        // Day 60 is the 29 February 1900 that the day count includes though it never was, so it is
        // not turned into a date and stays a number.
        QTest::newRow("the day that never was") << QByteArray("60") << u"#60"_s;
        // The fraction of the day is dropped and the date kept.
        QTest::newRow("a time of day") << QByteArray("36526.75") << u"@2000-01-01"_s;
        QTest::newRow("day 0") << QByteArray("0") << u"#0"_s;
        QTest::newRow("negative") << QByteArray("-3") << u"#-3"_s;
        // A day past the end of the year 9999 is not made a date.
        QTest::newRow("beyond 9999") << QByteArray("2958466") << u"#2958466"_s;
        // A value that is no number still comes back with the number mark, keeping its text.
        QTest::newRow("not a number") << QByteArray("abc") << u"#abc"_s;
    }

    void dayNumbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, cell);
        // A single cell format, index 0, with built-in format 14, which the reader takes as a
        // date.
        const QByteArray styles =
            R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs><xf numFmtId="14"/></cellXfs></styleSheet>)";
        const QByteArray bytes = zipOf(workbookParts(
            {{u"Ark"_s, sheetXml("<row><c s=\"0\"><v>" + value + "</v></c></row>")}}, {}, styles));
        // readXlsx reads the bytes straight from memory, so no file is written for these cases.
        QCOMPARE(described(Spreadsheet::readXlsx(bytes, u"Samling.xlsx"_s)), Rows{{cell}});
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // With stored set, every part goes into the zip uncompressed, so its bytes appear in the
        // file as they are.
        const auto workbook = [](const QByteArray &rows, bool stored = false) {
            QList<ZipPart> parts = workbookParts({{u"Ark"_s, sheetXml(rows)}});
            for (ZipPart &part : parts)
                part.stored = stored;
            return zipOf(parts);
        };
        // A small valid workbook that the byte-level damages below start from.
        const QByteArray good = workbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        // 8 MiB (8 << 20 = 8388608) of spaces pack into very few bytes, so the part unpacks to far
        // more than it takes up in the zip.
        QTest::newRow("zip bomb") << workbook("<row>" + QByteArray(8 << 20, ' ') + "</row>")
                                  << u"unpacks to far more than it holds (a zip bomb)"_s;
        // Counting A = 1 to Z = 26, AA = 27 and so on, ALL is column 1000 and ALM column 1001, the
        // first one past the limit.
        QTest::newRow("xlsx column past the limit")
            << workbook("<row><c r=\"ALM1\"><v>1</v></c></row>") << u"has more than 1000 columns"_s;
        // XFD is column 16384, the last column a reference can name, so XFE has no place.
        QTest::newRow("xlsx column past XFD") << workbook("<row><c r=\"XFE1\"><v>1</v></c></row>")
                                              << u"is damaged: a cell has no place"_s;
        // One line of 1,000,000 separators holds 1,000,001 fields.
        QTest::newRow("CSV of a million columns")
            << QByteArray(1'000'000, ';') << u"has more than 1000 columns"_s;
        // 1 << 20 + 1 = 1048577 characters, one over the limit. The part is stored, so its size in
        // the file equals its unpacked size.
        QTest::newRow("xlsx huge cell")
            << workbook("<row><c t=\"inlineStr\"><is><t>" + QByteArray((1 << 20) + 1, 'x') +
                            "</t></is></c></row>",
                        true)
            << u"has a cell of more than 1048576 characters"_s;
        QTest::newRow("CSV huge cell") << "a;\"" + QByteArray((1 << 20) + 1, 'x') + '"'
                                       << u"has a cell of more than 1048576 characters"_s;
        // A blank line is kept as a row, so 2,000,001 line ends give one row more than the limit.
        QTest::newRow("CSV of too many rows")
            << QByteArray(2'000'001, '\n') << u"has more than 2000000 rows"_s;
        // The row number alone is past the limit, though the sheet has only one row.
        QTest::newRow("xlsx row past the limit")
            << workbook("<row r=\"2000001\"><c><v>1</v></c></row>")
            << u"has more than 2000000 rows"_s;
        // Row 3 comes before row 2.
        QTest::newRow("rows out of order") << workbook("<row r=\"3\"/><row r=\"2\"/>")
                                           << u"is damaged: the rows are out of order"_s;
        // Half the file is gone, and with it the directory at its end.
        QTest::newRow("truncated zip")
            << good.left(good.size() / 2) << u"is damaged: its zip directory cannot be read"_s;
        // "</c>" closes an element while "<v>" is still open.
        QTest::newRow("XML garbage") << workbook("<row><c><v>1</c></row>")
                                     << u"is damaged: xl/worksheets/sheet1.xml, line"_s;
        // Each entity stands for ten of the one before, so a11 would expand to 10^11 times "ha",
        // 2×10^11 characters. The expected message shows the part is refused instead of expanded.
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a0 \"ha\">";
        for (int i = 1; i < 12; ++i)
            laughs += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                      QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
        laughs += "]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&a11;</t></is></c>"
                  "</row></sheetData></worksheet>";
        QTest::newRow("entities that multiply")
            << zipOf(workbookParts({{u"Ark"_s, laughs}})) << u"is damaged: xl/worksheets"_s;
        // The entity nbsp is used but never declared.
        QTest::newRow("entity never declared")
            << workbook("<row><c t=\"inlineStr\"><is><t>a&nbsp;b</t></is></c></row>")
            << u"is damaged: xl/worksheets/sheet1.xml, line 2: it uses an entity"_s;
        // A reference to character 0, which XML does not allow.
        QTest::newRow("reference to a NUL")
            << workbook("<row><c t=\"inlineStr\"><is><t>&#0;</t></is></c></row>")
            << u"is damaged: xl/worksheets/sheet1.xml, line 2"_s;
        QTest::newRow("tags that do not match, on line 4")
            << workbook("\n<row>\n<c><v>1</v></row></c>") << u"sheet1.xml, line 4"_s;
        QTest::newRow("a second root element")
            << zipOf(workbookParts({{u"Ark"_s, sheetXml({}) + "<worksheet/>"}}))
            << u"is damaged: xl/worksheets/sheet1.xml"_s;
        QTest::newRow("text after the root element")
            << zipOf(workbookParts({{u"Ark"_s, sheetXml({}) + "tekst"}}))
            << u"is damaged: xl/worksheets/sheet1.xml"_s;
        QTest::newRow("sheet cut off in a tag")
            << workbook("<row><c r=\"A1") << u"is damaged: xl/worksheets/sheet1.xml"_s;
        // The last 12 characters of the sheet's XML are cut off, so it ends before its elements
        // are closed.
        QTest::newRow("sheet cut off in an element")
            << zipOf(workbookParts({{u"Ark"_s, sheetXml({}).chopped(12)}}))
            << u"is damaged: xl/worksheets/sheet1.xml"_s;
        QTest::newRow("unknown encoding")
            << zipOf(workbookParts(
                   {{u"Ark"_s, "<?xml version=\"1.0\" encoding=\"x-ukendt\"?><worksheet/>"}}))
            << u"is damaged: xl/worksheets/sheet1.xml, line 1: its encoding"_s;
        // Shared-string index 7 points at a text that the workbook does not have.
        QTest::newRow("text that is not there")
            << workbook("<row><c t=\"s\"><v>7</v></c></row>")
            << u"is damaged: a cell names a text that is not there"_s;
        QByteArray flipped = good;
        // The sheet's name first appears in its local header; 30 bytes on lies past the 24-byte
        // name.
        const qsizetype sheetData = flipped.indexOf("xl/worksheets/sheet1.xml") + 30;
        // XOR with 0x5A changes each of up to 40 bytes, stopping at the end of the file.
        for (qsizetype i = sheetData; i < sheetData + 40 && i < flipped.size(); ++i)
            flipped[i] = char(flipped[i] ^ 0x5A);
        QTest::newRow("damaged packed data") << flipped << u"is damaged"_s;
        // A stored part whose bytes were changed: only its checksum tells.
        QByteArray changed = workbook("<row><c><v>12345</v></c></row>", true);
        changed.replace("12345", "12346");
        QTest::newRow("checksum wrong")
            << changed << u"is damaged: xl/worksheets/sheet1.xml cannot be unpacked"_s;
        QList<ZipPart> locked = workbookParts({{u"Ark"_s, sheetXml({})}});
        // The part at index 1 is given a password.
        locked[1].password = "hemmelig";
        QTest::newRow("zip password") << zipOf(locked) << u"is protected with a password"_s;
        // These bytes begin an OLE compound file, the container that the expected message says is
        // refused.
        QTest::newRow("Office password") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest")
                                         << u"is protected with a password or is an old Excel"_s;
        // The "mimetype" part is stored first, as OpenDocument files have it.
        QTest::newRow("OpenDocument")
            << zipOf({{u"mimetype"_s, "application/vnd.oasis.opendocument.spreadsheet", true},
                      {u"content.xml"_s, "<office:document-content/>"}})
            << u"is an OpenDocument spreadsheet"_s;
        QTest::newRow("zip of something else")
            << zipOf({{u"readme.txt"_s, "hej"}}) << u"is neither a CSV file nor an xlsx"_s;
        // The length 16 is given because the signature contains NUL bytes.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                   << u"is neither a CSV file nor an xlsx"_s;
        // The zip layer itself: what the directory declares is checked against the file.
        const QByteArray sheetName = "xl/worksheets/sheet1.xml";
        // Stored, so that sizes written into the directory can be checked without any deflate data
        // getting in the way.
        const QByteArray storedGood = workbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", true);
        // Copies the workbook and overwrites one 32-bit field of the sheet part's central
        // directory record.
        const auto withRecord = [&](const QByteArray &from, qsizetype offset, quint32 value) {
            QByteArray bytes = from;
            put32(bytes, directoryRecord(bytes, sheetName) + offset, value);
            return bytes;
        };
        // Offset 20 holds the packed size; 0xFFFFFFFF there marks a ZIP64 value, and the directory
        // is refused.
        QTest::newRow("ZIP64 size") << withRecord(good, 20, 0xFFFFFFFF)
                                    << u"is damaged: its zip directory cannot be read"_s;
        // Offset 42 holds where the part's local header starts; the same ZIP64 mark there is
        // refused too.
        QTest::newRow("ZIP64 offset") << withRecord(good, 42, 0xFFFFFFFF)
                                      << u"is damaged: its zip directory cannot be read"_s;
        // A local header nearly 2 GiB into a file of a few kilobytes.
        QTest::newRow("header past the end")
            << withRecord(good, 42, 0x7FFFFFF0)
            << u"is damaged: xl/worksheets/sheet1.xml cannot be unpacked"_s;
        // A packed size reaching far past the end of the file.
        QTest::newRow("packed size past the end")
            << withRecord(storedGood, 20, 0x7FFFFFF0)
            << u"is damaged: xl/worksheets/sheet1.xml cannot be unpacked"_s;
        // Offset 24 holds the unpacked size; 3 does not match the part's real length.
        QTest::newRow("unpacked size wrong")
            << withRecord(storedGood, 24, 3)
            << u"is damaged: xl/worksheets/sheet1.xml cannot be unpacked"_s;
        // The deflate data is said to be only 4 bytes long, so unpacking ends before the stream is
        // complete.
        QTest::newRow("deflated data cut short")
            << withRecord(good, 20, 4) << u"is damaged: xl/worksheets/sheet1.xml"_s;
        {
            // bzip2, which the reader does not unpack, in both headers.
            QByteArray bytes = good;
            // The packing method sits at offset 10 in the directory record. It is changed to 12,
            // bzip2.
            put16(bytes, directoryRecord(bytes, sheetName) + 10, 12);
            // The local header starts 30 bytes before the name's first appearance and holds the
            // method at offset 8, so both headers agree on the method.
            put16(bytes, bytes.indexOf(sheetName) - 30 + 8, 12);
            QTest::newRow("unknown packing method")
                << bytes << u"is damaged: xl/worksheets/sheet1.xml cannot be unpacked"_s;
        }
        {
            QByteArray bytes = good;
            // The end record of the zip directory starts with this signature.
            const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
            // Offset 16 of the end record says where the directory starts; pointing it at the
            // file's length places the directory after the last byte.
            put32(bytes, end + 16, quint32(bytes.size()));
            QTest::newRow("directory past the end")
                << bytes << u"is damaged: its zip directory cannot be read"_s;
        }
        // Only the first three parts are kept, and the expected message shows the sheet named
        // "Ark" is among the parts dropped.
        QTest::newRow("workbook without its sheet")
            << zipOf(workbookParts({{u"Ark"_s, sheetXml({})}}).mid(0, 3))
            << u"is damaged: the sheet \"Ark\" is missing"_s;
    }

    // Refused whether the sheet is read whole or row by row: the limits hold for both.
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QVERIFY(!bytes.isEmpty());
        const QString path = write(u"Fjendtlig.xlsx"_s, bytes);
        // Each file goes through both ways of reading, and each way must throw EReadError. Any
        // other exception, or none, fails the test.
        for (const bool streaming : {false, true}) {
            try {
                if (streaming)
                    streamed(path);
                else
                    Spreadsheet::read(path);
                QFAIL(streaming ? "a file that cannot be read was streamed"
                                : "a file that cannot be read was read");
            } catch (const Spreadsheet::EReadError &error) {
                const QString message = error.message();
                // The message must start with the file's native path and a space, and must contain
                // the reason given in the data.
                QVERIFY2(message.startsWith(QDir::toNativeSeparators(path) + u' '), error.what());
                QVERIFY2(message.contains(reason), error.what());
            }
        }
    }

    // A zip file's comment, even one that looks like an end record, hides nothing.
    void zipComment()
    {
        QByteArray bytes =
            zipOf(workbookParts({{u"Ark"_s, sheetXml("<row><c><v>7</v></c></row>")}}));
        const QByteArray comment = "Skrevet af PK\x05\x06 og med mere tekst bagefter end en post";
        // The last two bytes of the end record give the length of the comment, which is then
        // appended after them. The comment holds a false end-record signature, which a search
        // backward from the end of the file would meet before the real one.
        put16(bytes, bytes.size() - 2, quint16(comment.size()));
        bytes += comment;
        QCOMPARE(described(Spreadsheet::readXlsx(bytes, u"Kommentar.xlsx"_s)), Rows{{u"#7"_s}});
    }

    void choosingASheetThatIsNotThere()
    {
        const QString workbook = write(u"To ark.xlsx"_s, libreOfficeWorkbook());
        const QString csv = write(u"Et ark.csv"_s, "a;b\n");
        // A CSV file has one sheet, named after the file.
        QCOMPARE(Spreadsheet::sheetNames(csv), QStringList{u"Et ark"_s});
        for (const QString &path : {workbook, csv}) {
            // Index 2 is past both files' sheets, and -1 is below them; both must throw instead of
            // reading a sheet.
            QVERIFY_THROWS_EXCEPTION(Spreadsheet::EReadError, Spreadsheet::read(path, 2));
            QVERIFY_THROWS_EXCEPTION(Spreadsheet::EReadError, Spreadsheet::read(path, -1));
        }
        // A file that does not exist is refused with the same exception type.
        QVERIFY_THROWS_EXCEPTION(Spreadsheet::EReadError,
                                 Spreadsheet::read(m_dir.filePath(u"findes ikke.csv"_s)));
    }

    // A CSV file takes the memory of its bytes, not of the limit on them.
    void csvLimitFarBeyondTheFile()
    {
        const QString path = write(u"Lille.csv"_s, "a;b\n1;2\n");
        Spreadsheet::Limits limits;
        // 1 << 40 bytes is 1 TiB. If the reader set aside memory by the limit, reading this 8-byte
        // file would fail.
        limits.csvBytes = 1LL << 40;
        const Rows rows{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QCOMPARE(described(Spreadsheet::read(path, 0, {}, limits)), rows);
        QCOMPARE(streamed(path, 0, -1, {}, limits).size(), rows.size());
    }

    // What the fuzzers once found reads or is refused, and keeps within the limits.
    void fuzzerFindings()
    {
        for (const QString &kind : {u"csv"_s, u"xlsx"_s}) {
            const QDir folder(QStringLiteral(ALBUMINO_FUZZ_DIR) + u"/regressions-"_s + kind);
            for (const QFileInfo &found : folder.entryInfoList(QDir::Files)) {
                QFile file(found.filePath());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                QList<QByteArray> inputs{bytes};
                if (kind == u"xlsx"_s) {
                    // For xlsx, the first byte of each found file is dropped. What is left is
                    // tried both as a whole file and as the XML of a stored workbook's sheet.
                    QList<ZipPart> parts = workbookParts({{u"Ark"_s, bytes.mid(1)}});
                    for (ZipPart &part : parts)
                        part.stored = true;
                    inputs = {bytes.mid(1), zipOf(parts)};
                }
                for (const QByteArray &input : inputs) {
                    // Either outcome passes: a readable sheet whose rows keep within 1000 cells,
                    // or an EReadError. Any other exception fails the test.
                    try {
                        const Spreadsheet::Sheet sheet =
                            kind == u"csv"_s ? Spreadsheet::readCsv(input, found.fileName())
                                             : Spreadsheet::readXlsx(input, found.fileName());
                        for (const auto &row : sheet.rows)
                            QVERIFY(row.size() <= 1000);
                    } catch (const Spreadsheet::EReadError &) {
                    }
                }
            }
        }
    }

    // A long file tells how far it has come, to the end, and stops when told to.
    void progressAndCancel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray csv;
        QByteArray rows;
        // 30000 rows: a CSV line of three fields and, for xlsx, a numbered row of one inline
        // string.
        for (int i = 1; i <= 30000; ++i) {
            csv += "AFA " + QByteArray::number(i) + ";Danmark;12,50\r\n";
            rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                    "\" t=\"inlineStr\"><is><t>AFA " + QByteArray::number(i) +
                    "</t></is></c></row>";
        }
        QTest::newRow("CSV") << u"Lang.csv"_s << csv;
        QTest::newRow("xlsx") << u"Lang.xlsx"_s
                              << zipOf(workbookParts({{u"Ark"_s, sheetXml(rows)}}));
    }

    void progressAndCancel()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = write(name, bytes);
        // The whole sheet read, and its rows streamed: the number of rows each has.
        const std::array<std::function<qsizetype(const Exchange::Progress &)>, 2> readers{
            [&](const Exchange::Progress &progress) {
                // Both readers return the number of rows they got, so the two can be checked
                // alike.
                return qsizetype(Spreadsheet::read(path, 0, progress).rows.size());
            },
            [&](const Exchange::Progress &progress) {
                return streamed(path, 0, -1, progress).size();
            }};
        for (const auto &reader : readers) {
            QList<QPair<int, int>> told;
            const qsizetype rows = reader([&](int done, int total) {
                told.append({done, total});
                return true;
            });
            QCOMPARE(rows, 30000);
            // More than three reports, so progress must be told along the way and not only at the
            // end.
            QVERIFY2(told.size() > 3, "a long file told its progress only at the end");
            for (qsizetype i = 1; i < told.size(); ++i)
                QVERIFY(told[i].first >= told[i - 1].first && told[i].first <= told[i].second);
            // The last report has done equal to total, so the reader reports reaching the end.
            QCOMPARE(told.last().first, told.last().second);
            int calls = 0;
            // The callback returns true on its first call and false on its second. The reader must
            // throw Cancelled right then, which leaves exactly two calls.
            QVERIFY_THROWS_EXCEPTION(Exchange::Cancelled,
                                     reader([&](int, int) { return ++calls < 2; }));
            QCOMPARE(calls, 2);
        }
    }

    // A sink that has what it wants stops the reading: the rest of the file, past a limit or
    // damaged, is never read.
    void stoppingEarly_data()
    {
        progressAndCancel_data();
        QByteArray rows;
        for (int i = 1; i <= 30000; ++i)
            rows += "<row><c t=\"inlineStr\"><is><t>AFA " + QByteArray::number(i) +
                    "</t></is></c></row>";
        // Damage follows 30000 good rows; a reader that stops early never reaches it.
        QTest::newRow("xlsx damaged after its first rows")
            << u"Skadet.xlsx"_s
            << zipOf(workbookParts({{u"Ark"_s, sheetXml(rows + "<row><c><v>1</c></row>")}}));
    }

    void stoppingEarly()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = write(name, bytes);
        Spreadsheet::Limits limits;
        // 1000 rows, far fewer than the 30000 in every file of the data, so reading the whole
        // sheet must fail.
        limits.rows = 1000;
        QVERIFY_THROWS_EXCEPTION(Spreadsheet::EReadError, Spreadsheet::read(path, 0, {}, limits));
        // The sink stops after 20 rows, before the row limit or any damage is reached, so
        // streaming ends without an error.
        const NumberedRows first = streamed(path, 0, 20, {}, limits);
        QCOMPARE(first.size(), 20);
        for (qsizetype i = 0; i < first.size(); ++i) {
            // Row numbers count from 0 while the texts count from 1, so row i holds "AFA i+1".
            QCOMPARE(first[i].first, i);
            QCOMPARE(first[i].second.value(0), u"AFA %1"_s.arg(i + 1));
        }
    }
};

// The readers are tested without any application object.
QTEST_APPLESS_MAIN(TestSpreadsheet)

// The workbooks' XML comes after the test class: moc 6.4 loses its way in a raw string with
// an odd number of quotes and would not see the class.
namespace {

// A workbook made as LibreOffice Calc saves one: rich text and a phonetic guide in the
// shared strings, dates by a custom format and by a built-in one, a time that is no date,
// a skipped column and a skipped row, a formula's text, an inline string, a cell with only a
// format, and a second sheet.
QByteArray libreOfficeWorkbook()
{
    // Six shared strings, indexed 0 to 5. Index 4 has two rich-text runs that join to "Danmark",
    // and index 5 has a phonetic run that is not part of its text.
    const QByteArray strings =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" uniqueCount="6">
<si><t xml:space="preserve">Land</t></si><si><t>Katalog</t></si><si><t>Udgivet</t></si>
<si><t>Pris</t></si><si><r><rPr><b val="true"/><sz val="10"/></rPr><t>Dan</t></r><r><t>mark</t></r></si>
<si><t>Færøerne</t><rPh sb="0" eb="1"><t>ふ</t></rPh></si></sst>)";
    // The cell formats by index: 0 is general, 1 the custom DD/MM/YYYY date, 2 the HH:MM time, 3
    // the built-in format 14 and 4 the kr amount.
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="3"><numFmt numFmtId="164" formatCode="DD/MM/YYYY"/><numFmt numFmtId="165" formatCode="HH:MM"/><numFmt numFmtId="166" formatCode="#,##0.00&quot; kr&quot;"/></numFmts>
<cellStyleXfs count="2"><xf numFmtId="164"/><xf numFmtId="0"/></cellStyleXfs>
<cellXfs count="5"><xf numFmtId="0" fontId="0" xfId="0"/><xf numFmtId="164" fontId="0" xfId="0" applyNumberFormat="true"/>
<xf numFmtId="165" xfId="0"/><xf numFmtId="14" xfId="0"/><xf numFmtId="166" xfId="0"/></cellXfs>
</styleSheet>)";
    // Cells reference shared strings 0 to 5, an inline string made of two runs, a formula with its
    // cached text, and formats 1 to 4 as the expected rows of the LibreOffice case describe.
    const QByteArray first = sheetXml(
        R"(<row r="1" customFormat="false" ht="12.8" hidden="false" customHeight="false" outlineLevel="0" collapsed="false"><c r="A1" s="0" t="s"><v>0</v></c><c r="B1" s="0" t="s"><v>1</v></c><c r="D1" s="0" t="s"><v>2</v></c><c r="E1" s="0" t="s"><v>3</v></c></row>
<row r="2" customFormat="false" ht="12.8"><c r="A2" s="0" t="s"><v>4</v></c><c r="B2" t="inlineStr"><is><t>AFA </t><r><t>1</t></r></is></c><c r="D2" s="1" t="n"><v>45000</v></c><c r="E2" s="4" t="n"><v>12.5</v></c></row>
<row r="4" customFormat="false" ht="12.8"><c r="A4" s="0" t="s"><v>5</v></c><c r="B4" t="str"><f>"AFA "&amp;2</f><v>AFA 2</v></c><c r="C4" s="2" t="n"><v>0.5</v></c><c r="D4" s="3"><v>61</v></c><c r="E4" t="b"><v>1</v></c><c r="F4" s="1"/><c r="G4" t="e"><v>#N/A</v></c></row>)");
    // The second sheet, "Lande", holds an inline string and shared string 4.
    const QByteArray second = sheetXml(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Lande</t></is></c></row><row r="2"><c r="A2" t="s"><v>4</v></c></row>)");
    // The workbook properties state that days are counted from 1900, not 1904.
    return zipOf(workbookParts({{u"Frimærker"_s, first}, {u"Lande"_s, second}}, strings, styles,
                               R"(<workbookPr backupFile="false" date1904="false"/>)"));
}

// A workbook made as libxlsxwriter writes one: spans on the rows, numbers without a type,
// a date by the built-in format, shared strings with a count.
QByteArray libxlsxwriterWorkbook(const QByteArray &workbookProperties)
{
    // Three shared strings, 0 to 2, with both count and uniqueCount given.
    const QByteArray strings =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>Katalog</t></si><si><t>Antal</t></si><si><t>AFA 7</t></si></sst>)";
    // Format index 1 is the custom yyyy-mm-dd date used by cell C2.
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)";
    // B2 and D2 have no type attribute, and C2 uses format 1 with the value 0.
    const QByteArray sheet = sheetXml(
        R"(<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2" spans="1:3"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>3</v></c><c r="C2" s="1"><v>0</v></c><c r="D2"><v>-1.25E-3</v></c></row>)");
    // The caller's workbook properties go in as given; an empty value gives the default day count,
    // and date1904 switches it to 1904.
    return zipOf(workbookParts({{u"Sheet1"_s, sheet}}, strings, styles, workbookProperties));
}

} // namespace

#include "tst_spreadsheet.moc"
