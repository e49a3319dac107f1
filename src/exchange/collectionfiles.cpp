#include "collectionfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace Backup::Files {

void fail(const QString &message)
{
    throw EBackupError(message.toStdString());
}

Connection::Connection(const QString &path, int flags)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
        fail(u"%1: %2"_s.arg(QFileInfo(path).fileName(), error()));
    sqlite3_busy_timeout(m_db, 1500);
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

QString Connection::error() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"cannot be opened"_s;
}

QString Connection::value(const char *sql) const
{
    sqlite3_stmt *stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return result;
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

int recordCount(const Connection &file, const QString &fileName)
{
    const QByteArray sql =
        "SELECT COUNT(*) FROM \"" + QFileInfo(fileName).completeBaseName().toUtf8() + '"';
    bool ok = false;
    const int count = file.value(sql.constData()).toInt(&ok);
    if (!ok)
        fail(u"%1: the records cannot be counted (%2)"_s.arg(fileName, file.error()));
    return count;
}

void copyTable(const QString &source, const QString &target, const QString &fileName)
{
    Connection from(source, SQLITE_OPEN_READONLY);
    Connection to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        fail(u"%1 cannot be copied: %2"_s.arg(fileName, to.error()));
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        fail(
            u"%1 cannot be copied: %2"_s.arg(fileName, QString::fromUtf8(sqlite3_errstr(stepped))));
}

int checkedRecordCount(const QString &path, const QString &fileName)
{
    const Connection file(path, SQLITE_OPEN_READONLY);
    // The check reads every page and looks up every index entry: read through a memory map
    // rather than SQLite's small page cache, it takes a third of the time.
    file.value("PRAGMA mmap_size = 268435456");
    if (file.value("PRAGMA integrity_check") != u"ok"_s)
        fail(u"%1 does not read whole"_s.arg(fileName));
    return recordCount(file, fileName);
}

bool isStampPicture(const QString &name)
{
    static const QRegularExpression picture(u"^[0-9]+\\.jpg$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return picture.match(name).hasMatch();
}

void copyFile(const QFileInfo &source, const QString &target)
{
    // Read and written in pieces, so that a full disk is reported as such.
    QFile from(source.filePath());
    QFile to(target);
    const auto failed = [&](const QFile &file) {
        fail(u"%1 cannot be copied: %2"_s.arg(source.fileName(), file.errorString()));
    };
    if (!from.open(QIODevice::ReadOnly))
        failed(from);
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failed(to);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = from.read(piece.data(), piece.size());
        if (read < 0)
            failed(from);
        if (read == 0)
            break;
        // A short write says nothing; the next one says why.
        for (qint64 written = 0, wrote = 0; written < read; written += wrote)
            if ((wrote = to.write(piece.constData() + written, read - written)) <= 0)
                failed(to);
    }
    if (!to.flush())
        failed(to);
    to.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    to.close();
    if (to.error() != QFileDevice::NoError)
        failed(to);
}

Manifest readManifest(const QString &folder)
{
    QFile file(QDir(folder).filePath(QString::fromUtf16(kManifest)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Manifest manifest;
    Info &info = manifest.info;
    info.folder = folder;
    info.made = QDateTime::fromString(object.value(u"made"_s).toString(), Qt::ISODate);
    info.automatic = object.value(u"automatic"_s).toBool();
    info.stamps = object.value(u"stamps"_s).toInt();
    info.countries = object.value(u"countries"_s).toInt();
    info.pictures = object.value(u"pictures"_s).toInt();
    for (const QJsonValue &entry : object.value(u"files"_s).toArray())
        manifest.files.append({entry[u"name"_s].toString(), qint64(entry[u"size"_s].toDouble(-1))});
    return manifest;
}

void writeManifest(const QString &folder, const Manifest &manifest)
{
    QJsonArray files;
    for (const Manifest::File &file : manifest.files)
        files.append(QJsonObject{{u"name"_s, file.name}, {u"size"_s, file.size}});
    const Info &info = manifest.info;
    const QJsonObject object{{u"made"_s, info.made.toString(Qt::ISODateWithMs)},
                             {u"version"_s, QCoreApplication::applicationVersion()},
                             {u"automatic"_s, info.automatic},
                             {u"stamps"_s, info.stamps},
                             {u"countries"_s, info.countries},
                             {u"pictures"_s, info.pictures},
                             {u"files"_s, files}};
    QFile file(QDir(folder).filePath(QString::fromUtf16(kManifest)));
    const QByteArray bytes = QJsonDocument(object).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        fail(u"The backup's list of contents cannot be written"_s);
}

} // namespace Backup::Files
