#pragma once

#include <QString>

#include <string>

// How the program writes and reads numbers: the field's display and edit texts, the
// totals, the stamp's total and the printed list, all with the user's regional settings.
namespace NumberText {
// General format: at most 15 significant digits, the locale's decimal separator, no grouping.
QString formatGeneral(double value);
// Strict parse of a number typed with the locale's decimal separator; false if it is none.
bool parseDecimal(const QString &text, double &value);
bool parseInteger(const QString &text, qint64 &value);

// A number as the user types it into an edit, in any form the program shows it, read with
// the user's regional settings (on a Danish system decimal comma, grouping point):
// - grouping is optional, but where it is used it is whole: "1.250,00", "1250,00";
// - an amount may carry the currency's sign before or after it ("1.250,00 kr.", "kr"), and
//   a negative one may stand in parentheses, as some regions show it;
// - with no decimal separator of the settings' own, a single point that cannot be their
//   grouping is a decimal point, as a number copied from elsewhere has it: "1250.5" and
//   "3.50" read 1250,5 and 3,5, but "1.250" is grouped and reads 1250;
// - a whole number takes no decimals and no exponent: "1.934" reads 1934, "19,0" and "19.5"
//   are refused;
// - the general format's exponents read as the program shows them ("1,5E20").
// An empty text reads as empty; a decimal with more than 15 significant digits is refused, as
// double precision would change it silently.
struct TypedNumber
{
    enum class Fault
    {
        None,
        NotANumber,
        NotWhole, // a number, but a whole one was asked for
        TooManyDigits,
    };
    Fault fault = Fault::None;
    bool empty = false;
    double value = 0;      // the number read
    qint64 wholeValue = 0; // a whole number read
    bool wholeFits = true; // false for a whole number beyond 64 bits
};
enum class TypedKind
{
    Whole,
    Decimal,
    Amount, // a decimal that may carry the currency's sign
};
TypedNumber readTyped(const QString &text, TypedKind kind);
// Rounds to four decimals with halves to even, as a currency value is held.
double roundCurrency(double value);
// |value| rounded half away from zero to `decimals` decimals from its 15 significant digits:
// the digits without sign or point, `integerDigits` of them before the point (no leading
// zeros, but at least one). For finite values.
struct RoundedDigits
{
    std::string digits;
    int integerDigits = 1;
    bool zero = true; // every digit 0
};
RoundedDigits roundedDigits(double value, int decimals);
// Fixed decimals with halves rounded away from zero, the integer part grouped in threes with
// the locale's separators, right-aligned in at least `width` characters: "%8.2n".
QString formatGrouped(double value, int decimals, int width);
} // namespace NumberText
