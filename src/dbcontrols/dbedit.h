#pragma once

#include "fielddatalink.h"

#include <QLineEdit>

// A line edit bound to one field: shows the field's text, limits typing to the field's
// size, puts the record into edit when the user types and writes the text into the field
// before the record is posted (or when the edit loses the focus). With PostOnEnter, Enter
// saves the record while it is in edit.
class TDBEdit : public QLineEdit, public TFieldControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataSource READ dataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool PostOnEnter READ postOnEnter WRITE setPostOnEnter)
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    bool postOnEnter() const { return m_postOnEnter; }
    void setPostOnEnter(bool post) { m_postOnEnter = post; }

    TDataSource *editedDataSource() const override { return m_link.DataSource(); }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField() final;
    void writeField();
    void userEdited();

    bool m_modified = false;
    bool m_postOnEnter = false;
};
