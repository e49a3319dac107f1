/*
 * Keeps a plain-text edit in step with one field. showField copies the field's text in under the
 * m_showing guard, so the textChanged handler ignores it. The first typed change puts the record
 * into edit and sets m_modified, and writeField stores the text when the record is updated or the
 * focus leaves.
 */
#include "dbmemo.h"

#include "messages/handler.h"
#include "store/field.h"

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    m_link.onDataChange = [this] { showField(); };
    m_link.onUpdateRecord = [this] { writeField(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by showField or by the restore below is not typing.
        if (m_showing)
            return;
        runHandler([this] {
            // Only the first change since the field was shown enters edit; later keystrokes just
            // keep m_modified set.
            if (!m_modified) {
                const QString typed = toPlainText();
                const int cursor = textCursor().position();
                // When the record cannot be edited, the typed text is dropped by showing the field
                // again.
                if (!m_link.Edit()) {
                    showField();
                    return;
                }
                if (toPlainText() != typed) {
                    // Entering edit refreshed the memo from the record.
                    m_showing = true;
                    setPlainText(typed);
                    QTextCursor restored = textCursor();
                    restored.setPosition(cursor);
                    setTextCursor(restored);
                    m_showing = false;
                }
            }
            m_modified = true;
        });
    });
}

void TDBMemo::showField()
{
    m_showing = true;
    const TField *field = m_link.Field();
    const QString text = field ? field->AsString() : QString();
    if (toPlainText() != text)
        setPlainText(text);
    m_modified = false;
    m_showing = false;
}

void TDBMemo::writeField()
{
    if (!m_modified)
        return;
    if (TField *field = m_link.Field()) {
        field->setAsString(toPlainText());
        m_modified = false;
    }
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_modified)
        runHandler([this] { writeField(); });
}
