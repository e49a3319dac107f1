#include "numbertext.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace NumberText {

QString formatGeneral(double value)
{
    if (value == 0)
        return u"0"_s;
    QString text = QString::number(value, 'g', 15);
    const QString point = QLocale().decimalPoint();
    if (point != u".")
        text.replace(u'.', point);
    text.replace(u"e+"_s, u"E"_s);
    text.replace(u"e-"_s, u"E-"_s);
    return text;
}

bool parseDecimal(const QString &text, double &value)
{
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return false;
    const QString point = QLocale().decimalPoint();
    if (point != u".") {
        if (plain.contains(u'.'))
            return false;
        plain.replace(point, u"."_s);
    }
    // Only sign, digits, one decimal point and an exponent; no grouping, no hex, no "inf".
    qsizetype i = 0;
    if (i < plain.size() && (plain[i] == u'-' || plain[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (i < plain.size() && plain[i].isDigit() && plain[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < plain.size() && plain[i] == u'.') {
        ++i;
        while (i < plain.size() && plain[i].isDigit() && plain[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < plain.size() && (plain[i] == u'e' || plain[i] == u'E')) {
        ++i;
        if (i < plain.size() && (plain[i] == u'-' || plain[i] == u'+'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < plain.size() && plain[i].isDigit() && plain[i].unicode() < 128) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != plain.size())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(value);
}

bool parseInteger(const QString &text, qint64 &value)
{
    const QString plain = text.trimmed();
    qsizetype i = 0;
    if (i < plain.size() && (plain[i] == u'-' || plain[i] == u'+'))
        ++i;
    if (i == plain.size())
        return false;
    for (qsizetype j = i; j < plain.size(); ++j)
        if (!plain[j].isDigit() || plain[j].unicode() >= 128)
            return false;
    bool ok = false;
    value = plain.toLongLong(&ok);
    return ok;
}

double roundCurrency(double value)
{
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return std::nearbyint(value * 10000.0) / 10000.0;
}

RoundedDigits roundedDigits(double value, int decimals)
{
    // Most amounts are far from a half at their last decimal. Below 10^12 in units of that
    // decimal, the value read to 15 digits lies within 10^-3 units of it, and the product
    // below within 10^-4, so both round to the same whole number; only near a half do the
    // 15 digits decide.
    constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (decimals >= 0 && decimals < int(std::size(kPowersOfTen))) {
        const double scaled = std::abs(value) * kPowersOfTen[decimals];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (scaled < 1e12 && std::abs(fraction - 0.5) > 1e-3) {
            const quint64 units = quint64(whole) + (fraction > 0.5 ? 1 : 0);
            char buffer[24];
            const char *end = std::to_chars(buffer, buffer + sizeof buffer, units).ptr;
            RoundedDigits rounded;
            const int written = int(end - buffer);
            if (written <= decimals)
                rounded.digits.assign(size_t(decimals + 1 - written), '0');
            rounded.digits.append(buffer, size_t(written));
            rounded.integerDigits = int(rounded.digits.size()) - decimals;
            rounded.zero = units == 0;
            return rounded;
        }
    }
    // The digits as the value reads (15 significant), so that the stored 1.005, a hair
    // below 1.005 in binary, rounds up as a reader expects. to_chars writes what printf's
    // "%.14e" writes, several times faster.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                       std::chars_format::scientific, 14);
    const char *exponent = std::find(buffer, written.ptr, 'e');
    int integerDigits = 1;
    std::from_chars(exponent + (exponent[1] == '+' ? 2 : 1), written.ptr, integerDigits);
    integerDigits += 1;

    RoundedDigits rounded;
    std::string &digits = rounded.digits;
    if (integerDigits < 1) {
        digits.assign(size_t(1 - integerDigits), '0');
        integerDigits = 1;
    }
    digits += buffer[0];
    digits.append(buffer + 2, 14);
    const size_t kept = size_t(integerDigits + std::max(0, decimals));
    if (digits.size() <= kept)
        digits.append(kept + 1 - digits.size(), '0');
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    for (size_t i = kept; roundUp && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++integerDigits;
            }
            continue;
        }
        ++digits[i];
        break;
    }
    // No leading zeros, but one before the point.
    size_t leading = 0;
    while (integerDigits - int(leading) > 1 && digits[leading] == '0')
        ++leading;
    digits.erase(0, leading);
    rounded.integerDigits = integerDigits - int(leading);
    rounded.zero = digits.find_first_not_of('0') == std::string::npos;
    return rounded;
}

QString formatGrouped(double value, int decimals, int width)
{
    if (!std::isfinite(value))
        return QString::number(value).rightJustified(width);
    const RoundedDigits rounded = roundedDigits(value, decimals);
    const QLocale locale;
    const QString group = locale.groupSeparator();
    QString text;
    text.reserve(qsizetype(rounded.digits.size()) * 2 + 2);
    // A value that rounds to nothing shows no sign.
    if (value < 0 && !rounded.zero)
        text += u'-';
    for (int i = 0; i < rounded.integerDigits; ++i) {
        if (i > 0 && (rounded.integerDigits - i) % 3 == 0)
            text += group;
        text += QLatin1Char(rounded.digits[size_t(i)]);
    }
    if (decimals > 0)
        text += locale.decimalPoint() +
                QLatin1StringView(rounded.digits.data() + rounded.integerDigits,
                                  qsizetype(rounded.digits.size()) - rounded.integerDigits);
    return text.rightJustified(width);
}

} // namespace NumberText
