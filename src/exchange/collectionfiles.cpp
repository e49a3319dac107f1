#include "collectionfiles.h"

#include "data/collectionschema.h"
#include "store/databaseerror.h"
#include "store/sqlitefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace Backup::Files {

void fail(const QString &message)
{
    throw EBackupError(message);
}

namespace {

// The table engine's errors as the backup's own, which its callers tell apart.
template <typename Work> auto asBackupError(Work &&work)
{
    try {
        return work();
    } catch (const EBackupError &) {
        throw;
    } catch (const EDatabaseError &error) {
        fail(error.message());
    }
}

int recordCount(SqliteFile &file, const QString &fileName)
{
    try {
        Statement count(file, u"SELECT COUNT(*) FROM %1"_s.arg(
                                  quoteIdentifier(QFileInfo(fileName).completeBaseName())));
        if (count.step())
            return int(sqlite3_column_int64(count.handle(), 0));
    } catch (const EDatabaseError &) {
    }
    fail(u"%1: the records cannot be counted (%2)"_s.arg(
        fileName, QString::fromUtf8(sqlite3_errmsg(file.handle()))));
}

} // namespace

TemporaryFolder::~TemporaryFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

int recordCount(const QString &path, const QString &fileName)
{
    return asBackupError(
        [&] { return recordCount(*SqliteFile::openReadOnly(path, fileName), fileName); });
}

void copyTable(const QString &source, const QString &target, const QString &fileName)
{
    asBackupError([&] {
        const std::shared_ptr<SqliteFile> from = SqliteFile::openReadOnly(source, fileName);
        const std::shared_ptr<SqliteFile> to = SqliteFile::create(target, fileName);
        sqlite3_backup *backup = sqlite3_backup_init(to->handle(), "main", from->handle(), "main");
        if (!backup)
            fail(u"%1 cannot be copied: %2"_s.arg(fileName,
                                                  QString::fromUtf8(sqlite3_errmsg(to->handle()))));
        const int stepped = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            fail(u"%1 cannot be copied: %2"_s.arg(fileName,
                                                  QString::fromUtf8(sqlite3_errstr(stepped))));
    });
}

int checkedRecordCount(const QString &path, const QString &fileName)
{
    try {
        const std::shared_ptr<SqliteFile> file = SqliteFile::openReadOnly(path, fileName);
        // The check reads every page and looks up every index entry: read through a memory
        // map rather than SQLite's small page cache, it takes a third of the time.
        file->execute("PRAGMA mmap_size = 268435456");
        Statement check(*file, u"PRAGMA integrity_check"_s);
        if (check.step() && check.text(0) == u"ok"_s)
            return recordCount(*file, fileName);
    } catch (const EBackupError &) {
        throw;
    } catch (const EDatabaseError &) {
    }
    fail(u"%1 does not read whole"_s.arg(fileName));
}

void checkOwnSchema(const QString &path, const QString &fileName)
{
    const TTableDef *definition = nullptr;
    for (const TTableDef *table : CollectionSchema::all())
        if (table->fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            definition = table;
    const QString table = QFileInfo(fileName).completeBaseName();
    const auto foreign = [&](const QString &what) {
        fail(u"%1 is not a table file of this program: %2"_s.arg(fileName, what));
    };
    if (!definition)
        foreign(u"unknown file"_s);
    asBackupError([&] {
        const std::shared_ptr<SqliteFile> file = SqliteFile::openReadOnly(path, fileName);
        QStringList indexes;
        for (const TIndexDef &index : definition->indexes)
            indexes.append(index.name.toLower());
        // Only the table, its own indexes and what SQLite keeps for them: no trigger, no
        // view, no other table.
        Statement objects(*file, u"SELECT type, name, tbl_name FROM sqlite_schema"_s);
        bool found = false;
        while (objects.step()) {
            const QString type = objects.text(0);
            const QString name = objects.text(1);
            const bool ours =
                (type == u"table"_s &&
                 (name.compare(table, Qt::CaseInsensitive) == 0 || name == u"sqlite_sequence"_s ||
                  name.startsWith(u"sqlite_stat"_s))) ||
                (type == u"index"_s && objects.text(2).compare(table, Qt::CaseInsensitive) == 0 &&
                 (indexes.contains(name.toLower()) || name.startsWith(u"sqlite_autoindex_"_s)));
            if (!ours)
                foreign(u"%1 \"%2\""_s.arg(type, name));
            found = found || (type == u"table"_s && name.compare(table, Qt::CaseInsensitive) == 0);
        }
        if (!found)
            foreign(u"no table %1"_s.arg(table));
        // The fields in their order, each of its type.
        Statement columns(*file, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(table)));
        std::size_t column = 0;
        while (columns.step()) {
            if (column >= definition->fields.size()) {
                foreign(u"an extra field \"%1\""_s.arg(columns.text(1)));
                break;
            }
            const TFieldDef &field = definition->fields[column++];
            const bool key = sqlite3_column_int(columns.handle(), 5) > 0;
            QString declared = columns.text(2);
            if (field.type == TFieldType::AutoInc && key)
                declared = columnType(TFieldType::AutoInc, 0);
            if (columns.text(1).compare(field.name, Qt::CaseInsensitive) != 0 ||
                declared.compare(columnType(field.type, field.size), Qt::CaseInsensitive) != 0)
                foreign(u"the field \"%1\" %2"_s.arg(columns.text(1), columns.text(2)));
        }
        if (column < definition->fields.size())
            foreign(u"the field \"%1\" is missing"_s.arg(definition->fields[column].name));
    });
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
