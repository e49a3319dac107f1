/*
 * Builds the dialog of six lookup grids. The constructor binds the designed controls to the data
 * module and gives each grid and navigator a handler carrying its column index, so one pair of
 * private methods serves all six. After the first show the window is placed at its designed outer
 * rectangle. It is placed again on activation, move or resize until its outer size differs from
 * its client size.
 */
#include "defform.h"

#include "ui_defform.h"

#include "data/dm.h"
#include "dbcontrols/dbgrid.h"
#include "dbcontrols/dbnavigator.h"
#include "dbcontrols/fielddatalink.h"
#include "store/table.h"
#include "widgets/windowpresence.h"

#include <QKeyEvent>

TDefForm::TDefForm(TDM *dm, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TDefForm>())
{
    m_ui->setupUi(this);
    bindDataControls(this, dm);
    TDBNavigator *navigators[] = {m_ui->DBNavigator1, m_ui->DBNavigator2, m_ui->DBNavigator3,
                                  m_ui->DBNavigator4, m_ui->DBNavigator5, m_ui->DBNavigator6};
    // The column runs 0 to 5, the length of both arrays here and in grid(), which does no bounds
    // check of its own.
    for (int column = 0; column < 6; ++column) {
        grid(column)->OnKeyDown = [this, column](TDBGrid &, QKeyEvent &key) {
            gridKeyDown(column, key);
        };
        navigators[column]->OnClick = [this, column](TDBNavigator &, TNavigateBtn button) {
            navigatorClick(column, button);
        };
        // Six navigators share the window: each one's keys work in its own grid.
        navigators[column]->setShortcutScope(grid(column));
    }
    m_ui->DBGrid1->setFocus();
}

TDefForm::~TDefForm() = default;

void TDefForm::open(TDM *dm, QWidget *parent)
{
    // Lives on the stack, so the dialog is destroyed when exec returns or an exception leaves it.
    TDefForm form(dm, parent);
    form.exec();
}

TDBGrid *TDefForm::grid(int column) const
{
    TDBGrid *grids[] = {m_ui->DBGrid1, m_ui->DBGrid2, m_ui->DBGrid3,
                        m_ui->DBGrid4, m_ui->DBGrid5, m_ui->DBGrid6};
    return grids[column];
}

void TDefForm::gridKeyDown(int column, QKeyEvent &key)
{
    TTable *table = grid(column)->tableModel()->table();
    // Only a record in Edit or Insert state is posted; a grid without a table, or a browsing
    // table, leaves the key alone.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && table &&
        (table->State() == TDataSetState::Edit || table->State() == TDataSetState::Insert))
        table->Post();
}

void TDefForm::navigatorClick(int column, TNavigateBtn button)
{
    if (button == TNavigateBtn::Insert)
        grid(column)->setFocus();
}

void TDefForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    placeAsDesigned();
}

bool TDefForm::event(QEvent *event)
{
    // A window manager frames the window after it is shown: the designed size is then given
    // to the frame.
    const QEvent::Type type = event->type();
    // Before the first placement nothing happens here. Once m_framed is set, later moves and
    // resizes by the user are left as they are.
    if (m_placed && !m_framed &&
        (type == QEvent::WindowActivate || type == QEvent::Move || type == QEvent::Resize))
        placeAsDesigned();
    return QDialog::event(event);
}

void TDefForm::placeAsDesigned()
{
    // Designed as 1024 × 544 outside, at the screen's top left corner.
    m_framed = WindowPresence::OuterSize(*this) != size();
    WindowPresence::PlaceFrame(*this, QRect(0, 0, 1024, 544));
}
