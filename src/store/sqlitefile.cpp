/*
 * Keeps one SQLite connection per table file and the statements and transactions that run on it.
 * open and create go through a process-wide map keyed by absolute path, so every cursor on a file
 * gets the same SqliteFile, and the connection closes when the last shared_ptr to it goes;
 * openReadOnly always opens a connection of its own. connect sets each connection up the same way:
 * busy timeout, extended result codes, triggers and views off, and the program's four SQL
 * functions registered. Statement objects register with their file so its destructor can finalize
 * any still alive, and WriteTransaction tells the listeners before writing and counts the write
 * after committing. Every failing call ends in SqliteFile::fail, which turns SQLite's error code
 * into a message and throws EDatabaseError.
 */
#include "sqlitefile.h"

#include "databaseerror.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// Weak references: the file closes when its last cursor closes.
QHash<QString, std::weak_ptr<SqliteFile>> &openFiles()
{
    // A function-local static is built on first use. Because the map holds weak_ptr, it never
    // keeps a file open by itself. An expired entry is simply overwritten by the next connect, and
    // a shared file's destructor removes its own entry.
    static QHash<QString, std::weak_ptr<SqliteFile>> files;
    return files;
}

// The time in milliseconds that SQLite keeps retrying a file another connection has locked. After
// that the call returns SQLITE_BUSY, which fail reports as a lock held by another program.
constexpr int kBusyTimeoutMs = 1500;

QHash<QString, std::shared_ptr<const QSet<qint64>>> &keySets()
{
    // The named key sets read by albumino_in_set. They are process-wide, so every connection sees
    // the same set under a name.
    static QHash<QString, std::shared_ptr<const QSet<qint64>>> sets;
    return sets;
}

// A NULL argument gives an empty text rather than NULL, so folding an empty field still compares
// as text.
void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    // The text pointer is fetched before its byte count, so the count is the size of the UTF-8
    // form just produced.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    if (!text) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    // Most texts are plain ASCII, whose folding is its lower case; only the others pay for
    // the way through QString.
    const auto *end = text + size;
    // For example, "ABC" has only bytes below 0x80 and becomes "abc" through the byte loop. A text
    // such as "Über" holds bytes of 0x80 and above, so it is decoded and folded by
    // QString::toCaseFolded.
    if (std::all_of(text, end, [](char c) { return (unsigned char)c < 0x80; })) {
        QByteArray lower(text, size);
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // SQLITE_TRANSIENT makes SQLite copy the result, because the QByteArray is destroyed when
        // the function returns.
        sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = QString::fromUtf8(text, size).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void numberFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    switch (sqlite3_value_type(values[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, values[0]);
        return;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
        bool ok = false;
        const double number =
            QByteArray(text, sqlite3_value_bytes(values[0])).trimmed().toDouble(&ok);
        if (ok)
            sqlite3_result_double(context, number);
        else
            sqlite3_result_null(context);
        return;
    }
    default:
        sqlite3_result_null(context);
    }
}

// A NULL value gives NULL. An integer or float is read as a double. A text or blob is parsed from
// its raw bytes, and anything that does not parse counts as 0, not NULL.
void scaledFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    double number = 0;
    switch (sqlite3_value_type(values[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        number = sqlite3_value_double(values[0]);
        break;
    // Unlike albumino_number, the bytes are not trimmed before parsing.
    default: {
        // As a cursor's number field reads text that another program put there.
        bool ok = false;
        number = QByteArray(static_cast<const char *>(sqlite3_value_blob(values[0])),
                            sqlite3_value_bytes(values[0]))
                     .toDouble(&ok);
        if (!ok)
            number = 0;
    }
    }
    // std::nearbyint rounds in the current rounding mode, by default to the nearest whole number
    // with halves going to the even one. So 2.5 times 1 gives 2, and 3.5 gives 4.
    const double scaled = std::nearbyint(number * sqlite3_value_double(values[1]));
    // Beyond what a whole number holds there is nothing sound to add up.
    if (!(std::fabs(scaled) < 9.0e18))
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, sqlite3_int64(scaled));
}

// A NULL name is looked up as an empty name. A name with no set gives a null shared_ptr, and the
// result is then 0. The copied shared_ptr keeps the set alive during the lookup even if setKeySet
// replaces it meanwhile.
void inSetFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *name = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const auto set =
        keySets().value(QString::fromUtf8(name, name ? sqlite3_value_bytes(values[0]) : 0));
    // The key is read with sqlite3_value_int64, so a key passed as text or a float is converted by
    // SQLite's own rules first.
    sqlite3_result_int(context, set && set->contains(sqlite3_value_int64(values[1])) ? 1 : 0);
}

