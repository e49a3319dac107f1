#include "csvexport.h"

#include "store/field.h"
#include "store/table.h"

#include <QSaveFile>

#include <cmath>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace CsvExport {

namespace {

// Money and other numbers with two decimals, more where the value has them (up to four,
// the store's precision), no grouping.
QString numberText(double value, const QLocale &locale)
{
    QString text = locale.toString(value, 'f', 4);
    const QString point = locale.decimalPoint();
    const qsizetype decimals = text.indexOf(point);
    if (decimals >= 0) {
        qsizetype end = text.size();
        while (end > decimals + point.size() + 2 && text.at(end - 1) == u'0')
            --end;
        text.truncate(end);
    }
    return text;
}

QByteArray fieldText(const QVariant &value, TFieldType type, const QLocale &locale, QChar delimiter)
{
    if (value.isNull())
        return {};
    switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return QByteArray::number(value.toLongLong());
    case TFieldType::Currency:
    case TFieldType::Float:
        return quoted(numberText(value.toDouble(), locale), delimiter);
    case TFieldType::Blob:
        return {};
    case TFieldType::String:
    case TFieldType::Memo:
        break;
    }
    return textField(value.toString(), delimiter);
}

// Whether a spreadsheet would take the text for a formula, after any apostrophes it begins
// with (see textField).
bool beginsLikeAFormula(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == u'\'')
        ++first;
    if (first == text.size())
        return false;
    switch (text[first].unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray quoted(const QString &text, QChar delimiter)
{
    const bool plain = !text.contains(delimiter) && !text.contains(u'"') && !text.contains(u'\n') &&
                       !text.contains(u'\r');
    if (plain)
        return text.toUtf8();
    return '"' + QString(text).replace(u"\""_s, u"\"\""_s).toUtf8() + '"';
}

QByteArray textField(const QString &text, QChar delimiter)
{
    if (!beginsLikeAFormula(text))
        return quoted(text, delimiter);
    return "\"'" + QString(text).replace(u"\""_s, u"\"\""_s).toUtf8() + '"';
}

QString textFromField(const QString &field)
{
    if (field.startsWith(u'\'') && beginsLikeAFormula(QStringView(field).mid(1)))
        return field.mid(1);
    return field;
}

int write(TTable &table, const QList<Column> &columns, const QString &path,
          const QLocale &shownLocale, const Exchange::Progress &progress)
{
    QLocale locale = shownLocale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QChar delimiter = locale.decimalPoint() == u","_s ? u';' : u',';
    const std::vector<const TField *> fields = Export::fieldsOf(table, columns);

    QSaveFile file(path);
    const auto failed = [&] {
        Export::throwNotWritten(path, file.errorString(),
                                file.error() == QFileDevice::ResourceError);
    };
    // Unbuffered: a write the disk has no room for fails where it is made. Through Qt's
    // buffer, the last piece could be lost on a full disk and the export still succeed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failed();
    QByteArray lines = "\xEF\xBB\xBF";
    const auto endLine = [&](QByteArray &line) {
        line.chop(1); // the delimiter after the last field
        line.append("\r\n");
    };
    for (const Column &column : columns)
        lines += textField(column.title, delimiter) + delimiter.toLatin1();
    endLine(lines);

    const int count = Export::forEachRecord(
        table, fields, progress,
        [&](int, const QList<QVariant> &values) {
            for (size_t i = 0; i < fields.size(); ++i)
                lines += fieldText(values[qsizetype(i)], fields[i]->DataType(), locale, delimiter) +
                         delimiter.toLatin1();
            endLine(lines);
        },
        [&] {
            if (file.write(lines) != lines.size())
                failed();
            lines.clear();
        });
    if (!lines.isEmpty() && file.write(lines) != lines.size())
        failed();
    if (!file.commit())
        failed();
    return count;
}

} // namespace CsvExport
