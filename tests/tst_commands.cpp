/*
 * Drives the main window's commands and the about window end to end, through a fixture that makes
 * a collection in a working folder and a message hook that records each request and answers from a
 * queued list. Most tests make a collection with makeCollection and open a Program around it. They
 * then queue m_messages->answers in the order the command will ask, trigger the menu action, and
 * check the recorded requests, the tables' state and record counts, and the files left on disk.
 * Backup::list reads what the backup, restore and import commands write, so several tests make a
 * backup first and restore from it later. The about window tests build TAboutWnd directly, without
 * a collection.
 */
#include "dbcontrols/dbgrid.h"
#include "dbcontrols/dbnavigator.h"
#include "exchange/backup.h"
#include "localization/qlanguagesource.h"
#include "main/exportheadings.h"
#include "main/languagetexts.h"
#include "mainwindowfixture.h"
#include "messages/messages.h"
#include "overview/defform.h"
#include "report/reportpreview.h"
#include "ui_aboutwnd.h"
#include "ui_defform.h"
#include "widgets/aboutbox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The definitions window over the module, shown as the program shows it, but not modally.
struct Definitions
{
    // Built over the given module, so its grids and navigators work on the same tables the test
    // then inspects through program.dm.
    TDefForm form;
    // Shows the form and waits until it is exposed, so that focus checks and key clicks in the
    // tests reach a visible window.
    explicit Definitions(TDM &dm) : form(&dm)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
};

} // namespace

