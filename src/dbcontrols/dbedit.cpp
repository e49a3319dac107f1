#include "dbedit.h"

#include "dbgrid.h"
#include "messages/handler.h"
#include "store/databaseerror.h"
#include "store/field.h"
#include "store/table.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.onDataChange = [this] { showField(); };
    m_link.onStateChange = [this] { showField(); };
    m_link.onUpdateRecord = [this] { writeField(); };
    m_link.displayText = [this] { return text(); };
    m_link.focus = [this] { setFocus(); };
    connect(this, &QLineEdit::textEdited, this, [this] { runHandler([this] { userEdited(); }); });
    showField();
}

QString TDBEdit::caption() const
{
    // A window may name an edit whose label names a whole group (the values under their
    // counts) by a caption of its own.
    if (const QString own = property("caption").toString(); !own.isEmpty())
        return own;
    for (const QLabel *label : window()->findChildren<QLabel *>())
        if (label->buddy() == this)
            return label->text().remove(u'&');
    if (!accessibleName().isEmpty())
        return accessibleName();
    return m_link.FieldName();
}

void TDBEdit::showField()
{
    const TField *field = m_link.Field();
    m_modified = false;
    if (!field) {
        setMaxLength(32767);
        setText(QString());
        return;
    }
    setMaxLength(field->DataType() == TFieldType::String && field->Size() > 0 ? field->Size()
                                                                              : 32767);
    // While the user works in the edit it shows the plain edit text, else the display text.
    setText(hasFocus() ? field->EditText() : field->DisplayText());
}

QVariant TDBEdit::typedValue(const TField &field) const
{
    return ::typedValue(field, text(), caption(),
                        m_messages ? m_messages() : TEditMessages::danish());
}

void TDBEdit::writeField()
{
    if (!m_modified)
        return;
    if (TField *field = m_link.Field()) {
        if (field->IsNumeric())
            field->setValue(typedValue(*field));
        else
            field->setAsString(text());
        m_modified = false;
    }
}

void TDBEdit::userEdited()
{
    if (!m_modified) {
        const QString typed = text();
        const int cursor = cursorPosition();
        if (!m_link.Edit()) {
            showField();
            return;
        }
        // Entering edit refreshed the edit from the record: put back what was typed, as one
        // step of the edit's own that Ctrl+Z takes back.
        if (text() != typed) {
            selectAll();
            insert(typed);
        }
        setCursorPosition(cursor);
    }
    m_modified = true;
}

namespace {

// The focus going to another window (a message box, a menu) and coming back is no move
// within the window: nothing is written or selected then.
bool otherWindow(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

} // namespace

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_modified && m_link.Field()) {
        const QString editText = m_link.Field()->EditText();
        if (text() != editText)
            setText(editText);
    }
    QLineEdit::focusInEvent(event);
    if (!otherWindow(event) && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // While a message about this edit is shown, its window is not active: reporting the
    // same text again from here would show a second message.
    if (otherWindow(event))
        return;
    if (m_modified) {
        // A text that is no value keeps the focus here, selected for the next try (unless
        // the edit is going out of sight with its page).
        if (!runHandler([this] { writeField(); }) && isVisible()) {
            setFocus();
            selectAll();
        }
    } else if (m_link.Field()) {
        setText(m_link.Field()->DisplayText());
    }
}

bool TDBEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // While the edit holds typed text its Escape comes first; a navigator's Escape
        // cancels the whole record only at the next press.
        if (m_modified && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
        // Undo and redo are the edit's own while it holds typed text or has typing to take
        // back or again; otherwise they are the window's, which takes back the collector's
        // last change.
        const bool redoKey = key->matches(QKeySequence::Redo) ||
                             key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
        if (!m_modified && ((key->matches(QKeySequence::Undo) && !isUndoAvailable()) ||
                            (redoKey && !isRedoAvailable()))) {
            event->ignore();
            return false;
        }
    }
    return QLineEdit::event(event);
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape takes back what was typed into this edit.
    if (event->key() == Qt::Key_Escape && m_modified) {
        showField();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_postOnEnter && m_link.Editing()) {
        // The post writes the typed text into the field first.
        runHandler([this] { m_link.DataSet()->Post(); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void setEditMessages(QWidget *root, const TDBEdit::MessageSource &source)
{
    for (TDBEdit *edit : root->findChildren<TDBEdit *>())
        edit->setMessageSource(source);
    for (TDBGrid *grid : root->findChildren<TDBGrid *>())
        grid->setMessageSource(source);
}
