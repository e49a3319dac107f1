/*
 * Implements the work that backup and restore share: copying a table file through SQLite's online
 * backup, checking that a table file or the kept file has exactly the shape this program gives it
 * and reads whole, counting records, copying plain files with their modification time, and reading
 * and writing the manifest. Every failure leaves through fail() as an EBackupError, and
 * asBackupError turns the table engine's own errors into one, so callers meet a single error type
 * whose message names the file. TemporaryFolder removes a half-written folder unless release() is
 * called once the work has succeeded. A check given stillWanted can be interrupted, and then
 * throws Exchange::Cancelled instead of a read failure.
 */
#include "collectionfiles.h"

#include "data/collectionschema.h"
#include "data/keptschema.h"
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

#include <cmath>
#include <filesystem>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace Backup::Files {

// Declared [[noreturn]]: the `foreign` and `failed` lambdas and the end of recordCount rely on it
// never coming back.
void fail(const QString &message)
{
    throw EBackupError(message);
}

namespace {

// The table engine's errors as the backup's own, which its callers tell apart.
template <typename Work> auto asBackupError(Work &&work)
{
    // The work's result is passed on as it is; an EBackupError keeps its own message, and any
    // other EDatabaseError is rethrown with the same message as an EBackupError, so no return is
    // needed after the catch.
    try {
        return work();
    } catch (const EBackupError &) {
        throw;
    } catch (const EDatabaseError &error) {
        fail(error.message());
    }
}

// Counts the rows of the table named after the file: "Tmb_Mark.DB" gives table Tmb_Mark, since
// completeBaseName drops only the last suffix. A failed statement, or one that yields no row, ends
// in fail() with SQLite's last message for the connection.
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

// An empty path means release() was called, and then nothing is removed.
TemporaryFolder::~TemporaryFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

int recordCount(const QString &path, const QString &fileName)
{
    // The connection that openReadOnly returns lives until the whole expression ends, so it stays
    // open while the records are counted.
    return asBackupError(
        [&] { return recordCount(*SqliteFile::openReadOnly(path, fileName), fileName); });
}

void copyTable(const QString &source, const QString &target, const QString &fileName)
{
    asBackupError([&] {
        const std::shared_ptr<SqliteFile> from = SqliteFile::openReadOnly(source, fileName);
        const std::shared_ptr<SqliteFile> to = SqliteFile::create(target, fileName);
        // Both the source and the target are the "main" database of their connections; a null
        // handle means the copy could not start, and the reason is on the target connection.
        sqlite3_backup *backup = sqlite3_backup_init(to->handle(), "main", from->handle(), "main");
        if (!backup)
            fail(u"%1 cannot be copied: %2"_s.arg(fileName,
                                                  QString::fromUtf8(sqlite3_errmsg(to->handle()))));
        // With -1 every page is copied in a single step. The handle is finished before the result
        // is tested, so it is released on failure too.
        const int stepped = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            fail(u"%1 cannot be copied: %2"_s.arg(fileName,
                                                  QString::fromUtf8(sqlite3_errstr(stepped))));
    });
}

namespace {

// SQLite asks between steps of its work whether to go on.
int stopUnlessWanted(void *wanted)
{
    // The pointer is the `ask` wrapper set up in checkedRecordCount; a nonzero return makes SQLite
    // interrupt the running statement.
    const auto &stillWanted = *static_cast<const std::function<bool()> *>(wanted);
    return stillWanted() ? 0 : 1;
}

} // namespace

int checkedRecordCount(const QString &path, const QString &fileName,
                       const std::function<bool()> &stillWanted)
{
    // `ask` latches: once stillWanted has said no, stopped stays true and stillWanted is not asked
    // again. The interrupted statement then fails as an EDatabaseError, or as an EBackupError from
    // recordCount, and either one becomes Cancelled below.
    bool stopped = false;
    const std::function<bool()> ask = [&] {
        stopped = stopped || !stillWanted();
        return !stopped;
    };
    try {
        const std::shared_ptr<SqliteFile> file = SqliteFile::openReadOnly(path, fileName);
        // A check of a large file takes seconds: between its steps the user may stop it.
        if (stillWanted)
            sqlite3_progress_handler(file->handle(), 100000, stopUnlessWanted,
                                     const_cast<std::function<bool()> *>(&ask));
        // The check reads every page and looks up every index entry: read through a memory
        // map rather than SQLite's small page cache, it takes a third of the time.
        file->execute("PRAGMA mmap_size = 268435456");
        Statement check(*file, u"PRAGMA integrity_check"_s);
        // The check yields one row "ok" when it finds nothing wrong, and otherwise rows describing
        // the faults, so any other first row counts as a damaged file.
        if (check.step() && check.text(0) == u"ok"_s)
            return recordCount(*file, fileName);
    } catch (const EBackupError &) {
        if (stopped)
            throw Exchange::Cancelled();
        throw;
    } catch (const EDatabaseError &) {
    }
    if (stopped)
        throw Exchange::Cancelled();
    fail(u"%1 does not read whole"_s.arg(fileName));
}

// The definition is matched by file name without regard to case; fail() never returns, so
// `definition` is not null past the test below.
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
            // Accepted are the table named after the file, sqlite_sequence (made for
            // AUTOINCREMENT), the sqlite_stat tables (from ANALYZE), and, on that table only, the
            // definition's indexes by name or SQLite's automatic ones for key and UNIQUE
            // constraints.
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
        // table_info gives the columns in their order: the name in field 1, the declared type in
        // field 2, and in field 5 the position in the primary key (0 when not in it). They are
        // compared pairwise with the definition's fields.
        std::size_t column = 0;
        while (columns.step()) {
            if (column >= definition->fields.size()) {
                foreign(u"an extra field \"%1\""_s.arg(columns.text(1)));
                break;
            }
            const TFieldDef &field = definition->fields[column++];
            const bool key = sqlite3_column_int(columns.handle(), 5) > 0;
            QString declared = columns.text(2);
            // A key column of an AutoInc field is taken as columnType(AutoInc, 0) whatever text it
            // declares, so it passes when columnType gives the same text for the field's own size.
            if (field.type == TFieldType::AutoInc && key)
                declared = columnType(TFieldType::AutoInc, 0);
            if (columns.text(1).compare(field.name, Qt::CaseInsensitive) != 0 ||
                declared.compare(columnType(field.type, field.size), Qt::CaseInsensitive) != 0)
                foreign(u"the field \"%1\" %2"_s.arg(columns.text(1), columns.text(2)));
        }
        // A file with fewer columns than the definition fails, naming the first one missing.
        if (column < definition->fields.size())
            foreign(u"the field \"%1\" is missing"_s.arg(definition->fields[column].name));
    });
}