void addFunctions(sqlite3 *db)
{
    // DETERMINISTIC lets SQLite reuse a result within a statement and use the function in index
    // expressions. INNOCUOUS keeps the function callable from the schema on connections that
    // connect configures. The return codes of the registrations are not checked.
    constexpr int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "albumino_fold", 1, pure, nullptr, foldFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "albumino_number", 1, pure, nullptr, numberFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "albumino_scaled", 2, pure, nullptr, scaledFunction, nullptr,
                               nullptr, nullptr);
    // Not deterministic: the set changes while the program runs.
    sqlite3_create_function_v2(db, "albumino_in_set", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                               inSetFunction, nullptr, nullptr, nullptr);
}

} // namespace

// Inserting under an existing name replaces the previous pointer. Anyone still holding the old set
// keeps it until they let it go.
void SqliteFile::setKeySet(const QString &name, std::shared_ptr<const QSet<qint64>> keys)
{
    if (keys)
        keySets().insert(name, std::move(keys));
    else
        keySets().remove(name);
}

SqliteFile::SqliteFile(sqlite3 *db, QString path, QString displayName, bool shared)
    : m_db(db), m_shared(shared), m_path(std::move(path)), m_displayName(std::move(displayName))
{}

// Only a shared file was entered in the map, so only a shared file removes its entry. Each
// statement still registered is finalized, and both its handle and its file pointer are set to
// null. Its later release then does nothing, and its bind and step throw "closed".
// sqlite3_close_v2 comes last, after every statement is gone, so the file really closes here.
SqliteFile::~SqliteFile()
{
    if (m_shared)
        openFiles().remove(m_path);
    for (Statement *statement : m_statements) {
        sqlite3_finalize(statement->m_stmt);
        statement->m_stmt = nullptr;
        statement->m_file = nullptr;
    }
    sqlite3_close_v2(m_db);
}

// The path is made absolute first, so two spellings of one file share a connection. An existing
// live connection is returned as it is, and it keeps the display name it was first opened with.
std::shared_ptr<SqliteFile> SqliteFile::open(const QString &path, const QString &displayName)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = openFiles().value(key).lock())
        return existing;
    // These checks come before connecting, so a missing file or a folder gets the program's own
    // message rather than SQLite's.
    const QFileInfo info(key);
    if (!info.exists())
        throw EDatabaseError(u"%1: the table file does not exist"_s.arg(displayName));
    if (!info.isFile())
        throw EDatabaseError(u"%1: this is not a table file"_s.arg(displayName));
    return connect(key, displayName, Mode::Open);
}

// A file already on disk under this path is refused, whether or not a cursor has it open.
std::shared_ptr<SqliteFile> SqliteFile::create(const QString &path, const QString &displayName)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(key))
        throw EDatabaseError(u"%1: the table file exists already"_s.arg(displayName));
    return connect(key, displayName, Mode::Create);
}

// openReadOnly neither looks in the shared map nor enters it, so each call opens a new connection.
std::shared_ptr<SqliteFile> SqliteFile::openReadOnly(const QString &path,
                                                     const QString &displayName)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(key))
        throw EDatabaseError(u"%1: the table file does not exist"_s.arg(displayName));
    return connect(key, displayName, Mode::ReadOnly);
}

