#pragma once

// A reader of Paradox tables, the files an older collection was kept in: "Tmb_Mark.DB" with
// its memo file "Tmb_Mark.MB" beside it. It only reads: the files are opened for reading,
// never locked or written.
//
// A table file starts with a header (record size, block size, record count, the block chain,
// the code page, the autoincrement counter) followed by the field descriptors and names.
// The records lie in fixed-size blocks chained from the header's first block. Numbers are
// stored big-endian with their sign bit turned, so that they sort as bytes; an all-zero
// field is empty. Memo and blob fields keep their first bytes in the record and the whole
// value in the memo file, addressed by offset and length.

#include "store/databaseerror.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Paradox {

// A table that cannot be read: the message names the file and says what is wrong.
class EParadoxError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

enum class FieldType : quint8
{
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// The name a type has in Paradox's own table structure dialog ("A", "S", "$", "M", ...).
QString typeName(FieldType type);

struct Field
{
    QString name;
    FieldType type;
    int size = 0;   // bytes in the record
    int offset = 0; // from the record's start
};

// Text in one of the code pages Paradox tables record: 437, 850, 865 (DOS) and 1252
// (Windows). Bytes below 128 are ASCII in all of them.
QString decode(QByteArrayView bytes, int codePage);
bool isKnownCodePage(int codePage);

class Table
{
public:
    // Reads the table file at `path` and, if there is one, the memo file of the same name
    // beside it (any letter case). Throws EParadoxError.
    static Table open(const QString &path);
    // A table from the bytes of its files; `name` is how messages call it.
    Table(QString name, QByteArray table, QByteArray memo);

    const QString &name() const { return m_name; }
    const QList<Field> &fields() const { return m_fields; }
    // The field of this name, ignoring letter case; -1 if there is none.
    int fieldIndex(const QString &name) const;
    int recordCount() const { return m_recordCount; }
    // The last number the table's autoincrement field gave out.
    qint64 autoIncrement() const { return m_autoIncrement; }
    int codePage() const { return m_codePage; }

    // Calls `record` with every record in the order of the block chain, its values in the
    // order of fields(): an empty field is a null QVariant; text is a QString; short, long
    // and autoincrement are int; money and number are double; logical is bool; dates and
    // times are QDate, QTime and QDateTime; blobs and bytes are QByteArray. A BCD field reads
    // as null. Throws EParadoxError when a block, record or memo does not read whole.
    void forEachRecord(const std::function<void(const QVariantList &)> &record) const;

private:
    [[noreturn]] void fail(const QString &what) const;
    void readHeader();
    QVariant value(const Field &field, const char *bytes) const;
    QByteArray memoData(const Field &field, const char *bytes) const;

    std::vector<std::shared_ptr<QFile>> m_mapped; // the files the bytes are mapped from
    QString m_name;
    QByteArray m_table;
    QByteArray m_memo;
    QList<Field> m_fields;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_firstBlock = 0;
    int m_recordCount = 0;
    qint64 m_autoIncrement = 0;
    int m_codePage = 0;
};

} // namespace Paradox
