/*
 * Checks how the program behaves when its files or input are damaged, locked, read-only, strange
 * or oversized. It builds on MainWindowFixture's makeCollection, Program and the message hook
 * m_messages, which records every dialog as a request. TableFiles damages a table file and takes a
 * digest of it, so a test can prove the program left the file untouched. Locker holds the stamp
 * file in an exclusive transaction from a separate sqlite3 process for as long as a test needs.
 * Tests that expect error dialogs call expectErrors before the program opens or before acting.
 */
#include "dbcontrols/dbedit.h"
#include "dbcontrols/dbmemo.h"
#include "localization/qformlocalizer.h"
#include "localization/qlanguagefile.h"
#include "mainwindowfixture.h"
#include "messages/messages.h"
#include "store/databaseerror.h"
#include "tablefiles.h"

#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <unistd.h>

namespace {

// Another program holding the stamp file with an open transaction.
class Locker
{
public:
    // Starts an sqlite3 shell on the file and begins an exclusive transaction; the SELECT makes
    // the shell print a line, and that answer is the sign that the lock is held.
    explicit Locker(const QString &path)
    {
        m_shell.start(u"sqlite3"_s, {path});
        m_shell.waitForStarted();
        m_shell.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        // Locked once the shell has answered.
        m_shell.waitForReadyRead(10000);
    }
    // Does nothing once the shell has exited, so an explicit release followed by the destructor is
    // harmless.
    void release()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        // Commits, quits and closes the shell's input, then waits up to ten seconds for it to
        // finish.
        m_shell.write("COMMIT;\n.quit\n");
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(10000);
    }
    // Also releases when a test fails early, so a later test never finds the file locked.
    ~Locker() { release(); }

private:
    QProcess m_shell;
};

// Relative to the working folder the fixture prepares.
const QString kStamps = u"Data/Tmb_Mark.DB"_s;

} // namespace

