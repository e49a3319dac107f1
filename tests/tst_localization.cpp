/*
 * Exercises the program's localization layer with Qt Test. It covers how TQLanguageFile encodes
 * values and reads and writes sections, how CommaText reads and writes lists, how TQLanguageSource
 * handles language indices and settings, and how TQFormLocalizer applies and restores texts on the
 * main window. It also covers the picture viewer's built-in texts and TQtTranslations switching
 * Qt's own strings. Tests needing a running program first write their language files under
 * relative names, then call makeCollection, then build a Program whose window is driven through
 * its language menu. The fixture's m_messages records error reports, and tests that expect one
 * call expectErrors before the Program exists.
 */
#include "hostprograms.h"
#include "localization/qformlocalizer.h"
#include "localization/qlanguagefile.h"
#include "localization/qlanguagesource.h"
#include "localization/qttranslations.h"
#include "localization/windows1252.h"
#include "main/languagetexts.h"
#include "mainwindowfixture.h"
#include "messages/messages.h"
#include "widgets/pictureviewer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStyle>

namespace {

// A language file as a translator writes it: lines joined with CR LF, in Windows-1252.
void writeLanguageFile(const QString &name, const QStringList &lines)
{
    // The name is relative, so the file lands in whatever directory is current for the test, which
    // is where the program and the other helpers look too.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Joins with CR LF and adds one after the last line, so every line ends as in a Windows text
    // file; Windows1252::fromUnicode turns characters such as æ and © into single bytes.
    file.write(Windows1252::fromUnicode(lines.join(u"\r\n"_s) + u"\r\n"_s));
}

// Gives the [MainForm] section as key=value strings with the values already decoded, the shape the
// reading tests compare against.
QStringList mainFormSection(const QString &fileName)
{
    return TQLanguageFile(fileName).ReadSection(u"MainForm"_s);
}

} // namespace

