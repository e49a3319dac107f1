/*
 * Builds nine tool buttons, each with a QAction whose key runs the same BtnClick. updateButtons
 * sets both enabled from the linked table's state and position. The actions are added to a scope
 * widget rather than to the navigator, so the keys work anywhere inside that scope.
 * attachShortcuts moves them when the scope changes, and the Show, ParentChange and LanguageChange
 * events keep the scope and the tool tips current. The visible buttons share the navigator's width
 * in layoutButtons.
 */
#include "dbnavigator.h"

#include "messages/handler.h"
#include "messages/messages.h"
#include "store/table.h"

#include <QAction>
#include <QEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The three tables are indexed by TNavigateBtn, so their order must match the enum's.
const std::array<const char *, 9> kButtonNames{"nbFirst", "nbPrior",  "nbNext",
                                               "nbLast",  "nbInsert", "nbDelete",
                                               "nbEdit",  "nbPost",   "nbCancel"};
// Glyphs drawn from text, so the buttons look the same on every desktop.
const std::array<const char16_t *, 9> kGlyphs{u"|◀", u"◀", u"▶", u"▶|", u"+",
                                              u"−",  u"▲", u"✔", u"✖"};
// Keys that no menu of the main window has, and that the grids and edits leave free: the
// edits keep Ctrl+Delete, Ctrl+D and Ctrl+E, a grid F2 and Ctrl+Delete, a pick list
// Alt+Up and Alt+Down while it has the focus (see TDBLookupComboBox::event), and an edit
// Escape while it holds typed text.
const std::array<QKeyCombination, 9> kKeys{
    Qt::ALT | Qt::Key_Home,      Qt::ALT | Qt::Key_Up, Qt::ALT | Qt::Key_Down,
    Qt::ALT | Qt::Key_End,       Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
    QKeyCombination(Qt::Key_F2), Qt::CTRL | Qt::Key_S, QKeyCombination(Qt::Key_Escape)};

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    // m_buttons and m_actions are filled in the same order, so index i names one button and its
    // key everywhere.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        button->setText(QString::fromUtf16(kGlyphs[i]));
        button->setCursor(Qt::PointingHandCursor);
        // A click therefore leaves the focus in the control that had it.
        button->setFocusPolicy(Qt::NoFocus);
        const auto which = TNavigateBtn(i);
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        m_buttons[i] = button;
        auto *action = new QAction(this);
        action->setShortcut(shortcut(which));
        // The key fires only while the focus is in the widget the action is added to or one of its
        // children; attachShortcuts chooses that widget.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, which] { BtnClick(which); });
        m_actions[i] = action;
    }
    setCursor(Qt::PointingHandCursor);
    m_link.onDataChange = [this] { updateButtons(); };
    m_link.onStateChange = [this] { updateButtons(); };
    // With no source yet, every state flag is false, so all nine buttons and keys start disabled.
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource *source)
{
    m_link.setDataSource(source);
    updateButtons();
}

void TDBNavigator::bindSources(const SourceResolver &resolve)
{
    setDataSource(resolve(m_sourceName));
}

void TDBNavigator::setVisibleButtons(const QStringList &names)
{
    m_visibleNames = names;
    // Names match case-insensitively; a list holding only unknown names hides every button.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(
            names.isEmpty() ||
            names.contains(QString::fromLatin1(kButtonNames[i]), Qt::CaseInsensitive));
    // Hidden buttons give their width to the shown ones.
    layoutButtons();
}

void TDBNavigator::setHints(const QStringList &hints)
{
    // The list keeps the hints as given, so a language change records and restores them
    // without the keys.
    m_hints = hints;
    updateHints();
}

void TDBNavigator::updateHints()
{
    // Without a scope the keys are never attached, so the tip names no key.
    const bool keys = shortcutScope() != nullptr;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // A missing hint counts as empty; extra hints are ignored.
        const QString hint = i < size_t(m_hints.size()) ? m_hints.at(qsizetype(i)) : QString();
        QString tip = hint;
        if (keys) {
            // In the words of Qt's active language, as "Strg+N" in German.
            const QString key = shortcut(TNavigateBtn(i)).toString(QKeySequence::NativeText);
            // For example, the hint "Next" gives "Next (Alt+Down)", and an empty hint gives just
            // "Alt+Down".
            tip = hint.isEmpty() ? key : hint + u" ("_s + key + u')';
        }
        m_buttons[i]->setToolTip(tip);
        // The hint is also what a screen reader says for the button.
        m_buttons[i]->setAccessibleName(hint);
    }
}

QToolButton *TDBNavigator::button(TNavigateBtn which) const
{
    return m_buttons[size_t(which)];
}

QKeySequence TDBNavigator::shortcut(TNavigateBtn which)
{
    return QKeySequence(kKeys[size_t(which)]);
}

QWidget *TDBNavigator::shortcutScope() const
{
    // A scope given by setShortcutScope wins over the search.
    if (m_scope)
        return m_scope;
    // Walks up from the parent and stops at the first window, or at the first widget that is a
    // page of a tab widget, that is, a child of a QStackedWidget whose parent is a QTabWidget.
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->isWindow())
            return widget;
        const auto *pages = qobject_cast<const QStackedWidget *>(widget->parentWidget());
        if (pages && qobject_cast<const QTabWidget *>(pages->parentWidget()))
            return widget;
    }
    // Only a navigator without a parent widget gets here, since a parentless ancestor is always a
    // window.
    return nullptr;
}