// SQLITE_OPEN_NOMUTEX puts the connection in multi-thread mode: SQLite does not serialize calls on
// it, so no two threads may use it at once. CREATE is only added for Mode::Create, so open and
// openReadOnly fail on a missing file.
std::shared_ptr<SqliteFile> SqliteFile::connect(const QString &key, const QString &displayName,
                                                Mode mode)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_NOMUTEX |
                      (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    // SQLite reads the name as UTF-8 everywhere (on Windows too, where the local 8-bit
    // encoding of a name would be the ANSI code page).
    const int rc = sqlite3_open_v2(key.toUtf8().constData(), &db, flags, nullptr);
    // sqlite3_open_v2 usually returns a handle even when it fails. The message is taken from that
    // handle when there is one, otherwise from the result code, and the handle is closed
    // (sqlite3_close_v2 does nothing for null).
    if (rc != SQLITE_OK) {
        const QString reason =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw EDatabaseError(u"%1: the table file cannot be %2 (%3)"_s.arg(
            displayName, mode == Mode::Create ? u"created"_s : u"opened"_s, reason));
    }
    const bool shared = mode != Mode::ReadOnly;
    // The handle is owned by a shared_ptr before any further setup. If execute throws below, the
    // destructor closes the connection, and removing a map entry that was never inserted does
    // nothing.
    std::shared_ptr<SqliteFile> file(new SqliteFile(db, key, displayName, shared));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Extended codes let fail tell SQLITE_READONLY_DBMOVED from other read-only errors, while its
    // switch uses the primary code in the low byte.
    sqlite3_extended_result_codes(db, 1);
    // A table file runs no code of its own: a trigger or a view that another program planted
    // in it never runs, and no function of the schema is trusted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Triggers switched off do not fire, and a query that reads a view fails. Defensive mode turns
    // off the ways SQL could damage the file, such as writing the schema table directly.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    addFunctions(db);
    // A read-only connection stays out of the map and keeps SQLite's default synchronous setting.
    if (!shared)
        return file;
    // Every post is durable: a crash or power cut loses at most an unposted edit.
    file->execute("PRAGMA synchronous = FULL");
    // The file is entered only after all setup has succeeded, so a failed open leaves no entry.
    openFiles().insert(key, file);
    return file;
}

