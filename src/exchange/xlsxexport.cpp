#include "xlsxexport.h"

#include "files/narrowname.h"
#include "files/replacefile.h"
#include "store/field.h"
#include "store/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace XlsxExport {

namespace {

// Number formats in the workbook's own notation, which a spreadsheet shows with the reader's
// decimal and grouping separators.
constexpr char kAmountFormat[] = "#,##0.00";
constexpr char kWholeFormat[] = "0";

// A workbook given up before it is closed (cancelled, or a write failed). The library closes
// a worksheet's scratch file only as it closes the workbook, and does not when it frees it:
// the file would stay open until the program ends, taking its room on the disk (and on
// Windows staying beside the export as tmp.XXXXXX).
struct WorkbookFree
{
    void operator()(lxw_workbook *workbook) const
    {
        lxw_worksheet *sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, workbook)
        {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
                sheet->file = nullptr;
            }
        }
        lxw_workbook_free(workbook);
    }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// The characters of the longest line of `text`.
qsizetype longestLine(QStringView text)
{
    qsizetype longest = 0;
    for (const QStringView line : text.tokenize(u'\n'))
        longest = std::max(longest, line.size());
    return longest;
}

// The characters a number takes when shown: its digits, a sign, and for an amount the
// grouping separators and two decimals. Counted rather than formatted, being asked of
// every number written.
qsizetype numberWidth(double value, bool isAmount)
{
    qsizetype digits = 1;
    for (double whole = std::abs(value); whole >= 10 && digits < 20; whole /= 10)
        ++digits;
    const qsizetype sign = value < 0 ? 1 : 0;
    return isAmount ? sign + digits + (digits - 1) / 3 + 3 : sign + digits;
}

// Whether the file holds a whole zip archive: its directory's end record closes the file and
// the directory ends where that record begins. A write that failed late, and that the library
// did not notice, leaves a file without it.
bool isWholeArchive(const QString &path)
{
    constexpr qint64 kEndRecord = 22;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEndRecord ||
        !file.seek(file.size() - kEndRecord))
        return false;
    const QByteArray end = file.read(kEndRecord);
    const auto number = [&](int at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | quint8(end.at(at + i));
        return qint64(value);
    };
    return end.size() == kEndRecord && end.startsWith("PK\x05\x06") &&
           number(16) + number(12) + kEndRecord == file.size();
}

} // namespace