void checkKeptFile(const QString &path)
{
    const QString &fileName = KeptSchema::fileName();
    const auto foreign = [&](const QString &what) {
        fail(u"%1 is not a file of this program: %2"_s.arg(fileName, what));
    };
    asBackupError([&] {
        const std::shared_ptr<SqliteFile> file = SqliteFile::openReadOnly(path, fileName);
        const auto known = [](const QString &table) {
            for (const KeptSchema::Table *ours : KeptSchema::tables())
                if (ours->name.compare(table, Qt::CaseInsensitive) == 0)
                    return ours;
            return static_cast<const KeptSchema::Table *>(nullptr);
        };
        // A later version's file may hold tables and columns this version does not know; an
        // older version leaves them alone. Code (triggers, views) is never accepted.
        Statement version(*file, u"PRAGMA user_version"_s);
        // No row, or a version no higher than kVersion, means the strict rules apply. A later
        // version's file may have unknown tables and indexes, and extra columns after the known
        // ones, but never a trigger or a view.
        const bool later =
            version.step() && sqlite3_column_int(version.handle(), 0) > KeptSchema::kVersion;
        // Only the tables it knows, their keys and what SQLite keeps for them.
        Statement objects(*file, u"SELECT type, name, tbl_name FROM sqlite_schema"_s);
        QList<const KeptSchema::Table *> found;
        while (objects.step()) {
            const QString type = objects.text(0);
            const QString name = objects.text(1);
            // Unlike checkOwnSchema, only SQLite's automatic indexes are accepted on the known
            // tables: a named index fails unless the file is from a later version.
            const bool ours = (type == u"table"_s && (known(name) || name == u"sqlite_sequence"_s ||
                                                      name.startsWith(u"sqlite_stat"_s))) ||
                              (type == u"index"_s && known(objects.text(2)) &&
                               name.startsWith(u"sqlite_autoindex_"_s));
            if (!ours && !(later && (type == u"table"_s || type == u"index"_s)))
                foreign(u"%1 \"%2\""_s.arg(type, name));
            // Only known tables go on to the column check; a later version's extra tables are not
            // looked into, and a file with no tables passes both loops.
            if (type == u"table"_s && known(name))
                found.append(known(name));
        }
        // Each of them with its columns in their order, of their types, keyed by the first.
        for (const KeptSchema::Table *table : std::as_const(found)) {
            Statement columns(*file, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(table->name)));
            std::size_t column = 0;
            while (columns.step()) {
                if (column >= table->columns.size()) {
                    if (!later)
                        foreign(u"an extra column \"%1\""_s.arg(columns.text(1)));
                    break;
                }
                const KeptSchema::Column &expected = table->columns[column];
                const bool key = sqlite3_column_int(columns.handle(), 5) > 0;
                // Names must match exactly and types without regard to case; the first column must
                // be in the key and no other may be, so a key of two columns fails.
                if (columns.text(1) != expected.name ||
                    columns.text(2).compare(expected.type, Qt::CaseInsensitive) != 0 ||
                    key != (column == 0))
                    foreign(u"the column \"%1\" %2"_s.arg(columns.text(1), columns.text(2)));
                ++column;
            }
            if (column < table->columns.size())
                foreign(u"the column \"%1\" is missing"_s.arg(table->columns[column].name));
        }
        // The integrity check comes last, once the shape is known to be ours, and unlike
        // checkedRecordCount it cannot be stopped.
        Statement check(*file, u"PRAGMA integrity_check"_s);
        if (!check.step() || check.text(0) != u"ok"_s)
            fail(u"%1 does not read whole"_s.arg(fileName));
    });
}

