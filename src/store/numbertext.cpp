#include "numbertext.h"

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QStringView>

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

namespace {

bool isAsciiDigits(QStringView text)
{
    for (const QChar character : text)
        if (character < u'0' || character > u'9')
            return false;
    return true;
}

// Digits grouped in threes: one to three digits without a leading zero, then one or more
// groups of exactly three, each after the separator.
bool isGrouped(QStringView text, QStringView separator)
{
    const QList<QStringView> groups = text.split(separator);
    if (groups.size() < 2 || groups.first().isEmpty() || groups.first().size() > 3 ||
        groups.first().front() == u'0')
        return false;
    for (const QStringView group : groups)
        if (!isAsciiDigits(group) || (group.data() != groups.first().data() && group.size() != 3))
            return false;
    return true;
}

// Takes `prefix` (ignoring letter case) from the front of `text`, and the blanks after it.
bool takeFront(QString &text, const QString &prefix)
{
    if (prefix.isEmpty() || !text.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    text = text.mid(prefix.size()).trimmed();
    return true;
}

bool takeBack(QString &text, const QString &suffix)
{
    if (suffix.isEmpty() || !text.endsWith(suffix, Qt::CaseInsensitive))
        return false;
    text.chop(suffix.size());
    text = text.trimmed();
    return true;
}

// A sign in front: the plain minus, the typographic one, or the settings' own.
bool takeSign(QString &text, const QLocale &locale, bool &negative)
{
    for (const QString &minus : {u"-"_s, u"\u2212"_s, locale.negativeSign()})
        if (takeFront(text, minus)) {
            negative = true;
            return true;
        }
    for (const QString &plus : {u"+"_s, locale.positiveSign()})
        if (takeFront(text, plus))
            return true;
    return false;
}

// The currency's sign, its form without a closing point ("kr." typed as "kr"), or its code.
bool takeCurrency(QString &text, const QLocale &locale)
{
    QStringList signs{locale.currencySymbol(QLocale::CurrencySymbol),
                      locale.currencySymbol(QLocale::CurrencyIsoCode)};
    if (signs.first().endsWith(u'.'))
        signs.append(signs.first().chopped(1));
    for (const QString &sign : signs)
        if (takeFront(text, sign) || takeBack(text, sign))
            return true;
    return false;
}

} // namespace

TypedNumber readTyped(const QString &text, TypedKind kind)
{
    using Fault = TypedNumber::Fault;
    TypedNumber read;
    QString body = text.trimmed();
    if (body.isEmpty()) {
        read.empty = true;
        return read;
    }
    read.fault = Fault::NotANumber;
    const QLocale locale;
    bool negative = false;
    if (kind == TypedKind::Amount && body.startsWith(u'(') && body.endsWith(u')')) {
        body = body.mid(1, body.size() - 2).trimmed();
        negative = true;
        if (takeSign(body, locale, negative))
            return read;
        takeCurrency(body, locale);
    } else {
        const bool hasSign = takeSign(body, locale, negative);
        if (kind == TypedKind::Amount && takeCurrency(body, locale) && !hasSign)
            takeSign(body, locale, negative);
    }

    QString mantissa = body;
    QString exponent;
    if (kind != TypedKind::Whole) {
        const qsizetype e = std::max(body.indexOf(u'e'), body.indexOf(u'E'));
        if (e >= 0) {
            mantissa = body.left(e);
            exponent = body.mid(e + 1);
            const QStringView digits = QStringView(exponent).mid(
                exponent.startsWith(u'-') || exponent.startsWith(u'+') ? 1 : 0);
            if (digits.isEmpty() || !isAsciiDigits(digits))
                return read;
        }
    }

    const QString point = locale.decimalPoint();
    QString group = locale.groupSeparator();
    // Where the settings group with a blank, any blank the user types is one.
    if (group.size() == 1 && group.front().isSpace()) {
        for (QChar &character : mantissa)
            if (character.isSpace())
                character = group.front();
    }
    if (group == point)
        group.clear();
    QString whole = mantissa;
    QString fraction;
    bool hasFraction = false;
    if (mantissa.count(point) > 1)
        return read;
    qsizetype at = mantissa.indexOf(point);
    qsizetype separator = point.size();
    if (at < 0 && point != u"." && mantissa.count(u'.') == 1 &&
        !(group == u"." && isGrouped(mantissa, group))) {
        // A point that the settings cannot read as grouping is a decimal point.
        at = mantissa.indexOf(u'.');
        separator = 1;
    }
    if (at >= 0) {
        whole = mantissa.left(at);
        fraction = mantissa.mid(at + separator);
        hasFraction = true;
    }
    if (!group.isEmpty() && whole.contains(group)) {
        if (!isGrouped(whole, group))
            return read;
        whole.remove(group);
    }
    if (!isAsciiDigits(whole) || !isAsciiDigits(fraction) || whole.size() + fraction.size() == 0)
        return read;
    if (kind == TypedKind::Whole && hasFraction) {
        read.fault = Fault::NotWhole;
        return read;
    }

    if (kind == TypedKind::Whole) {
        bool fits = false;
        const qint64 magnitude = whole.toLongLong(&fits);
        read.fault = Fault::None;
        read.wholeFits = fits;
        read.wholeValue = fits ? (negative ? -magnitude : magnitude) : 0;
        read.value = double(read.wholeValue);
        return read;
    }

    // The significant digits: none of the leading zeros, none of the zeros ending a fraction.
    const QString digits = whole + fraction;
    qsizetype end = digits.size();
    while (end > whole.size() && digits[end - 1] == u'0')
        --end;
    qsizetype start = 0;
    while (start < end && digits[start] == u'0')
        ++start;
    if (end - start > 15) {
        read.fault = Fault::TooManyDigits;
        return read;
    }

    const QString plain = (negative ? u"-"_s : QString()) + (whole.isEmpty() ? u"0"_s : whole) +
                          u'.' + (fraction.isEmpty() ? u"0"_s : fraction) +
                          (exponent.isEmpty() ? QString() : u'e' + exponent);
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return read;
    read.fault = Fault::None;
    read.value = value == 0 ? 0.0 : value; // no negative zero
    return read;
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
