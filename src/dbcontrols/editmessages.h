#pragma once

#include <QString>
#include <QVariant>

class TField;

// What an edit says when the text typed into a number field is no value of it: %1 is the
// field's caption (the text of the label beside the edit, as the window shows it), %2 the
// text typed; a range gives its ends as %3 and %4.
struct TEditMessages
{
    QString notAmount;      // money
    QString notNumber;      // a decimal number
    QString notWholeNumber; // counts and years
    QString outOfRange;
    QString tooManyDigits; // more than double precision keeps

    // The program's own texts, which the edits use until a window gives them others.
    static const TEditMessages &danish();
};

// The text typed for a number field, read in every form the program shows numbers, as the
// value to store; else throws EFieldValueError with the message that names the field by
// `caption`.
QVariant typedValue(const TField &field, const QString &typed, const QString &caption,
                    const TEditMessages &messages);