// Each private slot is one QtTest case, and a slot with a _data twin runs once for every row that
// twin adds; m_messages, m_dir, makeCollection and choosePage come from MainWindowFixture.
class TestCommands : public MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // --- the definitions window -------------------------------------------------------------

    void enterSavesTheValueBeingTyped()
    {
        // The third argument is the language; the data rows further down pair -1 with Dansk, 0
        // with English, 1 Norsk, 2 Svensk and 3 Deutsch.
        makeCollection(768, 1024, -1);
        Program program;
        Definitions definitions(program.dm);
        // DBGrid2 is the grid over SerieTable, which the navigator below inserts into and the
        // checks read back.
        TDBGrid *series = definitions.form.ui().DBGrid2;
        TTable &table = *program.dm.SerieTable;
        // Taken before the insert, so that one saved row shows as before + 1.
        const int before = table.RecordCount();
        // Insert must leave focus on the grid and the table in Insert state, or the key clicks
        // below would go elsewhere and save nothing.
        definitions.form.ui().DBNavigator2->BtnClick(TNavigateBtn::Insert);
        QCOMPARE(definitions.form.focusWidget(), series);
        QCOMPARE(table.State(), TDataSetState::Insert);
        // Typing opens the cell's editor; Enter in it saves at once.
        QTest::keyClick(series, 'J');
        // The editor exists only after the key above; QVERIFY ends the test here if typing opened
        // none.
        auto *editor = series->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, u"ulemaerker"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        // Polled, because the Enter may post the row only once events have been processed.
        QTRY_COMPARE(table.State(), TDataSetState::Browse);
        QCOMPARE(table.RecordCount(), before + 1);
        // Finding "Julemaerker" shows that the first letter, typed into the grid itself, was kept
        // as well as the text typed into the editor.
        QVERIFY(table.Locate(u"Serie"_s, u"Julemaerker"_s));
        // Enter while only browsing changes nothing and the grid still gets the key.
        QTest::keyClick(series, Qt::Key_Return);
        // A second Enter in browse state must not insert or post another row, so the count stays
        // at before + 1.
        QCOMPARE(table.RecordCount(), before + 1);
    }

    void deleteAsksAndAnnullerKeepsTheValue()
    {
        // The Danish texts checked below come from language -1.
        makeCollection(768, 1024, -1);
        Program program;
        Definitions definitions(program.dm);
        const int before = program.dm.KataTable->RecordCount();
        // One queued answer, false, turns down the delete confirmation.
        m_messages->answers = {false};
        definitions.form.ui().DBNavigator1->BtnClick(TNavigateBtn::Delete);
        // The last request recorded is the confirmation the navigator's Delete asks, with this
        // text and caption.
        QCOMPARE(m_messages->requests.last().text, u"Slet denne post?"_s);
        QCOMPARE(m_messages->requests.last().caption, u"Bekræft"_s);
        // With the answer false, KataTable keeps every record.
        QCOMPARE(program.dm.KataTable->RecordCount(), before);
    }

    // Five rows, for languages -1 to 3, each named by its number.
    void theWindowIsTheSameInEveryLanguageAndSize_data()
    {
        QTest::addColumn<int>("language");
        for (int language = -1; language <= 3; ++language)
            QTest::newRow(QByteArray::number(language)) << language;
    }

    void theWindowIsTheSameInEveryLanguageAndSize()
    {
        QFETCH(int, language);
        // The files written here translate the caption and Label6 in a DefForm section, so the
        // Danish texts checked below show that section is not applied.
        writeLanguageFiles();
        makeCollection(768, 1024, language);
        Program program;
        Definitions definitions(program.dm);
        Ui::TDefForm &ui = definitions.form.ui();
        // The title stays "DefForm" although each language file gives the DefForm caption as
        // "Translated".
        QCOMPARE(definitions.form.windowTitle(), u"DefForm"_s);
        QCOMPARE(definitions.form.font().pointSize(), 10);
        // The files give "Quality"; the label keeps its Danish text in every language.
        QCOMPARE(ui.Label6->text(), u"Kvalitet"_s);
        // Index 4 of DBNavigator3's hints is the hint for adding, the same in every row.
        QCOMPARE(ui.DBNavigator3->hints().at(4), u"Tilføj"_s);
        const QRect grid = ui.DBGrid4->geometry();
        // Enlarging the window must not move or stretch the grid: its geometry is fixed.
        definitions.form.resize(1400, 900);
        QCOMPARE(ui.DBGrid4->geometry(), grid);
        // The fixed place, the same in all five languages.
        QCOMPARE(grid, QRect(540, 30, 151, 426));
    }

    // --- backups ---------------------------------------------------------------------------

    void aBackupIsMadeWhereTheUserChooses()
    {
        // Language 0 makes the backup's messages English, as the texts checked below are.
        makeCollection(768, 1024, 0);
        Program program;
        TMainForm &window = program.window;
        // A stamp being typed is saved first and is in the backup.
        program.dm.FrimTable->Edit();
        // FrimTable is left in Edit with a changed field; the check on state Browse further down
        // shows the command posts it before copying.
        program.dm.FrimTableKatalog->setAsString(u"Facit 9"_s);
        // Cleared so that the backup's own requests land at indices 0 and 1.
        m_messages->requests.clear();
        const QString chosen = QDir::current().filePath(u"Kopier"_s);
        // The single answer goes to the folder chooser.
        m_messages->answers = {chosen};
        window.ui().Sikkerhedskopi1->trigger();
        // Two requests: the folder chooser, then the information that ends the command.
        QCOMPARE(m_messages->requests.size(), 2);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::ChooseFolder);
        QCOMPARE(m_messages->requests[0].text, u"Choose the folder for backups"_s);
        // The first time, the chooser offers Sikkerhedskopier in the program folder.
        QCOMPARE(m_messages->requests[0].filter, QDir::current().filePath(u"Sikkerhedskopier"_s));
        QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Browse);
        const QList<Backup::Info> made = Backup::list(chosen);
        QCOMPARE(made.size(), 1);
        QVERIFY(!made.first().automatic);
        // The collection makeCollection builds has 5 stamps, and the backup counts them all.
        QCOMPARE(made.first().stamps, 5);
        QCOMPARE(m_messages->requests[1].kind, Messages::Request::Kind::Information);
        QVERIFY2(m_messages->requests[1].text.startsWith(u"The backup has been saved in:"_s),
                 qPrintable(m_messages->requests[1].text));
        QVERIFY(m_messages->requests[1].text.endsWith(u"5 stamps, 2 countries and 0 pictures."_s));
        // The folder is remembered; cancelling the dialog makes nothing.
        m_messages->requests.clear();
        // An empty answer cancels the folder chooser.
        m_messages->answers = {QString()};
        window.ui().Sikkerhedskopi1->trigger();
        QCOMPARE(m_messages->requests.size(), 1);
        // The folder chosen last time is offered now.
        QCOMPARE(m_messages->requests[0].filter, chosen);
        // Cancelling left the single backup from the first run.
        QCOMPARE(Backup::list(chosen).size(), 1);
    }

    // Each block opens and closes its own Program, so each close runs the closing backup once.
    void closingBacksUpAChangedCollectionOnly()
    {
        makeCollection(768, 1024, -1);
        // The default backup folder, where a close writes.
        const QString folder = QDir::current().filePath(u"Sikkerhedskopier"_s);
        {
            Program program;
            // close() returns true when the window accepts closing.
            QVERIFY(program.window.close());
        }
        // After the first close there is one backup, marked automatic.
        QCOMPARE(Backup::list(folder).size(), 1);
        QVERIFY(Backup::list(folder).first().automatic);
        {
            // Nothing changed: no new backup.
            Program program;
            QVERIFY(program.window.close());
        }
        // A second close with nothing changed leaves the count at 1.
        QCOMPARE(Backup::list(folder).size(), 1);
        {
            Program program;
            program.dm.FrimTable->Edit();
            // Only this run changes a field before closing, and only it adds a backup, taking the
            // count to 2.
            program.dm.FrimTableKatalog->setAsString(u"Ændret"_s);
            QVERIFY(program.window.close());
        }
        QCOMPARE(Backup::list(folder).size(), 2);
    }

    void aRestoreReplacesTheCollectionInTheRunningWindow()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        TDM &dm = program.dm;
        const QString folder = QDir::current().filePath(u"Sikkerhedskopier"_s);
        // A manual backup made first gives the restore below a collection of 5 stamps to bring
        // back.
        m_messages->answers = {folder};
        window.ui().Sikkerhedskopi1->trigger();
        // Afterwards a stamp goes, and the overview is filtered and sorted.
        dm.FrimAllTable->Last();
        // Deleting the last stamp leaves 4 live records, so the restored count of 5 shows the
        // backup came back.
        dm.FrimAllTable->Delete();
        // The radio button, filter and page moved away from their start-up state, so the checks
        // after the restore can see each of them reset.
        window.ui().RadioButton2->click();
        dm.FrimAllTable->setFilter(u"Land = 'Danmark'"_s);
        dm.FrimAllTable->setFiltered(true);
        window.ui().PageControl1->setCurrentWidget(window.ui().TabSheet3);

        m_messages->requests.clear();
        // Answers in order: the folder, row 0 of the list of backups, and yes to the confirmation.
        m_messages->answers = {folder, 0, true};
        window.ui().GendanSikkerhedskopi1->trigger();
        // Four requests: the folder chooser, the list of backups, the confirmation and the closing
        // message; the progress text is recorded apart from these.
        QCOMPARE(m_messages->requests.size(), 4);
        const Messages::Request &list = m_messages->requests[1];
        QCOMPARE(m_messages->requests[0].text, u"Vælg mappen med sikkerhedskopierne"_s);
        QCOMPARE(list.kind, Messages::Request::Kind::ChooseRow);
        QCOMPARE(list.rows.size(), 2);
        // Row 0 of the list holds the headings, and each later row is one backup.
        QCOMPARE(list.rows[0],
                 QStringList({u"Dato"_s, u"Frimærker"_s, u"Lande"_s, u"Billeder"_s, u"Type"_s}));
        // mid(1) skips the date, which depends on when the backup was made; the counts are those
        // of the 5-stamp backup.
        QCOMPARE(list.rows[1].mid(1), QStringList({u"5"_s, u"2"_s, u"0"_s, u"Manuel"_s}));
        QCOMPARE(m_messages->requests[2].kind, Messages::Request::Kind::Confirmation);
        // The date shown in the list is repeated in the confirmation's text.
        QVERIFY(m_messages->requests[2].text.startsWith(
            u"Samlingen erstattes af sikkerhedskopien fra "_s + list.rows[1][0] +
            u" med 5 frimærker, 2 lande og 0 billeder."_s));
        QCOMPARE(m_messages->progressTexts.last(), u"Gendanner sikkerhedskopien..."_s);
        const QString done = m_messages->requests[3].text;
        QVERIFY2(done.startsWith(u"Sikkerhedskopien fra "_s), qPrintable(done));
        QVERIFY(done.contains(u"5 frimærker, 2 lande og 0 billeder."_s));

        // The window shows the restored collection as at start-up, and goes on working.
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet1);
        // The tables are open again, unfiltered and in their default index, as at start-up.
        QVERIFY(dm.FrimAllTable->Active() && dm.ConfigTable->Active());
        QVERIFY(!dm.FrimAllTable->Filtered());
        QCOMPARE(dm.FrimAllTable->IndexName(), QString());
        QVERIFY(window.ui().RadioButton1->isChecked() && !window.ui().RadioButton2->isChecked());
        QCOMPARE(dm.FrimAllTable->RecordCount(), 5);
        QCOMPARE(dm.LandTable->RecordCount(), 2);
        // Editing and posting after the restore shows the restored tables can still be written.
        dm.FrimTable->Edit();
        dm.FrimTableKatalog->setAsString(u"Efter gendannelsen"_s);
        dm.FrimTable->Post();
        // The collection as it was is the newest backup, with the four stamps.
        const QList<Backup::Info> backups = Backup::list(folder);
        // Two backups: the manual one and the one the restore made of the collection it replaced.
        QCOMPARE(backups.size(), 2);
        // first() is the newest, holding the 4 stamps left after the delete.
        QCOMPARE(backups.first().stamps, 4);
        // The closing message ends with the folder of that newest backup, in native separators.
        QVERIFY(done.endsWith(QDir::toNativeSeparators(backups.first().folder)));
    }

    // A print preview stays open beside the window and reads its rows from the collection's
    // files when a page is shown or printed. A restore replaces those files: the preview of
    // the collection that was closes, rather than show or print its rows empty.
    void aRestoreClosesThePreviewOfTheCollectionItReplaces()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        const QString folder = QDir::current().filePath(u"Sikkerhedskopier"_s);
        // A manual backup first, so the restore inside the preview has a backup to bring back.
        m_messages->answers = {folder};
        window.ui().Sikkerhedskopi1->trigger();
        bool restored = false;
        // Runs once the event loop turns, which happens while the print command below holds its
        // preview open; restored then shows the lambda ran.
        QTimer::singleShot(0, &window, [&] {
            // A QPointer turns null if the preview is deleted, so the checks below stay valid
            // whether the restore closes or deletes it.
            QPointer<TReportPreview> preview = TReportPreview::openPreview();
            // The test goes on when the restore leaves the preview open.
            const auto closing = qScopeGuard([&] {
                if (preview)
                    preview->close();
            });
            QVERIFY(preview);
            // The same answers as a full restore: the folder, row 0 and yes.
            m_messages->answers = {folder, 0, true};
            window.ui().GendanSikkerhedskopi1->trigger();
            // Deleted or at least hidden both count as closed.
            QVERIFY(!preview || !preview->isVisible());
            restored = true;
        });
        // Returns only once the preview has closed, after the lambda above has run.
        window.Udskrivning1Click();
        QVERIFY(restored);
        // No preview stays open after the print command returns.
        QVERIFY(!TReportPreview::openPreview());
        // The restored collection has the 5 stamps the backup held.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
    }

    // A backup may be restored from a disk that cannot be written (a CD, a write-protected
    // stick): the collection as it is goes into its own backup folder, which the question
    // names, and nothing is written where the backup was found.
    void aRestoreKeepsTheCollectionInItsOwnBackupFolder()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // The backup and restore use "Pind", apart from the program's own backup folder.
        const QString elsewhere = QDir::current().filePath(u"Pind"_s);
        m_messages->answers = {elsewhere};
        window.ui().Sikkerhedskopi1->trigger();
        program.dm.FrimAllTable->Last();
        program.dm.FrimAllTable->Delete();
        m_messages->requests.clear();
        // Answers in order: the folder "Pind", row 0, and yes.
        m_messages->answers = {elsewhere, 0, true};
        window.ui().GendanSikkerhedskopi1->trigger();
        QCOMPARE(m_messages->requests.size(), 4);
        const QString own = QDir::current().filePath(u"Sikkerhedskopier"_s);
        // The confirmation's last line names the program's own backup folder after a "\n\r" break.
        QVERIFY2(m_messages->requests[2].text.endsWith(u"Den gemmes i:\n\r"_s +
                                                       QDir::toNativeSeparators(own)),
                 qPrintable(m_messages->requests[2].text));
        // "Pind" still holds only the backup made above, so nothing was written there.
        QCOMPARE(Backup::list(elsewhere).size(), 1);
        const QList<Backup::Info> kept = Backup::list(own);
        QCOMPARE(kept.size(), 1);
        // The collection as it was, with the 4 stamps left after the delete, is kept in the own
        // folder.
        QCOMPARE(kept.first().stamps, 4);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
    }

    // Each row stops the restore at a later step: answers is the queue for the requests,
    // cancelAfter goes to cancelProgressAfter, damaged spoils the backup first, lastText starts
    // the last request, and backups is the count expected afterwards.
    void aRestoreLeftAtAnyPointChangesNothing_data()
    {
        // Folders are named in the test's program folder.
        const QString folder = u"Sikkerhedskopier"_s;
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QVariant>("cancelAfter");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("lastText");
        QTest::addColumn<int>("backups");
        // An empty folder answer ends at the chooser itself.
        QTest::newRow("no folder") << QVariantList{QString()} << QVariant() << false
                                   << u"Vælg mappen med sikkerhedskopierne"_s << 1;
        // A folder without backups ends on the message naming it.
        QTest::newRow("no backups") << QVariantList{u"Tom"_s} << QVariant() << false
                                    << u"Der er ingen sikkerhedskopier i:"_s << 1;
        // A null answer to the list of backups ends on the list's own question.
        QTest::newRow("none chosen") << QVariantList{folder, QVariant()} << QVariant() << false
                                     << u"Vælg den sikkerhedskopi, der skal gendannes:"_s << 1;
        // Declining the confirmation ends on the confirmation.
        QTest::newRow("not confirmed") << QVariantList{folder, 0, false} << QVariant() << false
                                       << u"Samlingen erstattes af"_s << 1;
        // A confirmed restore cancelled through the progress hook also ends on the confirmation
        // and makes no backup.
        QTest::newRow("cancelled") << QVariantList{folder, 0, true} << QVariant(3) << false
                                   << u"Samlingen erstattes af"_s << 1;
        // A damaged backup ends on an error and leaves two backups: the collection as it was is
        // saved before the damage is found, while the records stay as they were.
        QTest::newRow("damaged") << QVariantList{folder, 0, true} << QVariant() << true
                                 << u"The backup "_s << 2;
    }

    void aRestoreLeftAtAnyPointChangesNothing()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QVariant, cancelAfter);
        QFETCH(bool, damaged);
        QFETCH(QString, lastText);
        QFETCH(int, backups);
        makeCollection(768, 1024, -1);
        Program program;
        TDM &dm = program.dm;
        const QString folder = QDir::current().filePath(u"Sikkerhedskopier"_s);
        // A backup of the 5 stamps, then one stamp deleted: any restore that went through would
        // bring the count back to 5.
        m_messages->answers = {folder};
        program.window.ui().Sikkerhedskopi1->trigger();
        dm.FrimAllTable->Last();
        dm.FrimAllTable->Delete();
        if (damaged) {
            // The stamp file's last page overwritten: the size still matches the list.
            m_messages->expectErrors();
            // The stamp table inside the backup just made.
            QFile file(Backup::list(folder).first().folder + u"/Data/Tmb_Mark.DB"_s);
            // Seeks to the start of the last 4096 bytes, so the write below overwrites them
            // without changing the file's size.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 4096));
            file.write(QByteArray(4096, '\x5a'));
        }
        m_messages->requests.clear();
        // Relative folder names in the row become paths in the program folder; an empty string,
        // the row number, the booleans and a null are left as they are, so empty still cancels.
        for (QVariant &answer : answers)
            if (answer.typeId() == QMetaType::QString && !answer.toString().isEmpty())
                answer = QDir::current().filePath(answer.toString());
        m_messages->answers = answers;
        // Null in every row but "cancelled", where it is 3.
        m_messages->cancelProgressAfter = cancelAfter;
        program.window.ui().GendanSikkerhedskopi1->trigger();
        QVERIFY2(m_messages->requests.last().text.startsWith(lastText),
                 qPrintable(m_messages->requests.last().text));
        // Whatever the step, the table stays open with the 4 stamps left after the delete.
        QVERIFY(dm.FrimAllTable->Active());
        QCOMPARE(dm.FrimAllTable->RecordCount(), 4);
        QCOMPARE(Backup::list(folder).size(), backups);
    }

    // --- the import of an older collection --------------------------------------------

    void anOldCollectionReplacesTheOneInTheRunningWindow()
    {
        makeCollection(768, 1024, -1);
        // The imported collection's language is 3, so Deutsch.lng must lie in the program folder
        // for the language checks below.
        QVERIFY(
            QFile::copy(QStringLiteral(ALBUMINO_ASSETS_DIR "/lang/Deutsch.lng"), u"Deutsch.lng"_s));
        QProcess writer;
        // Writes an older collection into "Gammel" with the Python writer, using its "full"
        // fixture and one picture file.
        writer.start(u"python3"_s, {QStringLiteral(ALBUMINO_PARADOX_WRITER),
                                    QDir::current().filePath(u"Gammel"_s), u"--fixture"_s,
                                    u"full"_s, u"--pictures"_s, u"Billeder/Ingen.jpg"_s});
        // Allows the writer up to 60 seconds and requires a clean exit before the test goes on.
        QVERIFY(writer.waitForFinished(60000) && writer.exitCode() == 0);
        Program program;
        TMainForm &window = program.window;
        TDM &dm = program.dm;
        // The radio button and page are moved away from start-up, so the checks after the import
        // can see them reset.
        window.ui().RadioButton2->click();
        window.ui().PageControl1->setCurrentWidget(window.ui().TabSheet3);

        const QString old = QDir::current().filePath(u"Gammel"_s);
        // Answers in order: the folder, yes to replacing the collection, yes to copying the
        // pictures.
        m_messages->answers = {old, true, true};
        window.ui().ImporterSamling1->trigger();
        // Four requests: the folder chooser, the summary that asks to replace, the question about
        // pictures and the closing message.
        QCOMPARE(m_messages->requests.size(), 4);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::ChooseFolder);
        QCOMPARE(m_messages->requests[0].text, u"Importér samling"_s);
        const QString found = m_messages->requests[1].text;
        // The summary names the old collection's Data folder and counts what it holds: 8
        // countries, 12 stamps from 1851 to 2002 and 37 list values.
        QVERIFY2(
            found.startsWith(
                u"I %1 er fundet:\n\r\n\r8 lande\n\r12 frimærker fra 1851 til 2002\n\r37 værdier i listerne"_s
                    .arg(QDir::toNativeSeparators(old + u"/Data"_s))),
            qPrintable(found));
        // The summary ends by counting the current collection, 5 stamps and 2 countries, and
        // naming the backup folder it is saved to first.
        QVERIFY2(found.endsWith(
                     u"Den nuværende samling med 5 frimærker og 2 lande erstattes af "
                     u"den importerede. Den gemmes først som en sikkerhedskopi i:\n\r"_s +
                     QDir::toNativeSeparators(QDir::current().filePath(u"Sikkerhedskopier"_s))),
                 qPrintable(found));
        // The pictures question counts the 4 pictures found in the old Billeder folder.
        QCOMPARE(m_messages->requests[2].text, u"Skal de 4 billeder i %1 også kopieres?"_s.arg(
                                                   QDir::toNativeSeparators(old + u"/Billeder"_s)));
        // The progress text, recorded apart from the requests.
        QCOMPARE(m_messages->progressTexts.last(), u"Importerer samlingen..."_s);
        const QString done = m_messages->requests[3].text;
        // The message that ends it speaks the language the imported collection keeps.
        QVERIFY2(done.startsWith(u"Die Sammlung wurde importiert: 12 Briefmarken, 8 Länder, "_s),
                 qPrintable(done));
        QVERIFY(done.contains(u" und 4 Bilder.\n\r\n\rDie Sammlung, wie sie war, wurde "
                              u"gespeichert in:"_s));

        // The window shows the imported collection as at start-up, in the old collection's
        // language, and goes on working; the collection as it was is a backup.
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet1);
        QVERIFY(window.ui().RadioButton1->isChecked());
        QCOMPARE(dm.FrimAllTable->RecordCount(), 12);
        QCOMPARE(dm.LandTable->RecordCount(), 8);
        // Language 3 is Deutsch, matching the copied language file and the label checked next.
        QCOMPARE(window.QLanguageSource1()->ActiveLanguage(), 3);
        QCOMPARE(window.ui().Sproget->text(), u"Deutsch"_s);
        dm.FrimTable->Append();
        dm.FrimTableKatalog->setAsString(u"Nach dem Import"_s);
        dm.FrimTable->Post();
        // A stamp appended after the import gets number 58 from the imported tables.
        QCOMPARE(dm.FrimTable->FieldByName(u"Num"_s)->AsInteger(), 58);
        const QList<Backup::Info> backups =
            Backup::list(QDir::current().filePath(u"Sikkerhedskopier"_s));
        // The backup taken before the import holds the 5 stamps the collection had.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(backups.first().stamps, 5);
    }

    void anImportLeftAtAnyPointChangesNothing_data()
    {
        // answers is the queue for the import's requests, and lastText must occur in the last
        // request.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("lastText");
        // An empty answer ends at the folder chooser.
        QTest::newRow("no folder") << QVariantList{QString()} << u"Importér samling"_s;
        // "Billeder" is a folder with no table of a collection in it; the import ends on an error
        // naming that.
        QTest::newRow("no tables")
            << QVariantList{u"Billeder"_s} << u"holds no table of a collection"_s;
        // Declining the summary ends on it; the summary starts with "I ".
        QTest::newRow("not confirmed") << QVariantList{u"Gammel"_s, false} << u"I "_s;
    }
    void anImportLeftAtAnyPointChangesNothing()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QString, lastText);
        makeCollection(768, 1024, -1);
        QProcess writer;
        // Writes an old collection into "Gammel" for the "not confirmed" row to point at.
        writer.start(u"python3"_s,
                     {QStringLiteral(ALBUMINO_PARADOX_WRITER),
                      QDir::current().filePath(u"Gammel"_s), u"--fixture"_s, u"full"_s});
        QVERIFY(writer.waitForFinished(60000) && writer.exitCode() == 0);
        Program program;
        // Relative names become paths in the program folder, while empty strings and booleans are
        // left as they are.
        for (QVariant &answer : answers)
            if (answer.typeId() == QMetaType::QString && !answer.toString().isEmpty())
                answer = QDir::current().filePath(answer.toString());
        // Only the "no tables" row expects an error message.
        if (lastText.startsWith(u"holds"_s))
            m_messages->expectErrors();
        m_messages->answers = answers;
        program.window.ui().ImporterSamling1->trigger();
        QVERIFY2(m_messages->requests.last().text.contains(lastText),
                 qPrintable(m_messages->requests.last().text));
        // The current collection is still open with its 5 stamps.
        QVERIFY(program.dm.FrimAllTable->Active());
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        // No backup folder exists, so an import that is left makes no backup.
        QVERIFY(!QFileInfo::exists(u"Sikkerhedskopier"_s));
    }

    // --- the export of the overview ------------------------------------------------------

    void theOverviewIsExportedAsTheUserSeesIt()
    {
        // Language 0 gives the English messages and headings checked below.
        makeCollection(768, 1024, 0);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        // Picking "AFA 0" in the lookup and clicking RadioButton2 change which rows the overview
        // shows and their order, and the export must follow both.
        QVERIFY(window.ui().DBLookupComboBox7->choose(u"AFA 0"_s));
        window.ui().RadioButton2->click();
        TTable &all = *program.dm.FrimAllTable;
        QStringList shown;
        // Records each row's Num in the overview's own order, for comparison with the exported
        // rows.
        for (int row = 0; row < all.RecordCount(); ++row)
            shown.append(all.valueAt(row, all.FieldByName(u"Num"_s)->Index()).toString());
        m_messages->requests.clear();
        // The answer has no extension; the CSV extension is added, as the file opened below shows.
        m_messages->answers = {QDir::current().filePath(u"Udvalgte"_s)};
        window.ui().EksporterOversigt1->trigger();
        QCOMPARE(m_messages->requests.size(), 2);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::SaveFile);
        QCOMPARE(m_messages->requests[0].text, u"Export overview"_s);
        // The name offered by default is "Albumino" followed by today's date in ISO form and
        // ".csv".
        QVERIFY(m_messages->requests[0].filter.endsWith(
            u"/Albumino %1.csv"_s.arg(QDate::currentDate().toString(Qt::ISODate))));
        QVERIFY2(m_messages->requests[1].text.startsWith(u"The overview has been saved in:"_s),
                 qPrintable(m_messages->requests[1].text));
        // The closing message counts the rows shown, here shown.size().
        QVERIFY(m_messages->requests[1].text.endsWith(u"%1 stamps."_s.arg(shown.size())));

        QFile file(u"Udvalgte.csv"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // The grid's 23 columns headed in the language shown, then the number and the notes;
        // the test's locale writes numbers with a point, so "," separates.
        const QStringList titles = lines.first().split(u',');
        // 25 headings: the grid's 23 columns, then Number and Notes.
        QCOMPARE(titles.size(), 25);
        QStringList headings;
        for (const TColumn &column : window.ui().DBGrid1->tableModel()->columns())
            headings.append(exportHeading(column.FieldName, languageIndex(Language::English)));
        QCOMPARE(titles.mid(0, 23), headings);
        QCOMPARE(titles.mid(23), QStringList({u"Number"_s, u"Notes"_s}));
        // The stamps the overview lists, in its order.
        QStringList exported;
        for (const QString &line : lines.mid(1))
            exported.append(line.split(u',').at(23));
        QCOMPARE(exported, shown);
        // The folder is offered again next time.
        m_messages->answers = {QString()};
        window.ui().EksporterOversigt1->trigger();
        // After a first export, the name offered next starts in the folder used last time, here
        // the program folder.
        QVERIFY(m_messages->requests.last().filter.startsWith(QDir::currentPath() + u'/'));
    }

    // The name's extension chooses the file's kind; a name without one of the offered
    // extensions gets the CSV's.
    void theNameChoosesTheKindOfFile_data()
    {
        // answer is the name given to the save dialog, written is the one file expected, and
        // begins is what that file must start with.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("begins");
        QTest::newRow("workbook") << u"Udvalgte.xlsx"_s << u"Udvalgte.xlsx"_s
                                  << QByteArray("PK\x03\x04");
        QTest::newRow("workbook, capitals")
            << u"Udvalgte.XLSX"_s << u"Udvalgte.XLSX"_s << QByteArray("PK\x03\x04");
        QTest::newRow("CSV") << u"Udvalgte.csv"_s << u"Udvalgte.csv"_s
                             << QByteArray("\xEF\xBB\xBF");
        // An extension that is not offered gets ".csv" appended, and the file is written as CSV.
        QTest::newRow("another extension")
            << u"Udvalgte.txt"_s << u"Udvalgte.txt.csv"_s << QByteArray("\xEF\xBB\xBF");
    }

    void theNameChoosesTheKindOfFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QByteArray, begins);
        makeCollection(768, 1024, 0);
        Program program;
        m_messages->requests.clear();
        m_messages->answers = {QDir::current().filePath(answer)};
        program.window.ui().EksporterOversigt1->trigger();
        QCOMPARE(m_messages->requests.size(), 2);
        QVERIFY2(m_messages->requests[1].text.startsWith(u"The overview has been saved in:"_s),
                 qPrintable(m_messages->requests[1].text));
        // Exactly one file starting with Udvalgte exists, under the expected name.
        QCOMPARE(QDir::current().entryList({u"Udvalgte*"_s}, QDir::Files), QStringList{written});
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's first bytes are compared with the row's expected bytes for that kind.
        QVERIFY(file.read(begins.size()) == begins);
    }

    // Every column of the export is headed by a word of the language shown, whatever the
    // grid's title: never a stored name such as "Aarstal" or "VaerdiUbrugt".
    void theExportIsHeadedByWordsInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected"); // when empty: not given word by word
        QTest::newRow("Dansk") << -1
                               << QStringList{u"Land"_s,
                                              u"Katalog"_s,
                                              u"Katalognr."_s,
                                              u"Ubrugt"_s,
                                              u"Stemplet"_s,
                                              u"Ustemplet"_s,
                                              u"Serie"_s,
                                              u"Art"_s,
                                              u"Pålydende"_s,
                                              u"Ekstra"_s,
                                              u"Årstal"_s,
                                              u"Udgivet"_s,
                                              u"Anskaffet"_s,
                                              u"Motiv"_s,
                                              u"Type"_s,
                                              u"Farve"_s,
                                              u"Takning"_s,
                                              u"Kvalitet"_s,
                                              u"Vandmærke"_s,
                                              u"I alt"_s,
                                              u"Værdi ubrugt"_s,
                                              u"Værdi stemplet"_s,
                                              u"Værdi ustemplet"_s,
                                              u"Nummer"_s,
                                              u"Notater"_s};
        // The other languages are checked only against exportHeading and the rules in the loop
        // below.
        QTest::newRow("English") << 0 << QStringList();
        QTest::newRow("Norsk") << 1 << QStringList();
        QTest::newRow("Svensk") << 2 << QStringList();
        QTest::newRow("Deutsch") << 3 << QStringList();
    }

    void theExportIsHeadedByWordsInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        // The language under test makes the headings follow that language.
        makeCollection(768, 1024, language);
        Program program;
        m_messages->answers = {QDir::current().filePath(u"Oversigt"_s)};
        program.window.ui().EksporterOversigt1->trigger();
        QFile file(u"Oversigt.csv"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first line, after the three leading bytes, holds the headings.
        const QString firstLine = QString::fromUtf8(file.readAll().mid(3)).section(u"\r\n"_s, 0, 0);
        const QStringList headings = firstLine.split(u',');

        // The table has a word for exactly the fields the export writes, in every language.
        QStringList fields;
        for (const TColumn &column : program.window.ui().DBGrid1->tableModel()->columns())
            fields.append(column.FieldName);
        fields += {u"Num"_s, u"Notater"_s};
        // The export's heading table must list exactly the grid's fields followed by Num and
        // Notater, in that order.
        QCOMPARE(exportHeadingFields(), fields);
        QCOMPARE(headings.size(), fields.size());
        for (int index = 0; index < fields.size(); ++index)
            QCOMPARE(headings[index], exportHeading(fields[index], language));
        const QStringList storedNames{
            u"Katalognr"_s,    u"Paalydende"_s,     u"Aarstal"_s,         u"Vandmarke"_s, u"Ialt"_s,
            u"VaerdiUbrugt"_s, u"VaerdiStemplet"_s, u"VaerdiUstemplet"_s, u"Num"_s};
        for (const QString &heading : headings) {
            QVERIFY2(!heading.trimmed().isEmpty(), qPrintable(firstLine));
            // No heading may be a stored field name, and none may repeat.
            QVERIFY2(!storedNames.contains(heading), qPrintable(heading));
            QVERIFY2(headings.count(heading) == 1, qPrintable(heading));
        }
        if (!expected.isEmpty())
            QCOMPARE(headings, expected);
    }

    // --- the help and information commands -------------------------------------------------

    void dataLocation_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Dansk") << -1 << u"VIGTIGT!"_s;
        QTest::newRow("English") << 0 << u"IMPORTANT!"_s;
        QTest::newRow("Norsk") << 1 << u"VIGTIGT!"_s;
        QTest::newRow("Svensk") << 2 << u"VIGTIGT!"_s;
        QTest::newRow("Deutsch") << 3 << u"Von großer Bedeutung!"_s;
    }

    void dataLocation()
    {
        QFETCH(int, language);
        QFETCH(QString, heading);
        makeCollection(768, 1024, language);
        Program program;
        m_messages->requests.clear();
        // The message is split on "\n\r" into eight pieces: 0 the opening, 1 empty, 2 the Data
        // path, 3 empty, 4 the advice, 5 empty, 6 the heading and 7 the last sentence.
        program.window.ui().Dataplacering1->trigger();
        QCOMPARE(m_messages->requests.size(), 1);
        // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
        const Messages::Request &message = m_messages->requests[0];
        QCOMPARE(message.kind, Messages::Request::Kind::Plain);
        const QStringList lines = message.text.split(u"\n\r"_s);
        QCOMPARE(lines.size(), 8);
        // The path is the program folder in native separators, followed by "/Data".
        QCOMPARE(lines[2], QDir::toNativeSeparators(QDir::currentPath()) + u"/Data"_s);
        QCOMPARE(lines[6], heading);
        // Only the Danish text is checked in full.
        if (language == -1)
            QCOMPARE(message.text,
                     u"Data for dette program er placeret i: \n\r\n\r"_s + lines[2] +
                         u"\n\r\n\rDet er meget vigtigt, at du sikkerhedskopierer filer i "
                         u"datamappen mindst en gang om dagen!\n\r\n\rVIGTIGT!\n\rDette program "
                         u"må IKKE være åbent under sikkerhedskopiering af data."_s);
    }

    void theScreenSizeNoteIsDanishInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        for (int language = -1; language <= 3; ++language)
            QTest::newRow(QByteArray::number(language)) << language;
    }

    void theScreenSizeNoteIsDanishInEveryLanguage()
    {
        QFETCH(int, language);
        makeCollection(768, 1024, language);
        Program program;
        m_messages->requests.clear();
        // Split on "\n\r" into six pieces: 0 the title, 1 empty, 2 the text, 3 empty, 4 BEMÆRK and
        // 5 the rest, all in Danish whatever the language.
        program.window.ui().Omskrmstrrelser1->trigger();
        QCOMPARE(m_messages->requests.size(), 1);
        // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
        const Messages::Request &message = m_messages->requests[0];
        QCOMPARE(message.kind, Messages::Request::Kind::Information);
        QCOMPARE(message.caption, u"Information"_s);
        const QStringList lines = message.text.split(u"\n\r"_s);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], u"SKÆRMSTØRRELSER"_s);
        QVERIFY(lines[1].isEmpty() && lines[3].isEmpty());
        QVERIFY(lines[2].contains(u"denne PC.  Placér"_s) &&
                lines[2].contains(u"mindre.  Indholdet"_s) && lines[2].endsWith(u"størrelse. "_s));
        QCOMPARE(lines[4], u"BEMÆRK"_s);
    }

    void helpOpensTheStartUpPage()
    {
        makeCollection(768, 1024, -1);
        Program program;
        // The status tip holds the path of the Danish start page.
        const QString danish = program.window.ui().Help1->statusTip();
        QVERIFY(danish.endsWith(u"Help/Dansk/index.html"_s));
        // Without English.lng the help page stays the Danish one taken above.
        program.window.EnglishClick(); // no English.lng here
        m_messages->requests.clear();
        program.window.ui().Help1->trigger();
        QCOMPARE(m_messages->requests.size(), 1);
        // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
        const Messages::Request &message = m_messages->requests[0];
        QCOMPARE(message.kind, Messages::Request::Kind::OpenDocument);
        // The help command asks to open the same page its status tip names.
        QCOMPARE(message.text, danish);
        // Any other sender does nothing.
        program.window.Help1Click(&program.window);
        QCOMPARE(m_messages->requests.size(), 1);
    }

    // --- the about window --------------------------------------------------------------------

    void theAboutWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("clientSize");
        // Picture size against the expected window size: 60 x 200 widens the window by 12 to 309;
        // 48 x 230 makes it 30 taller, at 351; without a picture it stays at 297 x 321.
        QTest::newRow("60 x 200") << QSize(60, 200) << QSize(309, 321);
        QTest::newRow("taller") << QSize(48, 230) << QSize(297, 351);
        QTest::newRow("none") << QSize() << QSize(297, 321);
    }

    void theAboutWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, clientSize);
        QCoreApplication::setApplicationVersion(u"8.7.0.0"_s);
        TAboutBox box;
        box.AppName = u"Morvane Albumino"_s;
        if (picture.isValid()) {
            box.Picture = QPixmap(picture);
            box.Picture.fill(Qt::darkGreen);
        }
        TAboutWnd window(box);
        Ui::TAboutWnd &ui = window.ui();
        QCOMPARE(window.windowTitle(), u"About Morvane Albumino ®"_s);
        QCOMPARE(ui.lblAppName->text(), u"Morvane Albumino ®"_s);
        QCOMPARE(ui.lblVersion->text(), u"8.7 (Build: 0.0)"_s);
        QVERIFY(ui.lblVersion->font().bold());
        QVERIFY(!ui.lblVersionInfo->isHidden());
        // "Version:" takes its text's width and the version stands a space apart.
        QCOMPARE(ui.lblVersionInfo->width(), ui.lblVersionInfo->sizeHint().width());
        QVERIFY(ui.lblVersion->x() >= ui.lblVersionInfo->geometry().right() + 1 +
                                          ui.lblVersionInfo->fontMetrics().horizontalAdvance(u' '));
        QCOMPARE(ui.lblUrl->text(), TAboutBox::defaultUrl());
        QVERIFY(TAboutBox::defaultUrl().startsWith(u"http://"_s));
        QCOMPARE(window.size(), clientSize);
        // For the 60 x 200 row wider is 12 and taller is 0, so the OK button must stand at (228,
        // 288).
        const int wider = clientSize.width() - 297;
        const int taller = clientSize.height() - 321;
        QCOMPARE(ui.lblAppName->x(), 64 + wider);
        QCOMPARE(ui.btnOk->pos(), QPoint(216 + wider, 288 + taller));
        QCOMPARE(ui.btnSysInfo->pos(), QPoint(136 + wider, 288 + taller));
        QCOMPARE(ui.bvlSep->width(), 281 + wider);
        // The outer bevel shows only with a picture, and is then 2 wider than it.
        QCOMPARE(ui.bvlOuter->isHidden(), !picture.isValid());
        if (picture.isValid())
            QCOMPARE(ui.bvlOuter->width(), picture.width() + 2);
        QVERIFY(ui.btnOk->isDefault());
    }

    void withoutAVersionTheLabelIsHidden()
    {
        // Without a version the label is empty and its "Version:" caption hidden.
        QCoreApplication::setApplicationVersion(QString());
        TAboutBox box;
        TAboutWnd window(box);
        QCOMPARE(window.ui().lblVersion->text(), QString());
        QVERIFY(window.ui().lblVersionInfo->isHidden());
        // Put back so that later tests see the version again.
        QCoreApplication::setApplicationVersion(u"8.7.0.0"_s);
    }

    void escapeAndEnterClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    void escapeAndEnterClose()
    {
        QFETCH(int, key);
        TAboutBox box;
        TAboutWnd window(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Escape and Enter both close the window with the result Rejected.
        QTest::keyClick(&window, Qt::Key(key));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void noSystemInformationViewer()
    {
        // Declares that an error message is expected.
        m_messages->expectErrors();
        const QByteArray path = qgetenv("PATH");
        // PATH points at the test's empty folder, so the system information viewer cannot be
        // found.
        qputenv("PATH", QFile::encodeName(m_dir->path()));
        TAboutBox box;
        TAboutWnd window(box);
        window.ui().btnSysInfo->click();
        // PATH is put back before the checks, so a failing check, which returns at once, cannot
        // leave it changed.
        qputenv("PATH", path);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Error);
        QCOMPARE(m_messages->requests[0].text, u"Could not execute system information!"_s);
    }

    void theLinkOpensTheAddress()
    {
        TAboutBox box;
        // A link given on the box replaces the default address.
        box.Url = u"http://www.example.org/"_s;
        TAboutWnd window(box);
        window.show();
        QTest::mouseClick(window.ui().lblUrl, Qt::LeftButton);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::OpenDocument);
        QCOMPARE(m_messages->requests[0].text, u"http://www.example.org/"_s);
        // Clicking the link leaves no override cursor set.
        QVERIFY(!QApplication::overrideCursor());
    }

private:
    // Every language translates the main window; none may reach the definitions window.
    void writeLanguageFiles()
    {
        // Writes four language files, each with a MainForm and a DefForm section giving Caption
        // and Label6; the definitions test relies on the DefForm section never being applied.
        for (const char *name : {"English", "Norsk", "Svensk", "Deutsch"}) {
            QFile file(QString::fromLatin1(name) + u".lng"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[MainForm]\r\nCaption=Translated\r\nLabel6.Caption=Quality\r\n"
                       "[DefForm]\r\nCaption=Translated\r\nLabel6.Caption=Quality\r\n");
        }
    }
};

// Creates the application and runs each private slot of TestCommands, once per data row where
// there is a _data slot.
QTEST_MAIN(TestCommands)

#include "tst_commands.moc"
