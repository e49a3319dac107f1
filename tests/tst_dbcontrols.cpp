/*
 * Tests the data-aware widgets TDBEdit, TDBMemo, TDBText, TDBNavigator, TDBLookupComboBox and
 * TDBGrid, each bound through a TDataSource to TTable files made in a fresh temporary folder. init
 * creates a stamp file with no records and a catalogue file with three, opens both and wraps them
 * in sources. Messages that would appear as boxes are caught by MessageRecorder: its answers list
 * scripts the replies to questions, and its requests list keeps what was shown. cleanup fails a
 * test that produced errors it did not expect. TwoPages builds a two-tab window like the main
 * window, to check that a navigator's keys act only on the page shown.
 */
#include "dbcontrols/dbedit.h"
#include "dbcontrols/dbgrid.h"
#include "dbcontrols/dblookupcombobox.h"
#include "dbcontrols/dbmemo.h"
#include "dbcontrols/dbnavigator.h"
#include "dbcontrols/dbtext.h"
#include "messagerecorder.h"
#include "messages/handler.h"
#include "messages/messages.h"
#include "store/databaseerror.h"
#include "store/table.h"
#include "store/tablefile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// Registers TDataSetState with Qt's type system, so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(TDataSetState)

namespace {

// Two pages of one window, as the main window has them: the stamps with an edit, a pick list
// and a navigator with every button on the first; the catalogues with a grid, an edit and
// a navigator with insert, delete and post on the second.
struct TwoPages
{
    // Declared first because the members below use it as a parent. As the first member it is also
    // destroyed last, after the pointers to its widget tree.
    QWidget window;
    QTabWidget *pages = new QTabWidget(&window);
    // Has no parent until addTab in the constructor puts it in pages. The widgets created on it
    // below already use it as their parent.
    QWidget *stampPage = new QWidget;
    TDBEdit *stampEdit = new TDBEdit(stampPage);
    TDBLookupComboBox *pickList = new TDBLookupComboBox(stampPage);
    TDBNavigator *stampNavigator = new TDBNavigator(stampPage);
    QWidget *cataloguePage = new QWidget;
    TDBGrid *catalogueGrid = new TDBGrid(cataloguePage);
    TDBEdit *catalogueEdit = new TDBEdit(cataloguePage);
    TDBNavigator *catalogueNavigator = new TDBNavigator(cataloguePage);

    TwoPages(TDataSource *stamps, TDataSource *catalogues)
    {
        stampEdit->setGeometry(0, 0, 200, 24);
        // The edit and the pick list on the stamp page both work on Katalog, the field the
        // catalogue table also has.
        stampEdit->setDataField(u"Katalog"_s);
        stampEdit->setDataSource(stamps);
        pickList->setGeometry(0, 30, 200, 24);
        pickList->setKeyField(u"Katalog"_s);
        pickList->setListField(u"Katalog"_s);
        pickList->setListSource(catalogues);
        stampNavigator->setGeometry(0, 60, 360, 25);
        stampNavigator->setDataSource(stamps);
        // The i-th hint goes to button TNavigateBtn(i): First, Prior, Next, Last, Insert, Delete,
        // Edit, Post and Cancel.
        stampNavigator->setHints({u"Første"_s, u"Forrige"_s, u"Næste"_s, u"Sidste"_s, u"Tilføj"_s,
                                  u"Slet"_s, u"Ret"_s, u"Gem"_s, u"Fortryd"_s});
        catalogueGrid->setGeometry(0, 0, 200, 150);
        catalogueGrid->setDataSource(catalogues);
        catalogueEdit->setGeometry(0, 160, 200, 24);
        catalogueEdit->setDataField(u"Katalog"_s);
        catalogueEdit->setDataSource(catalogues);
        catalogueNavigator->setGeometry(0, 190, 120, 25);
        catalogueNavigator->setDataSource(catalogues);
        // Buttons are named as strings. The catalogue navigator shows only these three, and later
        // tests use it to check the keys of hidden buttons.
        catalogueNavigator->setVisibleButtons({u"nbInsert"_s, u"nbDelete"_s, u"nbPost"_s});
        // hints() returns the plain texts, without the keys the tooltips add, so they can be
        // handed to the second navigator as they are.
        catalogueNavigator->setHints(stampNavigator->hints());
        pages->addTab(stampPage, u"Frimærker"_s);
        pages->addTab(cataloguePage, u"Kataloger"_s);
        window.resize(400, 300);
        pages->resize(400, 300);
    }

    // Returns whether the window became active. The key tests need an active window for key
    // presses and shortcuts to reach the focused widget.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    void showCataloguePage(QWidget *focus)
    {
        // The page is made current before the focus is set, because a widget on a hidden page
        // cannot take the focus.
        pages->setCurrentWidget(cataloguePage);
        focus->setFocus();
    }
};

// Presses the keys of the sequence in turn on whatever has the focus.
void press(const QKeySequence &keys)
{
    // The focus widget is looked up again for each key, because one key can move the focus, for
    // instance by closing an editor.
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(QApplication::focusWidget(), keys[i].key(), keys[i].keyboardModifiers());
}

} // namespace

class TestDbControls : public QObject
{
    Q_OBJECT

private:
    // Each test gets a fresh folder, so no records carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTable> m_stamps;
    std::unique_ptr<TTable> m_catalogues;
    std::unique_ptr<TDataSource> m_stampSource;
    std::unique_ptr<TDataSource> m_catalogueSource;
    // Catches the message boxes of the test and answers them from its answers list.
    std::unique_ptr<MessageRecorder> m_messages;

    // A stamp table of its own with a field of each number kind, one stamp whose amount is 0.
    std::unique_ptr<TTable> openNumberTable()
    {
        // The table holds a single stamp: Num 1, Katalog "AFA", amount 0.0, year 1950 and weight
        // 2.5. Tests that want amount text "0,00" rely on that zero.
        createTableFile(m_dir->path(), TTableDef{u"Tmb_Tal.db"_s,
                                                 {{u"Num"_s, TFieldType::AutoInc},
                                                  {u"Katalog"_s, TFieldType::String, 20},
                                                  {u"VaerdiUbrugt"_s, TFieldType::Currency},
                                                  {u"Aarstal"_s, TFieldType::SmallInt},
                                                  {u"Vaegt"_s, TFieldType::Float}},
                                                 {},
                                                 {},
                                                 {{1, u"AFA"_s, 0.0, 1950, 2.5}}});
        // The caller owns the table. The tests declare it before their TDataSource, so the source
        // is destroyed first.
        auto table = std::make_unique<TTable>();
        table->setDatabaseName(m_dir->path());
        table->setTableName(u"Tmb_Tal.db"_s);
        table->Open();
        return table;
    }