bool isStampPicture(const QString &name)
{
    // Matches "12.jpg", "12-2.jpg" and "12.JPG", but not "12-.jpg", "a12.jpg" or a name with a
    // folder in front.
    static const QRegularExpression picture(u"^[0-9]+(-[0-9]+)?\\.jpg$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return picture.match(name).hasMatch();
}

namespace {

std::filesystem::file_status statusOf(const QString &path)
{
    std::error_code error;
    // symlink_status describes the path itself, not what a link points at. The error_code overload
    // does not throw, and a path that does not exist gives a status that is neither a regular file
    // nor a directory, so both tests below give false.
    return std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), error);
}

} // namespace

bool isPlainFile(const QString &path)
{
    return std::filesystem::is_regular_file(statusOf(path));
}

bool isPlainFolder(const QString &path)
{
    return std::filesystem::is_directory(statusOf(path));
}

void copyFile(const QFileInfo &source, const QString &target)
{
    // A link is never followed, a device or a pipe never read: what it names would become
    // the collection's, or the read would never end.
    if (!isPlainFile(source.filePath()))
        fail(u"%1 is not a plain file (a link, a device, a pipe or a folder) and is not "
             "copied"_s.arg(QDir::toNativeSeparators(source.filePath())));
    // Read and written in pieces, so that a full disk is reported as such.
    QFile from(source.filePath());
    QFile to(target);
    const auto failed = [&](const QFile &file) {
        fail(u"%1 cannot be copied: %2"_s.arg(source.fileName(), file.errorString()));
    };
    if (!from.open(QIODevice::ReadOnly))
        failed(from);
    // Truncate replaces any file already at the target; Unbuffered makes a write the disk cannot
    // take fail at that write.
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failed(to);
    // One buffer of 1 MiB, reused for every piece of the file.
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
    // The time is set after the last write so that writing does not change it again; a later
    // backup compares size and this time when it decides to hard-link.
    to.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    to.close();
    if (to.error() != QFileDevice::NoError)
        failed(to);
}

Manifest readManifest(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromUtf16(kManifest));
    // A default Manifest is returned, one with no valid date, when the folder or the manifest is
    // not plain, the manifest is over 64 MiB, or it cannot be opened.
    if (!isPlainFolder(folder) || !isPlainFile(path))
        return {};
    QFile file(path);
    // A manifest lists the files of a backup; a million pictures take some 50 MB.
    constexpr qint64 kMaxManifestBytes = 64LL * 1024 * 1024;
    if (file.size() > kMaxManifestBytes || !file.open(QIODevice::ReadOnly))
        return {};
    // The read is capped as well, so a file that grew after its size was taken is not read beyond
    // the limit.
    return parseManifest(file.read(kMaxManifestBytes), folder);
}

void writeManifest(const QString &folder, const Manifest &manifest)
{
    QJsonArray files;
    for (const Manifest::File &file : manifest.files)
        files.append(QJsonObject{{u"name"_s, file.name}, {u"size"_s, file.size}});
    const Info &info = manifest.info;
    // The version recorded is the running program's, and the date is written in ISO form with
    // milliseconds.
    const QJsonObject object{{u"made"_s, info.made.toString(Qt::ISODateWithMs)},
                             {u"version"_s, QCoreApplication::applicationVersion()},
                             {u"automatic"_s, info.automatic},
                             {u"stamps"_s, info.stamps},
                             {u"countries"_s, info.countries},
                             {u"pictures"_s, info.pictures},
                             {u"files"_s, files}};
    QFile file(QDir(folder).filePath(QString::fromUtf16(kManifest)));
    const QByteArray bytes = QJsonDocument(object).toJson();
    // For a QFile, WriteOnly truncates a manifest already there; a failure is reported without the
    // system's reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        fail(u"The backup's list of contents cannot be written"_s);
}

} // namespace Backup::Files
