/*
 * Keeps the program's own SQLite file of saved lists, one unfinished step and picture captions.
 * The file opens on the first file() call. An existing file that is not ours is moved aside,
 * together with its SQLite companions, and a fresh one is made. An empty file gets its tables, and
 * an earlier one gets the tables it lacks. Lists are keyed by their trimmed, case-folded name, so
 * names that differ only in case or outer spaces are one list. Each write runs in its own
 * WriteTransaction.
 */
#include "keptdata.h"

#include "data/keptschema.h"
#include "store/sqlitefile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a file that is not ours is moved aside as, with the moment: "Albumino.db.beskadiget-
// 20261211-140500".
constexpr char16_t kMovedAsideSuffix[] = u".beskadiget-";

// What SQLite keeps beside a file while it writes; it goes where the file goes.
const QStringList &companionSuffixes()
{
    // The rollback journal and the write-ahead log files SQLite keeps next to a database.
    static const QStringList suffixes{u"-journal"_s, u"-wal"_s, u"-shm"_s};
    return suffixes;
}

enum class Verdict
{
    Ours,
    Empty, // made, but never given its tables
    NotOurs
};

// Whether the open file reads whole and holds the saved lists as this program or a later
// version makes them. A file that cannot be read for another reason (locked, unreadable)
// throws: it is not for moving aside.
Verdict examine(SqliteFile &file)
{
    try {
        // A sound file gives a single row, "ok"; a damaged one gives rows describing its faults.
        Statement check(file, u"PRAGMA integrity_check"_s);
        if (!check.step() || check.text(0) != u"ok"_s)
            return Verdict::NotOurs;
    } catch (const EDatabaseError &) {
        // The low byte of an extended code is the primary code, so every variant of SQLITE_CORRUPT
        // counts.
        const int code = sqlite3_extended_errcode(file.handle()) & 0xFF;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return Verdict::NotOurs;
        // Other failures, such as a busy or unreadable file, go to the caller.
        throw;
    }
    // A trigger or a view never runs here, but another program put it there, and a backup
    // would refuse the file.
    bool lists = false;
    bool others = false;
    Statement objects(file, u"SELECT type, name FROM sqlite_schema"_s);
    while (objects.step()) {
        const QString type = objects.text(0);
        if (type == u"trigger"_s || type == u"view"_s)
            return Verdict::NotOurs;
        if (type == u"table"_s) {
            if (objects.text(1) == KeptSchema::lists().name)
                lists = true;
            else
                others = true;
        }
    }
    Statement version(file, u"PRAGMA user_version"_s);
    // 0 when the version was never set.
    const int made = version.step() ? sqlite3_column_int(version.handle(), 0) : 0;
    // Without a lists table, only a file with no tables and version 0 counts as one made here and
    // never finished. Other tables or a set version mark it as foreign.
    if (!lists)
        return !others && made == 0 ? Verdict::Empty : Verdict::NotOurs;
    // A later version may add columns; those this version reads must be there.
    QStringList columns;
    Statement info(file, u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(KeptSchema::lists().name)));
    // table_info gives each column's name in its second column.
    while (info.step())
        columns.append(info.text(1));
    for (const KeptSchema::Column &column : KeptSchema::lists().columns)
        if (!columns.contains(column.name))
            return Verdict::NotOurs;
    return Verdict::Ours;
}

void makeTables(SqliteFile &file)
{
    WriteTransaction transaction(file);
    // All tables and the version are committed together.
    for (const KeptSchema::Table *table : KeptSchema::tables())
        Statement(file, KeptSchema::createStatement(*table)).step();
    Statement(file, u"PRAGMA user_version = %1"_s.arg(KeptSchema::kVersion)).step();
    transaction.commit();
}

