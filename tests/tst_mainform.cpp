/*
 * Drives the stamp collection's main window end to end with Qt Test. Each slot builds a fresh
 * collection on disk with makeCollection and starts a Program that owns the window, its data
 * module and the collection logic. It then acts as a user would: clicking, typing, triggering
 * actions or calling the form's handlers. The recorder m_messages logs every message box request
 * and answers them from a queue in order, so a test checks both what the user was told and what
 * was stored. Data-driven slots pair with _data methods listing languages, typed text and expected
 * values. Modal windows are reached through a zero-delay timer that fires inside their own event
 * loop.
 */
#include "localization/qlanguagesource.h"
#include "main/exportheadings.h"
#include "mainwindowfixture.h"
#include "messages/messages.h"
#include "overview/conditionsform.h"
#include "overview/seriesform.h"
#include "overview/sheetimportform.h"
#include "overview/statisticsform.h"
#include "report/reportpreview.h"
#include "tablefiles.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens "Avanceret søgning..." and runs `work` on its window, which is closed afterwards
// if the work left it open.
void inConditionsWindow(TMainForm &window, const std::function<void(ConditionsForm &)> &work)
{
    // Set only inside the timer callback; if the action opened no modal ConditionsForm, the
    // callback's QVERIFY failed before this was set, and the check after trigger reports it.
    bool seen = false;
    // A zero-delay timer fires only when an event loop runs again; trigger below blocks in the
    // form's modal loop, so the callback runs while the form is shown.
    QTimer::singleShot(0, &window, [&] {
        auto *form = qobject_cast<ConditionsForm *>(QApplication::activeModalWidget());
        // QVERIFY returns from this lambda only, not from the test slot, which is why the outer
        // QVERIFY(seen) is needed to fail the test.
        QVERIFY(form);
        seen = true;
        // A check that fails leaves the window: it is closed all the same.
        const auto closed = qScopeGuard([form] {
            // The work may already have closed the form, as a successful search does, so reject is
            // called only while the form is still shown.
            if (form->isVisible())
                form->reject();
        });
        work(*form);
    });
    // Blocks until the modal form closes, so everything in work has run by the time trigger
    // returns.
    window.ui().AvanceretSoegning1->trigger();
    QVERIFY(seen);
}

} // namespace

