#pragma once

#include "collection/collection.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The words of "Tilføj serie" in one language.
struct SeriesTexts
{
    QString title;
    QString introduction;
    QString catalogue;
    QString first;
    QString last;
    QString series;
    QString year;
    QString kind;
    QString type;
    QString add;
    QString cancel;
    QString noRange;       // %1 the most stamps at once
    QString yearNotNumber; // %1 the text typed
    QString allPresent;    // every number of the range is the country's already
    QString stepName;      // "Fortryd" and "Gentag": %1 "AFA 100-120"
};

// The values a series may take from the pick lists, offered in its lists.
struct SeriesChoices
{
    QStringList catalogues;
    QStringList series;
    QStringList kinds;
    QStringList types;
};

// "Tilføj serie": a catalogue, the first and last catalogue number, and what the stamps share.
// It checks what is typed; the collection adds the stamps.
class SeriesForm : public QDialog
{
    Q_OBJECT
public:
    SeriesForm(const SeriesTexts &texts, const SeriesChoices &choices, QWidget *parent = nullptr);

    // The series typed, when it is whole; otherwise the reason is shown, the edit that holds
    // it gets the focus, and nothing is returned.
    std::optional<Collection::Series> series();

    // Shows the window modally until a whole series is given or it is cancelled.
    static std::optional<Collection::Series> ask(const SeriesTexts &texts,
                                                 const SeriesChoices &choices, QWidget *parent);

    QComboBox *catalogueEdit() const { return m_catalogue; }
    QLineEdit *firstEdit() const { return m_first; }
    QLineEdit *lastEdit() const { return m_last; }
    QComboBox *seriesEdit() const { return m_series; }
    QLineEdit *yearEdit() const { return m_year; }
    QPushButton *addButton() const { return m_add; }

private:
    const SeriesTexts &m_texts;
    QComboBox *m_catalogue;
    QLineEdit *m_first;
    QLineEdit *m_last;
    QComboBox *m_series;
    QLineEdit *m_year;
    QComboBox *m_kind;
    QComboBox *m_type;
    QPushButton *m_add;
};
