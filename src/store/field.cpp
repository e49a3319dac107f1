/*
 * Implements a field's reads and writes on top of its table. Reads start from Value, which asks
 * the table for the stored QVariant, and the As readers, textOf and numberOf turn that into text
 * or numbers. Writes go through setValue or setAsString, which check ReadOnly, turn the input into
 * the stored form and hand it to the table's setFieldValue. A value the field cannot take throws
 * EFieldValueError through refuse. readTyped is a separate path for edits: it reports a fault
 * instead of throwing.
 */
#include "field.h"

#include "databaseerror.h"
#include "numbertext.h"
#include "table.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The digits of a typed number's mantissa, without leading zeros and the zeros that end its
// fraction.
int significantDigits(const QString &text)
{
    // Both separators become '.' so they count alike. Example: "-0012,3400e5" gives "0012.3400",
    // then "0012.34", "001234" and finally "1234", which is 4 digits.
    QString mantissa;
    for (const QChar character : text) {
        if (character == u'e' || character == u'E')
            break;
        if (character.isDigit() || character == u'.' || character == u',')
            mantissa += character.isDigit() ? character : QChar(u'.');
    }
    // Trailing zeros are dropped only when there is a fraction, so "1200" still counts 4.
    if (mantissa.contains(u'.'))
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
    mantissa.remove(u'.');
    while (mantissa.startsWith(u'0'))
        mantissa.remove(0, 1);
    return int(mantissa.size());
}

} // namespace

TField::TField(TTable *table, const QString &fieldName, TFieldType type, int size)
    : QObject(table), m_table(table), m_fieldName(fieldName), m_type(type), m_size(size)
{}

bool TField::IsNumeric() const
{
    switch (m_type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc:
    case TFieldType::Float:
    case TFieldType::Currency:
        return true;
    default:
        return false;
    }
}

