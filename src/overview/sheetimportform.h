#pragma once

#include "collection/sheetimport.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The texts of "Importér regneark", in the window's language.
struct SheetImportTexts
{
    QString title;
    QString introduction;
    QString toCountry; // %1 the country of stamps that name none
    QString noCountry; // when there is no such country
    QString sheet;
    QString headings; // the first row heads the columns
    QString columns;
    QString column; // a column without a heading: %1 its letter
    QString notRead;
    QString preview;
    QString row;
    QString outcome;
    QString added;
    QString changed;
    QString unchanged;
    QString refused;
    QString next;
    QString cancel;
    QString noColumn; // nothing would be read
    // Why a row is refused: %1 the field's caption, %2 the cell's text, %3 the field's size.
    QString tooLong;
    QString notANumber;
    QString notWhole;
    QString outOfRange;
    QString tooManyDigits;
    QString unknownStamp;  // %2 the number
    QString repeatedStamp; // %2 the number
    QString noCountryGiven;
    QString rowProblem; // %1 the row as the spreadsheet numbers it, %2 the reason
    // The summary before anything is written.
    QString fileFilter;
    QString reading;
    QString summary; // %1 new, %2 changed, %3 unchanged, %4 refused
    QString reasons;
    QString moreReasons; // %1 how many more
    QString newCountries;
    QString backupFirst; // %1 the backup folder
    QString nothingToDo;
    QString importIt;
    QString importing;
    QString done;     // %1 new, %2 changed
    QString stepName; // "Fortryd" and "Gentag": %1 the file's name
};

// "Importér regneark": for each column of the file the stamp field it fills, chosen from the
// headings and changed by the user, with the first rows shown as they will be stored and
// what is wrong with them. The collection reads and writes; the window only asks.
class SheetImportForm : public QDialog
{
    Q_OBJECT
public:
    struct Field
    {
        QString name;    // stored
        QString caption; // in the window's language
        int index = -1;  // in the stamp's values
        TFieldType type = TFieldType::String;
    };
    struct Setup
    {
        QString fileName;
        QStringList sheets;
        QString defaultCountry;
        QList<Field> fields;
        // The first rows of a sheet; throws Spreadsheet::EReadError.
        std::function<Spreadsheet::Sheet(int sheet)> firstRows;
        // The field a heading names; empty when it names none.
        std::function<QString(const QString &heading)> fieldFor;
        // What the rows would do.
        std::function<SheetImport::Plan(const SheetImport::Request &,
                                        const Spreadsheet::Sheet &firstRows)>
            preview;
    };
    // The rows the window shows.
    static constexpr int kPreviewRows = 20;

    SheetImportForm(const SheetImportTexts &texts, Setup setup, QWidget *parent = nullptr);

    SheetImport::Request request() const;
    // Shows the window modally; nothing when it is cancelled.
    static std::optional<SheetImport::Request> ask(const SheetImportTexts &texts, Setup setup,
                                                   QWidget *parent);

    // Why a row is refused, in the window's language, the field named by its caption.
    static QString problemText(const SheetImportTexts &texts, const QList<Field> &fields,
                               const SheetImport::RowProblem &problem);

    QComboBox *sheetChoice() const { return m_sheet; }
    QCheckBox *headingsBox() const { return m_headings; }
    const QList<QComboBox *> &columnChoices() const { return m_choices; }
    QTableWidget *previewTable() const { return m_preview; }
    QPushButton *nextButton() const { return m_next; }

private:
    void readSheet(int sheet);
    void showColumns();
    void showPreview();
    qint64 headingRow() const;

    const SheetImportTexts &m_texts;
    Setup m_setup;
    Spreadsheet::Sheet m_rows;
    QComboBox *m_sheet;
    QCheckBox *m_headings;
    QWidget *m_columnsPanel;
    QVBoxLayout *m_columnsLayout;
    QList<QComboBox *> m_choices;
    QTableWidget *m_preview;
    QPushButton *m_next;
};
