/*
 * Describes the kept-data SQLite file's three tables as function-local statics and turns a
 * description into its CREATE TABLE statement; tables() lists them in the order lists, unfinished,
 * captions.
 */
#include "keptschema.h"

#include "store/sqlitefile.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace KeptSchema {

const QString &fileName()
{
    static const QString name = u"Albumino.db"_s;
    return name;
}

const Table &lists()
{
    static const Table table{u"lists"_s,
                             {{u"folded_name"_s, u"TEXT"_s},
                              {u"name"_s, u"TEXT"_s},
                              {u"search"_s, u"TEXT"_s},
                              {u"conditions"_s, u"TEXT"_s},
                              {u"sort_order"_s, u"TEXT"_s}}};
    return table;
}

const Table &unfinished()
{
    static const Table table{u"unfinished"_s, {{u"id"_s, u"INTEGER"_s}, {u"step"_s, u"BLOB"_s}}};
    return table;
}

const Table &captions()
{
    static const Table table{u"captions"_s, {{u"picture"_s, u"TEXT"_s}, {u"caption"_s, u"TEXT"_s}}};
    return table;
}

const std::vector<const Table *> &tables()
{
    static const std::vector<const Table *> all{&lists(), &unfinished(), &captions()};
    return all;
}

// Every column is NOT NULL and the first also gets PRIMARY KEY, so captions gives picture TEXT NOT
// NULL PRIMARY KEY followed by caption TEXT NOT NULL, names passed through quoteIdentifier. A
// table needs at least one column, since first() is taken from the list.
QString createStatement(const Table &table)
{
    QStringList columns;
    for (const Column &column : table.columns)
        columns.append(quoteIdentifier(column.name) + u' ' + column.type + u" NOT NULL"_s);
    columns.first() += u" PRIMARY KEY"_s;
    return u"CREATE TABLE %1 (%2)"_s.arg(quoteIdentifier(table.name), columns.join(u", "_s));
}

} // namespace KeptSchema