// Derives from MainWindowFixture, whose makeCollection, choosePage, placeUnreadableFile, Program
// and m_messages the slots below rely on; each private slot is a separate test run by QTEST_MAIN.
class TestMainForm : public MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void formShowRestoresSizeAndLanguage_data()
    {
        // The stored language index: -1 is Danish and 0 to 3 are the other languages, in the order
        // of the rows below.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("sproget");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("help");
        QTest::newRow("Dansk") << -1 << "Dansk"
                               << "Albumino"
                               << "Help/Dansk/index.html";
        QTest::newRow("English") << 0 << "English"
                                 << "Albumino"
                                 << "Help/Engelsk/index.html";
        QTest::newRow("Norsk") << 1 << "Norsk"
                               << "Albumino"
                               << "Help/Norsk/index.html";
        QTest::newRow("Svensk") << 2 << "Svensk"
                                << "Albumino"
                                << "Help/Svensk/index.html";
        // Only the German row expects a caption of its own; every other language keeps the same
        // window title.
        QTest::newRow("Deutsch") << 3 << "Deutsch"
                                 << "Dizadariduz"
                                 << "Help/Tysk/index.html";
    }

    void formShowRestoresSizeAndLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, sproget);
        QFETCH(QString, caption);
        QFETCH(QString, help);
        // Arguments are height then width, so 600, 800 gives the 800 × 600 outer size checked
        // below; false builds the collection without stamps, which the first-run message relies
        // on.
        makeCollection(600, 800, language, false);
        Program program;
        TMainForm &window = program.window;
        // frameGeometry includes the window frame, so the stored size is the outer size and not
        // the client size.
        QCOMPARE(window.frameGeometry().size(), QSize(800, 600));
        QCOMPARE(window.QLanguageSource1()->ActiveLanguage(), language);
        QCOMPARE(window.ui().Sproget->text(), sproget);
        QCOMPARE(window.windowTitle(), caption);
        // Help1's status tip holds the help file's path; only its end is compared, leaving the
        // leading folder open.
        QVERIFY(window.ui().Help1->statusTip().endsWith(help));
        // Each language menu item is found by its object name, which equals the language's own
        // name in sproget.
        QAction *checked = window.findChild<QAction *>(sproget);
        QVERIFY(checked && checked->isChecked());
        // No stamps yet: the first-run message of the language.
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Information);
        QCOMPARE(m_messages->requests[0].caption, u"Information"_s);
        // Norsk and Dansk both expect the same opening word, so the last branch covers languages
        // -1 and 1.
        QVERIFY(m_messages->requests[0].text.startsWith(language == 0   ? u"Before"_s
                                                        : language == 2 ? u"Innan"_s
                                                        : language == 3 ? u"Bevor"_s
                                                                        : u"Inden"_s));
        // The overview's table is open after start-up even on a collection without stamps.
        QVERIFY(program.dm.FrimAllTable->Active());
        QCOMPARE(window.statusText(), u"Morvane Software"_s);
    }

    void aBadStoredLanguageStartsInDanish()
    {
        // Set before Program starts, since the error is raised during start-up.
        m_messages->expectErrors();
        // 7 lies outside the -1 to 3 range of the known languages.
        makeCollection(768, 1024, 7);
        {
            Program program;
            QCOMPARE(m_messages->requests.size(), 1);
            QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Error);
            QCOMPARE(m_messages->requests[0].text,
                     u"Index out of bounds (7)"_s); // ")" takes no "."
            // The unknown index falls back to -1, Danish.
            QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), -1);
            QVERIFY(program.dm.FrimAllTable->Active());
            // close returns true when the window accepted the close; closing stores the settings
            // that the lines below read back.
            QVERIFY(program.window.close());
        }
        // A fresh data module, opened after Program is destroyed, reads what was written to disk.
        TDM dm;
        dm.ConfigTable->Open();
        // The fallback itself is stored, so the next start no longer meets index 7.
        QCOMPARE(dm.ConfigTable->FieldByName(u"Sprog"_s)->AsInteger(), -1);
    }

    void formCloseStoresTheSize()
    {
        makeCollection(768, 1024, 2);
        {
            Program program;
            TMainForm &window = program.window;
            // Subtracts the frame's extra width and height from 800 × 600, so the outer size
            // becomes exactly 800 × 600 whatever frame the platform draws.
            window.resize(QSize(800, 600) - (window.frameGeometry().size() - window.size()));
            QVERIFY(window.close());
        }
        {
            // A second start reads the stored outer size and language back.
            Program program;
            QCOMPARE(program.window.frameGeometry().size(), QSize(800, 600));
            // Language 2 given to makeCollection survives the close.
            QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), 2);
        }
    }

    void anEmptyConfigurationIsAppendedOnClose()
    {
        // The collection gets a configuration record, which the block below deletes to leave the
        // table empty.
        makeCollection(768, 1024, -1);
        {
            TDM dm;
            dm.ConfigTable->Open();
            // Delete acts on the current record, the only one after Open, leaving the table
            // without records.
            dm.ConfigTable->Delete();
        }
        {
            Program program;
            // With no configuration record the window starts in language 0, not in Danish (-1).
            QCOMPARE(program.window.QLanguageSource1()->ActiveLanguage(), 0);
            TMainForm &window = program.window;
            window.resize(QSize(900, 700) - (window.frameGeometry().size() - window.size()));
            QVERIFY(window.close());
        }
        TDM dm;
        dm.ConfigTable->Open();
        // Closing appended exactly one record instead of failing on the missing one.
        QCOMPARE(dm.ConfigTable->RecordCount(), 1);
        // Bredde receives the outer width of 900 set above.
        QCOMPARE(dm.ConfigTable->FieldByName(u"Bredde"_s)->AsInteger(), 900);
        QCOMPARE(dm.ConfigTable->FieldByName(u"Sprog"_s)->AsInteger(), 0);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("status");
        // The count text is the same in every language, as the rows below expect for all five.
        const QString all = u"Der er fundet 5 frimærke(r)."_s;
        for (int language = -1; language <= 3; ++language) {
            const QByteArray tag = QByteArray::number(language);
            // Page indexes of PageControl1: 1 is the stamp page, 2 the overview and 0 the
            // countries.
            QTest::newRow("stamps, " + tag) << language << 1 << all;
            QTest::newRow("overview, " + tag) << language << 2 << all;
            QTest::newRow("countries, " + tag) << language << 0 << u"Morvane Software"_s;
        }
    }

    void statusTexts()
    {
        QFETCH(int, language);
        QFETCH(int, page);
        QFETCH(QString, status);
        makeCollection(768, 1024, language);
        Program program;
        TMainForm &window = program.window;
        // The countries page is already current at start, so the stamp page is visited first; the
        // check then shows that returning to the countries replaces the stamp count with the plain
        // text.
        if (page == 0)
            choosePage(window, window.ui().TabSheet2);
        choosePage(window, window.ui().PageControl1->widget(page));
        QCOMPARE(window.statusText(), status);
    }

    void theStampPageNeedsACountry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        // The expected message is the text each language shows: the Norwegian row expects Danish
        // words and the German row English ones.
        QTest::newRow("Norsk") << 1
                               << "Der skal oprettes et land, før du begynder at registrere dine "
                                  "frimærker!";
        QTest::newRow("Deutsch") << 3
                                 << "A country must be registered before you register your "
                                    "stamps!";
    }

    void theStampPageNeedsACountry()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        makeCollection(768, 1024, language, false);
        Program program;
        // Start-up messages are dropped so that only the refusal is counted.
        m_messages->requests.clear();
        choosePage(program.window, program.window.ui().TabSheet2);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].text, message);
        // The switch is refused and the countries page, TabSheet1, stays current.
        QCOMPARE(program.window.ui().PageControl1->currentWidget(), program.window.ui().TabSheet1);
        QCOMPARE(program.window.statusText(), u"Morvane Software"_s);
    }

    void doubleClickOpensTheCountrysStamps()
    {
        makeCollection(768, 1024, 0);
        Program program;
        TMainForm &window = program.window;
        // Moves away from the first stamp, so RecNo 1 below proves the double-click returns to the
        // country's first stamp.
        program.dm.FrimTable->Last();
        // The first country's name has an apostrophe: its stamps open all the same.
        window.DBGrid2DblClick();
        // The double-click on the country grid opens the stamp page filtered on the current
        // country, with 4 stamps.
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet2);
        QCOMPARE(window.statusText(), u"Der er fundet 4 frimærke(r)."_s);
        QCOMPARE(program.dm.FrimTable->RecNo(), 1);
        QCOMPARE(window.ui().DBEdit2->text(), u"AFA 0"_s);
        // The apostrophe in the name is doubled in the filter expression, so the quote does not
        // end the string early.
        QCOMPARE(program.dm.FrimTable->Filter(), u"Land = 'Côte d''Ivoire'"_s);
    }

    void pickListWritesTheStamp()
    {
        // Stored before Program starts, so DBLookupComboBox4's pick list holds Blok when the
        // window loads it.
        makeCollection(768, 1024, -1);
        {
            TDM dm;
            dm.ArtTable->Open();
            dm.ArtTable->Append();
            dm.ArtTable->FieldByName(u"Art"_s)->setAsString(u"Blok"_s);
            dm.ArtTable->Post();
        }
        Program program;
        // choose returns false when the text is not among the list's entries.
        QVERIFY(program.window.ui().DBLookupComboBox4->choose(u"Blok"_s));
        QCOMPARE(program.window.ui().DBEdit10->text(), u"Blok"_s);
        // The choice writes through to the stamp's field, and DBEdit10, bound to the same field,
        // shows it at once.
        QCOMPARE(program.dm.FrimTableArt->AsString(), u"Blok"_s);
    }

    void navigatorDeleteCanBeCancelled()
    {
        makeCollection(768, 1024, -1);
        Program program;
        // Queued answer to the delete confirmation: false is the user's Cancel.
        m_messages->answers = {false};
        program.window.ui().DBNavigator1->BtnClick(TNavigateBtn::Delete);
        QCOMPARE(m_messages->requests.last().text, u"Slet denne post?"_s);
        // Côte d'Ivoire still has its 4 stamps, so nothing was deleted.
        QCOMPARE(program.dm.FrimTable->RecordCount(), 4);
    }

    void savingFillsCountsAndComputesTheTotal_data()
    {
        QTest::addColumn<QStringList>("typed"); // DBEdit18, 16, 21, 23, 22, 24
        QTest::addColumn<double>("total");
        // Empty counts and values are stored as 0 rather than left null, which the IsNull checks
        // in the test require; the total is then 0.
        QTest::newRow("all empty") << QStringList{u""_s, u""_s, u""_s, u""_s, u""_s, u""_s} << 0.0;
        // 3 × 1,50 = 4,50 and 2 × 0,75 = 1,50, which sum to 6.
        QTest::newRow("3 x 1,50 + 2 x 0,75")
            << QStringList{u"3"_s, u"1,50"_s, u"2"_s, u"0,75"_s, u""_s, u""_s} << 6.0;
        // 3 × 1.1 is 3.3000000000000003 in binary: the 16th digit is dropped.
        QTest::newRow("15 significant digits")
            << QStringList{u"3"_s, u"1,1"_s, u""_s, u""_s, u""_s, u""_s} << 3.3;
        // Only the third pair is filled: 4 × 0,5 gives 2.
        QTest::newRow("uncancelled copies")
            << QStringList{u""_s, u""_s, u""_s, u""_s, u"4"_s, u"0,5"_s} << 2.0;
    }

    void savingFillsCountsAndComputesTheTotal()
    {
        QFETCH(QStringList, typed);
        QFETCH(double, total);
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet2);
        TDBEdit *edits[] = {window.ui().DBEdit18, window.ui().DBEdit16, window.ui().DBEdit21,
                            window.ui().DBEdit23, window.ui().DBEdit22, window.ui().DBEdit24};
        // Each edit is cleared with select-all and Delete before typing, so the fixture's stored
        // value does not mix with the typed text.
        for (int i = 0; i < 6; ++i) {
            edits[i]->setFocus();
            edits[i]->selectAll();
            QTest::keyClick(edits[i], Qt::Key_Delete);
            QTest::keyClicks(edits[i], typed[i]);
        }
        // Posting is what fills the empty counts and computes Ialt.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        // value(0) gives an empty request when the list is empty, so the failure text can be built
        // either way.
        QVERIFY2(m_messages->requests.isEmpty(), qPrintable(m_messages->requests.value(0).text));
        TDM &dm = program.dm;
        for (TField *field :
             {dm.FrimTableUbrugt, dm.FrimTableVaerdiUbrugt, dm.FrimTableStemplet,
              dm.FrimTableVaerdiStemplet, dm.FrimTableUstemplet, dm.FrimTableVaerdiUstemplet})
            QVERIFY2(!field->IsNull(), qPrintable(field->FieldName()));
        // An exact == comparison: the rounding must yield exactly the row's double, and on failure
        // 17 significant digits show any tail that shorter output would hide.
        QVERIFY2(dm.FrimTableIalt->AsFloat() == total,
                 qPrintable(QString::number(dm.FrimTableIalt->AsFloat(), 'g', 17)));
    }

    void savingExtendsThePickLists()
    {
        makeCollection(768, 1024, 0);
        Program program;
        TMainForm &window = program.window;
        TDM &dm = program.dm;
        choosePage(window, window.ui().TabSheet2);
        // Clears one edit, types a value and posts at once, as a user saving a single changed
        // field does.
        const auto save = [&](TDBEdit *edit, const QString &text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        };
        QCOMPARE(dm.SerieTable->RecordCount(), 2); // "Children's Day", "Europa"
        // EUROPA differs from the stored Europa only in letter case and is taken as the same
        // entry, so the list keeps 2 records.
        save(window.ui().DBEdit6, u"EUROPA"_s);
        QCOMPARE(dm.SerieTable->RecordCount(), 2);
        save(window.ui().DBEdit6, u"Europa 1973"_s);
        // Saving the same new value twice adds it once, giving 3 series.
        save(window.ui().DBEdit6, u"Europa 1973"_s);
        QCOMPARE(dm.SerieTable->RecordCount(), 3);
        QVERIFY(dm.SerieTable->Locate(u"Serie"_s, u"Europa 1973"_s));
        // An empty colour adds nothing; blanks are a value.
        QCOMPARE(dm.FarveTable->RecordCount(), 0);
        save(window.ui().DBEdit12, u" "_s);
        QCOMPARE(dm.FarveTable->RecordCount(), 1);
        // Saving again unchanged adds nothing anywhere.
        const int lists = dm.KataTable->RecordCount() + dm.SerieTable->RecordCount() +
                          dm.FarveTable->RecordCount();
        // Edit then Post with nothing typed, the unchanged save the comment above refers to.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Edit);
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(dm.KataTable->RecordCount() + dm.SerieTable->RecordCount() +
                     dm.FarveTable->RecordCount(),
                 lists);
        // English is active, the status text is Danish, and the overview shows the save.
        QCOMPARE(window.statusText(), u"Der er fundet 4 frimærke(r)."_s);
        QCOMPARE(window.ui().Label35->text(), u"5"_s);
        // The overview's table sees the saved series without the stamp page being left.
        QVERIFY(dm.FrimAllTable->Locate(u"Serie"_s, u"Europa 1973"_s));
        QVERIFY(m_messages->requests.isEmpty());
    }

    void theRulesFollowTheFieldsWhateverTheEditsAreCalled()
    {
        // A window whose edits carry other names than today's: the rules read the counts and
        // the pick-list values through the fields the edits are bound to.
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        TDM &dm = program.dm;
        // Appends a suffix to every edit's object name, so any rule that looked edits up by name
        // would no longer find them.
        for (TDBEdit *edit : window.findChildren<TDBEdit *>())
            edit->setObjectName(edit->objectName() + u"Omdoebt"_s);
        choosePage(window, window.ui().TabSheet2);
        // The fixture's first stamp has unused copies; the count must survive the save unchanged.
        const int copies = dm.FrimTableUbrugt->AsInteger();
        QVERIFY(copies > 0);
        TDBEdit *series = window.ui().DBEdit6;
        series->setFocus();
        series->selectAll();
        // selectAll then typing replaces the whole series text with Julemaerker.
        QTest::keyClicks(series, u"Julemaerker"_s);
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(dm.FrimTable->State(), TDataSetState::Browse);
        QCOMPARE(dm.FrimTableUbrugt->AsInteger(), copies);
        // The total is recomputed through the fields from the count and the unused value of 1,25,
        // not through the renamed edits.
        QCOMPARE(dm.FrimTableIalt->AsFloat(), copies * 1.25);
        QVERIFY(dm.SerieTable->Locate(u"Serie"_s, u"Julemaerker"_s));
        // A new stamp still starts in the catalogue's edit.
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Insert);
        // The focus of a new stamp also survives the renaming.
        QCOMPARE(window.focusWidget(), window.ui().DBEdit2);
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Cancel);
    }

    void closingWhenTheSettingsCannotBeStored()
    {
        // Another program holds the configuration's file past the busy timeout: what the
        // user typed is saved, the failure to store the window's size is reported, and the
        // window closes.
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        {
            Program program;
            TMainForm &window = program.window;
            // The stamp page is made current so DBEdit7 is shown and takes the typed keys.
            window.ui().PageControl1->setCurrentWidget(window.ui().TabSheet2);
            TDBEdit *motif = window.ui().DBEdit7;
            motif->setFocus();
            // Typing puts the stamp in edit; the close must still store it although the settings
            // cannot be written.
            QTest::keyClicks(motif, u"Fyr"_s);
            window.resize(QSize(900, 700) - (window.frameGeometry().size() - window.size()));
            // Takes an exclusive lock on the configuration's file outside the program's own
            // tables.
            TableFiles::ExclusiveLock other(u"Data/Config.DB"_s);
            // take returns an empty string when the lock was taken, otherwise the error text.
            QCOMPARE(other.take(), QString());
            // Start-up messages are dropped so the two failures below are the only requests.
            m_messages->requests.clear();
            const bool closed = window.close();
            // Released only after the close, so both the settings write and the backup met the
            // lock.
            other.release();
            QVERIFY(closed);
            // The automatic backup cannot copy the file either; each failure is reported.
            QCOMPARE(m_messages->requests.size(), 2);
            // cppcheck-suppress knownEmptyContainer ; the message hook has filled it since clear()
            for (const Messages::Request &request : m_messages->requests) {
                QCOMPARE(request.kind, Messages::Request::Kind::Error);
                QVERIFY2(request.text.contains(u"Config.DB"_s), qPrintable(request.text));
            }
            // The configuration table is left closed after the failed write.
            QVERIFY(!program.dm.ConfigTable->Active());
        }
        TDM dm;
        dm.ConfigTable->Open();
        // Bredde still holds 1024 from makeCollection: the width of 900 was never written.
        QCOMPARE(dm.ConfigTable->FieldByName(u"Bredde"_s)->AsInteger(), 1024);
        // OpenTables opens the stamp tables again, so the motif typed before the close can be read
        // back.
        dm.OpenTables();
        QCOMPARE(dm.FrimTableMotiv->AsString(), u"Fyr"_s);
    }

    void totalsFollowEveryChange()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        choosePage(window, ui.TabSheet3);
        // 13,75 is 12,50 for Côte d'Ivoire plus 1,25 for Danmark, right-aligned to eight
        // characters.
        QCOMPARE(ui.Label31->text(), u"   13,75"_s);
        // A count changed in the overview's grid: 2 more unused copies at 1,25.
        dm.FrimAllTable->First();
        dm.FrimAllTable->Edit();
        dm.FrimAllTable->FieldByName(u"Ubrugt"_s)
            ->setAsInteger(dm.FrimAllTable->FieldByName(u"Ubrugt"_s)->AsInteger() + 2);
        dm.FrimAllTable->Post();
        // QTRY_COMPARE keeps processing events until the text matches or a timeout passes,
        // allowing for an update that arrives after Post returns; 13,75 + 2 × 1,25 = 16,25.
        QTRY_COMPARE(ui.Label31->text(), u"   16,25"_s);
        // Another language keeps the values beside the lists.
        window.EnglishClick();
        QCOMPARE(ui.Label31->text(), u"   16,25"_s);
        QCOMPARE(ui.Label35->text(), u"5"_s);
        // Back to Danish before the remaining checks, which expect Danish texts.
        window.DanskClick();
        // A selection, then a stamp of it saved on the stamp page.
        QVERIFY(ui.DBLookupComboBox8->choose(u"Europa"_s));
        // Choosing Europa limits the total to the Europa stamps, 11,25.
        QCOMPARE(ui.Label31->text(), u"   11,25"_s);
        choosePage(window, ui.TabSheet2);
        // Label34 is the current country's total; its old text is kept to wait for the change.
        const QString country = ui.Label34->text();
        QVERIFY(dm.FrimTable->Locate(u"Serie"_s, u"Europa"_s));
        dm.FrimTable->Edit();
        dm.FrimTableVaerdiUbrugt->setAsFloat(2.25);
        dm.FrimTable->Post();
        // The stamp's unused count, read after the post; each of its copies rose by 2,25 − 1,25 =
        // 1,00.
        const double copies = dm.FrimTableUbrugt->AsInteger();
        QTRY_VERIFY(ui.Label34->text() != country);
        choosePage(window, ui.TabSheet3);
        // Collection::totalText formats a value as the labels show it, so the expected text has
        // the same padding and decimal comma.
        QCOMPARE(ui.Label31->text(), Collection::totalText(11.25 + copies * (2.25 - 1.25)));
        // A delete on the stamp page: its country's total, count and status follow.
        choosePage(window, ui.TabSheet2);
        // Answers yes to the delete confirmation.
        m_messages->answers = {true};
        ui.DBNavigator1->BtnClick(TNavigateBtn::Delete);
        // The page's first stamp went: AFA 0 with its 3 copies at 1,25.
        QTRY_COMPARE(ui.Label34->text(), Collection::totalText(17.0 - 3.75));
        QCOMPARE(window.statusText(), u"Der er fundet 3 frimærke(r)."_s);
        QCOMPARE(ui.Label35->text(), u"3"_s);
        // The sum of the stamps' totals and the stored country total must agree after all these
        // changes.
        QCOMPARE(program.collection.countrySum(), program.collection.countryTotal());
    }

    void theStampPageFollowsTheCountryChosenInTheOverview()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        // Côte d'Ivoire opened by a double-click, then Danmark chosen in the overview.
        window.DBGrid2DblClick();
        // The double-click filtered the stamp page on Côte d'Ivoire's 4 stamps.
        QCOMPARE(dm.FrimTable->RecordCount(), 4);
        choosePage(window, ui.TabSheet3);
        QVERIFY(ui.DBLookupComboBox11->choose(u"Danmark"_s));
        choosePage(window, ui.TabSheet2);
        // Choosing Danmark in the overview filters the stamp page again, to Danmark's one stamp.
        QCOMPARE(dm.FrimTable->RecordCount(), 1);
        QCOMPARE(dm.FrimTableLand->AsString(), u"Danmark"_s);
        // With a single record Next may be disabled, so either button being enabled shows the
        // navigator works on the new filter.
        QVERIFY(ui.DBNavigator1->button(TNavigateBtn::Next)->isEnabled() ||
                ui.DBNavigator1->button(TNavigateBtn::Insert)->isEnabled());
        // A stamp added there belongs to the country shown, and stays in view.
        ui.DBNavigator1->BtnClick(TNavigateBtn::Insert);
        // Insert puts the focus in DBEdit2, so the keys go there.
        QTest::keyClicks(ui.DBEdit2, u"Facit"_s);
        ui.DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(dm.FrimTableLand->AsString(), u"Danmark"_s);
        // The new stamp stays within the Danmark filter, raising the count from 1 to 2.
        QCOMPARE(dm.FrimTable->RecordCount(), 2);
    }

    void visAlleStaysCheckedWhenClickedAgain()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        choosePage(window, ui.TabSheet3);
        QVERIFY(ui.RadioButton1->isChecked());
        // Clicked 6 pixels from the left, on the indicator, as a user would; an already checked
        // radio button must not turn off.
        QTest::mouseClick(ui.RadioButton1, Qt::LeftButton, {},
                          QPoint(6, ui.RadioButton1->height() / 2));
        QVERIFY(ui.RadioButton1->isChecked());
        // All 5 stamps are listed.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        // And after a selection, a click lists every stamp again.
        QVERIFY(ui.DBLookupComboBox8->choose(u"Europa"_s));
        // A selection from a list unchecks Vis alle.
        QVERIFY(!ui.RadioButton1->isChecked());
        QTest::mouseClick(ui.RadioButton1, Qt::LeftButton, {},
                          QPoint(6, ui.RadioButton1->height() / 2));
        QVERIFY(ui.RadioButton1->isChecked());
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        // 13,75 is the total of all 5 stamps again.
        QCOMPARE(ui.Label31->text(), u"   13,75"_s);
    }

    void theOverviewKeepsItsScrollPositionWhenARowIsSaved()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        TDBGrid *grid = window.ui().DBGrid1;
        choosePage(window, window.ui().TabSheet3);
        QScrollBar *across = grid->horizontalScrollBar();
        // The grid must be wider than its view for a horizontal scroll position to mean anything.
        QVERIFY(across->maximum() > 0);
        // The user scrolls to the right and changes the motif of the first row there.
        grid->setFocus();
        // Column 13 lies far enough to the right that making it current scrolls the view.
        grid->setCurrentIndex(grid->model()->index(0, 13)); // Motiv
        const int scrolled = across->value();
        QVERIFY(scrolled > 0);
        // The first key opens the cell editor and enters S; the rest go to the editor.
        QTest::keyClicks(grid, u"S"_s);
        // indexWidget returns the editor open on the current cell, or null when none is open.
        QWidget *editor = grid->indexWidget(grid->currentIndex());
        QVERIFY(editor);
        QTest::keyClicks(editor, u"kibe"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        // Moving to the next row saves the one left.
        QTest::keyClick(grid, Qt::Key_Down);
        QTRY_COMPARE(program.dm.FrimAllTable->State(), TDataSetState::Browse);
        QCOMPARE(program.dm.FrimAllTable->RecNo(), 2);
        // The horizontal scroll position survives the save.
        QCOMPARE(across->value(), scrolled);
        QCOMPARE(grid->currentIndex().column(), 13);
        program.dm.FrimAllTable->First();
        QCOMPARE(program.dm.FrimAllTable->FieldByName(u"Motiv"_s)->AsString(), u"Skibe"_s);
    }

    void aCaptionOfSeveralLinesGetsTheirHeight()
    {
        // A language file may break a caption in two ("Antal"#13#10"Ny").
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        QLabel *label = window.ui().Label25;
        // The label's designed one-line height, compared again when the text returns to one line.
        const int oneLine = label->height();
        label->setText(u"Antal\r\nNy"_s);
        // FormResize is called directly as the step that sizes the labels to their texts.
        window.FormResize();
        // At least two line spacings tall for the two lines.
        QVERIFY2(label->height() >= 2 * label->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(label->height())));
        // Narrower than both words on one line plus a 2-pixel margin, so the text really breaks.
        QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(u"Antal Ny"_s) + 2);
        // One line again: the designed height again.
        label->setText(u"Antal"_s);
        window.FormResize();
        QCOMPARE(label->height(), oneLine);
    }

    void deletingACountryWithStampsSaysWhatGoesWithIt()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        // The country table starts on Côte d'Ivoire.
        QCOMPARE(dm.LandTable->FieldByName(u"Land"_s)->AsString(), u"Côte d'Ivoire"_s);
        // Annuller keeps everything.
        m_messages->requests.clear();
        m_messages->answers = {false};
        ui.DBNavigator2->BtnClick(TNavigateBtn::Delete);
        QCOMPARE(m_messages->requests.size(), 1);
        // The question names the stamp count and their total value, 12,50.
        QCOMPARE(m_messages->requests[0].text,
                 u"Slet landet Côte d'Ivoire og dets 4 frimærker (værdi i alt 12,50)?\n\r\n\r"
                 u"Frimærkernes billeder bliver i mappen Billeder."_s);
        QCOMPARE(dm.LandTable->RecordCount(), 2);
        // All 5 stamps remain: nothing was deleted.
        QCOMPARE(dm.FrimAllTable->RecordCount(), 5);
        // OK takes the stamps along, also with the grid's key.
        m_messages->answers = {true};
        ui.DBGrid2->setFocus();
        // Ctrl+Delete in the country grid asks the same question, this time answered with OK.
        QTest::keyClick(ui.DBGrid2, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dm.LandTable->RecordCount(), 1);
        // Côte d'Ivoire's 4 stamps went with it, leaving Danmark's one.
        QCOMPARE(dm.FrimAllTable->RecordCount(), 1);
        QCOMPARE(dm.LandTable->FieldByName(u"Land"_s)->AsString(), u"Danmark"_s);
        QCOMPARE(dm.FrimTable->RecordCount(), 1);
        QTRY_COMPARE(ui.Label35->text(), u"1"_s);
        // A country without stamps keeps the plain question.
        dm.LandTable->Append();
        dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Norge"_s);
        dm.LandTable->Post();
        m_messages->requests.clear();
        m_messages->answers = {true};
        ui.DBNavigator2->BtnClick(TNavigateBtn::Delete);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].text, u"Slet denne post?"_s);
        // Norge was deleted, leaving Danmark alone.
        QCOMPARE(dm.LandTable->RecordCount(), 1);
    }

    void newRecordsStartInTheirFirstEdit()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        window.ui().DBNavigator2->BtnClick(TNavigateBtn::Insert);
        // Insert on the country navigator puts the focus in the country's name edit.
        QCOMPARE(window.focusWidget(), window.ui().DBEdit1);
        window.ui().DBNavigator2->BtnClick(TNavigateBtn::Cancel);
        choosePage(window, window.ui().TabSheet2);
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Insert);
        QCOMPARE(window.focusWidget(), window.ui().DBEdit2);
        // A new stamp takes the current country, shown at once in DBText3.
        QCOMPARE(program.dm.FrimTableLand->AsString(), u"Côte d'Ivoire"_s);
        QCOMPARE(window.ui().DBText3->text(), u"Côte d'Ivoire"_s);
    }

    void countLabelFollowsTheLastTableThatChanged()
    {
        makeCollection(768, 1024, -1);
        Program program;
        // At start the label shows the overview's 5 stamps.
        QCOMPARE(program.window.ui().Label35->text(), u"5"_s);
        program.dm.FrimTable->Next();
        // A move in the stamp table makes the label show that table's count of 4.
        QCOMPARE(program.window.ui().Label35->text(), u"4"_s);
        program.dm.FrimAllTable->Next();
        QCOMPARE(program.window.ui().Label35->text(), u"5"_s);
    }

    void totalsOfTheCountryAndOfTheOverview()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        TDM &dm = program.dm;
        // Moves to the last stamp so the next checks prove that opening the page returns to the
        // first.
        dm.FrimTable->Last();
        choosePage(window, window.ui().TabSheet2);
        // 1.25 × (1 + 2 + 3 + 4), and back on the country's first stamp.
        QCOMPARE(window.ui().Label34->text(), u"   12,50"_s);
        // On the stamp page Label31 also shows the country's 12,50.
        QCOMPARE(window.ui().Label31->text(), u"   12,50"_s);
        QCOMPARE(dm.FrimTable->RecNo(), 1);
        QCOMPARE(window.ui().Label35->text(), u"4"_s);
        choosePage(window, window.ui().TabSheet3);
        // The overview's total of all 5 stamps: 12,50 + 1,25.
        QCOMPARE(window.ui().Label31->text(), u"   13,75"_s);
        QCOMPARE(window.ui().Label34->text(), u"   12,50"_s);
        // The overview is left on its last record.
        QCOMPARE(dm.FrimAllTable->RecNo(), dm.FrimAllTable->RecordCount());
        QCOMPARE(window.ui().Label35->text(), u"5"_s);
        // Neither table is left with its controls disabled after the totals are computed.
        QVERIFY(!dm.FrimAllTable->ControlsDisabled());
        QVERIFY(!dm.FrimTable->ControlsDisabled());
    }

    void eachTotalIsRoundedToFourDecimalsBeforeTheSum()
    {
        // Built without the sample stamps, so the total comes only from the two stamps added
        // below.
        makeCollection(768, 1024, -1, false);
        {
            TDM dm;
            dm.OpenTables();
            // The country is appended and posted before the stamps, which are then appended while
            // Island is current.
            dm.LandTable->Append();
            dm.LandTable->FieldByName(u"Land"_s)->setAsString(u"Island"_s);
            dm.LandTable->Post();
            for (int i = 0; i < 2; ++i) {
                dm.FrimTable->Append();
                dm.FrimTableUbrugt->setAsInteger(1);
                // 0.00249 rounds to 0.0025 at four decimals.
                dm.FrimTableVaerdiUbrugt->setAsFloat(0.00249);
                dm.FrimTable->Post();
            }
        }
        Program program;
        choosePage(program.window, program.window.ui().TabSheet3);
        // 0.0025 twice makes 0.005, shown as 0,01; unrounded, 0.00498 would show 0,00.
        QCOMPARE(program.window.ui().Label31->text(), u"    0,01"_s);
    }

    void selectionListsReplaceTheFilter()
    {
        // Language 3; the status and total texts still read as in Danish.
        makeCollection(768, 1024, 3);
        Program program;
        TMainForm &window = program.window;
        TTable &all = *program.dm.FrimAllTable;
        choosePage(window, window.ui().TabSheet3);
        // Letter case counts: Danmark's "europa" is not listed.
        QVERIFY(window.ui().DBLookupComboBox8->choose(u"Europa"_s));
        QVERIFY(!window.ui().RadioButton1->isChecked());
        // 3 of the 5 stamps have the series Europa spelled exactly so.
        QCOMPARE(all.RecordCount(), 3);
        QCOMPARE(window.statusText(), u"Der er fundet 3 frimærke(r)."_s);
        QCOMPARE(window.ui().Label31->text(), u"   11,25"_s);
        // The filtered table is left on its last record.
        QCOMPARE(all.RecNo(), 3);
        QVERIFY(window.ui().DBLookupComboBox7->choose(u"AFA 0"_s));
        // Choosing a catalogue clears the series list: one selection replaces the other rather
        // than adding to it.
        QCOMPARE(window.ui().DBLookupComboBox8->Text(), QString());
        // The filter is an equality on the chosen field with the value in single quotes.
        QCOMPARE(all.Filter(), u"Katalog = 'AFA 0'"_s);
        QCOMPARE(all.RecordCount(), 2);
        // An apostrophe in the chosen value filters like any other.
        QVERIFY(window.ui().DBLookupComboBox8->choose(u"Children's Day"_s));
        QCOMPARE(all.RecordCount(), 1);
        QCOMPARE(window.ui().DBLookupComboBox7->Text(), QString());
        QVERIFY(m_messages->requests.isEmpty());
        // Sorting keeps the filter and writes nothing.
        window.setStatusText(u"-"_s);
        window.ui().RadioButton2->click();
        // RadioButton2 sorts by catalogue through the IndexKatalog index.
        QCOMPARE(all.IndexName(), u"IndexKatalog"_s);
        QVERIFY(all.Filtered());
        QCOMPARE(window.statusText(), u"-"_s);
        // A save on the stamp page keeps the overview's filter, order and lists.
        program.dm.FrimTable->Edit();
        program.dm.FrimTableMotiv->setAsString(u"Fugl"_s);
        program.dm.FrimTable->Post();
        // The apostrophe stays doubled in the stored filter after the save.
        QCOMPARE(all.Filter(), u"Serie = 'Children''s Day'"_s);
        QVERIFY(all.Filtered());
        QCOMPARE(all.IndexName(), u"IndexKatalog"_s);
        QCOMPARE(window.ui().DBLookupComboBox8->Text(), u"Children's Day"_s);
    }

    void showAllListsEveryStampAgain()
    {
        // Language 1; the texts checked below still read as in Danish.
        makeCollection(768, 1024, 1);
        Program program;
        TMainForm &window = program.window;
        TTable &all = *program.dm.FrimAllTable;
        choosePage(window, window.ui().TabSheet3);
        // "Vis alle" is checked at start: clicking it again does nothing.
        window.setStatusText(u"-"_s);
        window.ui().RadioButton1->click();
        QCOMPARE(window.statusText(), u"-"_s);
        // RadioButton4 orders by IndexArt, an order Vis alle must keep.
        window.ui().RadioButton4->click();
        QVERIFY(window.ui().DBLookupComboBox8->choose(u"Europa"_s));
        window.ui().RadioButton1->click();
        QVERIFY(window.ui().RadioButton1->isChecked());
        // Vis alle and the order buttons belong to separate groups, so both stay checked.
        QVERIFY(window.ui().RadioButton4->isChecked());
        // The filter is dropped while the order remains.
        QVERIFY(!all.Filtered());
        QCOMPARE(all.IndexName(), u"IndexArt"_s);
        QCOMPARE(all.RecordCount(), 5);
        QCOMPARE(window.ui().DBLookupComboBox8->Text(), QString());
        QCOMPARE(window.statusText(), u"Der er fundet 5 frimærke(r)."_s);
        QCOMPARE(window.ui().Label31->text(), u"   13,75"_s);
    }

    void aCountryChosenInTheOverviewBecomesCurrent()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        QVERIFY(window.ui().DBLookupComboBox11->choose(u"Danmark"_s));
        // The choice moves the country table to Danmark, which limits both the stamp page and the
        // overview to its one stamp.
        QCOMPARE(program.dm.LandTable->FieldByName(u"Land"_s)->AsString(), u"Danmark"_s);
        QCOMPARE(program.dm.FrimTable->RecordCount(), 1);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 1);
        QCOMPARE(window.ui().DBEdit1->text(), u"Danmark"_s);
    }

    void aStampSavedInTheOverviewGetsItsTotal()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TTable &all = *program.dm.FrimAllTable;
        // Edits the overview's first row directly; the total is computed on Post.
        all.First();
        all.Edit();
        all.FieldByName(u"Ubrugt"_s)->setAsInteger(2);
        all.FieldByName(u"VaerdiUbrugt"_s)->setAsString(u"3,5"_s);
        all.FieldByName(u"Stemplet"_s)->setAsInteger(5); // no value: counts as 0
        all.Post();
        // 2 × 3,5 = 7; the 5 stamped copies add nothing without a value.
        QCOMPARE(all.FieldByName(u"Ialt"_s)->AsFloat(), 7.0);
    }

    void theOverviewGridShowsItsDesignedColumns()
    {
        makeCollection(768, 1024, -1);
        Program program;
        const QAbstractItemModel *model = program.window.ui().DBGrid1->model();
        // 23 columns, including stored names shown without a caption, such as VaerdiUstemplet.
        QCOMPARE(model->columnCount(), 23);
        QStringList titles;
        for (int column = 0; column < model->columnCount(); ++column)
            titles.append(model->headerData(column, Qt::Horizontal).toString());
        // Headers come from the model's horizontal header data: some are captions with Danish
        // letters, others raw field names.
        QCOMPARE(titles.mid(0, 3), (QStringList{u"Land"_s, u"Katalog"_s, u"Katalognr"_s}));
        QCOMPARE(titles[8], u"Pålydende"_s);
        QCOMPARE(titles[18], u"Vandmærke"_s);
        QCOMPARE(titles[19], u"Ialt"_s);
        QCOMPARE(titles[22], u"VaerdiUstemplet"_s);
        QCOMPARE(model->rowCount(), 5);
    }

    void screenReadersHearTheCaptions()
    {
        makeCollection(768, 1024, -1);
        Program program;
        Ui::TMainForm &ui = program.window.ui();
        // Label2 is DBEdit2's buddy, so its caption becomes the edit's accessible name.
        QCOMPARE(ui.Label2->buddy(), ui.DBEdit2);
        // Returns an empty name when the widget has no accessible interface.
        const auto spoken = [](QWidget *widget) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(spoken(ui.DBEdit2), u"Katalognavn"_s);
        QCOMPARE(spoken(ui.DBMemo1), u"Notater"_s);
        QCOMPARE(spoken(ui.DBLookupComboBox6), u"Farve"_s);
        // A count edit is named by its row and column captions, joined by a comma.
        QCOMPARE(spoken(ui.DBEdit16), u"Ubrugt, Antal og katalogværdi"_s);
        QCOMPARE(spoken(ui.DBGrid2), u"Frimærker"_s);
        QCOMPARE(spoken(ui.DBEdit1), u"Land"_s);
        QCOMPARE(spoken(ui.Label31), u"Værdi i alt"_s);
        QCOMPARE(spoken(ui.DBNavigator1->button(TNavigateBtn::Insert)), u"Tilføj"_s);
        choosePage(program.window, ui.TabSheet2);
        // The picture's description is the stamp's number with .jpg.
        QCOMPARE(QAccessible::queryAccessibleInterface(ui.Image15)->text(QAccessible::Description),
                 program.dm.FrimTableNum->AsString() + u".jpg"_s);
        // The totals are heard with their values, which follow every change.
        const auto value = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };
        QCOMPARE(value(ui.Label34), u"   12,50"_s);
        QCOMPARE(value(ui.DBText1), ui.DBText1->text());
        QCOMPARE(value(ui.Label35), u"4"_s);
        const QString first = ui.DBText1->text();
        program.dm.FrimTable->Next();
        // DBText1 changes with the record; its description must change with it.
        QVERIFY(ui.DBText1->text() != first);
        QCOMPARE(value(ui.DBText1), ui.DBText1->text());
        choosePage(program.window, ui.TabSheet3);
        QCOMPARE(value(ui.Label31), u"   13,75"_s);
        QCOMPARE(value(ui.Label35), u"5"_s);
        // Every edit, memo, pick list and grid has a name.
        for (QWidget *control : program.window.findChildren<QWidget *>()) {
            // Only these four kinds of control are checked; unnamed widgets and Qt's own children,
            // named qt_, are skipped.
            if (qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
                qobject_cast<QComboBox *>(control) || qobject_cast<QTableView *>(control))
                if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_"_s))
                    QVERIFY2(!spoken(control).isEmpty(), qPrintable(control->objectName()));
        }
    }

    void tabKeyFollowsTheDesignedOrder()
    {
        makeCollection(768, 1024, -1);
        Program program;
        // Every control that Tab reaches, in the order of the focus chain; the page control
        // and its tab bar come first and are left out.
        QTabWidget *pages = program.window.ui().PageControl1;
        QStringList reached;
        // Walks the focus chain from the window round until it comes back to the window.
        for (QWidget *widget = program.window.nextInFocusChain(); widget != &program.window;
             widget = widget->nextInFocusChain()) {
            // A widget is listed only when Tab can give it the focus.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget != pages &&
                !pages->tabBar()->isAncestorOf(widget) && widget != pages->tabBar())
                reached.append(widget->objectName());
        }
        // The expected order, split at single blanks.
        const QStringList expected =
            u"DBGrid2 DBEdit1 "
            "DBEdit2 DBEdit17 DBEdit3 DBEdit6 DBEdit4 DBEdit12 DBEdit5 "
            "DBEdit10 DBEdit8 DBEdit11 DBEdit13 DBEdit14 DBEdit20 DBEdit19 "
            "DBEdit7 DBEdit15 "
            "DBEdit18 DBEdit16 DBEdit21 DBEdit23 DBEdit22 DBEdit24 DBMemo1 "
            "DBLookupComboBox1 DBLookupComboBox2 DBLookupComboBox6 "
            "DBLookupComboBox4 DBLookupComboBox5 DBLookupComboBox3 "
            "ScrollBox1 "
            "DBGrid1 Galleri DBLookupComboBox7 DBLookupComboBox8 DBLookupComboBox9 "
            "DBLookupComboBox10 RadioButton1 DBLookupComboBox11 "
            "RadioButton2 RadioButton3 RadioButton4 SoegEdit GalleriCheckBox"_s.split(u' ');
        QCOMPARE(reached, expected);
    }

    // "Søg" as the collector meets it: Ctrl+F from the stamp page, typing lists the stamps
    // whose texts hold the words, with the status text and totals of that list; Escape and
    // "Vis alle" list every stamp again.
    void searchAsItIsTyped()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // Shown and active so that the Ctrl+F shortcut and focus changes are delivered.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        choosePage(window, window.ui().TabSheet2);
        // Ctrl+F on the stamp page switches to the overview and focuses the search field.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet3);
        // The overview as a click on its tab shows it: its status text and totals.
        QCOMPARE(window.statusText(), u"Der er fundet 5 frimærke(r)."_s);
        QCOMPARE(window.ui().Label31->text(), u"   13,75"_s);
        QCOMPARE(QApplication::focusWidget(), window.ui().SoegEdit);
        QCOMPARE(window.ui().SoegLabel->buddy(), window.ui().SoegEdit);

        // Mixed case still finds Children's Day: the search ignores letter case.
        QTest::keyClicks(window.ui().SoegEdit, u"chILD"_s);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 1);
        QCOMPARE(window.statusText(), u"Der er fundet 1 frimærke(r)."_s);
        // 1 stamp with 1 copy at 1,25.
        QCOMPARE(window.ui().Label31->text(), u"    1,25"_s);
        // Escape clears the field and lists every stamp again.
        QTest::keyClick(window.ui().SoegEdit, Qt::Key_Escape);
        QVERIFY(window.ui().SoegEdit->text().isEmpty());
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        QCOMPARE(window.statusText(), u"Der er fundet 5 frimærke(r)."_s);

        // With a selection: Côte d'Ivoire's stamps of the series "Europa".
        QVERIFY(window.ui().DBLookupComboBox11->choose(u"Côte d'Ivoire"_s));
        // Côte d'Ivoire was chosen first, so typing searches within its stamps.
        QTest::keyClicks(window.ui().SoegEdit, u"europa"_s);
        // 3 of Côte d'Ivoire's stamps match europa.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 3);
        // Vis alle also clears the search text.
        window.ui().RadioButton1->click();
        QVERIFY(window.ui().SoegEdit->text().isEmpty());
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
    }

    // "Avanceret søgning...": the window's conditions list the stamps that meet them, with
    // status text and totals; the window shows them again; a number that is none is named by
    // the field's caption; "Vis alle" ends them.
    void advancedSearchThroughItsWindow()
    {
        // The non-number typed in the third window raises an error message.
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        choosePage(window, window.ui().TabSheet2);

        inConditionsWindow(window, [](ConditionsForm &form) {
            // A new window starts with one condition, on Land.
            QCOMPARE(form.rows().size(), 1u);
            const ConditionsForm::Row &row = form.rows().front();
            QCOMPARE(row.field->currentText(), u"Land"_s);
            // findData looks the field up by its stored name, findText by the shown caption.
            row.field->setCurrentIndex(row.field->findData(u"Serie"_s));
            row.test->setCurrentIndex(row.test->findText(u"begynder med"_s));
            // Upper-case CHILD still finds Children's Day, the match ignoring case.
            QTest::keyClicks(row.value, u"CHILD"_s);
            form.searchButton()->click();
        });
        // A search moves to the overview.
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet3);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 1);
        QCOMPARE(window.statusText(), u"Der er fundet 1 frimærke(r)."_s);
        QCOMPARE(window.ui().Label31->text(), u"    1,25"_s);

        inConditionsWindow(window, [](ConditionsForm &form) {
            // The second opening shows the conditions of the search last run.
            QCOMPARE(form.rows().size(), 1u);
            const ConditionsForm::Row &row = form.rows().front();
            QCOMPARE(row.field->currentText(), u"Serie"_s);
            QCOMPARE(row.value->text(), u"CHILD"_s);
            // A second condition, at least one of the two: more than one copy.
            form.joinChoice()->setCurrentIndex(1);
            form.addButton()->click();
            const ConditionsForm::Row &copies = form.rows().back();
            copies.field->setCurrentIndex(copies.field->findText(u"Eksemplarer"_s));
            // Eksemplarer starts on a test that takes no value, so the value edit is hidden.
            QCOMPARE(copies.test->currentText(), u"ingen (mangler)"_s);
            QVERIFY(!copies.value->isVisibleTo(&form));
            copies.test->setCurrentIndex(1);
            form.searchButton()->click();
        });
        // Children's Day or more than one copy: 4 of the 5 stamps.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 4);

        inConditionsWindow(window, [&](ConditionsForm &form) {
            const ConditionsForm::Row &row = form.rows().front();
            row.test->setCurrentIndex(row.test->findText(u"mellem"_s));
            QVERIFY(row.upTo->isVisibleTo(&form));
            // 1.000 reads as a number with a group separator; ti does not.
            row.value->setText(u"1.000"_s);
            row.upTo->setText(u"ti"_s);
            form.searchButton()->click();
            // The refusal keeps the window open with the focus on the edit that held the bad text.
            QVERIFY(form.isVisible());
            QCOMPARE(m_messages->requests.last().kind, Messages::Request::Kind::Error);
            // The message names the field by its caption, Serie.
            QCOMPARE(m_messages->requests.last().text, u"Serie: \"ti\" er ikke et tal."_s);
            QCOMPARE(form.focusWidget(), row.upTo);
        });
        // The refused search changed nothing.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 4);

        window.ui().RadioButton1->click();
        // Vis alle clears the stored conditions.
        QVERIFY(program.collection.overviewConditions().isEmpty());
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
    }

    // While "Søg" has its index made, the user goes on typing into the field, a blank too,
    // whether the keys reach the field or the progress bar; nothing else takes input, and
    // Escape in the bar still cancels.
    void typingGoesOnWhileTheBarIsShown()
    {
        m_messages.reset(); // a real progress bar
        // A bare window with one field and one button, apart from any collection.
        QWidget window;
        auto *field = new QLineEdit(&window);
        auto *other = new QPushButton(u"Gendan"_s, &window);
        other->move(0, 40);
        bool clicked = false;
        connect(other, &QPushButton::clicked, &window, [&] { clicked = true; });
        window.show();
        {
            // The progress object lives until the closing brace, after which the button takes
            // clicks again.
            Messages::Progress progress(&window, u"Bygger søgeindekset..."_s, u"Annuller"_s);
            progress.forwardTyping(field);
            // Waits 600 ms before the first advance; the bar is expected on screen after it.
            QTest::qWait(600);
            // advance returns true while the progress has not been cancelled.
            QVERIFY(progress.advance(1, 10));
            QProgressDialog *bar = window.findChild<QProgressDialog *>();
            QVERIFY(bar && bar->isVisible());
            QTest::keyClicks(field, u"kong"_s);
            // Keys typed into the bar reach the field too, giving kong c.
            QTest::keyClicks(bar, u" c"_s);
            // This click must not reach the button while the bar is shown.
            QTest::mouseClick(other, Qt::LeftButton);
            QVERIFY(progress.advance(2, 10));
            QCOMPARE(field->text(), u"kong c"_s);
            QVERIFY(!clicked);
            // Escape in the bar cancels, so the next advance returns false.
            QTest::keyClick(bar, Qt::Key_Escape);
            QVERIFY(!progress.advance(3, 10));
        }
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(clicked);
        // A new recorder for the slots that follow.
        m_messages = std::make_unique<MessageRecorder>();
    }

    // "Rediger": "Fortryd" and "Gentag" name their steps in the window's language, take a
    // deleted stamp back and delete it again, with the overview following, and refuse a step
    // whose stamp another program changed since.
    // "Tilføj serie..." refuses what is no range and says why, keeping the window; a range
    // adds its stamps, shows the first, and is one step of "Fortryd".
    void aSeriesFromTheStampPage()
    {
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // Danmark is made current so the series joins its stamps.
        QVERIFY(program.dm.LandTable->Locate(u"Land"_s, u"Danmark"_s));
        choosePage(window, window.ui().TabSheet2);
        const int stamps = program.dm.FrimTable->RecordCount();
        bool seen = false;
        // The same timer pattern as inConditionsWindow, here for SeriesForm.
        QTimer::singleShot(0, &window, [&] {
            auto *form = qobject_cast<SeriesForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            seen = true;
            const auto closed = qScopeGuard([form] {
                if (form->isVisible())
                    form->reject();
            });
            form->catalogueEdit()->setEditText(u"Facit"_s);
            // 12a to 10a runs backwards, which the form refuses.
            form->firstEdit()->setText(u"12a"_s);
            form->lastEdit()->setText(u"10a"_s);
            m_messages->requests.clear();
            form->addButton()->click();
            QVERIFY(form->isVisible());
            // Exactly one error, and the window stays for correction.
            QVERIFY(m_messages->requests.size() == 1 &&
                    m_messages->requests.first().kind == Messages::Request::Kind::Error);
            QCOMPARE(form->focusWidget(), form->lastEdit());
            // 12a to 14a makes 3 stamps: 12a, 13a and 14a.
            form->lastEdit()->setText(u"14a"_s);
            form->seriesEdit()->setEditText(u"Fugle"_s);
            form->yearEdit()->setText(u"1975"_s);
            form->addButton()->click();
            QVERIFY(!form->isVisible());
        });
        window.ui().TilfoejSerie1->click();
        QVERIFY(seen);
        // The 3 stamps of the range were added.
        QCOMPARE(program.dm.FrimTable->RecordCount(), stamps + 3);
        QCOMPARE(window.ui().DBEdit2->text(), u"Facit"_s);
        // The first stamp of the range is shown.
        QCOMPARE(program.dm.FrimTableKatalognr->AsString(), u"12a"_s);
        // The undo item names the catalogue and the range.
        QCOMPARE(window.ui().Fortryd1->text(), u"Fortryd tilføjelse af serie Facit 12a-14a"_s);
        window.ui().Fortryd1->trigger();
        // One undo removes all three stamps.
        QCOMPARE(program.dm.FrimTable->RecordCount(), stamps);
    }

    // A spreadsheet's headings in any of the five languages, in the export's words or the
    // collector's own, name the fields they fill, whatever their case, accents and points.
    void headingsNameTheirFields_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("field");
        QTest::newRow("Danish") << u"Katalognr."_s << u"Katalognr"_s;
        QTest::newRow("English") << u"Catalogue no."_s << u"Katalognr"_s;
        QTest::newRow("German") << u"Katalog-Nr."_s << u"Katalognr"_s;
        QTest::newRow("capitals and blanks") << u"KATALOG NR"_s << u"Katalognr"_s;
        QTest::newRow("Swedish count") << u"Postfriskt"_s << u"Ubrugt"_s;
        QTest::newRow("German value") << u"Wert gestempelt"_s << u"VaerdiStemplet"_s;
        QTest::newRow("Norwegian year") << u"Årstall"_s << u"Aarstal"_s;
        QTest::newRow("stored name") << u"VaerdiUstemplet"_s << u"VaerdiUstemplet"_s;
        // The heading writes æ as ae and still maps to the field Vandmarke.
        QTest::newRow("accent left out") << u"Vandmaerke"_s << u"Vandmarke"_s;
        QTest::newRow("collector's word") << u"Michel-Nr."_s << u"Katalognr"_s;
        QTest::newRow("the export's number") << u"Nummer"_s << u"Num"_s;
        QTest::newRow("artist") << u"Künstler"_s << u"Kunstner"_s;
        // A heading that names no field gives an empty string.
        QTest::newRow("no field") << u"Bemærk: købt i Paris"_s << QString();
    }

    void headingsNameTheirFields()
    {
        QFETCH(QString, heading);
        QFETCH(QString, field);
        // fieldForHeading, from exportheadings.h, is tested without any window.
        QCOMPARE(fieldForHeading(heading), field);
    }

    // "Importér regneark...": the columns are chosen from their headings, the first rows show
    // what will be stored and why a row is refused, the summary comes before anything is
    // written, and the import is one step on the "Rediger" menu.
    void aSpreadsheetFromTheFunctionsMenu()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        QVERIFY(program.dm.LandTable->Locate(u"Land"_s, u"Danmark"_s));
        const int stamps = program.dm.FrimAllTable->RecordCount();
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(u"mine.csv"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Semicolon-separated with CRLF ends: a heading line and three rows, the second
            // without a country, the third with a count that is no number.
            file.write("Country;Catalogue no.;Mint;Mint value;Bought from\r\n"
                       "Norge;NK 1;2;12,50;\r\n"
                       ";AFA 9;1;3;\r\n"
                       "Norge;NK 2;mange;1;\r\n");
        }
        // The first answer is the file chosen in the open dialog, the second the OK to the
        // summary.
        m_messages->answers = {path, true};
        bool seen = false;
        QTimer::singleShot(0, &window, [&] {
            auto *form = qobject_cast<SheetImportForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            seen = true;
            const auto closed = qScopeGuard([form] {
                if (form->isVisible())
                    form->reject();
            });
            QStringList chosen;
            for (const QComboBox *choice : form->columnChoices())
                chosen.append(choice->currentData().toString());
            // Bought from maps to no field, so the last column's choice carries empty data.
            QCOMPARE(chosen, (QStringList{u"Land"_s, u"Katalognr"_s, u"Ubrugt"_s, u"VaerdiUbrugt"_s,
                                          QString()}));
            const QTableWidget &preview = *form->previewTable();
            QCOMPARE(preview.rowCount(), 3);
            // Row 1's second column reads Ny, marking a new stamp.
            QCOMPARE(preview.item(0, 1)->text(), u"Ny"_s);
            QCOMPARE(preview.item(1, 2)->text(), u"Danmark"_s); // no country: the page's
            QVERIFY(preview.item(2, 1)->text().startsWith(u"Afvist: Ubrugt: \"mange\""_s));
            form->nextButton()->click();
            QVERIFY(!form->isVisible());
        });
        window.ui().ImporterRegneark1->trigger();
        QVERIFY(seen);
        // Index 1 is the summary, after the request that chose the file.
        QVERIFY(m_messages->requests.size() >= 3);
        const Messages::Request &summary = m_messages->requests.at(1);
        QCOMPARE(summary.kind, Messages::Request::Kind::Confirmation);
        // 2 rows stored and 1 refused.
        QVERIFY2(summary.text.startsWith(u"2 nye, 0 ændrede, 0 uændrede, 1 afvist"_s),
                 qPrintable(summary.text));
        // The refused row is numbered 4, counting the heading line.
        QVERIFY2(summary.text.contains(u"Række 4: Ubrugt: \"mange\" er ikke et tal"_s),
                 qPrintable(summary.text));
        QVERIFY(summary.text.contains(u"Nye lande: Norge"_s));
        // Two stamps were added.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), stamps + 2);
        QVERIFY(program.dm.LandTable->Locate(u"Land"_s, u"Norge"_s));
        QCOMPARE(window.ui().Fortryd1->text(), u"Fortryd import af mine.csv"_s);
        window.ui().Fortryd1->trigger();
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), stamps);
        // The undo also removes the country the import created.
        QVERIFY(!program.dm.LandTable->Locate(u"Land"_s, u"Norge"_s));
    }

    // "Statistik...": the figures of the stamps the overview lists, a bar chosen with the
    // keyboard listing its stamps on the overview, a page to CSV and to the print preview;
    // "Mangelliste..." opens the same window on the want list.
    void statisticsFromTheFunctionsMenu()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        window.ui().Statistik1->trigger();
        // Statistik opens a window that is not modal, found as a child of the main window.
        auto *form = window.findChild<StatisticsForm *>();
        QVERIFY(form);
        // The figures may arrive after trigger returns, so the check waits until the first sheet
        // exists.
        QTRY_VERIFY(!form->sheets().empty());
        const StatisticsSheet &countries = form->sheets().front();
        // One row per country.
        QCOMPARE(countries.rows.size(), size_t(2));
        // Côte d'Ivoire: 4 stamps with 1 + 2 + 3 + 4 copies at 1,25; Danmark: 1 at 1,25.
        QCOMPARE(countries.rows[0][0].toString(), u"Côte d'Ivoire"_s);
        QCOMPARE(countries.rows[0][2].toLongLong(), 10);
        QCOMPARE(countries.rows[0][3].toDouble(), 12.5);
        QCOMPARE(countries.rows[1][0].toString(), u"Danmark"_s);
        // The view shows the value with a decimal comma and two decimals.
        QCOMPARE(form->table(0)->model()->index(0, 3).data().toString(), u"12,50"_s);

        // To CSV as a spreadsheet reads it.
        QTemporaryDir folder;
        const QString csv = QDir(folder.path()).filePath(u"lande.csv"_s);
        // The queued answer is the file name for the save dialog.
        m_messages->answers = {csv};
        form->csvButton()->click();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first three bytes are skipped before decoding, so the comparison starts at the
        // heading line.
        const QString written = QString::fromUtf8(file.readAll().mid(3));
        // The regional settings' decimal comma, so ";" between the fields.
        QVERIFY2(written.startsWith(
                     u"Land;Frimærker;Eksemplarer;Værdi\r\nCôte d'Ivoire;4;10;12,50\r\n"_s),
                 qPrintable(written));

        // The print preview shows the page with its chart.
        bool previewed = false;
        // The timer fires once the print click has opened the preview; it checks the preview and
        // closes it.
        QTimer::singleShot(0, &window, [&] {
            TReportPreview *preview = TReportPreview::openPreview();
            QVERIFY(preview);
            QCOMPARE(preview->document().pageCount(), 1);
            QVERIFY(preview->document().title().contains(u"Lande"_s));
            previewed = true;
            preview->close();
        });
        form->printButton()->click();
        QVERIFY(previewed);

        // The bar of Danmark, chosen with the keyboard, lists its one stamp.
        ChartView *chart = form->chartView(0);
        // The chart of the first sheet, the countries.
        QVERIFY(chart);
        chart->setFocus();
        // Bar 1 is the second country, Danmark.
        chart->setCurrentBar(1);
        // Return on the chosen bar filters the overview to its stamps.
        QTest::keyClick(chart, Qt::Key_Return);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 1);
        QCOMPARE(window.ui().PageControl1->currentWidget(), window.ui().TabSheet3);

        // A save while the window is open: its figures follow without "Opdater".
        QTRY_COMPARE(form->sheets().front().rows.size(), size_t(1));
        // By now the statistics hold only Danmark, the one stamp the bar listed.
        TTable &overview = *program.dm.FrimAllTable;
        TField &unused = *overview.FieldByName(u"Ubrugt"_s);
        overview.Edit();
        unused.setAsInteger(unused.AsInteger() + 5);
        overview.Post();
        // 1 + 5 = 6 copies.
        QTRY_COMPARE(form->sheets().front().rows[0][2].toLongLong(), 6);

        window.ui().Mangelliste1->trigger();
        // The want list opens as a sheet of the same window.
        QTRY_COMPARE(form->pages()->tabText(form->currentSheet()), u"Mangelliste"_s);
    }

    void undoAndRedoFromTheMenu()
    {
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction &undo = *window.ui().Fortryd1;
        QAction &redo = *window.ui().Gentag1;
        // Both are disabled while nothing has been done.
        QVERIFY(!undo.isEnabled() && !redo.isEnabled());
        QCOMPARE(undo.text(), u"Fortryd"_s);
        QCOMPARE(undo.shortcut(), QKeySequence(u"Ctrl+Z"_s));
        QVERIFY(redo.shortcuts().contains(QKeySequence(u"Ctrl+Shift+Z"_s)));

        TTable &stamps = *program.dm.FrimTable;
        QVERIFY(program.dm.LandTable->Locate(u"Land"_s, u"Danmark"_s));
        stamps.First();
        // A delete made straight on the table still becomes an undo step.
        stamps.Delete();
        // The overview counts all stamps: 5 − 1.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 4);
        QCOMPARE(undo.text(), u"Fortryd sletning af frimærke AFA 0"_s);
        // Ctrl+Z in an edit of a record that is not being edited is the menu's.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        choosePage(window, window.ui().TabSheet2);
        window.ui().DBEdit1->setFocus();
        // The country edit's record is not being edited, so Ctrl+Z goes to the menu's undo.
        QTest::keyClick(window.ui().DBEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        QCOMPARE(stamps.FieldByName(u"Katalog"_s)->AsString(), u"AFA 0"_s);
        // Either no undo is left or it is no longer the delete.
        QVERIFY(!undo.isEnabled() || undo.text() != u"Fortryd sletning af frimærke AFA 0"_s);
        QCOMPARE(redo.text(), u"Gentag sletning af frimærke AFA 0"_s);
        // While typing, Ctrl+Z is the edit's own.
        QLineEdit &edit = *window.ui().DBEdit1;
        const QString shown = edit.text();
        edit.setFocus();
        edit.end(false);
        // Typing x puts the record in edit, so the next Ctrl+Z belongs to the edit and removes the
        // x.
        QTest::keyClicks(&edit, u"x"_s);
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        QCOMPARE(redo.text(), u"Gentag sletning af frimærke AFA 0"_s);
        // Cancels the edit that typing the x started.
        program.dm.LandTable->Cancel();
        window.EnglishClick();
        // The redo text is built anew in the new language.
        QCOMPARE(redo.text(), u"Redo deleting stamp AFA 0"_s);
        window.DanskClick();

        // Another program changes the stamp: taking the delete again is refused.
        QCOMPARE(TableFiles::runSql(u"Data/Tmb_Mark.DB"_s,
                                    u"UPDATE Tmb_Mark SET Serie = 'Jul' WHERE Land = 'Danmark'"_s),
                 QString());
        // The SQL change above went straight to the stamp file, so the redo finds the stamp
        // changed since the step was recorded and is refused.
        redo.trigger();
        QCOMPARE(m_messages->requests.last().text,
                 u"AFA 0 er ændret siden, i et andet vindue eller af et andet program. "
                 "Intet er gentaget."_s);
        // The refused redo changed nothing and stays available.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);
        QVERIFY(redo.isEnabled());
    }

    // "Lister": the overview's search, conditions and order saved under a name come back
    // from the menu whatever the overview shows meanwhile; a name is trimmed, another list's
    // is replaced only when the user agrees and never taken by a rename.
    void savedListsThroughTheMenu()
    {
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        choosePage(window, window.ui().TabSheet3);
        QTest::keyClicks(window.ui().SoegEdit, u"europa"_s);
        // Adds a count condition to the search.
        inConditionsWindow(window, [](ConditionsForm &form) {
            const ConditionsForm::Row &row = form.rows().front();
            row.field->setCurrentIndex(row.field->findText(u"Eksemplarer"_s));
            row.test->setCurrentIndex(1);
            form.searchButton()->click();
        });
        // RadioButton3 orders by series, IndexSerie below.
        window.ui().RadioButton3->click();
        // 3 stamps meet both the search and the condition.
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 3);

        // The name answer has blanks around it, which are trimmed.
        m_messages->answers = {u"  Dubletter  "_s};
        window.ui().GemSomListe1->trigger();
        window.ui().RadioButton1->click();
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 5);

        const auto listItem = [&](const QString &text) -> QAction * {
            // Emitting aboutToShow lets the menu build its saved-list items, as opening it would.
            Q_EMIT window.ui().Lister1->aboutToShow();
            for (QAction *action : window.ui().Lister1->actions())
                if (action->objectName() == u"SavedList"_s && action->text() == text)
                    return action;
            return nullptr;
        };
        QAction *item = listItem(u"Dubletter"_s);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(program.dm.FrimAllTable->RecordCount(), 3);
        // The saved order comes back with the list.
        QCOMPARE(program.dm.FrimAllTable->IndexName(), u"IndexSerie"_s);
        QVERIFY(window.ui().RadioButton3->isChecked());
        QVERIFY(!window.ui().RadioButton1->isChecked());
        QCOMPARE(window.ui().SoegEdit->text(), u"europa"_s);
        QCOMPARE(window.statusText(), u"Der er fundet 3 frimærke(r)."_s);

        // The same name in other letters: replaced only when the user agrees.
        window.ui().RadioButton1->click();
        m_messages->requests.clear();
        // dubletter differs only in letter case; false declines the replacement.
        m_messages->answers = {u"dubletter"_s, false};
        window.ui().GemSomListe1->trigger();
        QCOMPARE(m_messages->requests.last().kind, Messages::Request::Kind::Confirmation);
        // The old list is unchanged.
        QCOMPARE(program.collection.kept().list(u"Dubletter"_s)->search, u"europa"_s);

        // A rename keeps the list; a name with "&" shows as it is typed.
        m_messages->answers = {0, u"Fyr & flag"_s};
        window.ui().OmdoebListe1->trigger();
        // A menu text shows a single & as &&, so the item's text holds the doubled form.
        QVERIFY(listItem(u"Fyr && flag"_s));
        QVERIFY(!listItem(u"Dubletter"_s));
        // A second list, Alle.
        m_messages->answers = {u"Alle"_s};
        window.ui().GemSomListe1->trigger();
        m_messages->requests.clear();
        // Renaming Alle to a case variant of Fyr & flag is refused.
        m_messages->answers = {0, u"fyr & FLAG"_s};
        window.ui().OmdoebListe1->trigger();
        QCOMPARE(m_messages->requests.last().text,
                 u"Der findes allerede en liste med navnet Fyr & flag."_s);
        QVERIFY(listItem(u"Alle"_s));

        // 0 picks the first list, Alle, and true confirms the delete.
        m_messages->answers = {0, true};
        window.ui().SletListe1->trigger();
        QVERIFY(!listItem(u"Alle"_s));
        QCOMPARE(program.collection.kept().lists().size(), 1);
    }

    // At its designed outer size of 1024 × 768 the window shows the layout it was designed
    // with: the snapshot stands for that outer size, not for the client size it was made at.
    void theDesignOuterSizeShowsTheDesignLayout()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // The offscreen screen is narrower than the design.
        window.resize(QSize(1024, 768) - (window.frameGeometry().size() - window.size()));
        QCOMPARE(window.frameGeometry().size(), QSize(1024, 768));
        // A second window built from the same form description gives each control's designed
        // geometry.
        QMainWindow designed;
        Ui::TMainForm design;
        design.setupUi(&designed);
        int compared = 0;
        for (const QWidget *control : designed.findChildren<QWidget *>()) {
            const QString name = control->objectName();
            const auto *shown = window.findChild<QWidget *>(name);
            // Labels fit their texts; widgets placed by a layout take what it gives them; a
            // navigator places its own buttons.
            const QWidget *container = control->parentWidget();
            // typeid compares exact classes, so a subclass of QWidget or QFrame does not count as
            // a plain container.
            const bool placedByDesign = container && (typeid(*container) == typeid(QWidget) ||
                                                      typeid(*container) == typeid(QFrame) ||
                                                      qobject_cast<const QGroupBox *>(container));
            // Skipped: unnamed and Qt-internal widgets, controls the window lacks, labels, and
            // those whose container has a layout.
            if (name.isEmpty() || name.startsWith(u"qt_"_s) || !shown || !placedByDesign ||
                qobject_cast<const QLabel *>(control) || container->layout())
                continue;
            QVERIFY2(shown->geometry() == control->geometry(),
                     qPrintable(u"%1 at %2,%3 %4x%5"_s.arg(name)
                                    .arg(shown->x())
                                    .arg(shown->y())
                                    .arg(shown->width())
                                    .arg(shown->height())));
            ++compared;
        }
        // Panel5 is checked on its own, at 1000 × 486.
        QVERIFY(window.ui().Panel5->geometry() == QRect(0, 0, 1000, 486));
        // More than 50 compared controls shows the loop did not skip nearly everything.
        QVERIFY(compared > 50);
    }

    void aStoredSizeLargerThanTheScreenIsFitted()
    {
        // A stored size of 3000 × 3000, larger than the screen.
        makeCollection(3000, 3000, -1);
        Program program;
        const QRect available = program.window.screen()->availableGeometry();
        // The outer frame must lie within the screen's available area.
        QVERIFY(available.contains(program.window.frameGeometry()));
    }

    void statusTipsLeaveTheStatusBarAlone()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        // Passing over a menu item sends its tip, empty or not (the help item's is a path).
        for (QAction *item : {window.ui().Help1, window.ui().Dataplacering1}) {
            QStatusTipEvent tip(item->statusTip());
            // Sent to the menu bar as hovering would; the status text must not take the tip.
            QApplication::sendEvent(window.menuBar(), &tip);
            QCOMPARE(window.statusText(), u"Morvane Software"_s);
        }
    }

    void labelsFitTheirTextAtEverySize()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        choosePage(window, ui.TabSheet2);
        // Pairs of a caption and the control to its right.
        const std::pair<QLabel *, QWidget *> beside[] = {{ui.Anskaffet, ui.DBEdit8},
                                                         {ui.Label28, ui.DBEdit19},
                                                         {ui.Label16, ui.DBMemo1},
                                                         {ui.Label2, ui.DBEdit2},
                                                         {ui.Label21, ui.DBEdit17}};
        // From the design size through larger and smaller ones and back.
        const QSize design = QSize(1024, 768) - (window.frameGeometry().size() - window.size());
        // The client size that gives the design's outer size of 1024 × 768.
        window.resize(design);
        std::vector<QRect> atStart;
        for (const auto &[label, control] : beside)
            atStart.push_back(label->geometry());
        // Larger, smaller and wider sizes, then back to the design.
        for (const QSize size : {QSize(1400, 1050), QSize(950, 700), QSize(1300, 740), design}) {
            window.resize(size);
            for (const auto &[label, control] : beside) {
                const QString where = label->objectName() + u" at "_s +
                                      QString::number(size.width()) + u'x' +
                                      QString::number(size.height());
                // The label ends left of its control.
                QVERIFY2(label->geometry().right() < control->x(), qPrintable(where));
                // Wide enough for its whole text.
                QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                         qPrintable(where));
            }
        }
        // Back at the size it opened with, the window shows the same layout.
        for (size_t i = 0; i < atStart.size(); ++i)
            QCOMPARE(beside[i].first->geometry(), atStart[i]);
        // The picture's name takes the width of its text.
        window.SpeedButton5Click();
        // After SpeedButton5Click the label shows Ingen.jpg, exactly as wide as that text plus 2.
        QCOMPARE(ui.Label24->width(),
                 ui.Label24->fontMetrics().horizontalAdvance(u"Ingen.jpg"_s) + 2);
    }

    void anUnreadableLanguageFileKeepsMarksAndChoice()
    {
        m_messages->expectErrors();
        // placeUnreadableFile returns false where no unreadable file can be made, and the test is
        // then skipped.
        if (!placeUnreadableFile(u"Deutsch.lng"_s))
            QSKIP("no file here that cannot be read");
        makeCollection(768, 1024, 3);
        {
            Program program;
            TMainForm &window = program.window;
            QCOMPARE(m_messages->requests.size(), 1);
            QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Error);
            // The tab keeps its Danish text.
            QCOMPARE(window.ui().PageControl1->tabText(0), u"Frimærker"_s);
            QVERIFY(program.dm.FrimAllTable->Active());
            QVERIFY(window.close());
        }
        {
            TDM dm;
            dm.ConfigTable->Open();
            // The stored choice 3 is kept although its file could not be read.
            QCOMPARE(dm.ConfigTable->FieldByName(u"Sprog"_s)->AsInteger(), 3);
            dm.ConfigTable->Edit();
            // Back to Danish so the next start reads no German file.
            dm.ConfigTable->FieldByName(u"Sprog"_s)->setAsInteger(-1);
            dm.ConfigTable->Post();
        }
        Program program;
        Ui::TMainForm &ui = program.window.ui();
        m_messages->requests.clear();
        // As a click does: the menu checks the item, then runs the command.
        ui.Deutsch->trigger();
        // The unreadable file gives one error again.
        QCOMPARE(m_messages->requests.size(), 1);
        // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Error);
        // Only Dansk stays checked after the failed switch.
        for (QAction *item : {ui.Dansk, ui.English, ui.Svensk, ui.Norsk, ui.Deutsch})
            QCOMPARE(item->isChecked(), item == ui.Dansk);
        QCOMPARE(ui.Sproget->text(), u"Dansk"_s);
    }

    void closingSavesOnlyWhatWasTouched()
    {
        makeCollection(768, 1024, -1);
        {
            Program program;
            TMainForm &window = program.window;
            Ui::TMainForm &ui = window.ui();
            // A stamp added and left untouched is not saved.
            choosePage(window, ui.TabSheet2);
            // Insert puts the stamp table in insert mode with nothing typed.
            ui.DBNavigator1->button(TNavigateBtn::Insert)->click();
            QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Insert);
            // A change typed into the overview grid is.
            choosePage(window, ui.TabSheet3);
            TDBGrid *grid = ui.DBGrid1;
            program.dm.FrimAllTable->First();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 13)); // Motiv
            QTest::keyClicks(grid, u"S"_s);
            QWidget *editor = grid->indexWidget(grid->currentIndex());
            QVERIFY(editor);
            QTest::keyClicks(editor, u"kibe"_s);
            // The close commits the open cell editor.
            QVERIFY(window.close());
        }
        TDM dm;
        dm.OpenTables();
        // 5 stamps: the empty insert was not stored.
        QCOMPARE(dm.FrimAllTable->RecordCount(), 5);
        // After opening, the table is on its first record, the one edited.
        QCOMPARE(dm.FrimAllTable->FieldByName(u"Motiv"_s)->AsString(), u"Skibe"_s);
    }

    void aDeleteOnOnePageIsSeenOnTheOther()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        // Two yes answers, one for each delete.
        m_messages->answers = {true, true};

        // The stamp page deletes the first stamp of Côte d'Ivoire (1 copy at 1,25).
        choosePage(window, ui.TabSheet2);
        ui.DBNavigator1->button(TNavigateBtn::Delete)->click();
        choosePage(window, ui.TabSheet3);
        QCOMPARE(window.statusText(), u"Der er fundet 4 frimærke(r)."_s);
        QCOMPARE(ui.Label35->text(), u"4"_s);
        // 13,75 − 1,25 = 12,50.
        QCOMPARE(ui.Label31->text(), u"   12,50"_s);
        QCOMPARE(ui.DBGrid1->model()->rowCount(), 4);

        // The overview deletes its first row (Côte d'Ivoire's second stamp, 2 × 1,25).
        dm.FrimAllTable->First();
        ui.DBGrid1->setFocus();
        QTest::keyClick(ui.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dm.FrimAllTable->RecordCount(), 3);
        choosePage(window, ui.TabSheet2);
        // 4 − 2 = 2 stamps left for Côte d'Ivoire.
        QCOMPARE(dm.FrimTable->RecordCount(), 2);
        QCOMPARE(ui.Label35->text(), u"2"_s);
        // The country's 12,50 − 1,25 − 2,50 = 8,75.
        QCOMPARE(ui.Label34->text(), u"    8,75"_s);
    }

    void closingSavesWhatWasTyped()
    {
        m_messages->expectErrors();
        makeCollection(768, 1024, -1);
        {
            Program program;
            TMainForm &window = program.window;
            window.ui().PageControl1->setCurrentWidget(window.ui().TabSheet2);
            TDBEdit *year = window.ui().DBEdit20;
            year->setFocus();
            // 19x4 is no whole number, so the close's save fails.
            QTest::keyClicks(year, u"19x4"_s);
            // A save that fails keeps the window open and the record in edit.
            m_messages->requests.clear();
            // close returns false.
            QVERIFY(!window.close());
            QCOMPARE(m_messages->requests.size(), 1);
            // cppcheck-suppress containerOutOfBounds ; the message hook has filled it since clear()
            QVERIFY(m_messages->requests[0].text.contains(u"Årstal"_s));
            QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Edit);
            year->selectAll();
            // selectAll then typing replaces the bad year.
            QTest::keyClicks(year, u"1934"_s);
            QVERIFY(window.close());
        }
        TDM dm;
        dm.LandTable->Open();
        dm.FrimTable->Open();
        QCOMPARE(dm.FrimTableAarstal->AsInteger(), 1934);
    }

    void stampPageEditsTakeWhatTheyShow_data()
    {
        QTest::addColumn<QString>("from"); // the edit before it in the Tab order
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("refusal"); // the one message, in the window's words

        // The text an edit shows for a value, with thousands point, decimal comma and currency, is
        // read back as 1250.
        QTest::newRow("amount as shown") << "DBEdit18"
                                         << "DBEdit16"
                                         << "VaerdiUbrugt"
                                         << "1.250,00 kr." << 1250.0 << "";
        QTest::newRow("amount typed over the old one") << "DBEdit18"
                                                       << "DBEdit16"
                                                       << "VaerdiUbrugt"
                                                       << "3,50" << 3.5 << "";
        // 1.250 with a point is read as one thousand two hundred and fifty, the point grouping
        // thousands.
        QTest::newRow("grouped amount") << "DBEdit21"
                                        << "DBEdit23"
                                        << "VaerdiStemplet"
                                        << "1.250" << 1250.0 << "";
        QTest::newRow("grouped count") << "DBEdit15"
                                       << "DBEdit18"
                                       << "Ubrugt"
                                       << "1.000" << 1000.0 << "";
        QTest::newRow("grouped year") << "DBEdit14"
                                      << "DBEdit20"
                                      << "Aarstal"
                                      << "1.934" << 1934.0 << "";
        // Two decimal commas make no amount.
        QTest::newRow("amount typed after the old text")
            << "DBEdit18"
            << "DBEdit16"
            << "VaerdiUbrugt"
            << "0,003,50" << 0.0
            << QString::fromUtf8("Værdi ubrugt: \"0,003,50\" er ikke et beløb.");
        QTest::newRow("year with a letter")
            << "DBEdit14"
            << "DBEdit20"
            << "Aarstal"
            << "19x4" << 0.0 << QString::fromUtf8("Årstal: \"19x4\" er ikke et helt tal.");
        QTest::newRow("count with decimals")
            << "DBEdit15"
            << "DBEdit18"
            << "Ubrugt"
            << "2,5" << 0.0 << QString::fromUtf8("Ubrugt: \"2,5\" er ikke et helt tal.");
    }

    void stampPageEditsTakeWhatTheyShow()
    {
        QFETCH(QString, from);
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, refusal);
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        choosePage(window, window.ui().TabSheet2);
        auto *before = window.findChild<QWidget *>(from);
        auto *typedInto = window.findChild<TDBEdit *>(edit);
        QVERIFY(before && typedInto);
        m_messages->boxesTakeTheActivation();

        before->setFocus();
        // The edit is entered with Tab, as a user does, not with setFocus.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), typedInto);
        QTest::keyClicks(typedInto, typed);
        // Leaving with Tab starts the check of the typed text.
        QTest::keyClick(typedInto, Qt::Key_Tab);
        if (refusal.isEmpty()) {
            window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
            QVERIFY2(m_messages->requests.isEmpty(),
                     qPrintable(m_messages->requests.value(0).text));
            QCOMPARE(program.dm.FrimTable->FieldByName(field)->AsFloat(), stored);
            // A valid text posts without a message and stores the row's value.
            return;
        }
        // One message when the edit is left, the focus stays; one again when it is saved.
        m_messages->expectErrors();
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests.value(0).text, refusal);
        QCOMPARE(QApplication::focusWidget(), typedInto);
        // The typed text is selected for correction.
        QCOMPARE(typedInto->selectedText(), typed);
        m_messages->requests.clear();
        window.ui().DBNavigator1->BtnClick(TNavigateBtn::Post);
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests.value(0).text, refusal);
        // The record stays in edit after the refused save.
        QCOMPARE(program.dm.FrimTable->State(), TDataSetState::Edit);
    }

    // A cell of the overview grid reads a number as the edits do, and refuses by the
    // column's title.
    void overviewCellsTakeWhatTheyShow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("amount as shown") << "VaerdiUbrugt"
                                         << "1.250,00 kr." << 1250.0 << "";
        QTest::newRow("plain amount") << "VaerdiUbrugt"
                                      << "3.5" << 3.5 << "";
        QTest::newRow("grouped count") << "Ubrugt"
                                       << "1.000" << 1000.0 << "";
        QTest::newRow("count with decimals")
            << "Ubrugt"
            << "2,5" << 0.0 << QString::fromUtf8("Ubrugt: \"2,5\" er ikke et helt tal.");
    }

    void overviewCellsTakeWhatTheyShow()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, refusal);
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        choosePage(window, window.ui().TabSheet3);
        TTableModel &model = *window.ui().DBGrid1->tableModel();
        // Finds the column by field name, wherever it lies.
        int column = -1;
        for (int i = 0; i < model.columnCount(); ++i)
            if (model.fieldOfColumn(i)->FieldName() == field)
                column = i;
        QVERIFY(column >= 0);
        TTable &all = *program.dm.FrimAllTable;
        const QVariant before = all.FieldByName(field)->Value();
        if (!refusal.isEmpty())
            m_messages->expectErrors();
        // Writes through the model as a committed editor would, on the current row.
        model.setData(model.index(model.currentRow(), column), typed, Qt::EditRole);
        if (!refusal.isEmpty()) {
            QCOMPARE(m_messages->requests.size(), 1);
            QCOMPARE(m_messages->requests.value(0).text, refusal);
            // A refused text leaves the field's value as it was.
            QCOMPARE(all.FieldByName(field)->Value(), before);
            return;
        }
        QVERIFY2(m_messages->requests.isEmpty(), qPrintable(m_messages->requests.value(0).text));
        // The accepted text is stored by Post.
        all.Post();
        QCOMPARE(all.FieldByName(field)->AsFloat(), stored);
    }

    // --- the navigators' keys -------------------------------------------------------------

    // Each page's navigator answers its keys while its page is shown; Enter in the country
    // edit saves the country.
    void navigatorKeysWorkOnTheShownPage()
    {
        makeCollection(768, 1024, -1);
        Program program;
        TMainForm &window = program.window;
        Ui::TMainForm &ui = window.ui();
        TDM &dm = program.dm;
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Sends the key to whichever widget has the focus, as a user's key press would.
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };

        // The stamps of Côte d'Ivoire, browsed, then a new one started and given up.
        choosePage(window, ui.TabSheet2);
        ui.DBEdit2->setFocus();
        QCOMPARE(dm.FrimTable->RecNo(), 1);
        // Alt+Down moves to the next stamp.
        press(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(dm.FrimTable->RecNo(), 2);
        QCOMPARE(ui.DBEdit2->text(), u"AFA 1"_s);
        // Alt+End moves to the last, the fourth.
        press(Qt::Key_End, Qt::AltModifier);
        QCOMPARE(dm.FrimTable->RecNo(), 4);
        // Ctrl+N starts a stamp in its first edit without touching the country table.
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(dm.FrimTable->State(), TDataSetState::Insert);
        QCOMPARE(QApplication::focusWidget(), ui.DBEdit2);
        QCOMPARE(dm.LandTable->State(), TDataSetState::Browse);
        // Escape cancels the insert.
        press(Qt::Key_Escape);
        QCOMPARE(dm.FrimTable->State(), TDataSetState::Browse);
        QCOMPARE(dm.FrimTable->RecordCount(), 4);
        // A stamp changed and saved with Ctrl+S.
        ui.DBEdit19->setFocus();
        QTest::keyClicks(ui.DBEdit19, u"Viggo Bang"_s);
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dm.FrimTable->State(), TDataSetState::Browse);
        QCOMPARE(dm.FrimTable->FieldByName(u"Kunstner"_s)->AsString(), u"Viggo Bang"_s);

        // The countries: a new one typed and saved with Enter; the stamp page's keys are
        // not at work here.
        choosePage(window, ui.TabSheet1);
        ui.DBGrid2->setFocus();
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(dm.LandTable->State(), TDataSetState::Insert);
        QCOMPARE(dm.FrimTable->State(), TDataSetState::Browse);
        QCOMPARE(QApplication::focusWidget(), ui.DBEdit1);
        QTest::keyClicks(ui.DBEdit1, u"Norge"_s);
        // Enter saves the country.
        press(Qt::Key_Return);
        QCOMPARE(dm.LandTable->State(), TDataSetState::Browse);
        QCOMPARE(dm.LandTable->RecordCount(), 3);
        QCOMPARE(dm.LandTable->FieldByName(u"Land"_s)->AsString(), u"Norge"_s);
        m_messages->answers = {false};
        ui.DBGrid2->setFocus();
        // This key combination asks before deleting; the queued false declines.
        press(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_messages->requests.last().text, u"Slet denne post?"_s);
        QCOMPARE(dm.LandTable->RecordCount(), 3);
    }

    // The hints name their keys in every language and after the return to Danish, while
    // the localizer records and restores the designed hints alone.
    void navigatorHintsKeepTheirKeysThroughLanguages()
    {
        // Copies the English language file from the assets into the working folder, where the
        // program reads it.
        QVERIFY(
            QFile::copy(QStringLiteral(ALBUMINO_ASSETS_DIR "/lang/English.lng"), u"English.lng"_s));
        makeCollection(768, 1024, -1);
        Program program;
        Ui::TMainForm &ui = program.window.ui();
        // The designed hints, before any language is applied.
        const QStringList designed = ui.DBNavigator1->hints();
        program.window.EnglishClick();
        QCOMPARE(ui.DBNavigator1->button(TNavigateBtn::First)->toolTip(), u"First (Alt+Home)"_s);
        QCOMPARE(ui.DBNavigator2->button(TNavigateBtn::Insert)->toolTip(),
                 u"New country (Ctrl+N)"_s);
        program.window.DanskClick();
        // Back in Danish the hints are the designed ones again.
        QCOMPARE(ui.DBNavigator1->hints(), designed);
        QCOMPARE(ui.DBNavigator1->button(TNavigateBtn::Post)->toolTip(), u"Gem (Ctrl+S)"_s);
        QCOMPARE(ui.DBNavigator2->button(TNavigateBtn::Insert)->toolTip(), u"Nyt land (Ctrl+N)"_s);
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in order.
QTEST_MAIN(TestMainForm)

#include "tst_mainform.moc"