void TDBNavigator::setShortcutScope(QWidget *scope)
{
    m_scope = scope;
    // Detaching first clears m_attachedTo, so attachShortcuts re-adds the actions even when the
    // scope is unchanged.
    detachShortcuts();
    attachShortcuts();
    updateHints();
}

void TDBNavigator::attachShortcuts()
{
    QWidget *scope = shortcutScope();
    // Repeated Show events leave keys that are already on the right widget alone.
    if (scope == m_attachedTo)
        return;
    detachShortcuts();
    if (!scope)
        return;
    for (QAction *action : m_actions)
        scope->addAction(action);
    m_attachedTo = scope;
}

void TDBNavigator::detachShortcuts()
{
    if (m_attachedTo)
        for (QAction *action : m_actions)
            m_attachedTo->removeAction(action);
    m_attachedTo = nullptr;
}

bool TDBNavigator::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // A designed window places its pages in their tab widget after their controls are
        // made, so the scope is known for certain only once the navigator is shown. The keys
        // are needed no sooner: they work only while the scope is shown.
        attachShortcuts();
        break;
    case QEvent::ParentChange:
        // Without an explicit scope, the keys leave the old scope; the next Show attaches them to
        // the new one.
        if (!m_scope)
            detachShortcuts();
        updateHints();
        break;
    case QEvent::LanguageChange:
        updateHints();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TDBNavigator::BtnClick(TNavigateBtn which)
{
    // When the action fails, OnClick does not run; OnClick's own errors go through a separate
    // runHandler.
    if (!runHandler([&] { act(which); }))
        return;
    if (OnClick)
        runHandler([&] { OnClick(*this, which); });
}

void TDBNavigator::act(TNavigateBtn which)
{
    TTable *table = m_link.DataSet();
    // A missing or closed table ignores every command.
    if (!table || !table->Active())
        return;
    switch (which) {
    case TNavigateBtn::First:
        table->First();
        break;
    case TNavigateBtn::Prior:
        table->Prior();
        break;
    case TNavigateBtn::Next:
        table->Next();
        break;
    case TNavigateBtn::Last:
        table->Last();
        break;
    case TNavigateBtn::Insert:
        table->Insert();
        break;
    case TNavigateBtn::Delete:
        // A source's OnDelete replaces both the confirmation and the delete itself.
        if (TDataSource *source = m_link.DataSource(); source && source->OnDelete)
            source->OnDelete();
        else if (Messages::confirmDelete())
            table->Delete();
        break;
    case TNavigateBtn::Edit:
        table->Edit();
        break;
    case TNavigateBtn::Post:
        table->Post();
        break;
    case TNavigateBtn::Cancel:
        table->Cancel();
        break;
    }
}

void TDBNavigator::updateButtons()
{
    TTable *table = m_link.DataSet();
    const bool active = table && table->Active();
    const bool editing = m_link.Editing();
    const bool empty = !active || table->IsEmpty();
    // While a record is in edit or insert, the four move buttons stay enabled on a table with
    // rows, whatever RecNo says. For example, at RecNo 1 of 5 First and Prior are disabled, but in
    // edit they are enabled.
    const bool atStart = !active || empty || (!editing && table->RecNo() <= 1);
    const bool atEnd = !active || empty || (!editing && table->RecNo() >= table->RecordCount());
    button(TNavigateBtn::First)->setEnabled(!atStart);
    button(TNavigateBtn::Prior)->setEnabled(!atStart);
    button(TNavigateBtn::Next)->setEnabled(!atEnd);
    button(TNavigateBtn::Last)->setEnabled(!atEnd);
    button(TNavigateBtn::Insert)->setEnabled(active);
    button(TNavigateBtn::Delete)->setEnabled(active && !empty);
    button(TNavigateBtn::Edit)->setEnabled(active && !editing);
    button(TNavigateBtn::Post)->setEnabled(editing);
    button(TNavigateBtn::Cancel)->setEnabled(editing);
    // The keys follow the buttons' enabled state, hidden buttons included, so a hidden button's
    // key still works.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_actions[i]->setEnabled(m_buttons[i]->isEnabled());
}

void TDBNavigator::layoutButtons()
{
    std::vector<QToolButton *> shown;
    for (QToolButton *button : m_buttons)
        if (!button->isHidden())
            shown.push_back(button);
    if (shown.empty())
        return;
    const int count = int(shown.size());
    for (int i = 0; i < count; ++i) {
        // Integer division makes the pieces add up to exactly width(). For example, 100 pixels
        // over 3 buttons gives edges 0, 33, 66 and 100, so the widths are 33, 33 and 34.
        const int left = width() * i / count;
        const int right = width() * (i + 1) / count;
        shown[size_t(i)]->setGeometry(left, 0, right - left, height());
    }
}

void TDBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing spreads the shown buttons over the new width.
    layoutButtons();
}