qint64 SqliteFile::otherWrites() const
{
    sqlite3_stmt *stmt = nullptr;
    qint64 version = -1;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

void SqliteFile::addListener(RecordChangeListener *listener)
{
    m_listeners.push_back(listener);
}

// std::erase removes every entry equal to the listener, so a listener added twice leaves with one
// call.
void SqliteFile::removeListener(RecordChangeListener *listener)
{
    std::erase(m_listeners, listener);
}

void SqliteFile::announce(qint64 key, bool deleted, const RecordChangeListener *from)
{
    // A listener may close (and leave) or open cursors while it is told: walk a copy and
    // skip those that left meanwhile. One that fails does not keep the others from hearing.
    const std::vector<RecordChangeListener *> listeners = m_listeners;
    // Only the first exception is kept and rethrown after all listeners were told; any later ones
    // are dropped.
    std::exception_ptr failure;
    for (RecordChangeListener *listener : listeners)
        if (listener != from &&
            std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            try {
                listener->recordChanged(key, deleted);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    if (failure)
        std::rethrow_exception(failure);
}

void SqliteFile::announceMany(const RecordChangeListener *from)
{
    const std::vector<RecordChangeListener *> listeners = m_listeners;
    std::exception_ptr failure;
    for (RecordChangeListener *listener : listeners)
        if (listener != from &&
            std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            try {
                listener->manyChanged();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    if (failure)
        std::rethrow_exception(failure);
}

// Unlike announce, no listener is skipped: the cursor that writes also finishes its own unfinished
// read. An exception here leaves at once, so the listeners after it are not told. In
// WriteTransaction that happens before BEGIN, so nothing is begun.
void SqliteFile::announceWrite()
{
    const std::vector<RecordChangeListener *> listeners = m_listeners;
    for (RecordChangeListener *listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->beforeWrite();
}

// The reason starts as SQLite's message and is replaced for the listed primary codes. For example,
// SQLITE_BUSY_SNAPSHOT masked with 0xFF is SQLITE_BUSY and reads as a lock held by another
// program. A constraint error keeps SQLite's own text in parentheses. The function always throws.
void SqliteFile::fail(const QString &what) const
{
    const int code = sqlite3_extended_errcode(m_db);
    QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = u"the file is locked by another program"_s;
        break;
    case SQLITE_NOTADB:
        reason = u"the file is not a table file or is damaged"_s;
        break;
    case SQLITE_CORRUPT:
        reason = u"the file is damaged"_s;
        break;
    case SQLITE_READONLY:
        // SQLite refuses to write a file that was deleted or renamed under it.
        reason = code == SQLITE_READONLY_DBMOVED
                     ? u"the file was removed or replaced by another program; restart Albumino, "
                       "and restore a backup if the collection is missing"_s
                     : u"the file or its folder is read-only"_s;
        break;
    case SQLITE_FULL:
        reason = u"the disk is full"_s;
        break;
    case SQLITE_CONSTRAINT:
        reason = u"key violation (%1)"_s.arg(reason);
        break;
    default:
        break;
    }
    // The message reads "<display name>: <what>: <reason>".
    throw EDatabaseError(u"%1: %2: %3"_s.arg(m_displayName, what, reason));
}

void SqliteFile::execute(const char *sql)
{
    // sqlite3_exec's own message is freed unused: fail reads the same error from the connection
    // instead.
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        fail(u"cannot run \"%1\""_s.arg(QString::fromUtf8(sql)));
    }
}

// SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused. If preparing
// fails, fail throws before the statement is registered, so a half-built Statement never enters
// the file's list.
Statement::Statement(SqliteFile &file, const QString &sql) : m_file(&file)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(file.handle(), utf8.constData(), int(utf8.size()),
                           SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        file.fail(u"cannot read the table"_s);
    }
    file.m_statements.push_back(this);
}

// The file's list holds object addresses, so the moved-from address is replaced by this one. The
// moved-from object holds neither file nor handle, and its destructor does nothing.
Statement::Statement(Statement &&other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
    if (m_file)
        std::replace(m_file->m_statements.begin(), m_file->m_statements.end(), &other, this);
}

// The statement this object held is released first: it is unregistered and finalized before the
// other one's is taken over.
Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        release();
        m_file = std::exchange(other.m_file, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        if (m_file)
            std::replace(m_file->m_statements.begin(), m_file->m_statements.end(), &other, this);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

// The statement is unregistered before it is finalized. Once the file has closed, both pointers
// are already null, and sqlite3_finalize(nullptr) does nothing.
void Statement::release()
{
    if (m_file)
        std::erase(m_file->m_statements, this);
    sqlite3_finalize(m_stmt);
    m_file = nullptr;
    m_stmt = nullptr;
}

// A null QVariant (such as QVariant()) binds NULL whatever its type. Int, LongLong, UInt and Bool
// bind as a 64-bit integer, so true gives 1. Double binds as a float and QByteArray as a blob. Any
// other type binds as the UTF-8 form of QVariant::toString, so a QDate goes in as its text.
void Statement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        throw EDatabaseError(u"the table file is closed"_s);
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // SQLITE_TRANSIENT here and below makes SQLite copy the bytes, because the local
            // arrays die at the end of the case.
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_file->fail(u"cannot pass a value"_s);
}

// Values go to parameters first, first+1 and so on. Callers that bind one more parameter after
// them, such as a rowid, use values.size() + 1.
void Statement::bindAll(const std::vector<QVariant> &values, int first)
{
    for (size_t i = 0; i < values.size(); ++i)
        bind(first + int(i), values[i]);
}

// Once the file has closed, the statement's handle is null and every step throws, even for a
// statement that outlived its file.
bool Statement::step()
{
    if (!m_stmt)
        throw EDatabaseError(u"the table file is closed"_s);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before the exception leaves, so it holds no unfinished read on the
    // connection. The message says read or write according to whether the statement changes the
    // file.
    sqlite3_reset(m_stmt);
    m_file->fail(sqlite3_stmt_readonly(m_stmt) ? u"cannot read the table"_s
                                               : u"cannot write the record"_s);
}

QByteArrayView Statement::bytes(int column) const
{
    // The text first, then its length, as SQLite asks.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, column));
}

// Clearing the bindings as well makes a parameter left unbound in the next use read as NULL rather
// than as the previous value.
void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

// announceWrite comes first so every cursor finishes its unfinished key read on the shared
// connection before the write begins. BEGIN IMMEDIATE takes the write lock at once, and if another
// program holds it, SQLite waits up to the busy timeout. When BEGIN fails, the constructor throws,
// and no transaction is left open.
WriteTransaction::WriteTransaction(SqliteFile &file) : m_file(file)
{
    file.announceWrite();
    if (sqlite3_exec(file.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        file.fail(u"cannot write"_s);
    m_open = true;
}

// This rolls back when commit was never reached, for example when a statement inside threw. Errors
// are ignored here, because a destructor must not throw.
WriteTransaction::~WriteTransaction()
{
    if (m_open)
        sqlite3_exec(m_file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// If COMMIT fails, fail throws while m_open is still true, so the destructor rolls back. noteWrite
// runs only after a commit succeeded, so the write count goes up only for writes that reached the
// file.
void WriteTransaction::commit()
{
    if (sqlite3_exec(m_file.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_file.fail(u"cannot save"_s);
    m_open = false;
    m_file.noteWrite();
}

// Each double quote inside the name is doubled, and the whole is wrapped in double quotes. For
// example, my"table becomes "my""table".
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}
