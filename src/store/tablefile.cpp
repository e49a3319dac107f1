/*
 * Builds table files and maps field types to declared column types and back. createTableFile opens
 * a write transaction on a new file. Inside it, the function creates the table, named after the
 * file's stem, then its indexes, then inserts the starting rows through one reused insert
 * statement, and commits. updateIndexes opens an existing file and reads each index's columns. It
 * writes only when some index differs from the definition, dropping and remaking those indexes in
 * one transaction. columnType and fieldTypeOfColumn are the two directions of one mapping; the
 * second also reads looser declared type names.
 */
#include "tablefile.h"

#include "databaseerror.h"
#include "sqlitefile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString columnDeclaration(const TFieldDef &field)
{
    return quoteIdentifier(field.name) + u' ' + columnType(field.type, field.size);
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(u", "_s);
}

void createIndex(SqliteFile &file, const QString &table, const TIndexDef &index)
{
    // The caller passes the table name already quoted; the index name and each field are quoted
    // here.
    Statement(file, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoteIdentifier(index.name), table,
                                                        quotedList(index.fields)))
        .step();
}

} // namespace

QString columnType(TFieldType type, int size)
{
    switch (type) {
    case TFieldType::String:
        return u"VARCHAR(%1)"_s.arg(size);
    case TFieldType::SmallInt:
        return u"SMALLINT"_s;
    case TFieldType::Integer:
        return u"INTEGER"_s;
    case TFieldType::AutoInc:
        // AUTOINCREMENT: a number is never given twice, so a new stamp never inherits the
        // picture file of a deleted one.
        return u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case TFieldType::Float:
        return u"REAL"_s;
    case TFieldType::Currency:
        return u"MONEY"_s;
    case TFieldType::Memo:
        return u"TEXT"_s;
    case TFieldType::Blob:
        return u"BLOB"_s;
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

TFieldType fieldTypeOfColumn(const QString &declared, bool rowidAlias, int &size)
{
    const QString type = declared.trimmed().toUpper();
    // Cleared first, so only the String path leaves a non-zero size.
    size = 0;
    // Tested before the text, which would otherwise map the column to Integer through the INT test
    // below.
    if (rowidAlias)
        return TFieldType::AutoInc;
    const qsizetype open = type.indexOf(u'(');
    if (open > 0 && (type.startsWith(u"VARCHAR"_s) || type.startsWith(u"CHAR"_s) ||
                     type.startsWith(u"NVARCHAR"_s))) {
        // "VARCHAR(40)": open is 7 and ')' is at 10, so mid(8, 2) gives "40". A length that is not
        // a number gives 0.
        size = type.mid(open + 1, type.indexOf(u')') - open - 1).trimmed().toInt();
        return TFieldType::String;
    }
    // Must come before the INT substring test, which would catch SMALLINT as Integer.
    if (type == u"SMALLINT"_s)
        return TFieldType::SmallInt;
    if (type.contains(u"INT"_s))
        return TFieldType::Integer;
    if (type == u"MONEY"_s || type == u"CURRENCY"_s)
        return TFieldType::Currency;
    if (type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s) ||
        type.startsWith(u"NUMERIC"_s) || type.startsWith(u"DECIMAL"_s))
        return TFieldType::Float;
    if (type == u"BLOB"_s)
        return TFieldType::Blob;
    return TFieldType::Memo; // TEXT and anything else holds text of any length
}

void createTableFile(const QString &folder, const TTableDef &definition)
{
    const QString path = QDir(folder).filePath(definition.fileName);
    // completeBaseName drops only the last suffix, so "a.b.DB" names the table "a.b".
    const QString table = quoteIdentifier(QFileInfo(definition.fileName).completeBaseName());
    auto file = SqliteFile::create(path, definition.fileName);
    WriteTransaction transaction(*file);
    QStringList columns;
    QStringList names;
    for (const TFieldDef &field : definition.fields) {
        columns.append(columnDeclaration(field));
        names.append(field.name);
    }
    // An AutoInc field declares its key inline through columnType, so this clause is only for text
    // keys.
    if (!definition.primaryKey.isEmpty())
        columns.append(u"PRIMARY KEY (%1)"_s.arg(quotedList(definition.primaryKey)));
    Statement(*file, u"CREATE TABLE %1 (%2)"_s.arg(table, columns.join(u", "_s))).step();
    for (const TIndexDef &index : definition.indexes)
        createIndex(*file, table, index);
    if (!definition.records.empty()) {
        // Prepared once, with one "?" per field in definition order, so every record lists its
        // values in that order. Three fields give "?, ?, ?".
        Statement insert(
            *file, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                       table, quotedList(names), QStringList(names.size(), u"?"_s).join(u", "_s)));
        for (const std::vector<QVariant> &record : definition.records) {
            insert.bindAll(record);
            insert.step();
            // Reset lets the same prepared statement run again for the next record.
            insert.reset();
        }
    }
    transaction.commit();
}

void updateIndexes(const QString &folder, const TTableDef &definition)
{
    // With no indexes defined, the file is not even opened.
    if (definition.indexes.empty())
        return;
    const QString path = QDir(folder).filePath(definition.fileName);
    const QString table = quoteIdentifier(QFileInfo(definition.fileName).completeBaseName());
    auto file = SqliteFile::open(path, definition.fileName);
    std::vector<const TIndexDef *> outdated;
    for (const TIndexDef &index : definition.indexes) {
        // index_info yields one row per indexed column, with its name in column 2. A missing index
        // yields no rows, so it compares as different and is remade.
        Statement info(*file, u"PRAGMA index_info(%1)"_s.arg(quoteIdentifier(index.name)));
        QStringList fields;
        while (info.step())
            fields.append(info.text(2));
        // The comparison is case-insensitive but keeps order: "A,B" matches "a,b", while "B,A"
        // does not.
        if (fields.join(u',').compare(index.fields.join(u','), Qt::CaseInsensitive) != 0)
            outdated.push_back(&index);
    }
    if (outdated.empty())
        return;
    WriteTransaction transaction(*file);
    for (const TIndexDef *index : outdated) {
        // IF EXISTS, because an index counted as outdated may be one that does not exist.
        Statement(*file, u"DROP INDEX IF EXISTS %1"_s.arg(quoteIdentifier(index->name))).step();
        createIndex(*file, table, *index);
    }
    transaction.commit();
}
