#pragma once

#include "fielddatalink.h"

#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QToolButton;

enum class TNavigateBtn
{
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel
};

// The row of record buttons: first, prior, next, last, insert, delete, edit, post, cancel.
// Buttons are enabled by the table's state and position; delete asks first; OnClick runs
// after a button's action, with the button.
//
// The buttons take no focus, so each command also has a key, which the button's hint names
// after the hint's own text. The keys work while the focus is in the navigator's shortcut
// scope: unless told otherwise the page of a tab widget that the navigator is on, or else its
// window, so that two navigators on different pages share their keys. A key works only while
// its button is enabled, whether the button is shown or not: Escape cancels a record in edit
// (also a new country, whose navigator shows no cancel button) and otherwise reaches the
// window as before.
class TDBNavigator : public QWidget, public TDataAware
{
    Q_OBJECT
    Q_PROPERTY(QString DataSource READ dataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QStringList VisibleButtons READ visibleButtons WRITE setVisibleButtons)
    Q_PROPERTY(QStringList Hints READ hints WRITE setHints)
public:
    explicit TDBNavigator(QWidget *parent = nullptr);

    QString dataSourceName() const { return m_sourceName; }
    void setDataSourceName(const QString &name) { m_sourceName = name; }
    // Designed windows name their source; the link is made when the data module exists.
    void setDataSource(const QString &name) { setDataSourceName(name); }
    void setDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void bindSources(const SourceResolver &resolve) override;

    // Names "nbFirst" ... "nbCancel"; empty shows all nine.
    QStringList visibleButtons() const { return m_visibleNames; }
    void setVisibleButtons(const QStringList &names);
    QStringList hints() const { return m_hints; }
    void setHints(const QStringList &hints);

    QToolButton *button(TNavigateBtn which) const;
    static QKeySequence shortcut(TNavigateBtn which);
    // The widget within which the keys work; none for a navigator that is a window itself.
    QWidget *shortcutScope() const;
    // For navigators that share a window: each takes the keys inside its own part of it.
    void setShortcutScope(QWidget *scope);
    // Does what the button does, as a click would (errors go to the error report).
    void BtnClick(TNavigateBtn which);

    std::function<void(TDBNavigator &, TNavigateBtn)> OnClick;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void act(TNavigateBtn which);
    void updateButtons();
    void layoutButtons();
    void updateHints();
    void attachShortcuts();
    void detachShortcuts();

    TFieldDataLink m_link;
    QString m_sourceName;
    QStringList m_visibleNames;
    QStringList m_hints;
    std::array<QToolButton *, 9> m_buttons{};
    std::array<QAction *, 9> m_actions{};
    QPointer<QWidget> m_scope;      // given by setShortcutScope
    QPointer<QWidget> m_attachedTo; // where the keys are now
};