// Each private slot is a test case, and each slot ending in _data supplies the rows for the slot
// of the same name; MainWindowFixture supplies makeCollection, m_messages and m_dir.
class TestLocalization : public MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // --- the file format ----------------------------------------------------------------

    void encodedValues_data()
    {
        // Each row is checked in both directions, so each encoded form must be the one EncodeValue
        // produces: printable characters go in quoted runs with quotes doubled, control characters
        // go between runs as #codes, and the value begins and ends with a quoted run, empty if
        // need be.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << u"\"\""_s;
        QTest::newRow("quotes") << u"Say \"hi\""_s << u"\"Say \"\"hi\"\"\""_s;
        // Trace: the run "A", then #13 and #10 for CR and LF, then the run "B".
        QTest::newRow("line break") << u"A\r\nB"_s << u"\"A\"#13#10\"B\""_s;
        QTest::newRow("leading tab") << u"\tX"_s << u"\"\"#9\"X\""_s;
        // The # sits inside the quoted run, so it is plain text, not the start of a code.
        QTest::newRow("quote then #") << u"a\"#1"_s << u"\"a\"\"#1\""_s;
        // The trailing code is followed by an empty run "" so the value still ends with a quote.
        QTest::newRow("ends in a control") << u"A\r"_s << u"\"A\"#13\"\""_s;
        // Characters above 127 stay literal inside the run; only control characters become #codes
        // here.
        QTest::newRow("8-bit") << u"Frimærker ©"_s << u"\"Frimærker ©\""_s;
    }

    void encodedValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        // EncodeValue must give exactly the expected form, and DecodeValue must turn it back into
        // the text.
        QCOMPARE(TQLanguageFile::EncodeValue(text), encoded);
        QCOMPARE(TQLanguageFile::DecodeValue(encoded), text);
    }

    void oddValuesDecode_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        // Without a leading quote the value is taken as it stands, so #13 stays four characters.
        QTest::newRow("plain, # means nothing") << u"a#13b"_s << u"a#13b"_s;
        QTest::newRow("a lone quote") << u"\""_s << u"\""_s;
        // A run whose closing quote is missing still yields its text.
        QTest::newRow("no closing quote") << u"\"abc"_s << u"abc"_s;
        // A #code decodes even when no quoted run follows it.
        QTest::newRow("escape without a run after it") << u"\"a\"#65"_s << u"aA"_s;
        // #x, a bare # and #300 yield nothing, and the codes and runs after them still decode.
        QTest::newRow("pieces that are no code") << u"\"a\"#x#65##300#\"b\""_s << u"aAb"_s;
        // After a closed run, anything that is neither a quote nor # ends decoding, so the later
        // #65 is lost as well.
        QTest::newRow("left over after a run") << u"\"a\"xyz#65"_s << u"a"_s;
        // Two quotes alone decode to a null QString, the same value the empty row of encodedValues
        // encodes.
        QTest::newRow("two quotes") << u"\"\""_s << QString();
    }

    void oddValuesDecode()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QCOMPARE(TQLanguageFile::DecodeValue(raw), text);
    }

    void everyTextSurvivesEncoding()
    {
        // A fixed seed repeats the same 2000 texts on every run, so a failure can be reproduced.
        QRandomGenerator random(20261210);
        for (int round = 0; round < 2000; ++round) {
            QString text;
            // Lengths run from 0 to 11, so empty texts are tried too.
            const int length = random.bounded(12);
            for (int i = 0; i < length; ++i) {
                // Quotes, # and control characters often, any 8-bit character sometimes.
                const char16_t favourites[] = {u'"', u'#', u'\r', u'\n', 0, u' ', u'a'};
                // Half the characters come from the list, whose 0 puts NUL into texts; the other
                // half come from code points 0 to 255.
                text += random.bounded(2) ? QChar(favourites[random.bounded(7)])
                                          : QChar(char16_t(random.bounded(256)));
            }
            // Only the round trip is checked here, not the exact encoded form.
            QCOMPARE(TQLanguageFile::DecodeValue(TQLanguageFile::EncodeValue(text)), text);
        }
    }

    void commaTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // An unquoted blank splits items just as a comma does.
        QTest::newRow("unquoted blank splits") << u"Nyt land"_s << QStringList{u"Nyt"_s, u"land"_s};
        // Quotes keep a blank inside one item.
        QTest::newRow("quoted") << u"Første,\"Nyt land\",Gem"_s
                                << QStringList{u"Første"_s, u"Nyt land"_s, u"Gem"_s};
        // A trailing comma adds an empty last item.
        QTest::newRow("trailing comma") << u"a,b,"_s << QStringList{u"a"_s, u"b"_s, u""_s};
        // A quoted empty string is one empty item, while an empty text is no items at all.
        QTest::newRow("one empty item") << u"\"\""_s << QStringList{QString()};
        QTest::newRow("empty") << QString() << QStringList();
        // Blanks around unquoted items are dropped.
        QTest::newRow("blanks around") << u"  a ,  b"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("inner quotes")
            << u"\"say \"\"hi\"\"\",x"_s << QStringList{u"say \"hi\""_s, u"x"_s};
    }

    void commaTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // read must give the items; write then read must give them back, though write need not
        // rebuild the original text, as the first and sixth rows show.
        QCOMPARE(CommaText::read(text), items);
        QCOMPARE(CommaText::read(CommaText::write(items)), items);
    }

    void designedHintsAsCommaText()
    {
        // write quotes only items that hold a blank, such as Nyt land; Danish letters stay
        // unquoted.
        QCOMPARE(
            CommaText::write({u"Første"_s, u"Forrige"_s, u"Næste"_s, u"Sidste"_s, u"Nyt land"_s,
                              u"Slet land"_s, u"Ret"_s, u"Gem"_s, u"Fortryd"_s}),
            u"Første,Forrige,Næste,Sidste,\"Nyt land\",\"Slet land\",Ret,Gem,Fortryd"_s);
        // One empty item becomes "" and no items become an empty text, the forms read turns back
        // into them.
        QCOMPARE(CommaText::write({QString()}), u"\"\""_s);
        QCOMPARE(CommaText::write({}), QString());
    }

    void readingRules_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("section");
        // Names match in any letter case: the header [mainform] replaces the whole first block, so
        // A and B vanish. Within the new block c=5 overrides C=4, and the key keeps the spelling
        // of its first line.
        QTest::newRow("last key and last block win")
            << QStringList{u"[MainForm]"_s, u"A=1"_s, u"B=2"_s, u"A=3"_s,
                           u"[mainform]"_s, u"C=4"_s, u"c=5"_s}
            << QStringList{u"C=5"_s};
        // Lines before any header are ignored, and blanks around headers, keys and unquoted values
        // are trimmed. Lines starting with ; or without = are skipped, keys whose value decodes
        // empty are left out, and quoted blanks stay.
        QTest::newRow("trimming, comments, empty values")
            << QStringList{u"before=ignored"_s, u"  [ MainForm ]  "_s, u"; A=comment"_s,
                           u"  A =  plain  "_s, u"B=\"  kept  \""_s,   u"C="_s,
                           u"D=\"\""_s,         u"no equals sign"_s}
            << QStringList{u"A=plain"_s, u"B=  kept  "_s};
        // Written through Windows-1252 these three characters become a UTF-8 byte-order mark, so
        // the first header is not recognised and MainForm yields nothing; B under [Other] does not
        // count either.
        QTest::newRow("a byte-order mark hides the first header")
            << QStringList{u"\u00ef\u00bb\u00bf[MainForm]"_s, u"A=1"_s, u"[Other]"_s, u"B=2"_s}
            << QStringList();
        // A NUL character ends the text, so the line after it is never read.
        QTest::newRow("NUL ends the text")
            << QStringList{u"[MainForm]"_s, u"A=1"_s, QString(QChar(0)) + u"B=2"_s}
            << QStringList{u"A=1"_s};
    }

    void readingRules()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, section);
        writeLanguageFile(u"Test.lng"_s, lines);
        // The file goes through disk, so CR LF line ends and Windows-1252 bytes are part of the
        // check; the lookup that follows uses an upper-case section name and a lower-case key and
        // must not get the default.
        QCOMPARE(mainFormSection(u"Test.lng"_s), section);
        // Names are found in any letter case.
        if (!section.isEmpty())
            QCOMPARE(TQLanguageFile(u"Test.lng"_s)
                         .ReadValue(u"MAINFORM"_s, section.first().section(u'=', 0, 0).toLower(),
                                    u"-"_s),
                     section.first().section(u'=', 1));
    }

    // A section of 100,000 keys reads in one pass: each key once, in the order of its first
    // line, with the value of its last.
    void aSectionOfManyKeysReadsWhole()
    {
        // Built as bytes and read with fromBytes, so no file is written.
        QByteArray bytes = "[MainForm]\r\n";
        constexpr int keys = 100000;
        for (int key = 0; key < keys; ++key)
            bytes +=
                "Key" + QByteArray::number(key) + "=\"Tekst " + QByteArray::number(key) + "\"\r\n";
        // A last line spelling the key in lower case overrides Key7 but keeps its place and
        // spelling, which section.at(7) checks.
        bytes += "key7=\"Sidst\"\r\n";
        const QStringList section = TQLanguageFile::fromBytes(bytes).ReadSection(u"MainForm"_s);
        // The override must not add an extra entry.
        QCOMPARE(section.size(), keys);
        QCOMPARE(section.first(), u"Key0=Tekst 0"_s);
        QCOMPARE(section.at(7), u"Key7=Sidst"_s);
        QCOMPARE(section.last(), u"Key99999=Tekst 99999"_s);
    }

    // A language file cannot take the program down: a text longer than any designed one is
    // cut (a window system refuses a title of millions of characters), and a file larger
    // than any language file is refused as unreadable, the program starting in Danish.
    void hostileLanguageFilesAreMadeHarmless_data()
    {
        // captionLength is the length of TabSheet1's caption; refused marks rows where the whole
        // file is expected to be rejected.
        QTest::addColumn<int>("captionLength");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a caption of 10,000 characters") << 10000 << false;
        // This caption alone makes the file larger than the reader accepts.
        QTest::newRow("a file of 20 MB") << 20 * 1024 * 1024 << true;
    }

    void hostileLanguageFilesAreMadeHarmless()
    {
        QFETCH(int, captionLength);
        QFETCH(bool, refused);
        // expectErrors must come before the Program is built, since the refusal is reported while
        // it starts.
        if (refused)
            m_messages->expectErrors();
        writeLanguageFile(u"English.lng"_s,
                          {u"[MainForm]"_s, u"TabSheet2.Caption=Register"_s,
                           u"TabSheet1.Caption=\""_s + QString(captionLength, u'x') + u'"'});
        // The last argument is the language index, 0 being English in these tests; the file was
        // written first so the program finds it at start.
        makeCollection(768, 1024, 0);
        Program program;
        TMainForm &window = program.window;
        // The collection opens whatever becomes of the language file.
        QVERIFY(program.dm.FrimAllTable->Active());
        if (refused) {
            // Exactly one report, and it names the file.
            QCOMPARE(m_messages->requests.size(), 1);
            QVERIFY2(m_messages->requests[0].text.contains(u"English.lng"_s),
                     qPrintable(m_messages->requests[0].text));
            // Nothing of the refused file is applied, so the tab keeps its Danish text.
            QCOMPARE(window.ui().PageControl1->tabText(0), u"Frimærker"_s);
            return;
        }
        // The short caption in the same file is still applied, so an overlong text does not spoil
        // the rest of the file.
        QCOMPARE(window.ui().PageControl1->tabText(1), u"Register"_s);
        // The long caption is cut to kMaxTextLength characters, not dropped.
        QCOMPARE(window.ui().PageControl1->tabText(0).size(), TQLanguageFile::kMaxTextLength);
    }

    // The reasons the files and commands give come in the window's language in an error
    // report, naming the file as given.
    void errorReportsSpeakTheActiveLanguage_data()
    {
        // language is the index handed to makeCollection, -1 being Dansk; report is the text the
        // fixture must record.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("report");
        const QString removed =
            u"Tmb_Mark.DB: cannot save: the file was removed or replaced by another program; "
            "restart Albumino, and restore a backup if the collection is missing"_s;
        // The reason after the file name is translated, the sentence gains a full stop, and the
        // file name keeps its given form.
        QTest::newRow("Dansk, a full disk")
            << -1 << u"/tmp/oversigt.csv kan ikke skrives: disken er fuld."_s;
        QTest::newRow("English, a full disk")
            << 0 << u"/tmp/oversigt.csv cannot be written: the disk is full."_s;
        QTest::newRow("Deutsch, a full disk")
            << 3 << u"/tmp/oversigt.csv kann nicht geschrieben werden: der Datenträger ist voll."_s;
        // In Svensk only the part after the cannot save: prefix is translated; the file name and
        // that prefix stay as given.
        QTest::newRow("Svensk, a removed file")
            << 2
            << u"Tmb_Mark.DB: cannot save: filen har tagits bort eller ersatts av ett annat "
               "program; starta om Albumino och återställ en säkerhetskopia om samlingen saknas."_s;
        // English adds only the full stop.
        QTest::newRow("English, a removed file") << 0 << removed + u'.';
    }

    void errorReportsSpeakTheActiveLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, report);
        // Set before the Program is built, so the error shown below is one the fixture expects.
        m_messages->expectErrors();
        makeCollection(768, 1024, language);
        Program program;
        // Reports from start-up are dropped, so only the one shown below is counted.
        m_messages->requests.clear();
        const bool removed = report.startsWith(u"Tmb_Mark.DB"_s);
        // The text is always given in English; the report must come out in the language the window
        // was started in.
        Messages::showError(
            removed ? u"Tmb_Mark.DB: cannot save: the file was removed or replaced by another "
                      "program; restart Albumino, and restore a backup if the collection is "
                      "missing"_s
                    : u"/tmp/oversigt.csv cannot be written: the disk is full"_s);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests.value(0).text, report);
    }

    void writingRewritesTheWholeFile()
    {
        // The file holds a comment before the first header, and a line without = and an empty line
        // inside MainForm.
        writeLanguageFile(u"Test.lng"_s, {u"; a comment"_s, u"[MainForm]"_s, u"A=1"_s,
                                          u"loose line"_s, u""_s, u"[Other]"_s, u"B=2"_s});
        TQLanguageFile file(u"Test.lng"_s);
        // Section and key are given in lower case: the header keeps its spelling [MainForm], while
        // the key line takes the new spelling a.
        file.WriteValue(u"mainform"_s, u"a"_s, u"ny tekst"_s);
        // A section not in the file is appended at the end, with the tab stored as a #9 code.
        file.WriteValue(u"New"_s, u"C"_s, u"x\ty"_s);
        QFile written(u"Test.lng"_s);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The comment before the first header is gone, while the loose and empty lines inside
        // MainForm survive; each section ends with one empty line, so WriteValue writes the whole
        // file again from what it read.
        QCOMPARE(written.readAll(), QByteArray("[MainForm]\r\na=\"ny tekst\"\r\nloose line\r\n\r\n"
                                               "[Other]\r\nB=2\r\n\r\n"
                                               "[New]\r\nC=\"x\"#9\"y\"\r\n\r\n"));
    }

    void settingsFromTheFile_data()
    {
        QTest::addColumn<QString>("lines");
        // biDiMode and charSet are the values expected from [General Settings]; 0 and 1 are what
        // the source gives when the file says nothing usable.
        QTest::addColumn<int>("biDiMode");
        QTest::addColumn<int>("charSet");
        QTest::newRow("none") << QString() << 0 << 1;
        QTest::newRow("right to left, Russian")
            << u"BiDiMode=1|FontCharSet=russian_charset"_s << 1 << 204;
        QTest::newRow("out of range, unknown")
            << u"BiDiMode=7|FontCharSet=KLINGON_CHARSET"_s << 0 << 1;
        // A BiDiMode that is no number falls back on its own, while GREEK_CHARSET still gives 161.
        QTest::newRow("no number") << u"BiDiMode=x|FontCharSet=GREEK_CHARSET"_s << 0 << 161;
    }

    void settingsFromTheFile()
    {
        QFETCH(QString, lines);
        QFETCH(int, biDiMode);
        QFETCH(int, charSet);
        writeLanguageFile(u"English.lng"_s,
                          QStringList{u"[General Settings]"_s} + lines.split(u'|'));
        TQLanguageSource source;
        source.setLanguages({u"English=English.lng"_s});
        // The section is set before the language, and the last check shows that choosing a
        // language leaves it as it was.
        source.SetCurrentSection(u"MainForm"_s);
        source.SetActiveLanguage(0);
        QCOMPARE(source.ActiveSettings()->BiDiMode(), biDiMode);
        QCOMPARE(source.ActiveSettings()->FontCharSet(), charSet);
        QCOMPARE(source.CurrentSection(), u"MainForm"_s);
    }

    // --- the source -------------------------------------------------------------------------

    void languageIndexOutOfBounds_data()
    {
        QTest::addColumn<int>("index");
        // Four languages make 0 to 3 valid; 4 is one past the end, and -2 is below any index used.
        QTest::newRow("4") << 4;
        QTest::newRow("-2") << -2;
    }

    void languageIndexOutOfBounds()
    {
        QFETCH(int, index);
        TQLanguageSource source;
        source.setLanguages({u"English=English.lng"_s, u"Norsk=Norsk.lng"_s, u"Svensk=Svensk.lng"_s,
                             u"Deutsch=Deutsch.lng"_s});
        // A valid language is chosen first, so the test can show that a failed choice leaves it
        // unchanged.
        source.SetActiveLanguage(1);
        try {
            source.SetActiveLanguage(index);
            QFAIL("no error");
        } catch (const EQLocalError &error) {
            // The message carries the rejected index.
            QCOMPARE(QString::fromUtf8(error.what()), u"Index out of bounds (%1)"_s.arg(index));
        }
        QCOMPARE(source.ActiveLanguage(), 1);
        // GetLanguageFileName rejects the same indices.
        QVERIFY_THROWS_EXCEPTION(EQLocalError, source.GetLanguageFileName(index));
    }

    void sourcesAndLocalizersRefuseWhatTheyCannotDo()
    {
        // A plain TQCustomLanguageSource refuses writes with EQLocalError, and reading gives the
        // default.
        TQCustomLanguageSource readOnly;
        try {
            readOnly.WriteValue(u"A"_s, u"1"_s);
            QFAIL("no error");
        } catch (const EQLocalError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     u"Cannot write to source file (ReadOnly = True)!"_s);
        }
        QCOMPARE(readOnly.ReadValue(u"A"_s, u"default"_s), u"default"_s);
        // Settings and localizers need an owner, and both throw EQLocalError when given nullptr.
        QVERIFY_THROWS_EXCEPTION(EQLocalError, TQLanguageSettings(nullptr));
        try {
            TQFormLocalizer orphan(nullptr);
            QFAIL("no error");
        } catch (const EQLocalError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Owner is not specified!"_s);
        }
        // The main window builds its own TQFormLocalizer, so a second one on it is refused with
        // the form's name in the message.
        makeCollection(768, 1024, -1);
        Program program;
        try {
            TQFormLocalizer second(&program.window);
            QFAIL("no error");
        } catch (const EQLocalError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     u"'MainForm' already contains instance of TQFormLocalizer class!"_s);
        }
    }

    void choosingTheActiveLanguageAgainDoesNothing()
    {
        // English is chosen once with this file; the file is then rewritten to see whether a
        // second choice reads it again.
        writeLanguageFile(u"English.lng"_s, {u"[MainForm]"_s, u"Caption=First"_s});
        makeCollection(768, 1024, -1);
        Program program;
        TQLanguageSource &source = *program.window.QLanguageSource1();
        int changes = 0;
        // Counts OnLanguageChanging calls; the handler ignores its arguments.
        source.OnLanguageChanging = [&](QObject *, int, bool &) { ++changes; };
        program.window.EnglishClick();
        QCOMPARE(program.window.windowTitle(), u"First"_s);
        // The file is not read again.
        writeLanguageFile(u"English.lng"_s, {u"[MainForm]"_s, u"Caption=Second"_s});
        program.window.EnglishClick();
        // Only the first click reached OnLanguageChanging.
        QCOMPARE(changes, 1);
        QCOMPARE(program.window.windowTitle(), u"First"_s);
        // The menu item stays checked although nothing changed.
        QVERIFY(program.window.ui().English->isChecked());
    }

    // --- the localizer on the main window --------------------------------------------------

    void languagesReplaceAndDanskRestores()
    {
        // Keys mix letter cases (label2.CAPTION), name a widget that does not exist (Nothing), set
        // a font, and give text to a label empty by design (Label24); Hints and Columns are comma
        // texts shorter than the designed lists.
        writeLanguageFile(u"English.lng"_s,
                          {u"[MainForm]"_s, u"TabSheet1.Caption=Stamps"_s,
                           u"label2.CAPTION=\"Catalogue name\""_s, u"Label2.Font=Arial"_s,
                           u"Nothing.Caption=x"_s, u"Label24.Caption=never"_s,
                           u"DBNavigator1.Hints=\"First,Prior,Next,Last\""_s,
                           u"DBGrid1.Columns=\"Country,Catalogue,No.,Mint,Used\""_s,
                           u"Help1.Hint=English help"_s, u"Label13.Caption=Perforation"_s});
        // Norsk gives no Label2 line and thirty column titles, more than the grid has columns.
        writeLanguageFile(u"Norsk.lng"_s,
                          {u"[MainForm]"_s, u"TabSheet1.Caption=Frimerker"_s,
                           QStringList(30, u"X"_s).join(u',').prepend(u"DBGrid1.Columns="_s)});
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // Both lambdas read the widget afresh on each call, so each check sees the current
        // language.
        const auto tab = [&] { return window.ui().PageControl1->tabText(0); };
        const auto title = [&](int column) {
            return window.ui().DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
        };
        // The help path and the label's right edge are taken in Dansk, before any language is
        // applied.
        const QString help = window.ui().Help1->statusTip();
        const int right = window.ui().Label13->geometry().right();
        window.EnglishClick();
        // The right-aligned label grows to the left to show the longer text.
        QCOMPARE(window.ui().Label13->geometry().right(), right);
        QVERIFY(window.ui().Label13->width() >=
                window.ui().Label13->fontMetrics().horizontalAdvance(u"Perforation"_s));
        for (const QString &original : window.QFormLocalizer1()->Originals())
            QVERIFY2(!original.startsWith(u"nb"_s), qPrintable(original));
        QCOMPARE(tab(), u"Stamps"_s);
        QCOMPARE(window.ui().Label2->text(), u"Catalogue name"_s);
        QCOMPARE(window.ui().Label24->text(), QString()); // empty texts get none
        // The four hints replace the nine designed ones outright instead of overwriting only the
        // first four.
        QCOMPARE(window.ui().DBNavigator1->hints().size(), 4);
        QCOMPARE(title(0), u"Country"_s);
        QCOMPARE(title(4), u"Used"_s);
        // Columns beyond the five English titles keep their Danish text.
        QCOMPARE(title(5), u"Ustemplet"_s);
        QCOMPARE(window.ui().Help1->statusTip(), u"English help"_s);
        QVERIFY(window.ui().Label2->testAttribute(Qt::WA_SetFont));
        // Norsk lacks the label: it keeps its English text; thirty titles fill 23 columns.
        window.NorskClick();
        QCOMPARE(tab(), u"Frimerker"_s);
        QCOMPARE(window.ui().Label2->text(), u"Catalogue name"_s);
        // Index 22 is the last column, so seven of the thirty titles have nowhere to go.
        QCOMPARE(title(22), u"X"_s);
        // Norsk is index 1 in the source.
        QCOMPARE(window.QLanguageSource1()->ActiveLanguage(), 1);
        // Dansk brings back every recorded text, the help path among them.
        window.DanskClick();
        QCOMPARE(tab(), u"Frimærker"_s);
        QCOMPARE(window.ui().Label2->text(), u"Katalognavn"_s);
        // The nine designed hints come back in full.
        QCOMPARE(window.ui().DBNavigator1->hints().size(), 9);
        QCOMPARE(title(0), u"Land"_s);
        QCOMPARE(title(8), u"Pålydende"_s);
        QCOMPARE(window.ui().Help1->statusTip(), help);
        // Restoring empties the record of original texts.
        QVERIFY(window.QFormLocalizer1()->Originals().isEmpty());
        QVERIFY(window.ui().Label2->testAttribute(Qt::WA_SetFont));
        // The Sproget label names the active language, Dansk included.
        QCOMPARE(window.ui().Sproget->text(), u"Dansk"_s);
    }

    void aMissingLanguageFileChangesNothing()
    {
        // Only English.lng is written, so choosing Norsk finds no file.
        writeLanguageFile(u"English.lng"_s, {u"[MainForm]"_s, u"TabSheet1.Caption=Stamps"_s});
        makeCollection(768, 1024, -1);
        Program program;
        program.window.EnglishClick();
        program.window.NorskClick();
        // The English texts stay in place, and no report is made; Norsk still becomes the active
        // index and is named on the label.
        QCOMPARE(program.window.ui().PageControl1->tabText(0), u"Stamps"_s);
        QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), 1);
        QCOMPARE(program.window.ui().Sproget->text(), u"Norsk"_s);
        QVERIFY(m_messages->requests.isEmpty());
    }

    void theMenuSetsItsOwnIndexAndItIsKept_data()
    {
        QTest::addColumn<int>("item"); // position in the menu
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // Menu positions differ from source indices: Svensk is item 2 and index 2, Norsk item 3
        // but index 1, and Deutsch item 4 and index 3.
        QTest::newRow("Svensk, the third item") << 2 << 2 << u"Svensk"_s;
        QTest::newRow("Norsk, the fourth item") << 3 << 1 << u"Norsk"_s;
        QTest::newRow("Deutsch") << 4 << 3 << u"Deutsch"_s;
    }

    void theMenuSetsItsOwnIndexAndItIsKept()
    {
        QFETCH(int, item);
        QFETCH(int, index);
        QFETCH(QString, name);
        // Each file sets the second tab to the language's own name, so the tab shows which file
        // was applied.
        for (const QString &language : {u"Norsk"_s, u"Svensk"_s, u"Deutsch"_s})
            writeLanguageFile(language + u".lng"_s,
                              {u"[MainForm]"_s, u"TabSheet2.Caption="_s + language});
        makeCollection(768, 1024, -1);
        {
            Program program;
            const QList<QAction *> items = program.window.ui().Sprog1->actions();
            QCOMPARE(items.at(item)->text(), name);
            // Triggering the action takes the same path as choosing it in the menu.
            items.at(item)->trigger();
            QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), index);
            QCOMPARE(program.window.ui().Sproget->text(), name);
            for (QAction *each : items)
                QCOMPARE(each->isChecked(), each == items.at(item));
            // Closing ends the first Program inside this block, and the chosen language must be
            // kept for the next one.
            QVERIFY(program.window.close());
        }
        Program program;
        // A new Program starts in the language chosen before.
        QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), index);
        QCOMPARE(program.window.ui().PageControl1->tabText(1), name);
        QVERIFY(program.window.ui().Sprog1->actions().at(item)->isChecked());
        // Started in a language: the help path was empty when the texts were recorded, so
        // Dansk leaves it as it is.
        const QString help = program.window.ui().Help1->statusTip();
        program.window.DanskClick();
        // Dansk restores the designed tab text.
        QCOMPARE(program.window.ui().PageControl1->tabText(1), u"Registrering"_s);
        QCOMPARE(program.window.ui().Help1->statusTip(), help);
    }

    void theShippedLanguageFilesFitTheWindow_data()
    {
        QTest::addColumn<QString>("language");
        // One row for each language file shipped in the assets directory.
        for (const char *language : {"English", "Norsk", "Svensk", "Deutsch"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    void theShippedLanguageFilesFitTheWindow()
    {
        SKIP_TEXT_MEASURES_UNDER_WINE();
        QFETCH(QString, language);
        const QString path = QStringLiteral(ALBUMINO_ASSETS_DIR "/lang/") + language + u".lng"_s;
        const QStringList entries = mainFormSection(path);
        // More than 60 entries guard against reading an empty or wrong section.
        QVERIFY(entries.size() > 60);
        makeCollection(768, 1024, -1);
        Program program;
        const TQFormLocalizer &localizer = *program.window.QFormLocalizer1();
        for (const QString &entry : entries) {
            const QString key = entry.section(u'=', 0, 0);
            // ResolveKey splits a key such as TabSheet1.Caption into widget and property name;
            // each entry must name an existing widget, a property the localizer handles in any
            // letter case, and a property whose Danish text is not empty.
            const auto [object, name] = localizer.ResolveKey(key);
            QVERIFY2(object && localizer.PropNames().contains(name, Qt::CaseInsensitive) &&
                         !localizer.ReadText(object, name).isEmpty(),
                     qPrintable(key));
            // Comma lists must have as many items as the designed list, so no hint or column title
            // is lost or added.
            if (name == u"Hints"_s || name == u"Columns"_s)
                QCOMPARE(CommaText::read(entry.section(u'=', 1)).size(),
                         CommaText::read(localizer.ReadText(object, name)).size());
        }
        // Every menu item has its caption in the language.
        QStringList keys;
        for (const QString &entry : entries)
            keys.append(entry.section(u'=', 0, 0));
        // Each action with a name and a text needs a Caption line; separators and nameless actions
        // are left out.
        for (const QAction *item : program.window.findChildren<QAction *>()) {
            if (item->text().isEmpty() || item->objectName().isEmpty() || item->isSeparator())
                continue;
            QVERIFY2(keys.contains(item->objectName() + u".Caption"_s),
                     qPrintable(item->objectName()));
        }
        const TQLanguageFile file(path);
        // The shipped files use DEFAULT_CHARSET.
        QCOMPARE(file.ReadValue(u"General Settings"_s, u"FontCharSet"_s, {}), u"DEFAULT_CHARSET"_s);
        // At the design size every button shows its whole caption in the language.
        TMainForm &window = program.window;
        // Subtracts the frame, so the window with its frame measures 1024 by 768.
        window.resize(QSize(1024, 768) - (window.frameGeometry().size() - window.size()));
        // The source looks up files by plain name, so the shipped file is copied into the current
        // directory.
        QVERIFY(QFile::copy(path, language + u".lng"_s));
        const QStringList languages{u"English"_s, u"Norsk"_s, u"Svensk"_s, u"Deutsch"_s};
        // The index follows the order English, Norsk, Svensk, Deutsch, 0 to 3.
        window.QLanguageSource1()->SetActiveLanguage(int(languages.indexOf(language)));
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            // Buttons without text and Qt's internal ones, whose names start with qt_, are
            // skipped.
            if (button->text().isEmpty() || button->objectName().startsWith(u"qt_"_s))
                continue;
            const QStyle *style = button->style();
            // A radio button needs room for its indicator and the spacing after it; other buttons
            // are given 4 pixels.
            const int beside = qobject_cast<QRadioButton *>(button)
                                   ? style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing)
                                   : 4;
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            // The caption plus that room must fit within the button's width.
            QVERIFY2(beside + text <= button->width(),
                     qPrintable(button->objectName() + u": "_s + button->text()));
        }
    }

    // --- the picture viewer -----------------------------------------------------------------

    // The viewer has every word in each language, and its numbers and reasons find their
    // places in the language's sentences.
    void theViewerSpeaksEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        // Rows follow the language menu order, each named by the language's own name.
        for (const Language language : kLanguageMenuOrder)
            QTest::newRow(qPrintable(languageTexts(languageIndex(language)).name))
                << languageIndex(language);
    }

    void theViewerSpeaksEachLanguage()
    {
        QFETCH(int, language);
        // The viewer's texts come from languageTexts, not from a language file.
        const ViewerTexts &texts = languageTexts(language).viewer;
        const QStringList words{
            texts.previous,  texts.next,    texts.fit,       texts.actualSize, texts.previousStamp,
            texts.nextStamp, texts.close,   texts.pictureOf, texts.noPicture,  texts.cannotShow,
            texts.zoomIn,    texts.zoomOut, texts.damaged};
        // Every word must be filled in.
        QVERIFY(!words.contains(QString()));
        // Two stamps, the first with two pictures of which the first is missing.
        struct Source : PictureViewerSource
        {
            // The first stamp lists two missing files, the second none.
            QList<QStringList> pictures{{u"gone.jpg"_s, u"gone-2.jpg"_s}, {}};
            int stamp = 0;
            QStringList picturePaths() override { return pictures.value(stamp); }
            QStringList captions() override { return {}; }
            QString stampName() override { return u"AFA 12"_s; }
            // Reports success only when the move lands on the second stamp, index 1.
            bool moveToStamp(int delta) override { return (stamp += delta) == 1; }
        } source;
        PictureViewer viewer(source, texts);
        // The caption joins the stamp name and pictureOf filled with 1 and 2.
        QCOMPARE(viewer.captionLine(), u"AFA 12 – "_s + texts.pictureOf.arg(1).arg(2));
        // Both numbers must appear, so each language keeps both placeholders.
        QVERIFY(texts.pictureOf.arg(1).arg(2).contains(u'1') &&
                texts.pictureOf.arg(1).arg(2).contains(u'2'));
        const QString message = viewer.canvas()->message();
        // The message starts with cannotShow up to its first % placeholder and names the missing
        // file followed by the reason.
        QVERIFY2(message.startsWith(texts.cannotShow.section(u'%', 0, 0)) &&
                     message.contains(u"gone.jpg: "_s),
                 qPrintable(message));
        viewer.moveToStamp(1);
        // On the stamp without pictures the canvas shows noPicture.
        QCOMPARE(viewer.canvas()->message(), texts.noPicture);
        QStringList shown;
        // Texts are collected from every push button in the viewer.
        for (const QPushButton *button : viewer.findChildren<QPushButton *>())
            shown.append(button->text());
        for (const QString &word : {texts.previous, texts.next, texts.fit, texts.actualSize,
                                    texts.previousStamp, texts.nextStamp, texts.close})
            QVERIFY2(shown.contains(word), qPrintable(word));
    }

    // --- Qt's own windows -----------------------------------------------------------------

    // Qt's dialogs and standard buttons follow the language chosen last, a button box that
    // is open already among them, and speak English again when the translations go.
    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QList<int>>("languages"); // chosen in turn
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("fileName"); // the file dialog's label
        // The expected texts are Qt's Cancel button and the file dialog's name label in each
        // language, & marking the shortcut.
        QTest::newRow("Deutsch") << QList<int>{3} << u"Abbrechen"_s << u"Datei&name:"_s;
        QTest::newRow("Dansk") << QList<int>{-1} << u"Annuller"_s << u"&Filnavn:"_s;
        QTest::newRow("Svensk") << QList<int>{2} << u"Avbryt"_s << u"Fil&namn:"_s;
        QTest::newRow("Norsk") << QList<int>{1} << u"Avbryt"_s << u"Fil&namn:"_s;
        QTest::newRow("English") << QList<int>{0} << u"Cancel"_s << u"File &name:"_s;
        QTest::newRow("Deutsch, then English")
            << QList<int>{3, 0} << u"Cancel"_s << u"File &name:"_s;
        QTest::newRow("Deutsch, then Dansk")
            << QList<int>{3, -1} << u"Annuller"_s << u"&Filnavn:"_s;
        // 7 is no language, so the last choice leaves no translations and Qt speaks English.
        QTest::newRow("an index of no language")
            << QList<int>{3, 7} << u"Cancel"_s << u"File &name:"_s;
    }

    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(QList<int>, languages);
        QFETCH(QString, cancel);
        QFETCH(QString, fileName);
        // The button box exists before any language is chosen, so its Cancel text can only change
        // through the LanguageChange event.
        QDialogButtonBox open(QDialogButtonBox::Cancel);
        {
            // The translations live only in this block, and leaving it must remove them, as the
            // last check shows.
            TQtTranslations translations;
            for (const int language : languages)
                QVERIFY(translations.setLanguage(language) ||
                        TQtTranslations::localeNames(language).isEmpty());
            // Installing translators posts LanguageChange events; sending them now lets the open
            // button box retranslate before the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
            QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), fileName);
            QCOMPARE(open.button(QDialogButtonBox::Cancel)->text(), cancel);
        }
        // Once the object is destroyed, Qt's strings are English again.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
    }

    // Without Qt's translation files every language is English, and says so.
    void qtsOwnTextsWithoutTheirFilesStayEnglish()
    {
        // m_dir is given as the folder for Qt's translation files, and no Qt translations are
        // expected in it.
        TQtTranslations translations(nullptr, m_dir->path());
        // Deutsch fails for want of a translation file.
        QVERIFY(!translations.setLanguage(3));
        // English needs no file, so it succeeds.
        QVERIFY(translations.setLanguage(0));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
    }
};

QTEST_MAIN(TestLocalization)

#include "tst_localization.moc"
