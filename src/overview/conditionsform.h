#pragma once

#include "collection/conditions.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The words of "Avanceret søgning" in one language.
struct ConditionsTexts
{
    QString title;
    QString show;      // before the choice of all or at least one
    QString all;       // "alle betingelser"
    QString any;       // "mindst én betingelse"
    QStringList tests; // each of Condition::Test, in its order
    QString picture;   // the stamp's picture, chosen as a field is
    QString copies;    // the stamp's copies of all three conditions together
    QString and_;      // between the two ends of "mellem"
    QString add;
    QString remove;
    QString search;
    QString clear;
    QString cancel;
    QString notNumber; // %1 the field's caption, %2 the text typed
};

// A stamp field the conditions may name: its stored name and its caption in the window's
// language.
struct ConditionField
{
    QString name;
    QString caption;
};

// The window of "Avanceret søgning": a row per condition, a field, a test and what it looks
// for, joined by all or at least one. It reads and checks what is typed; the collection
// applies it.
class ConditionsForm : public QDialog
{
    Q_OBJECT
public:
    ConditionsForm(const ConditionsTexts &texts, QList<ConditionField> fields,
                   const Conditions &current, QWidget *parent = nullptr);
    ~ConditionsForm() override;

    // The conditions shown, as far as they are whole; a number that is none is reported with
    // the field's caption and that row's edit gets the focus (nothing then).
    std::optional<Conditions> conditions();

    // Shows the window modally; the conditions to apply, or nothing when cancelled.
    static std::optional<Conditions> ask(const ConditionsTexts &texts,
                                         const QList<ConditionField> &fields,
                                         const Conditions &current, QWidget *parent);

    // A condition row's controls, for the window's own use and for tests.
    struct Row
    {
        QWidget *widget = nullptr;
        QComboBox *field = nullptr;
        QComboBox *test = nullptr;
        QLineEdit *value = nullptr;
        QLabel *andLabel = nullptr;
        QLineEdit *upTo = nullptr;
        QPushButton *remove = nullptr;
    };
    const std::vector<Row> &rows() const { return m_rows; }
    QComboBox *joinChoice() const { return m_join; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *clearButton() const { return m_clear; }
    Row &addRow();

private:
    void showTestsOf(Row &row);
    void showValuesOf(const Row &row);
    void removeRow(QWidget *widget);
    void showCondition(const Condition &condition, Row &row);
    std::optional<double> number(QLineEdit *edit, const QString &caption);

    ConditionsTexts m_texts;
    QList<ConditionField> m_fields;
    QComboBox *m_join = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    std::vector<Row> m_rows;
};
