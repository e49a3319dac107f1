#pragma once

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Statement;

// A cursor that follows what the other cursors on its file commit.
class RecordChangeListener
{
public:
    // After the commit: the record with this key was added or changed, or deleted.
    virtual void recordChanged(qint64 key, bool deleted) = 0;
    // After the commit of many records at once: every record may have changed.
    virtual void manyChanged() {}
    // Before a write through the connection: a read still going on it is finished first.
    virtual void beforeWrite() {}

protected:
    ~RecordChangeListener() = default;
};

// One open SQLite connection per table file, shared by every cursor on that file in this
// process, so that two cursors on the stamp file see one another's posts and never lock
// each other out. Internal to the table engine.
class SqliteFile
{
public:
    // Opens an existing file for reading and writing; never creates one.
    static std::shared_ptr<SqliteFile> open(const QString &path, const QString &displayName);
    // Creates a new file; fails if it exists.
    static std::shared_ptr<SqliteFile> create(const QString &path, const QString &displayName);
    // Opens an existing file for reading only, on a connection of its own that no cursor
    // shares: a file is copied or checked whole so, as it stands on the disk.
    static std::shared_ptr<SqliteFile> openReadOnly(const QString &path,
                                                    const QString &displayName);
    ~SqliteFile();

    sqlite3 *handle() const { return m_db; }
    const QString &displayName() const { return m_displayName; }
    // Counts the writes through this connection, so cursors know when cached rows are stale.
    quint64 dataVersion() const { return m_dataVersion; }
    void noteWrite() { ++m_dataVersion; }
    // Changes whenever another connection (another program, a tool) commits to the file.
    qint64 otherWrites() const;

    // The cursors open on this file. A committed change is announced to every one but the
    // cursor that made it, which keeps itself current.
    void addListener(RecordChangeListener *listener);
    void removeListener(RecordChangeListener *listener);
    void announce(qint64 key, bool deleted, const RecordChangeListener *from);
    void announceMany(const RecordChangeListener *from);
    void announceWrite();

    [[noreturn]] void fail(const QString &what) const;
    void execute(const char *sql);

    // Every connection has the program's own SQL functions, for the conditions it writes:
    //   albumino_fold(text)        the text case folded, so that letter case does not count
    //   albumino_number(value)     a number as it is, a text that reads as a plain number as
    //                              that number ("1950", " 2.5 "), anything else NULL
    //   albumino_in_set(name, key) 1 when `key` is in the set given the name `name`, else 0
    //   albumino_scaled(value, by) a number field's value (text as a cursor's field reads it)
    //                              times `by`, rounded to a whole number as std::nearbyint
    //                              rounds: money in currency units; NULL when empty
    // A set replaces the one of the same name; none (nullptr) makes it empty.
    static void setKeySet(const QString &name, std::shared_ptr<const QSet<qint64>> keys);

private:
    enum class Mode
    {
        Open,
        Create,
        ReadOnly
    };
    SqliteFile(sqlite3 *db, QString path, QString displayName, bool shared);
    static std::shared_ptr<SqliteFile> connect(const QString &key, const QString &displayName,
                                               Mode mode);
    friend class Statement;
    sqlite3 *m_db;
    bool m_shared; // the connection every cursor on the file uses
    QString m_path;
    QString m_displayName;
    quint64 m_dataVersion = 0;
    std::vector<RecordChangeListener *> m_listeners;
    // The statements prepared on the connection, finalized when it closes: SQLite keeps the
    // file open while any is left, and Windows moves no folder with an open file in it.
    std::vector<Statement *> m_statements;
};

// A prepared statement that resets itself and fails through its file's error. One that outlives
// its file (a print preview's records) is finalized when the file closes and is then invalid.
class Statement
{
public:
    Statement() = default;
    Statement(SqliteFile &file, const QString &sql);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }
    void bind(int index, const QVariant &value);
    void bindAll(const std::vector<QVariant> &values, int first = 1);
    bool step(); // true while there is a row
    void reset();
    // A column of the current row: its UTF-8 bytes (valid until the next step) or its text.
    QByteArrayView bytes(int column) const;
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }

private:
    friend class SqliteFile;
    void release();
    SqliteFile *m_file = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(SqliteFile &file);
    ~WriteTransaction();
    void commit();

private:
    SqliteFile &m_file;
    bool m_open = false;
};

QString quoteIdentifier(const QString &name);