    void addStamp(const QString &katalog, int year)
    {
        // Append, set and Post in one step, so every call leaves the table in Browse with one more
        // record.
        m_stamps->Append();
        m_stamps->FieldByName(u"Katalog"_s)->setAsString(katalog);
        m_stamps->FieldByName(u"Aarstal"_s)->setAsInteger(year);
        m_stamps->Post();
    }

private Q_SLOTS:
    // Installed once, before the first test, for the whole run.
    void initTestCase() { qInstallMessageHandler(quietOffscreen); }

    void init()
    {
        // Danish formats are the default, so amounts show as "0,00 kr." unless a test sets another
        // locale.
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        m_dir = std::make_unique<QTemporaryDir>();
        // The stamp file starts with no records. Each test adds its own stamps through addStamp.
        createTableFile(m_dir->path(), TTableDef{u"Tmb_Mark.DB"_s,
                                                 {{u"Katalog"_s, TFieldType::String, 20},
                                                  {u"Num"_s, TFieldType::AutoInc},
                                                  {u"Aarstal"_s, TFieldType::SmallInt},
                                                  {u"Notater"_s, TFieldType::Memo}},
                                                 {},
                                                 {},
                                                 {}});
        // AFA, Facit and Michel are the three catalogues the pick list offers, in this order.
        createTableFile(m_dir->path(), TTableDef{u"Tmb_Kata.db"_s,
                                                 {{u"Katalog"_s, TFieldType::String, 20}},
                                                 {u"Katalog"_s},
                                                 {},
                                                 {{u"AFA"_s}, {u"Facit"_s}, {u"Michel"_s}}});
        m_stamps = std::make_unique<TTable>();
        m_stamps->setDatabaseName(m_dir->path());
        m_stamps->setTableName(u"Tmb_Mark.DB"_s);
        m_stamps->Open();
        m_catalogues = std::make_unique<TTable>();
        m_catalogues->setDatabaseName(m_dir->path());
        m_catalogues->setTableName(u"Tmb_Kata.db"_s);
        m_catalogues->Open();
        m_stampSource = std::make_unique<TDataSource>();
        m_stampSource->setDataSet(m_stamps.get());
        m_catalogueSource = std::make_unique<TDataSource>();
        m_catalogueSource->setDataSet(m_catalogues.get());
        m_messages = std::make_unique<MessageRecorder>();
    }

    void cleanup()
    {
        // The unexpected errors are read before the recorder is destroyed, and the check comes
        // last. QVERIFY2 returns from cleanup on failure, so putting it last ensures all the
        // teardown runs first.
        const QString unexpected = m_messages->unexpectedErrors();
        m_messages.reset();
        // Sources are released before their tables, so no source is left pointing at a table that
        // is gone.
        m_stampSource.reset();
        m_catalogueSource.reset();
        m_stamps.reset();
        m_catalogues.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
    }