QVariant TField::Value() const
{
    return m_table->fieldValue(*this);
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::AsString() const
{
    return textOf(Value());
}

QString TField::textOf(const QVariant &value) const
{
    return textOf(value, m_type);
}

QString TField::textOf(const QVariant &value, TFieldType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case TFieldType::Float:
    case TFieldType::Currency:
        // Float and Currency use the general number form here; the locale's currency form is only
        // in displayTextOf.
        return NumberText::formatGeneral(value.toDouble());
    case TFieldType::Blob:
        // Each blob byte becomes one character.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

QString TField::displayTextOf(const QVariant &value) const
{
    if (m_type == TFieldType::Currency && !value.isNull())
        return QLocale().toCurrencyString(value.toDouble());
    return textOf(value);
}

int TField::AsInteger() const
{
    const QVariant value = Value();
    if (value.isNull())
        return 0;
    if (m_type == TFieldType::Float || m_type == TFieldType::Currency)
        return int(std::lround(value.toDouble()));
    if (!IsNumeric()) {
        qint64 number = 0;
        if (!NumberText::parseInteger(value.toString(), number))
            refuse(u"'%1' is not a whole number"_s.arg(value.toString()));
        return int(number);
    }
    return value.toInt();
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    const std::optional<double> number = numberOf(value, m_type);
    if (!number)
        refuse(u"'%1' is not a number"_s.arg(value.toString()));
    return *number;
}

std::optional<double> TField::numberOf(const QVariant &value, TFieldType type)
{
    // A null value reads as 0, so AsFloat of an empty field returns 0 instead of throwing.
    if (value.isNull())
        return 0;
    if (type == TFieldType::String || type == TFieldType::Memo || type == TFieldType::Blob) {
        double number = 0;
        if (!NumberText::parseDecimal(value.toString(), number))
            return std::nullopt;
        return number;
    }
    return value.toDouble();
}

double TField::AsCurrency() const
{
    return NumberText::roundCurrency(AsFloat());
}

QString TField::DisplayText() const
{
    return displayTextOf(Value());
}

QString TField::EditText() const
{
    if (m_type == TFieldType::Currency && !IsNull()) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Two decimals and no group separator: 1234.5 shows as "1234,50" where the locale's
        // decimal separator is a comma.
        return locale.toString(AsFloat(), 'f', 2);
    }
    return AsString();
}

void TField::refuse(const QString &why) const
{
    // The message reads "table: field 'name': why".
    throw EFieldValueError(u"%1: field '%2': %3"_s.arg(m_table->TableName(), m_fieldName, why));
}

QVariant TField::parseText(const QString &text) const
{
    switch (m_type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc: {
        // Blank or whitespace-only text empties a number field.
        if (text.trimmed().isEmpty())
            return {};
        qint64 number = 0;
        if (!NumberText::parseInteger(text, number))
            refuse(u"'%1' is not a whole number"_s.arg(text));
        // convert applies the range check to the parsed number; since it is a qint64 and not a
        // string, it does not come back here.
        return convert(number);
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        if (text.trimmed().isEmpty())
            return {};
        double number = 0;
        if (!NumberText::parseDecimal(text, number))
            refuse(u"'%1' is not a number"_s.arg(text));
        // A number is kept in double precision: more digits would change silently.
        if (significantDigits(text) > 15)
            refuse(u"'%1' has more than 15 significant digits"_s.arg(text));
        return number;
    }
    case TFieldType::Blob:
        return text.isEmpty() ? QVariant() : QVariant(text.toUtf8());
    default:
        // String and Memo go through convert for the length check and the empty-to-null rule.
        return convert(text);
    }
}

QVariant TField::convert(const QVariant &value) const
{
    if (value.isNull())
        return {};
    switch (m_type) {
    case TFieldType::String: {
        const QString text = value.toString();
        // A size of 0 sets no length limit.
        if (m_size > 0 && text.size() > m_size)
            refuse(u"the text is longer than the field's %1 characters"_s.arg(m_size));
        // Empty text is stored as null, so IsNull is true after setting "".
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case TFieldType::Memo: {
        const QString text = value.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc: {
        if (value.typeId() == QMetaType::QString)
            return parseText(value.toString());
        bool ok = false;
        const double real = value.toDouble(&ok);
        // Fractions are refused, not truncated: 3.5 fails, and NaN and infinity fail too.
        if (!ok || !std::isfinite(real) || real != std::trunc(real))
            refuse(u"'%1' is not a whole number"_s.arg(value.toString()));
        const qint64 low = lowest();
        const qint64 high = highest();
        // Example: 40000 in a SmallInt is above 32767 and is refused.
        if (real < double(low) || real > double(high))
            refuse(u"%1 is outside the range %2 to %3"_s.arg(value.toString()).arg(low).arg(high));
        return qint64(real);
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        if (value.typeId() == QMetaType::QString)
            return parseText(value.toString());
        bool ok = false;
        const double real = value.toDouble(&ok);
        if (!ok || !std::isfinite(real))
            refuse(u"'%1' is not a number"_s.arg(value.toString()));
        return real;
    }
    case TFieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

qint64 TField::lowest() const
{
    // SmallInt has the 16-bit range; Integer and AutoInc have the range of int.
    return m_type == TFieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
}

qint64 TField::highest() const
{
    return m_type == TFieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
}

TField::Typed TField::readTyped(const QString &text) const
{
    using Fault = Typed::Fault;
    const bool whole = m_type == TFieldType::SmallInt || m_type == TFieldType::Integer ||
                       m_type == TFieldType::AutoInc;
    // Whole types are read as Whole, Currency as Amount and Float as Decimal.
    const NumberText::TypedNumber read = NumberText::readTyped(
        text, whole                            ? NumberText::TypedKind::Whole
              : m_type == TFieldType::Currency ? NumberText::TypedKind::Amount
                                               : NumberText::TypedKind::Decimal);
    switch (read.fault) {
    case NumberText::TypedNumber::Fault::NotANumber:
        return {Fault::NotANumber, {}};
    case NumberText::TypedNumber::Fault::NotWhole:
        return {Fault::NotWhole, {}};
    case NumberText::TypedNumber::Fault::TooManyDigits:
        return {Fault::TooManyDigits, {}};
    case NumberText::TypedNumber::Fault::None:
        break;
    }
    // Empty text gives no fault and a null value.
    if (read.empty)
        return {};
    if (!whole)
        return {Fault::None, read.value};
    // Only whole kinds are range-checked; a value that does not fit the reader's integer fails as
    // well.
    if (!read.wholeFits || read.wholeValue < lowest() || read.wholeValue > highest())
        return {Fault::OutOfRange, {}};
    return {Fault::None, read.wholeValue};
}

void TField::setValue(const QVariant &value)
{
    // AutoInc fields refuse every write, including Clear.
    if (ReadOnly())
        refuse(u"the field is read-only"_s);
    m_table->setFieldValue(*this, convert(value));
}

void TField::setAsString(const QString &text)
{
    if (ReadOnly())
        refuse(u"the field is read-only"_s);
    m_table->setFieldValue(*this, parseText(text));
}

void TField::setAsInteger(int value)
{
    setValue(qint64(value));
}

void TField::setAsFloat(double value)
{
    setValue(value);
}

void TField::setAsCurrency(double value)
{
    // The value is rounded before it is stored, with the same rounding AsCurrency applies when it
    // reads.
    setValue(NumberText::roundCurrency(value));
}

void TField::Clear()
{
    setValue(QVariant());
}
