#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// What the suites do to table files from outside the program: run SQL through a connection
// of their own, take a file's digest, and damage a file in the ways a collector's disk can.
namespace TableFiles {

// The error text, empty when the SQL ran.
inline QString runSql(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QString error;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        char *message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? QString::fromUtf8(message) : QStringLiteral("failed");
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

inline QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every record of the file's table in key order, field by field with each field's type: two
// files with the same contents hold the same collection, whatever their pages look like.
inline QStringList contents(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql =
        "SELECT * FROM \"" + QFileInfo(path).completeBaseName().toUtf8() + "\" ORDER BY rowid";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields;
            for (int column = 0; column < sqlite3_column_count(stmt); ++column)
                fields.append(QString::number(sqlite3_column_type(stmt, column)) + u':' +
                              QString::fromUtf8(reinterpret_cast<const char *>(
                                  sqlite3_column_text(stmt, column))));
            rows.append(fields.join(u'|'));
        }
    } else {
        rows.append(QStringLiteral("unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        digests.insert(name, digest(QDir(folder).filePath(name)));
    return digests;
}

// "remove", "empty", "truncate" (half of it), "random" (the same noise every time), "drop
// COLUMN" of the file's table, or "page TEXT": the page that holds TEXT no longer reads as a
// page of the table, while the others do. False when the damage could not be done.
inline bool damage(const QString &path, const QString &how)
{
    QFile file(path);
    if (how.startsWith(QLatin1String("page "))) {
        if (!file.open(QIODevice::ReadWrite))
            return false;
        const QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(how.mid(5).toUtf8());
        if (bytes.size() < 100 || at < 0)
            return false;
        // The page size is a big-endian number at 16 in the file's header; 1 stands for 65536.
        const int size = (quint8(bytes[16]) << 8 | quint8(bytes[17])) == 1
                             ? 65536
                             : quint8(bytes[16]) << 8 | quint8(bytes[17]);
        // A page's first byte tells what kind of page it is: none is 0.
        const qint64 page = at / size * size;
        return page > 0 && file.seek(page) && file.write(QByteArray(1, '\0')) == 1;
    }
    if (how == QLatin1String("remove"))
        return file.remove();
    if (how == QLatin1String("empty"))
        return file.resize(0);
    if (how == QLatin1String("truncate"))
        return file.resize(file.size() / 2);
    if (how == QLatin1String("random")) {
        QByteArray noise(64 * 1024, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        return file.open(QIODevice::WriteOnly) && file.write(noise) == noise.size();
    }
    if (how.startsWith(QLatin1String("drop "))) {
        const QString table = QFileInfo(path).completeBaseName();
        return runSql(path, QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"")
                                .arg(table, how.section(u' ', 1)))
            .isEmpty();
    }
    return false;
}

// Holds a file's exclusive lock, as another program in the middle of writing it does: no
// connection reads or writes the file until it is released.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
    }
    ~ExclusiveLock()
    {
        release();
        sqlite3_close(m_db);
    }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    // The error text, empty when the lock is held.
    QString take()
    {
        if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_db));
        m_held = true;
        return {};
    }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

} // namespace TableFiles