int write(TTable &table, const QList<Export::Column> &columns, const QString &path,
          const Exchange::Progress &progress)
{
    const std::vector<const TField *> fields = Export::fieldsOf(table, columns);
    const auto refused = [&](const QString &reason) {
        throw Export::EExportError(
            u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(path), reason));
    };
    if (table.RecordCount() >= LXW_ROW_MAX)
        refused(u"a worksheet holds at most %1 rows"_s.arg(LXW_ROW_MAX));
    if (columns.size() > LXW_COL_MAX)
        refused(u"a worksheet holds at most %1 columns"_s.arg(LXW_COL_MAX));

    // Written beside the file under a name of its own, removed unless it takes the file's name.
    // The temporary file only finds the name and goes: on Windows it would keep the file open,
    // and an open file cannot take another name there.
    const QFileInfo target(path);
    QString partPath;
    {
        QTemporaryFile part(target.absoluteFilePath() + u".XXXXXX"_s);
        if (!part.open())
            Export::throwNotWritten(path, part.errorString(),
                                    part.error() == QFileDevice::ResourceError);
        part.setAutoRemove(false);
        partPath = part.fileName();
    }
    bool replaced = false;
    const auto removePart = qScopeGuard([&] {
        if (!replaced)
            QFile::remove(partPath);
    });
    // The library opens its files by char names, which on Windows cannot spell every letter:
    // it is given names it can open of the part and of the folder. Its own scratch files go
    // beside the part, where the room the workbook needs is.
    const QByteArray partName = Files::narrowName(partPath);
    QByteArray folder = Files::narrowName(target.absolutePath());
    if (partName.isEmpty() || folder.isEmpty())
        Export::throwNotWritten(path, u"the spreadsheet writer cannot reach a file of this name "
                                      u"here; name the file and its folders with the letters of "
                                      u"the system's language"_s);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    Workbook workbook(workbook_new_opt(partName.constData(), &options));
    lxw_worksheet *sheet = workbook ? workbook_add_worksheet(workbook.get(), nullptr) : nullptr;
    if (!sheet)
        Export::throwNotWritten(path, u"the worksheet's scratch file cannot be made"_s);
    const auto check = [&](lxw_error error) {
        if (error != LXW_NO_ERROR)
            refused(QString::fromUtf8(lxw_strerror(error)));
    };

    lxw_format *bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    lxw_format *amount = workbook_add_format(workbook.get());
    format_set_num_format(amount, kAmountFormat);
    lxw_format *whole = workbook_add_format(workbook.get());
    format_set_num_format(whole, kWholeFormat);

    // The longest text of each column, its title (a little wider, being bold) included.
    std::vector<double> widths(fields.size());
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const QString &title = columns.at(column).title;
        check(
            worksheet_write_string(sheet, 0, lxw_col_t(column), title.toUtf8().constData(), bold));
        widths[size_t(column)] = double(longestLine(title)) * 1.1;
    }
    worksheet_freeze_panes(sheet, 1, 0);

    const int count =
        Export::forEachRecord(table, fields, progress, [&](int row, const QList<QVariant> &values) {
            const auto cellRow = lxw_row_t(row + 1);
            for (size_t column = 0; column < fields.size(); ++column) {
                const QVariant &value = values[qsizetype(column)];
                if (value.isNull())
                    continue;
                const auto cellColumn = lxw_col_t(column);
                const TFieldType type = fields[column]->DataType();
                qsizetype width = 0;
                switch (type) {
                case TFieldType::SmallInt:
                case TFieldType::Integer:
                case TFieldType::AutoInc:
                case TFieldType::Currency:
                case TFieldType::Float:
                    // A number field holds numbers; should another program have stored a text
                    // there, it is written as the text it is rather than as a made-up 0.
                    if (const std::optional<double> number = TField::numberOf(value, type)) {
                        const bool isAmount =
                            type == TFieldType::Currency || type == TFieldType::Float;
                        check(worksheet_write_number(sheet, cellRow, cellColumn, *number,
                                                     isAmount ? amount : whole));
                        width = numberWidth(*number, isAmount);
                        break;
                    }
                    [[fallthrough]];
                case TFieldType::String:
                case TFieldType::Memo: {
                    const QString text = value.toString();
                    if (text.isEmpty())
                        break;
                    check(worksheet_write_string(sheet, cellRow, cellColumn,
                                                 text.toUtf8().constData(), nullptr));
                    width = longestLine(text);
                    break;
                }
                case TFieldType::Blob:
                    break;
                }
                widths[column] = std::max(widths[column], double(width));
            }
        });

    for (size_t column = 0; column < widths.size(); ++column)
        check(worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
                                   std::clamp(widths[column] + 1, 4.0, kWidestColumn), nullptr));
    // Closing writes the file and frees the workbook, whatever the outcome.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR)
        Export::throwNotWritten(path, QString::fromUtf8(lxw_strerror(closed)));
    if (!isWholeArchive(partPath))
        Export::throwNotWritten(path, u"the file is incomplete"_s);

    // The file gets the permissions of the one it replaces, or those of a new file.
    const QFileDevice::Permissions permissions =
        target.exists() ? QFile::permissions(path)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(partPath, permissions);
    const QString reason = Files::replaceFile(partPath, target.absoluteFilePath());
    if (!reason.isEmpty())
        Export::throwNotWritten(path, reason);
    replaced = true;
    return count;
}

} // namespace XlsxExport
