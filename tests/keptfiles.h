#pragma once

#include "data/keptschema.h"
#include "tablefiles.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

// The kept file of saved lists as another version of the program leaves it, written and read
// through a connection of the suite's own.
namespace KeptFiles {

// Makes the file at `path` with a saved list of each name; false when it could not.
inline bool make(const QString &path, const QStringList &names)
{
    QString sql = KeptSchema::createStatement(KeptSchema::lists()) +
                  QStringLiteral("; PRAGMA user_version = %1;").arg(KeptSchema::kVersion);
    for (const QString &name : names)
        sql += QStringLiteral("INSERT INTO lists VALUES ('%1', '%2', 'søg', 'Land = ''Danmark''', "
                              "'IndexKatalog');")
                   .arg(name.toCaseFolded(), name);
    return TableFiles::runSql(path, sql).isEmpty();
}

// The names of the saved lists in the file, in the order of their key; one line saying why
// when the file cannot be read.
inline QStringList names(const QString &path)
{
    QStringList found;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM lists ORDER BY folded_name", -1, &stmt, nullptr) ==
            SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            found.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    } else {
        found.append(QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found;
}

} // namespace KeptFiles
