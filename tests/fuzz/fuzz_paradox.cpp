// libFuzzer entry for the Paradox table reader. The first four bytes say how many of the
// following bytes are the table file; the rest is its memo file. A table either reads or is
// refused with EParadoxError; every value it reads must be of a type the reader promises.

#include "exchange/paradoxtable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t tableSize = 0;
    std::memcpy(&tableSize, data, 4);
    data += 4;
    size -= 4;
    tableSize = uint32_t(std::min<size_t>(tableSize, size));
    const QByteArray table(reinterpret_cast<const char *>(data), qsizetype(tableSize));
    const QByteArray memo(reinterpret_cast<const char *>(data + tableSize),
                          qsizetype(size - tableSize));
    try {
        const Paradox::Table reader(QStringLiteral("Tmb_Mark.DB"), table, memo);
        const QList<Paradox::Field> &fields = reader.fields();
        check(!fields.isEmpty());
        for (const Paradox::Field &field : fields)
            check(reader.fieldIndex(field.name) >= 0);
        int records = 0;
        reader.forEachRecord([&](const QVariantList &values) {
            check(values.size() == fields.size());
            for (const QVariant &value : values) {
                if (value.isNull())
                    continue;
                const int type = value.typeId();
                check(type == QMetaType::QString || type == QMetaType::Int ||
                      type == QMetaType::Double || type == QMetaType::Bool ||
                      type == QMetaType::QDate || type == QMetaType::QTime ||
                      type == QMetaType::QDateTime || type == QMetaType::QByteArray);
            }
            ++records;
        });
        check(records == reader.recordCount());
    } catch (const Paradox::EParadoxError &) {
    }
    return 0;
}
