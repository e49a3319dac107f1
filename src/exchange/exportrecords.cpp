#include "exportrecords.h"

#include "store/table.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

namespace Export {

namespace {

// Less room than this on the disk after a failed write: it is full.
constexpr qint64 kRoomLeft = 64 * 1024;

} // namespace

std::vector<const TField *> fieldsOf(const TTable &table, const QList<Column> &columns)
{
    std::vector<const TField *> fields;
    fields.reserve(columns.size());
    for (const Column &column : columns)
        fields.push_back(table.FieldByName(column.field));
    return fields;
}

int forEachRecord(TTable &table, const std::vector<const TField *> &fields,
                  const Exchange::Progress &progress,
                  const std::function<void(int row, const QList<QVariant> &values)> &record,
                  const std::function<void()> &written)
{
    constexpr int kStep = 1000;
    const int count = table.RecordCount();
    QList<QVariant> values(qsizetype(fields.size()));
    for (int row = 0; row < count; ++row) {
        for (size_t i = 0; i < fields.size(); ++i)
            values[qsizetype(i)] = table.valueAt(row, fields[i]->Index());
        record(row, values);
        if ((row + 1) % kStep == 0 || row + 1 == count) {
            if (written)
                written();
            Exchange::advance(progress, row + 1, count);
        }
    }
    return count;
}

void throwNotWritten(const QString &path, const QString &reason, bool resourceError)
{
    // A write that the disk has no room for may come back without a reason of its own.
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    const bool full = resourceError || (disk.isValid() && disk.bytesAvailable() < kRoomLeft);
    throw EExportError(u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(path),
                                                         full ? u"the disk is full"_s : reason));
}

} // namespace Export