// A file of an earlier version gets the tables it lacks; one of a later version keeps its own
// version number.
void completeTables(SqliteFile &file)
{
    QStringList present;
    Statement objects(file, u"SELECT name FROM sqlite_schema WHERE type = 'table'"_s);
    while (objects.step())
        present.append(objects.text(0));
    Statement version(file, u"PRAGMA user_version"_s);
    const int made = version.step() ? sqlite3_column_int(version.handle(), 0) : 0;
    version.reset();
    std::vector<const KeptSchema::Table *> missing;
    for (const KeptSchema::Table *table : KeptSchema::tables())
        if (!present.contains(table->name))
            missing.push_back(table);
    // Nothing is written when all tables exist and the version is current or newer. A newer
    // version is never lowered.
    if (missing.empty() && made >= KeptSchema::kVersion)
        return;
    WriteTransaction transaction(file);
    for (const KeptSchema::Table *table : missing)
        Statement(file, KeptSchema::createStatement(*table)).step();
    if (made < KeptSchema::kVersion)
        Statement(file, u"PRAGMA user_version = %1"_s.arg(KeptSchema::kVersion)).step();
    transaction.commit();
}

QString trimmedName(const QString &name)
{
    return name.trimmed();
}

// " Europe " and "EUROPE" both give the key "europe".
QString keyOf(const QString &name)
{
    return trimmedName(name).toCaseFolded();
}

} // namespace

KeptData::KeptData(QString path) : m_path(std::move(path)) {}

KeptData::~KeptData() = default;

// Only the first call opens; m_file is filled in this const method.
void KeptData::open() const
{
    if (!m_file)
        openOrMake();
}

void KeptData::close()
{
    m_file.reset();
}

QString KeptData::takeMovedAside()
{
    // Gives the path the damaged file went to once, then an empty text until the next move.
    return std::exchange(m_movedAside, QString());
}

SqliteFile &KeptData::file() const
{
    open();
    return *m_file;
}

void KeptData::openOrMake() const
{
    const QString &name = KeptSchema::fileName();
    std::shared_ptr<SqliteFile> file;
    if (QFileInfo::exists(m_path)) {
        Verdict verdict = Verdict::NotOurs;
        try {
            file = SqliteFile::open(m_path, name);
            verdict = examine(*file);
        } catch (const EDatabaseError &) {
            // The connection's own settings read the file already, and fail on one that is
            // no database: a connection without them tells whether that is why.
            if (file || examine(*SqliteFile::openReadOnly(m_path, name)) != Verdict::NotOurs)
                throw;
        }
        if (verdict == Verdict::NotOurs) {
            // The connection is closed before the file is renamed.
            file.reset();
            moveAside();
        } else if (verdict == Verdict::Empty) {
            makeTables(*file);
        } else {
            completeTables(*file);
        }
    }
    // Reached when no file existed or it was moved aside.
    if (!file) {
        file = SqliteFile::create(m_path, name);
        makeTables(*file);
    }
    m_file = std::move(file);
}

void KeptData::moveAside() const
{
    const QString base = m_path + QString::fromUtf16(kMovedAsideSuffix) +
                         QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
    QString target = base;
    // Within the same second, the name gains "-2", "-3" and so on until it is free.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + u"-%1"_s.arg(n);
    const auto move = [&](const QString &from, const QString &to) {
        if (!QFile::rename(from, to))
            refuse(u"the damaged file cannot be moved aside to %1"_s.arg(QFileInfo(to).fileName()));
    };
    move(m_path, target);
    for (const QString &suffix : companionSuffixes())
        if (QFileInfo::exists(m_path + suffix))
            move(m_path + suffix, target + suffix);
    // Set only after every rename succeeded; a failed rename throws first.
    m_movedAside = target;
}

void KeptData::refuse(const QString &why) const
{
    // Each error starts with the file's name.
    throw EDatabaseError(u"%1: %2"_s.arg(KeptSchema::fileName(), why));
}