    void errorReportText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Expected outcomes: a text ending in a letter or a slash gets a full stop, a text that
        // already ends in one or ends in ")" is left alone, and an empty text stays empty.
        QTest::newRow("letter") << "Fejl"
                                << "Fejl.";
        QTest::newRow("full stop") << "Fejl."
                                   << "Fejl.";
        QTest::newRow("code below the full stop") << "Fejl (3)"
                                                  << "Fejl (3)";
        QTest::newRow("slash is above") << "a/b/"
                                        << "a/b/.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorReportText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Messages::errorReportText(text), shown);
    }

    void handlersReportErrorsAndGoOn()
    {
        // Declares that errors in this test are expected, so cleanup does not fail it.
        m_messages->expectErrors();
        // runHandler returns false when the function throws and reports the error once, adding the
        // full stop as errorReportText does.
        QVERIFY(!runHandler([] { throw EDatabaseError(u"Tmb_Mark.DB: locked"_s); }));
        // A function that returns normally gives true and reports nothing, so only one request is
        // recorded in all.
        QVERIFY(runHandler([] {}));
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests[0].kind, Messages::Request::Kind::Error);
        QCOMPARE(m_messages->requests[0].text, u"Tmb_Mark.DB: locked."_s);
    }

    void editWritesBeforePost()
    {
        addStamp(u"AFA"_s, 1950);
        TDBEdit katalog;
        katalog.setDataField(u"Katalog"_s);
        katalog.setDataSource(m_stampSource.get());
        TDBEdit year;
        year.setDataField(u"Aarstal"_s);
        year.setDataSource(m_stampSource.get());
        TDBText shown;
        shown.setDataField(u"Katalog"_s);
        shown.setDataSource(m_stampSource.get());
        QCOMPARE(katalog.text(), u"AFA"_s);
        // The edit takes its maximum length from the 20-character size of Katalog.
        QCOMPARE(katalog.maxLength(), 20);
        QCOMPARE(shown.text(), u"AFA"_s);

        QString seenByBeforePost;
        // BeforePost reads the field during Post. Seeing "Facit" shows that typing writes into the
        // field before any save, not only when the post happens.
        m_stamps->BeforePost = [&](TTable &table) {
            seenByBeforePost = table.FieldByName(u"Katalog"_s)->AsString();
        };
        katalog.show();
        katalog.setFocus();
        katalog.selectAll();
        // Typing over the selected text is enough to move the table from Browse into Edit.
        QTest::keyClicks(&katalog, u"Facit"_s);
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        m_stamps->Post();
        QCOMPARE(seenByBeforePost, u"Facit"_s);
        QCOMPARE(shown.text(), u"Facit"_s);

        // A number that is no number stops the post; the typed text stays.
        year.show();
        year.setFocus();
        year.selectAll();
        QTest::keyClicks(&year, u"19x0"_s);
        // The post is refused for the bad number. The record stays in Edit, and the edit keeps
        // "19x0" so it can be corrected.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_stamps->Post());
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        QCOMPARE(year.text(), u"19x0"_s);
        year.selectAll();
        QTest::keyClicks(&year, u"1960"_s);
        m_stamps->Post();
        QCOMPARE(m_stamps->FieldByName(u"Aarstal"_s)->AsInteger(), 1960);
    }

    void memoTypesIntoTheRecord()
    {
        TDBMemo memo;
        memo.setDataField(u"Notater"_s);
        memo.setDataSource(m_stampSource.get());
        // With tabs wanted, Tab is typed into the text instead of moving the focus, which gives
        // "Fin\tkant".
        memo.setWantTabs(true);
        memo.show();
        memo.setFocus();
        // Typing into an empty table appends a record that keeps what was typed.
        QTest::keyClicks(&memo, u"Fin"_s);
        QTest::keyClick(&memo, Qt::Key_Tab);
        QTest::keyClicks(&memo, u"kant"_s);
        QCOMPARE(m_stamps->State(), TDataSetState::Insert);
        m_stamps->Post();
        QCOMPARE(m_stamps->FieldByName(u"Notater"_s)->AsString(), u"Fin\tkant"_s);
    }

    void navigatorFollowsTheTable()
    {
        addStamp(u"AFA"_s, 1950);
        addStamp(u"Facit"_s, 1951);
        TDBNavigator navigator;
        navigator.setDataSource(m_stampSource.get());
        navigator.setHints({u"Første"_s, u"Forrige"_s, u"Næste"_s, u"Sidste"_s, u"Tilføj"_s,
                            u"Slet"_s, u"Ret"_s, u"Gem"_s, u"Fortryd"_s});
        QList<TNavigateBtn> clicked;
        // Collects the buttons that OnClick reports. Only the mouse click on Next is checked
        // against it.
        navigator.OnClick = [&](TDBNavigator &, TNavigateBtn button) { clicked.append(button); };
        auto enabled = [&](TNavigateBtn button) { return navigator.button(button)->isEnabled(); };

        m_stamps->First();
        // On the first of two records, First and Prior are disabled. Post and Cancel are disabled
        // while browsing.
        QVERIFY(!enabled(TNavigateBtn::First) && !enabled(TNavigateBtn::Prior));
        QVERIFY(enabled(TNavigateBtn::Next) && enabled(TNavigateBtn::Last));
        QVERIFY(!enabled(TNavigateBtn::Post) && !enabled(TNavigateBtn::Cancel));
        QCOMPARE(navigator.button(TNavigateBtn::Insert)->toolTip(), u"Tilføj"_s);
        QCOMPARE(navigator.button(TNavigateBtn::Next)->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(navigator.button(TNavigateBtn::Next), Qt::LeftButton);
        // RecNo counts from 1, so one step on from the first record is 2. That is also the last
        // record, so Last turns disabled.
        QCOMPARE(m_stamps->RecNo(), 2);
        QVERIFY(!enabled(TNavigateBtn::Last));
        QCOMPARE(clicked, QList<TNavigateBtn>{TNavigateBtn::Next});

        // BtnClick acts as a press of the button. In Insert, Post and Cancel become enabled and
        // Edit is disabled.
        navigator.BtnClick(TNavigateBtn::Insert);
        QVERIFY(enabled(TNavigateBtn::Post) && enabled(TNavigateBtn::Cancel));
        QVERIFY(!enabled(TNavigateBtn::Edit));
        // Cancel drops the empty new record, so the table still holds two.
        navigator.BtnClick(TNavigateBtn::Cancel);

        // Delete asks first; "Annuller" keeps the record.
        m_messages->answers = {false, true};
        // Takes the first answer, false, so the record stays. The second Delete takes true and
        // deletes it.
        navigator.BtnClick(TNavigateBtn::Delete);
        QCOMPARE(m_stamps->RecordCount(), 2);
        QCOMPARE(m_messages->requests.last().text, u"Slet denne post?"_s);
        QCOMPARE(m_messages->requests.last().caption, u"Bekræft"_s);
        QCOMPARE(m_messages->requests.last().buttons, (QStringList{u"OK"_s, u"Annuller"_s}));
        navigator.BtnClick(TNavigateBtn::Delete);
        QCOMPARE(m_stamps->RecordCount(), 1);

        navigator.setVisibleButtons({u"nbInsert"_s, u"nbDelete"_s, u"nbPost"_s});
        QVERIFY(navigator.button(TNavigateBtn::First)->isHidden());
        QVERIFY(!navigator.button(TNavigateBtn::Post)->isHidden());
    }

    void pickListWritesItsField()
    {
        // The stamp's Katalog is left empty, so it matches no entry and the list starts with none
        // selected.
        addStamp(QString(), 1950);
        TDBLookupComboBox list;
        list.setListSource(m_catalogueSource.get());
        list.setKeyField(u"Katalog"_s);
        list.setListField(u"Katalog"_s);
        list.setDataField(u"Katalog"_s);
        list.setDataSource(m_stampSource.get());
        TDBEdit edit;
        edit.setDataField(u"Katalog"_s);
        edit.setDataSource(m_stampSource.get());
        // Three entries, one for each catalogue record.
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.currentIndex(), -1);
        int clicks = 0;
        list.OnClick = [&](TDBLookupComboBox &) { ++clicks; };

        // choose returns true for a key the list holds. It writes Facit into the stamp, which puts
        // it in Edit, moves the catalogue cursor to that record and fires OnClick once.
        QVERIFY(list.choose(u"Facit"_s));
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        QCOMPARE(edit.text(), u"Facit"_s);
        QCOMPARE(m_catalogues->FieldByName(u"Katalog"_s)->AsString(), u"Facit"_s);
        QCOMPARE(clicks, 1);

        // The arrow keys step through the entries while the list is closed.
        list.show();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        // Down from Facit moves to the next entry, Michel, writing it into the stamp and firing
        // OnClick a second time.
        QCOMPARE(m_stamps->FieldByName(u"Katalog"_s)->AsString(), u"Michel"_s);
        QCOMPARE(clicks, 2);
        m_stamps->Post();
        QCOMPARE(list.Text(), u"Michel"_s);

        // The wheel over the closed list changes nothing.
        for (const int delta : {120, -120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), list.mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(&list, &wheel);
        }
        // The stamp was posted above, so still being in Browse means no wheel event wrote into it.
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        QCOMPARE(list.Text(), u"Michel"_s);
        QCOMPARE(clicks, 2);
    }

    void unboundPickListHoldsAKey()
    {
        TDBLookupComboBox list;
        list.setListSource(m_catalogueSource.get());
        list.setKeyField(u"Katalog"_s);
        list.setListField(u"Katalog"_s);
        QVERIFY(list.choose(u"AFA"_s));
        // With no data source the list keeps the chosen key itself, readable through KeyValue.
        QCOMPARE(list.KeyValue(), u"AFA"_s);
        // A null key clears both the shown text and the current entry.
        list.setKeyValue(QString());
        QCOMPARE(list.Text(), QString());
        QCOMPARE(list.currentIndex(), -1);
    }

    void gridIsAViewOverTheCursor()
    {
        // Five stamps, K0 to K4, with years 1950 to 1954.
        for (int i = 0; i < 5; ++i)
            addStamp(u"K%1"_s.arg(i), 1950 + i);
        TDBGrid grid;
        grid.setDataSource(m_stampSource.get());
        grid.resize(600, 300);
        grid.show();
        TTableModel *model = grid.tableModel();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->columnCount(), 4); // no designed columns: every field
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Katalog"_s);
        // Rows follow the table's records, so row 3 is the fourth stamp, K3.
        QCOMPARE(model->data(model->index(3, 0), Qt::DisplayRole).toString(), u"K3"_s);

        // The current row is the cursor's record, both ways.
        m_stamps->First();
        QCOMPARE(grid.currentIndex().row(), 0);
        grid.setCurrentIndex(model->index(2, 0));
        // Rows count from 0 and RecNo from 1, so making row 2 current moves the cursor to record
        // 3.
        QCOMPARE(m_stamps->RecNo(), 3);

        // Editing in place, then leaving the row, posts it.
        QVERIFY(model->setData(model->index(2, 0), u"Ny"_s, Qt::EditRole));
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        grid.setCurrentIndex(model->index(1, 0));
        // Moving to another row posts the edited record, and its new text shows in the model.
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        QCOMPARE(model->data(model->index(2, 0), Qt::DisplayRole).toString(), u"Ny"_s);

        // Insert inserts, the down arrow on the last row appends, Ctrl+Delete asks.
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        QCOMPARE(m_stamps->State(), TDataSetState::Insert);
        // Insert adds a row for the new record. Escape cancels it, and the grid is back to 5 rows.
        QCOMPARE(model->rowCount(), 6);
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(model->rowCount(), 5);
        m_stamps->Last();
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(m_stamps->State(), TDataSetState::Insert);
        // Down on the last row appends a record, which becomes row 5, the sixth row.
        QCOMPARE(grid.currentIndex().row(), 5);
        m_stamps->FieldByName(u"Katalog"_s)->setAsString(u"Sidst"_s);
        m_stamps->Post();
        QCOMPARE(model->rowCount(), 6);
        m_messages->answers = {false, true};
        // Ctrl+Delete asks first. The first answer, false, keeps the row, and the second, true,
        // deletes it.
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(model->rowCount(), 6);
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(model->rowCount(), 5);

        // Designed columns with titles.
        grid.setColumns({{u"Aarstal"_s, u"Årstal"_s, 60}, {u"Katalog"_s, QString(), 0}});
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Årstal"_s);
        // Row 0 is still the first stamp, so the designed first column shows its year, 1950.
        QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"1950"_s);

        int doubleClicks = 0;
        grid.OnDblClick = [&](TDBGrid &) { ++doubleClicks; };
        // The double-click is sent to the viewport at the centre of the first cell, where the
        // grid's mouse events arrive.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                           grid.visualRect(model->index(0, 0)).center());
        QCOMPARE(doubleClicks, 1);
    }

    void gridEditorsAndNewRows()
    {
        addStamp(u"AFA"_s, 1950);
        addStamp(u"Facit"_s, 1951);
        QWidget window;
        auto *grid = new TDBGrid(&window);
        grid->setGeometry(0, 0, 400, 200);
        grid->setDataSource(m_stampSource.get());
        // The width is set to 80, yet the check below expects the only column to take the whole
        // viewport width.
        grid->setColumns({{u"Katalog"_s, QString(), 80}});
        auto *edit = new TDBEdit(&window);
        edit->setGeometry(0, 210, 100, 24);
        edit->setDataField(u"Katalog"_s);
        edit->setDataSource(m_stampSource.get());
        auto *other = new QLineEdit(&window);
        other->setGeometry(0, 240, 100, 24);
        window.show();
        window.activateWindow();
        // The window must be active for the focus changes below to take place.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TTableModel *model = grid->tableModel();

        // The only column fills the grid's width.
        QCOMPARE(grid->columnWidth(0), grid->viewport()->width());

        // A new row left unchanged is dropped when another control takes the focus; the
        // focus going to an edit of the same record keeps it.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(m_stamps->State(), TDataSetState::Insert);
        edit->setFocus();
        QCOMPARE(m_stamps->State(), TDataSetState::Insert);
        grid->setFocus();
        other->setFocus();
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        QCOMPARE(model->rowCount(), 2);

        // A double-click on the current row opens no editor, not even late.
        int doubleClicks = 0;
        grid->OnDblClick = [&](TDBGrid &) { ++doubleClicks; };
        // The centre of the first cell, used for both the click and the double-click.
        const QPoint cell = grid->visualRect(model->index(0, 0)).center();
        grid->setFocus();
        // The single click makes the row current, so the double-click that follows is on the
        // current row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(doubleClicks, 1);
        // Waiting longer than the double-click interval catches an editor that a click on a
        // selected cell would open after a delay.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!grid->indexWidget(model->index(0, 0)));

        // An editor opened and left with Escape leaves the record as it was.
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *opened = grid->indexWidget(model->index(0, 0));
        QVERIFY(opened);
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        QTest::keyClick(opened, Qt::Key_Escape);
        // Nothing else was changed, so Escape returns the record to Browse.
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);

        // Typing into a cell puts the record into edit, and a save takes the editor's text.
        QTest::keyClicks(grid, u"M"_s);
        QWidget *editor = grid->indexWidget(model->index(0, 0));
        QVERIFY(editor);
        QTest::keyClicks(editor, u"ichel"_s);
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        // CheckBrowseMode posts the record with the text still in the open editor.
        m_stamps->CheckBrowseMode();
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"Michel"_s);
    }

    void enteringAnEditSelectsItsText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("selected");
        // Every way of entering the edit selects its text except a click, which places the cursor
        // at the click.
        QTest::newRow("Tab") << "tab" << true;
        QTest::newRow("Shift+Tab") << "backtab" << true;
        QTest::newRow("by the program") << "program" << true;
        QTest::newRow("a click places the cursor") << "click" << false;
    }

    void enteringAnEditSelectsItsText()
    {
        QFETCH(QString, how);
        QFETCH(bool, selected);
        // Declared before the source, so the source is destroyed first.
        const std::unique_ptr<TTable> numbers = openNumberTable();
        TDataSource source;
        source.setDataSet(numbers.get());
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *amount = new TDBEdit(&window);
        amount->setGeometry(0, 30, 100, 24);
        amount->setDataField(u"VaerdiUbrugt"_s);
        amount->setDataSource(&source);
        auto *after = new QLineEdit(&window);
        after->setGeometry(0, 60, 100, 24);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // While the edit does not have the focus, it shows the amount in Danish currency format,
        // with a non-breaking space before "kr.".
        QCOMPARE(amount->text(), u"0,00\u00a0kr."_s);
        if (how == u"tab") {
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
        } else if (how == u"backtab") {
            after->setFocus();
            QTest::keyClick(after, Qt::Key_Backtab);
        } else if (how == u"program") {
            amount->setFocus();
        } else {
            // The click is near the right end, so the cursor lands after "0,00" and what is typed
            // is appended.
            QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, 12));
        }
        QCOMPARE(QApplication::focusWidget(), amount);
        // The edit shows the plain amount, which what is typed replaces or extends.
        QCOMPARE(amount->text(), u"0,00"_s);
        QCOMPARE(amount->selectedText(), selected ? u"0,00"_s : QString());
        QTest::keyClicks(amount, u"3,50"_s);
        // Selected text is replaced, giving "3,50". Otherwise the typing is appended, giving
        // "0,003,50".
        QCOMPARE(amount->text(), selected ? u"3,50"_s : u"0,003,50"_s);
    }

    void numberEditsReadWhatTheyShow_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // null: the field is emptied
        QTest::addColumn<QString>("refusal"); // the one message of a text that is no value

        const QString da = u"da_DK"_s;
        const QString amount = u"VaerdiUbrugt"_s;
        const QString year = u"Aarstal"_s;
        const QString weight = u"Vaegt"_s;
        // An amount in each form the edit shows it, and as a reader types it.
        QTest::newRow("as shown") << da << amount << u"1.250,00\u00a0kr."_s << QVariant(1250.0)
                                  << "";
        QTest::newRow("sign after a blank")
            << da << amount << "1.250,00 kr." << QVariant(1250.0) << "";
        QTest::newRow("grouped") << da << amount << "1.250,00" << QVariant(1250.0) << "";
        QTest::newRow("plain") << da << amount << "1250,00" << QVariant(1250.0) << "";
        QTest::newRow("whole") << da << amount << "1250" << QVariant(1250.0) << "";
        QTest::newRow("decimals") << da << amount << "3,50" << QVariant(3.5) << "";
        QTest::newRow("sign in front") << da << amount << "kr. 3,50" << QVariant(3.5) << "";
        QTest::newRow("sign without its point") << da << amount << "3,50 kr" << QVariant(3.5) << "";
        QTest::newRow("negative") << da << amount << "-1.250,50 kr." << QVariant(-1250.5) << "";
        // Expected readings: a point followed by exactly three digits groups, so "1.250" is 1250,
        // while "1250.5" and "3.50" can only be decimals.
        QTest::newRow("grouped whole") << da << amount << "1.250" << QVariant(1250.0) << "";
        QTest::newRow("millions") << da << amount << "1.250.000" << QVariant(1250000.0) << "";
        QTest::newRow("point that cannot group")
            << da << amount << "1250.5" << QVariant(1250.5) << "";
        QTest::newRow("point before two digits") << da << amount << "3.50" << QVariant(3.5) << "";
        // An empty text stores null instead of 0.
        QTest::newRow("emptied") << da << amount << "" << QVariant() << "";
        // Texts with no reading, or more than one.
        QTest::newRow("typed after the old text")
            << da << amount << "0,003,50" << QVariant()
            << QString::fromUtf8("Værdi ubrugt: \"0,003,50\" er ikke et beløb.");
        QTest::newRow("broken grouping")
            << da << amount << "1.25.0" << QVariant()
            << QString::fromUtf8("Værdi ubrugt: \"1.25.0\" er ikke et beløb.");
        QTest::newRow("grouping in the decimals")
            << da << amount << "1,250.00" << QVariant()
            << QString::fromUtf8("Værdi ubrugt: \"1,250.00\" er ikke et beløb.");
        // "1.250.5" is refused because its last group after a point has one digit.
        QTest::newRow("two points")
            << da << amount << "1.250.5" << QVariant()
            << QString::fromUtf8("Værdi ubrugt: \"1.250.5\" er ikke et beløb.");
        // The text has 16 significant digits, more than the 15 the message allows.
        QTest::newRow("more than double precision keeps")
            << da << amount << "1234567890,123456" << QVariant()
            << QString::fromUtf8(
                   "Værdi ubrugt: \"1234567890,123456\" har flere end 15 betydende cifre.");
        // Whole numbers: grouping, but no decimals.
        QTest::newRow("year") << da << year << "1934" << QVariant(1934) << "";
        QTest::newRow("year grouped") << da << year << "1.934" << QVariant(1934) << "";
        QTest::newRow("year with a letter")
            << da << year << "19x4" << QVariant()
            << QString::fromUtf8("Årstal: \"19x4\" er ikke et helt tal.");
        QTest::newRow("year with decimals")
            << da << year << "1934,5" << QVariant()
            << QString::fromUtf8("Årstal: \"1934,5\" er ikke et helt tal.");
        QTest::newRow("year with a decimal point")
            << da << year << "19.5" << QVariant()
            << QString::fromUtf8("Årstal: \"19.5\" er ikke et helt tal.");
        // Aarstal is a SmallInt, so the message gives its range, -32.768 to 32.767, in Danish
        // grouping.
        QTest::newRow("year out of range")
            << da << year << "40.000" << QVariant()
            << QString::fromUtf8("Årstal: \"40.000\" ligger ikke mellem -32.768 og 32.767.");
        // A decimal number takes the general format's exponent, but no currency. An edit that
        // no label names is named by its field.
        QTest::newRow("exponent") << da << weight << "1,5E3" << QVariant(1500.0) << "";
        QTest::newRow("no currency on a number")
            << da << weight << "1,5 kr." << QVariant() << "Vaegt: \"1,5 kr.\" er ikke et tal.";
        // Other regional settings, by their own rules.
        QTest::newRow("Swedish blank grouping")
            << "sv_SE" << amount << "1 250,50 kr" << QVariant(1250.5) << "";
        // In the Swedish row the point is a decimal, so "1.250" is 1.25 there, not 1250.
        QTest::newRow("Swedish point is decimal")
            << "sv_SE" << amount << "1.250" << QVariant(1.25) << "";
        QTest::newRow("Norwegian parentheses")
            << "nb_NO" << amount << "(kr 1 250,00)" << QVariant(-1250.0) << "";
        QTest::newRow("English") << "en_US" << amount << "$1,250.50" << QVariant(1250.5) << "";
        // Only the locale changes, not the edit messages, so the refusal stays in Danish under
        // en_US.
        QTest::newRow("English comma is no decimal")
            << "en_US" << amount << "3,50" << QVariant()
            << QString::fromUtf8("Værdi ubrugt: \"3,50\" er ikke et beløb.");
    }

    void numberEditsReadWhatTheyShow()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, refusal);
        // Overrides the Danish default from init for this row.
        QLocale::setDefault(QLocale(locale));
        const std::unique_ptr<TTable> numbers = openNumberTable();
        TDataSource source;
        source.setDataSet(numbers.get());
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *edit = new TDBEdit(&window);
        edit->setGeometry(0, 30, 100, 24);
        edit->setDataField(field);
        edit->setDataSource(&source);
        auto *after = new QLineEdit(&window);
        after->setGeometry(0, 60, 100, 24);
        auto *caption = new QLabel(&window);
        caption->setGeometry(110, 30, 100, 24);
        // Vaegt gets no buddy label, so its refusals name it by its field. The other rows take the
        // label's text without its "&".
        if (field != u"Vaegt")
            caption->setBuddy(edit);
        caption->setText(field == u"Aarstal" ? u"Årstal"_s : u"&Værdi ubrugt"_s);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Makes message boxes take the activation from the edit, the case the single-report check
        // below depends on.
        m_messages->boxesTakeTheActivation();

        before->setFocus();
        // Entering with Tab selects the edit's text, so what is typed replaces it.
        QTest::keyClick(before, Qt::Key_Tab);
        // An empty text types nothing, so Delete removes the selected text first.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        // Leaving the edit with Tab is what makes it read the typed text.
        QTest::keyClick(edit, Qt::Key_Tab);
        TField *value = numbers->FieldByName(field);
        if (refusal.isEmpty()) {
            QVERIFY2(m_messages->requests.isEmpty(),
                     qPrintable(m_messages->requests.value(0).text));
            // An accepted text lets the focus go on to the next control.
            QCOMPARE(QApplication::focusWidget(), after);
            numbers->Post();
            QCOMPARE(value->IsNull(), stored.isNull());
            if (!stored.isNull())
                QCOMPARE(value->Value().toDouble(), stored.toDouble());
            // After leaving, the edit shows the field's own display text, whatever form was typed.
            QCOMPARE(edit->text(), value->DisplayText());
            return;
        }
        // One message, and the text stays selected in the edit for the next try.
        m_messages->expectErrors();
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests.value(0).text, refusal);
        // A refused text keeps the focus in the edit, with the text selected for the next try.
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), typed);
        // A save refuses it in the same words, once: the box taking the activation from the
        // edit is no second report.
        m_messages->requests.clear();
        // runHandler returns false because Post throws, and it records the refusal as the single
        // message.
        QVERIFY(!runHandler([&] { numbers->Post(); }));
        QCOMPARE(m_messages->requests.size(), 1);
        QCOMPARE(m_messages->requests.value(0).text, refusal);
        QCOMPARE(numbers->State(), TDataSetState::Edit);
        QCOMPARE(edit->text(), typed);
    }

    void refusalsSpeakTheWindowsLanguage()
    {
        const std::unique_ptr<TTable> numbers = openNumberTable();
        TDataSource source;
        source.setDataSet(numbers.get());
        QWidget window;
        auto *edit = new TDBEdit(&window);
        edit->setDataField(u"Aarstal"_s);
        edit->setDataSource(&source);
        auto *caption = new QLabel(u"Year"_s, &window);
        caption->setBuddy(edit);
        // A copy of the Danish messages with only the not-a-whole-number text replaced: %1 is the
        // label's name and %2 the typed text.
        TEditMessages english = TEditMessages::danish();
        english.notWholeNumber = u"%1: \"%2\" is not a whole number."_s;
        const TEditMessages *active = &TEditMessages::danish();
        // The window gets a function, not a fixed set, so changing active between the two posts
        // changes the language of the next refusal.
        setEditMessages(&window, [&]() -> const TEditMessages & { return *active; });
        m_messages->expectErrors();
        // The edit is never shown. Selecting and typing still reach it, and the buddy label gives
        // the name "Year".
        edit->selectAll();
        QTest::keyClicks(edit, u"19x4"_s);
        QVERIFY(!runHandler([&] { numbers->Post(); }));
        active = &english;
        QVERIFY(!runHandler([&] { numbers->Post(); }));
        QCOMPARE(m_messages->requests.size(), 2);
        // The first refusal uses the Danish text and the second the English one, both naming the
        // label "Year".
        QCOMPARE(m_messages->requests[0].text, u"Year: \"19x4\" er ikke et helt tal."_s);
        QCOMPARE(m_messages->requests[1].text, u"Year: \"19x4\" is not a whole number."_s);
    }

    void bindingByName()
    {
        QObject dm;
        dm.setObjectName(u"DM"_s);
        auto *source = new TDataSource(&dm);
        source->setObjectName(u"FrimSource"_s);
        source->setDataSet(m_stamps.get());
        addStamp(u"AFA"_s, 1950);
        QWidget window;
        auto *edit = new TDBEdit(&window);
        // "DM.FrimSource" names the object called DM, then its child called FrimSource.
        // bindDataControls resolves such names against dm.
        edit->setProperty("DataSource", u"DM.FrimSource"_s);
        edit->setProperty("DataField", u"Katalog"_s);
        // Binding sets the source found, and the edit then shows the current record's Katalog.
        bindDataControls(&window, &dm);
        QCOMPARE(edit->DataSource(), source);
        QCOMPARE(edit->text(), u"AFA"_s);

        // A name that resolves to nothing is reported with the control that carries it.
        auto *misspelt = new TDBEdit(&window);
        misspelt->setObjectName(u"DBEdit9"_s);
        misspelt->setProperty("DataSource", u"DM.FrimSorce"_s);
        auto *wrongField = new TDBText(&window);
        wrongField->setObjectName(u"DBText9"_s);
        wrongField->setProperty("DataSource", u"DM.FrimSource"_s);
        wrongField->setProperty("DataField", u"Katalogue"_s);
        try {
            bindDataControls(&window, &dm);
            // Reached only if the binding throws nothing.
            QFAIL("unresolved names were not reported");
        } catch (const std::invalid_argument &error) {
            const QString report = QString::fromUtf8(error.what());
            // The report names the edit whose source name does not resolve.
            QVERIFY2(report.contains(u"DBEdit9: no data source 'DM.FrimSorce'"_s), error.what());
            // The same report also names the text control whose field is unknown, so every
            // unresolved name ends up in one exception.
            QVERIFY2(report.contains(u"DBText9: no field 'Katalogue'"_s), error.what());
        }
    }

    // Each shown button's command has a key while the focus is on the navigator's page;
    // Escape takes back an edit's typing before it cancels the record.
    void navigatorKeys_data()
    {
        // Text appended to the edit before the keys are pressed. A null text types nothing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QKeySequence>("keys");
        // The answers given, in order, to the questions the keys raise. The test expects one
        // request per answer.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<TDataSetState>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("katalog"); // of the current record: field and edit
        const QKeySequence escape(Qt::Key_Escape);
        // Each case starts on Facit, the second of AFA, Facit and Michel. The prior and first
        // records are therefore AFA, and the next and last are Michel.
        QTest::newRow("Alt+Home: first")
            << QString() << QKeySequence(Qt::ALT | Qt::Key_Home) << QVariantList()
            << TDataSetState::Browse << 3 << u"AFA"_s;
        QTest::newRow("Alt+Up: prior") << QString() << QKeySequence(Qt::ALT | Qt::Key_Up)
                                       << QVariantList() << TDataSetState::Browse << 3 << u"AFA"_s;
        QTest::newRow("Alt+Down: next")
            << QString() << QKeySequence(Qt::ALT | Qt::Key_Down) << QVariantList()
            << TDataSetState::Browse << 3 << u"Michel"_s;
        QTest::newRow("Alt+End: last")
            << QString() << QKeySequence(Qt::ALT | Qt::Key_End) << QVariantList()
            << TDataSetState::Browse << 3 << u"Michel"_s;
        QTest::newRow("Ctrl+N: insert")
            << QString() << QKeySequence(Qt::CTRL | Qt::Key_N) << QVariantList()
            << TDataSetState::Insert << 3 << QString();
        QTest::newRow("F2: edit") << QString() << QKeySequence(Qt::Key_F2) << QVariantList()
                                  << TDataSetState::Edit << 3 << u"Facit"_s;
        // Deleting Facit leaves two records, and Michel becomes current.
        QTest::newRow("Ctrl+Shift+Delete: delete, after asking")
            << QString() << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)
            << QVariantList{true} << TDataSetState::Browse << 2 << u"Michel"_s;
        QTest::newRow("Ctrl+Shift+Delete: answered Annuller")
            << QString() << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)
            << QVariantList{false} << TDataSetState::Browse << 3 << u"Facit"_s;
        QTest::newRow("Ctrl+S: post what was typed")
            << u"X"_s << QKeySequence(Qt::CTRL | Qt::Key_S) << QVariantList()
            << TDataSetState::Browse << 3 << u"FacitX"_s;
        // The first Escape takes back the typed X but keeps the record in Edit. The second cancels
        // the record.
        QTest::newRow("Escape: the typing goes, the edit stays")
            << u"X"_s << escape << QVariantList() << TDataSetState::Edit << 3 << u"Facit"_s;
        QTest::newRow("Escape twice: the record is cancelled")
            << u"X"_s << QKeySequence(Qt::Key_Escape, Qt::Key_Escape) << QVariantList()
            << TDataSetState::Browse << 3 << u"Facit"_s;
        QTest::newRow("Escape after Ctrl+N: the new record goes")
            << QString() << QKeySequence(Qt::CTRL | Qt::Key_N, QKeyCombination(Qt::Key_Escape))
            << QVariantList() << TDataSetState::Browse << 3 << u"Facit"_s;
    }

    void navigatorKeys()
    {
        QFETCH(QString, typed);
        QFETCH(QKeySequence, keys);
        QFETCH(QVariantList, answers);
        QFETCH(TDataSetState, state);
        QFETCH(int, count);
        QFETCH(QString, katalog);
        addStamp(u"AFA"_s, 1950);
        addStamp(u"Facit"_s, 1951);
        addStamp(u"Michel"_s, 1952);
        // RecNo counts from 1, so this makes Facit current.
        m_stamps->setRecNo(2);
        TwoPages window(m_stampSource.get(), m_catalogueSource.get());
        QVERIFY(window.show());
        window.stampEdit->setFocus();
        // end(false) moves the cursor to the end without selecting, so typed text is appended:
        // "Facit" becomes "FacitX".
        window.stampEdit->end(false);
        QTest::keyClicks(window.stampEdit, typed);
        m_messages->answers = answers;
        press(keys);
        QCOMPARE(m_stamps->State(), state);
        QCOMPARE(m_stamps->RecordCount(), count);
        QCOMPARE(m_stamps->FieldByName(u"Katalog"_s)->AsString(), katalog);
        QCOMPARE(window.stampEdit->text(), katalog);
        QCOMPARE(m_messages->requests.size(), answers.size());
        // The other page's table is not touched.
        QCOMPARE(m_catalogues->State(), TDataSetState::Browse);
        // The catalogue table is still in Browse on its first record.
        QCOMPARE(m_catalogues->RecNo(), 1);
    }

    // A navigator's keys work on the page that is shown, for the buttons that are shown, and
    // leave to the pick list, the grid's editor and a dialog the keys they use themselves.
    void navigatorKeysLeaveOtherKeysAlone()
    {
        addStamp(u"AFA"_s, 1950);
        addStamp(u"Facit"_s, 1951);
        m_stamps->First();
        TwoPages window(m_stampSource.get(), m_catalogueSource.get());
        QVERIFY(window.show());

        // The second page's navigator takes Ctrl+N there; the stamps stay as they are.
        window.showCataloguePage(window.catalogueEdit);
        // On the catalogue page, Ctrl+N inserts into the catalogue table, not into the stamps.
        QTest::keyClick(window.catalogueEdit, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_catalogues->State(), TDataSetState::Insert);
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        // A hidden button's key works all the same.
        QTest::keyClick(window.catalogueEdit, Qt::Key_Escape);
        QCOMPARE(m_catalogues->State(), TDataSetState::Browse);
        QTest::keyClick(window.catalogueEdit, Qt::Key_Down, Qt::AltModifier);
        // Alt+Down moves the catalogues on to their second record, while the stamps stay on their
        // first.
        QCOMPARE(m_catalogues->RecNo(), 2);
        QCOMPARE(m_stamps->RecNo(), 1);
        m_catalogues->First();

        // Escape in a grid's cell editor takes back the cell, not the record's other changes
        // (a cell left with Tab before, say).
        m_catalogues->Edit();
        m_catalogues->FieldByName(u"Katalog"_s)->setAsString(u"Afa"_s);
        window.catalogueGrid->setFocus();
        QTest::keyClick(window.catalogueGrid, Qt::Key_F2);
        QWidget *editor = window.catalogueGrid->indexWidget(window.catalogueGrid->currentIndex());
        QVERIFY(editor);
        QTest::keyClicks(editor, u"x"_s);
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(m_catalogues->State(), TDataSetState::Edit);
        // Escape in the editor undoes only the x typed into it. The record stays in Edit and keeps
        // "Afa".
        QCOMPARE(m_catalogues->FieldByName(u"Katalog"_s)->AsString(), u"Afa"_s);
        m_catalogues->Cancel();

        // On the first page, a dialog over a record in edit keeps its Escape.
        window.pages->setCurrentWidget(window.stampPage);
        window.stampEdit->setFocus();
        m_stamps->Edit();
        // A child of the main window, so its keys pass through the window whose page holds a
        // navigator.
        QDialog dialog(&window.window);
        auto *answer = new QLineEdit(&dialog);
        dialog.show();
        // The offscreen platform leaves the activation with the main window; a desktop moves
        // it to the dialog.
        QApplication::setActiveWindow(&dialog);
        answer->setFocus();
        QCOMPARE(QApplication::focusWidget(), answer);
        QTest::keyClick(answer, Qt::Key_Escape);
        // Escape closes the dialog, and the record behind it stays in Edit.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(m_stamps->State(), TDataSetState::Edit);
        m_stamps->Cancel();

        // Alt+Down in the pick list opens its list and moves no record.
        QVERIFY(window.show());
        window.pickList->setFocus();
        QTest::keyClick(window.pickList, Qt::Key_Down, Qt::AltModifier);
        // Alt+Down opens the pick list's own list, and the stamp record does not move.
        QVERIFY(window.pickList->view()->isVisible());
        QCOMPARE(m_stamps->RecNo(), 1);
        // Closes the popup so it is not left open when the window is destroyed.
        window.pickList->hidePopup();
    }

    // The hints name the keys after their own text, in the words of Qt's language; the hint
    // list keeps the hints alone, so that a language change records and restores just those.
    void hintsNameTheirKeys()
    {
        TwoPages window(m_stampSource.get(), m_catalogueSource.get());
        const auto tips = [](const TDBNavigator *navigator) {
            QStringList tips;
            // Reads the tooltips of all nine buttons, in the order of TNavigateBtn.
            for (int i = 0; i < 9; ++i)
                tips.append(navigator->button(TNavigateBtn(i))->toolTip());
            return tips;
        };
        QCOMPARE(
            tips(window.stampNavigator),
            (QStringList{u"Første (Alt+Home)"_s, u"Forrige (Alt+Up)"_s, u"Næste (Alt+Down)"_s,
                         u"Sidste (Alt+End)"_s, u"Tilføj (Ctrl+N)"_s, u"Slet (Ctrl+Shift+Del)"_s,
                         u"Ret (F2)"_s, u"Gem (Ctrl+S)"_s, u"Fortryd (Esc)"_s}));
        // hints() returns the plain texts, without the keys the tooltips add.
        QCOMPARE(window.stampNavigator->hints().first(), u"Første"_s);
        QCOMPARE(window.stampNavigator->button(TNavigateBtn::First)->accessibleName(), u"Første"_s);
        // A navigator that is a window of its own takes no keys, and its hints name none.
        TDBNavigator alone;
        alone.setHints(window.stampNavigator->hints());
        QCOMPARE(alone.button(TNavigateBtn::Insert)->toolTip(), u"Tilføj"_s);
        // A navigator with no page above it has no shortcut scope, so its tooltips name no keys.
        QVERIFY(!alone.shortcutScope());
        // The scope is the page that holds the navigator.
        QCOMPARE(window.stampNavigator->shortcutScope(), window.stampPage);
        // New hints, as from a language file, get their keys too.
        window.stampNavigator->setHints({u"First"_s, u"Previous"_s});
        // With only two hints given, the third button's tooltip is its key alone.
        QCOMPARE(tips(window.stampNavigator).mid(0, 3),
                 (QStringList{u"First (Alt+Home)"_s, u"Previous (Alt+Up)"_s, u"Alt+Down"_s}));

        QTranslator german;
        // Qt's own German translation, loaded from the Qt installation's translations folder.
        QVERIFY(german.load(u"qt_de"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&german);
        // Installing a translator posts LanguageChange events. Sending them now makes the tooltips
        // update before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // The Insert button has no hint since the two-hint list above, so its tooltip is just the
        // key, with "Ctrl" shown as "Strg" in German.
        QCOMPARE(window.stampNavigator->button(TNavigateBtn::Insert)->toolTip(), u"Strg+N"_s);
        QCoreApplication::removeTranslator(&german);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // Removing the translator sends the tooltips back to Qt's English key names.
        QCOMPARE(window.stampNavigator->button(TNavigateBtn::Insert)->toolTip(), u"Ctrl+N"_s);
    }

    // Enter saves the record in an edit that is told to; elsewhere it is an edit's Enter.
    void enterSavesWhereTheEditIsToldTo_data()
    {
        QTest::addColumn<bool>("postOnEnter");
        QTest::addColumn<TDataSetState>("state");
        QTest::newRow("PostOnEnter") << true << TDataSetState::Browse;
        QTest::newRow("an edit as designed") << false << TDataSetState::Edit;
    }

    void enterSavesWhereTheEditIsToldTo()
    {
        QFETCH(bool, postOnEnter);
        QFETCH(TDataSetState, state);
        addStamp(u"AFA"_s, 1950);
        QWidget window;
        auto *edit = new TDBEdit(&window);
        edit->setDataField(u"Katalog"_s);
        edit->setDataSource(m_stampSource.get());
        edit->setPostOnEnter(postOnEnter);
        window.show();
        // Waiting for the window to be exposed is enough here, as this test sets the focus
        // directly.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        // Enter while browsing is no save, and no error.
        QTest::keyClick(edit, Qt::Key_Return);
        // The record is still in Browse, so there is nothing to post, and no error is reported.
        QCOMPARE(m_stamps->State(), TDataSetState::Browse);
        edit->end(false);
        QTest::keyClicks(edit, u" 2"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        // With PostOnEnter, Enter posts the typed text. Otherwise the record is left in Edit.
        QCOMPARE(m_stamps->State(), state);
        QCOMPARE(edit->text(), u"AFA 2"_s);
        // CheckBrowseMode posts a record still in Edit, so both rows end with "AFA 2" stored.
        m_stamps->CheckBrowseMode();
        QCOMPARE(m_stamps->FieldByName(u"Katalog"_s)->AsString(), u"AFA 2"_s);
    }
};

// Creates a QApplication, which the widgets of these tests need.
QTEST_MAIN(TestDbControls)

#include "tst_dbcontrols.moc"
