#pragma once

#include "editmessages.h"
#include "fielddatalink.h"

#include <QLineEdit>

#include <functional>

class QFocusEvent;

// A line edit bound to one field: shows the field's text, limits typing to the field's
// size, puts the record into edit when the user types and writes the text into the field
// before the record is posted (or when the focus moves on to another control). With
// PostOnEnter, Enter saves the record while it is in edit.
//
// Entered by the keyboard or by the program, the edit selects its whole text, so that what
// is typed replaces it; a click places the cursor. A number is read in every form the edit
// shows it (with or without grouping, an amount with or without its currency); a text that
// is no value is refused with one message that names the field by its caption, and the
// focus stays in the edit with the text selected.
class TDBEdit : public QLineEdit, public TFieldControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataSource READ dataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool PostOnEnter READ postOnEnter WRITE setPostOnEnter)
public:
    using MessageSource = std::function<const TEditMessages &()>;

    explicit TDBEdit(QWidget *parent = nullptr);

    bool postOnEnter() const { return m_postOnEnter; }
    void setPostOnEnter(bool post) { m_postOnEnter = post; }

    TDataSource *editedDataSource() const override { return m_link.DataSource(); }
    // The messages in the window's active language; the Danish ones without a source.
    void setMessageSource(MessageSource source) { m_messages = std::move(source); }
    // The label whose buddy the edit is, without its '&'; else the name the window gives the
    // edit for screen readers; else the field's name.
    QString caption() const;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField() final;
    void writeField();
    void userEdited();
    // The typed text as a value of the number field, or the edit's refusal.
    QVariant typedValue(const TField &field) const;

    bool m_modified = false;
    MessageSource m_messages;
    bool m_postOnEnter = false;
};

// Gives every data edit under `root` the messages of the window's active language.
void setEditMessages(QWidget *root, const TDBEdit::MessageSource &source);
