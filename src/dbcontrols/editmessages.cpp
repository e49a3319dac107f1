/*
 * Supplies the built-in Danish message set and turns a failed read of typed text into an
 * EFieldValueError whose message names the field's caption and the typed text.
 */
#include "editmessages.h"

#include "store/databaseerror.h"
#include "store/field.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

const TEditMessages &TEditMessages::danish()
{
    static const TEditMessages messages{
        u"%1: \"%2\" er ikke et beløb."_s,
        u"%1: \"%2\" er ikke et tal."_s,
        u"%1: \"%2\" er ikke et helt tal."_s,
        u"%1: \"%2\" ligger ikke mellem %3 og %4."_s,
        u"%1: \"%2\" har flere end 15 betydende cifre."_s,
    };
    return messages;
}

QVariant typedValue(const TField &field, const QString &typed, const QString &caption,
                    const TEditMessages &messages)
{
    using Fault = TField::Typed::Fault;
    const TField::Typed read = field.readTyped(typed);
    if (read.fault == Fault::None)
        return read.value;
    QString message;
    switch (read.fault) {
    case Fault::NotWhole:
        message = messages.notWholeNumber;
        break;
    // The range message gets all four arguments here, with the field's ends written in the default
    // locale.
    case Fault::OutOfRange: {
        const QLocale locale;
        message = messages.outOfRange.arg(caption, typed, locale.toString(field.lowest()),
                                          locale.toString(field.highest()));
        break;
    }
    case Fault::TooManyDigits:
        message = messages.tooManyDigits;
        break;
    case Fault::NotANumber:
    case Fault::None:
        // Text that is no number is named by the field's type: money for Currency, a decimal
        // number for Float, and a whole number for any other type.
        message = field.DataType() == TFieldType::Currency ? messages.notAmount
                  : field.DataType() == TFieldType::Float  ? messages.notNumber
                                                           : messages.notWholeNumber;
        break;
    }
    // Every message but the range one gets its %1 and %2 here.
    if (read.fault != Fault::OutOfRange)
        message = message.arg(caption, typed);
    throw EFieldValueError(message);
}