class TestReliability : public MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // --- damaged files -------------------------------------------------------------------

    void aDamagedStampFileIsReportedAndLeftAlone_data()
    {
        // damage is passed to TableFiles::damage, except "lock", which uses Locker; reason is a
        // text the error must contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << u"truncate"_s << u"damaged"_s;
        QTest::newRow("zero bytes") << u"empty"_s << u"Tmb_Mark"_s;
        QTest::newRow("random bytes") << u"random"_s << u"not a table file or is damaged"_s;
        QTest::newRow("a field missing") << u"drop Motiv"_s << u"Motiv"_s;
        QTest::newRow("locked by another program") << u"lock"_s << u"låst af et andet program"_s;
    }

    void aDamagedStampFileIsReportedAndLeftAlone()
    {
        // Declared before the program opens, because the error is reported while it starts.
        m_messages->expectErrors();
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        makeCollection(768, 1024, -1);
        {
            // Enough stamps that the file has pages to lose.
            TDM dm;
            dm.OpenTables();
            for (int i = 0; i < 300; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableNotater->setAsString(QString(200, u'x'));
                dm.FrimTable->Post();
            }
        }
        if (damage != u"lock"_s)
            QVERIFY(TableFiles::damage(kStamps, damage));
        std::unique_ptr<Locker> locker;
        if (damage == u"lock"_s)
            locker = std::make_unique<Locker>(kStamps);
        // Taken after the damage is done, so any change made by the program shows up as a
        // different digest.
        const QByteArray before = TableFiles::digest(kStamps);
        {
            Program program;
            QVERIFY(program.window.isVisible());
            // The first recorded request must be the error that names the file and the reason.
            QVERIFY(!m_messages->requests.isEmpty());
            const Messages::Request &error = m_messages->requests.first();
            QCOMPARE(error.kind, Messages::Request::Kind::Error);
            QVERIFY2(error.text.contains(u"Tmb_Mark.DB"_s) && error.text.contains(reason),
                     qPrintable(error.text));
            // The program goes on: the country list works.
            QVERIFY(program.dm.LandTable->Active());
            // close() returning true shows the window closes normally despite the damaged file.
            QVERIFY(program.window.close());
        }
        QCOMPARE(TableFiles::digest(kStamps), before);
    }

    void aReadOnlyDataFolderRefusesSavesClearly()
    {
        // Permission bits do not stop root, so the test would prove nothing there.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        makeCollection(768, 1024, -1);
        // Read and execute for the owner only, so nothing can be written inside Data.
        QFile::setPermissions(u"Data"_s, QFile::ReadOwner | QFile::ExeOwner);
        const QByteArray before = TableFiles::digest(kStamps);
        {
            Program program;
            program.dm.FrimTable->Edit();
            program.dm.FrimTableMotiv->setAsString(u"Fugl"_s);
            // The failed save throws and leaves the record in Edit, so the change is not lost;
            // Cancel then discards it.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, program.dm.FrimTable->Post());
            QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Edit);
            program.dm.FrimTable->Cancel();
        }
        // Write permission is restored so the fixture can clean up the folder.
        QFile::setPermissions(u"Data"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(TableFiles::digest(kStamps), before);
    }

    void aSaveRefusedByALockKeepsWhatWasTyped()
    {
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet2);
        TDBEdit *motif = window.ui().DBEdit7;
        motif->setFocus();
        QTest::keyClicks(motif, u"Skib"_s);
        // Locked only after typing, so the edit starts normally and only the save meets the lock.
        Locker locker(kStamps);
        // Cleared so that only the requests caused by the save are counted.
        m_messages->requests.clear();
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(m_messages->requests.size(), 1);
        // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
        QVERIFY2(m_messages->requests[0].text.contains(u"Tmb_Mark.DB"_s) &&
                     m_messages->requests[0].text.contains(u"låst af et andet program"_s),
                 qPrintable(m_messages->requests[0].text));
        // The refused save keeps the record in Edit and the typed text in the field.
        QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Edit);
        QCOMPARE(motif->text(), u"Skib"_s);
        // Once the lock is gone, the same save succeeds and the record returns to Browse.
        locker.release();
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Browse);
        // A second data module, opened afresh, reads the value back from the file.
        TDM other;
        other.OpenTables();
        QVERIFY(other.FrimAllTable->Locate(u"Motiv"_s, u"Skib"_s));
    }

    // --- hostile input --------------------------------------------------------------------

    void strangeTextsAreKeptExactly_data()
    {
        QTest::addColumn<QString>("text");
        // Covers control characters, characters outside one code page, blanks, quotes and a
        // 100,000-character memo.
        QTest::newRow("control characters and tabs") << u"a\tb\x01\x1f\x7f\r\nc"_s;
        QTest::newRow("outside Windows-1252") << u"Łódź · Ελλάς · 🦅"_s;
        QTest::newRow("blanks only") << u"   "_s;
        QTest::newRow("quotes only") << u"'\"''\""_s;
        QTest::newRow("a long memo") << QString(100000, u'ø');
    }

    void strangeTextsAreKeptExactly()
    {
        QFETCH(QString, text);
        makeCollection(768, 1024, -1);
        // The first 20 characters go into the short fields; only the notes take the whole text.
        const QString shortText = text.left(20);
        {
            TDM dm;
            dm.OpenTables();
            // A country is added with the same short text before the stamp is saved.
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(shortText);
            dm.LandTable->Post();
            dm.FrimTable->Append();
            dm.FrimTableSerie->setAsString(shortText);
            dm.FrimTableMotiv->setAsString(shortText);
            dm.FrimTableNotater->setAsString(text);
            dm.FrimTable->Post();
        }
        TDM dm;
        dm.OpenTables();
        QVERIFY(dm.LandTable->Locate(u"Land"_s, shortText));
        QCOMPARE(dm.FrimTable->RecordCount(), 1);
        QCOMPARE(dm.FrimTableSerie->AsString(), shortText);
        QCOMPARE(dm.FrimTableMotiv->AsString(), shortText);
        QCOMPARE(dm.FrimTableNotater->AsString(), text);
        // The pick list took the value as it is.
        QVERIFY(dm.SerieTable->Locate(u"Serie"_s, shortText));
    }

    void numbersAtTheLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The count rows accept exactly −32768 to 32767, the range of a 16-bit integer, and refuse
        // 32768.
        QTest::newRow("smallest count") << u"Ubrugt"_s << u"-32768"_s << true;
        QTest::newRow("largest count") << u"Ubrugt"_s << u"32767"_s << true;
        QTest::newRow("count too large") << u"Ubrugt"_s << u"32768"_s << false;
        QTest::newRow("a count with decimals") << u"Stemplet"_s << u"1,5"_s << false;
        // Values use a decimal comma; 15 digits are kept, while 922337203685477,5807 has more than
        // a value keeps.
        QTest::newRow("fifteen digits") << u"VaerdiUbrugt"_s << u"99999999999,9999"_s << true;
        QTest::newRow("more digits than a value keeps")
            << u"VaerdiUbrugt"_s << u"922337203685477,5807"_s << false;
        QTest::newRow("negative value") << u"VaerdiUbrugt"_s << u"-99999999,99"_s << true;
        QTest::newRow("no number") << u"VaerdiUbrugt"_s << u"1e400"_s << false;
    }

    void numbersAtTheLimits()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        makeCollection(768, 1024, -1);
        TDM dm;
        dm.OpenTables();
        dm.FrimTable->Edit();
        TField *target = dm.FrimTable->FieldByName(field);
        // Kept so a refused value can be shown to leave the field unchanged.
        const QVariant before = target->Value();
        bool refused = false;
        try {
            target->setAsString(text);
            dm.FrimTable->Post();
        } catch (const EDatabaseError &error) {
            refused = true;
            // A refusal must name the field in its message.
            QVERIFY2(error.message().contains(field), qPrintable(error.message()));
        }
        QCOMPARE(!refused, accepted);
        if (accepted) {
            TDM again;
            again.OpenTables();
            // remove('.') changes text itself and drops dots; no row holds one, so each accepted
            // text must read back exactly as given.
            QCOMPARE(again.FrimTable->FieldByName(field)->AsString(), text.remove(u'.'));
        } else {
            QCOMPARE(target->Value(), before);
        }
    }

    // A language file larger than any can be is refused as unreadable, by name; the window
    // stays as it was and goes on.
    void hugeLanguageFilesDoNoHarm_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refused");
        // Each line is 18 bytes, so a million of them make about 18 MB.
        QByteArray lines = "[MainForm]\r\n";
        for (int i = 0; i < 1000000; ++i)
            lines += "Label2.Caption=L\r\n";
        QTest::newRow("a million lines") << lines << true;
        // 10 << 20 is 10,485,760 bytes in a single line.
        QTest::newRow("a 10 MB line")
            << QByteArray("[MainForm]\r\nLabel2.Caption=") + QByteArray(10 << 20, 'x') + "\r\n"
            << true;
        // A long line that is still read; the caption is then cut to kMaxTextLength.
        QTest::newRow("a line of 500,000 characters")
            << QByteArray("[MainForm]\r\nLabel2.Caption=") + QByteArray(500000, 'x') + "\r\n"
            << false;
        QTest::newRow("NUL bytes")
            << QByteArray::fromRawData("[MainForm]\r\nLabel2.Caption=Cata\0logue\r\n", 39) << false;
        QTest::newRow("a section header of 100,000 characters")
            << "[" + QByteArray(100000, 'M') + "]\r\nLabel2.Caption=X\r\n"
            << false;
    }

    void hugeLanguageFilesDoNoHarm()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refused);
        // The language file is written into the working folder before the collection is made.
        QFile file(u"English.lng"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        makeCollection(768, 1024, -1);
        Program program;
        // Errors are allowed only for the rows that must be refused; any other error fails the
        // test.
        if (refused)
            m_messages->expectErrors();
        // As a click does: through the menu item.
        program.window.ui().English->trigger();
        const QString caption = program.window.ui().Label2->text();
        // Whatever the file, the caption is never empty and never longer than kMaxTextLength.
        QVERIFY(!caption.isEmpty());
        QVERIFY(caption.size() <= TQLanguageFile::kMaxTextLength);
        if (refused) {
            // A refused file gives exactly one error naming it, and the caption keeps its Danish
            // text.
            QCOMPARE(m_messages->requests.size(), 1);
            QVERIFY2(m_messages->requests[0].text.contains(u"English.lng"_s),
                     qPrintable(m_messages->requests[0].text));
            QCOMPARE(caption, u"Katalognavn"_s);
            return;
        }
        // An accepted file is undone by switching back to Danish.
        program.window.ui().Dansk->trigger();
        QCOMPARE(program.window.ui().Label2->text(), u"Katalognavn"_s);
        QVERIFY(m_messages->requests.isEmpty());
    }

    void aHugeJpegHeaderShowsThePlaceholder()
    {
        makeCollection(768, 1024, -1);
        Program program;
        // A baseline header that declares 65000 × 65000 pixels, and nothing after it.
        const QByteArray header = QByteArray::fromHex(
            "ffd8ffe000104a46494600010100000100010000ffc0001108fde8fde803012200021101031101");
        // The file is named after the current stamp's number, in the Billeder folder.
        QFile picture(u"Billeder/"_s + program.dm.FrimTableNum->AsString() + u".jpg"_s);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(header);
        picture.close();
        choosePage(program.window, program.window.ui().TabSheet2);
        // Showing the stamp page gives the 321×186 placeholder and no message.
        QCOMPARE(program.window.ui().Image15->pixmap().size(), QSize(321, 186));
        QVERIFY(m_messages->requests.isEmpty());
    }
};

QTEST_MAIN(TestReliability)

#include "tst_reliability.moc"