QList<SavedList> KeptData::lists() const
{
    Statement all(file(), u"SELECT name, search, conditions, sort_order FROM lists"_s);
    QList<SavedList> lists;
    while (all.step())
        lists.append({all.text(0), all.text(1), all.text(2), all.text(3)});
    // Sorted here so the order follows the locale's collation of the folded names.
    std::sort(lists.begin(), lists.end(), [](const SavedList &a, const SavedList &b) {
        const int order = QString::localeAwareCompare(a.name.toCaseFolded(), b.name.toCaseFolded());
        // Names that compare equal this way are ordered by plain comparison, so the result does
        // not depend on row order.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return lists;
}

std::optional<SavedList> KeptData::list(const QString &name) const
{
    Statement one(file(), u"SELECT name, search, conditions, sort_order FROM lists "
                          "WHERE folded_name = ?"_s);
    // Looked up by key, so "Europe " finds a list saved as "europe".
    one.bind(1, keyOf(name));
    if (!one.step())
        return std::nullopt;
    return SavedList{one.text(0), one.text(1), one.text(2), one.text(3)};
}

void KeptData::saveList(const SavedList &list)
{
    const QString name = trimmedName(list.name);
    if (name.isEmpty())
        refuse(u"a saved list needs a name"_s);
    WriteTransaction transaction(file());
    // INSERT OR REPLACE replaces a row that clashes on a unique key instead of failing.
    Statement save(*m_file, u"INSERT OR REPLACE INTO lists (folded_name, name, search, "
                            "conditions, sort_order) VALUES (?, ?, ?, ?, ?)"_s);
    save.bindAll({keyOf(name), name, list.search, list.conditions, list.order});
    save.step();
    transaction.commit();
}

void KeptData::renameList(const QString &from, const QString &to)
{
    const QString name = trimmedName(to);
    if (name.isEmpty())
        refuse(u"a saved list needs a name"_s);
    // The checks and the update run in one transaction.
    WriteTransaction transaction(file());
    if (!list(from))
        refuse(u"there is no saved list \"%1\""_s.arg(trimmedName(from)));
    // A new spelling of the same key, such as "europe" to "Europe", passes; the name of another
    // existing list is refused.
    if (keyOf(name) != keyOf(from) && list(name))
        refuse(u"a saved list is named \"%1\" already"_s.arg(name));
    Statement rename(*m_file,
                     u"UPDATE lists SET folded_name = ?, name = ? WHERE folded_name = ?"_s);
    rename.bindAll({keyOf(name), name, keyOf(from)});
    rename.step();
    transaction.commit();
}

void KeptData::removeList(const QString &name)
{
    WriteTransaction transaction(file());
    Statement remove(*m_file, u"DELETE FROM lists WHERE folded_name = ?"_s);
    // A name without a row deletes nothing and is no error.
    remove.bind(1, keyOf(name));
    remove.step();
    transaction.commit();
}

void KeptData::keepUnfinished(const QByteArray &step)
{
    WriteTransaction transaction(file());
    // At most one unfinished step is kept: the old one is deleted before the new one goes in as id
    // 1.
    Statement(*m_file, u"DELETE FROM unfinished"_s).step();
    Statement keep(*m_file, u"INSERT INTO unfinished (id, step) VALUES (1, ?)"_s);
    keep.bind(1, step);
    keep.step();
    transaction.commit();
}

QByteArray KeptData::unfinished() const
{
    Statement read(file(), u"SELECT step FROM unfinished ORDER BY id LIMIT 1"_s);
    // With no step kept, the result is an empty array.
    return read.step() ? read.bytes(0).toByteArray() : QByteArray();
}

void KeptData::forgetUnfinished()
{
    WriteTransaction transaction(file());
    Statement(*m_file, u"DELETE FROM unfinished"_s).step();
    transaction.commit();
}

QString KeptData::caption(const QString &picture) const
{
    Statement read(file(), u"SELECT caption FROM captions WHERE picture = ?"_s);
    read.bind(1, picture);
    // A picture without a caption reads as an empty text.
    return read.step() ? read.text(0) : QString();
}

void KeptData::setCaption(const QString &picture, const QString &caption)
{
    WriteTransaction transaction(file());
    // A blank caption removes the row; any other caption is stored trimmed.
    if (caption.trimmed().isEmpty()) {
        Statement remove(*m_file, u"DELETE FROM captions WHERE picture = ?"_s);
        remove.bind(1, picture);
        remove.step();
    } else {
        Statement keep(*m_file,
                       u"INSERT OR REPLACE INTO captions (picture, caption) VALUES (?, ?)"_s);
        keep.bind(1, picture);
        keep.bind(2, caption.trimmed());
        keep.step();
    }
    transaction.commit();
}
