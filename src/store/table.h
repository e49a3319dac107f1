#pragma once

// The table engine's cursor.
//
// A TTable is a keyset cursor over one table of an SQLite file. Opening, filtering,
// re-ordering or a move of the master reads the ordered keys (rowids) of the visible
// records in one query (a whole table in an order SQLite gives reads its first keys and
// its count, and the rest when wanted); records are then fetched by key in blocks around
// the current one and kept in a small cache, so a grid over 100,000 stamps opens at once
// and a walk over all of them reads each record once. Text orders are sorted here, not by
// a collation named in the file, so the files stay plain SQLite that any tool can read and
// write.
//
// A record being inserted or edited lives in an edit buffer until Post writes it in one
// durable transaction. Moving off a changed record posts it first; moving off an unchanged
// one cancels the edit.
//
// A cursor closed and opened again with the same settings on a file that nobody wrote to
// in between (the save rule reopens the overview so) takes the keys it had at the close
// instead of reading them all again.
//
// Every cursor over a file shows what is committed: after a post or delete the cursor that
// made it announces the record's key through the file's shared connection, and each other
// cursor puts that one record in or out of its keys at the place its order gives it, with
// a query by key rather than a new read of every key. A cursor with an edit pending keeps
// it and takes the changes when the edit ends.

#include "collation.h"
#include "datasource.h"
#include "field.h"
#include "filter.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class BlockCache;
class RankSort;
class TRecordList;
class SqliteFile;
class Statement;

enum class TLocateOption
{
    CaseInsensitive = 0x1,
    PartialKey = 0x2
};
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// One record as a committed write changed it: its key and its values, in the order of the
// table's fields, before (none for an added record) and after (none for a deleted one).
struct TRecordChange
{
    qint64 key = 0;
    std::vector<QVariant> before;
    std::vector<QVariant> after;
};

// Whether two records hold the same values as the program reads them: empty is empty whatever
// stored it, and numbers are equal by value.
bool sameRecord(const std::vector<QVariant> &a, const std::vector<QVariant> &b);

class TTable : public QObject
{
    Q_OBJECT
public:
    explicit TTable(QObject *parent = nullptr);
    ~TTable() override;

    // The folder (".\Data" style paths are accepted) and the file in it.
    const QString &DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &folder);
    const QString &TableName() const { return m_tableName; }
    void setTableName(const QString &fileName);
    QString filePath() const;

    // Declares a field object that the file must have; a table without declared fields
    // takes its fields from the file when it opens.
    TField *addField(const QString &fieldName, TFieldType type, int size = 0);

    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void setActive(bool active);
    TDataSetState State() const { return m_state; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const; // 1-based position, 0 when there is none
    void setRecNo(int recNo);

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Posts a changed record, cancels an unchanged edit; nothing in browse.
    void CheckBrowseMode();
    // Has the bound controls write their pending text into the record being edited.
    void UpdateRecord();

    const std::vector<TField *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *FindField(const QString &fieldName) const;
    TField *FieldByName(const QString &fieldName) const;

    bool Locate(const QString &fieldName, const QVariant &value, TLocateOptions options = {});

    // Writes the record with `key` back to `to` (empty: the record goes; a key the file no
    // longer has: it comes back under that key), in one transaction, as an undo or a redo
    // does. Unless the record is now `expected` (empty: there is none), nothing is written
    // and EChangedMeanwhile is thrown. BeforePost's rules do not run; AfterCommit hears the
    // change as any commit, and every cursor on the file follows. Not while editing.
    void RewriteRecord(qint64 key, const std::vector<QVariant> &expected,
                       const std::vector<QVariant> &to);
    // Whether the file's record with `key` is now `values` (empty: there is none), as
    // RewriteRecord compares them.
    bool RecordIs(qint64 key, const std::vector<QVariant> &values) const;

    // Writes many records of the file in one transaction, as a spreadsheet's import or its
    // undo does: a change without `before` adds `after` (under `key` when that is not 0, else
    // under a new key, which is filled into the change and its rowid field), one without
    // `after` deletes the record, any other writes `after` over a record that is `before`.
    // Unless every record to change or delete is now its `before` and every key to add is
    // free, nothing is written and EChangedMeanwhile is thrown. BeforePost and AfterCommit
    // do not run; every cursor on the file reads its keys again. `tell` hears how many
    // changes are written of how many, and may throw to stop: nothing is written then.
    // Not while a record is being edited.
    void WriteRecords(std::vector<TRecordChange> &changes,
                      const std::function<void(int done, int total)> &tell = {});

    // The file's records with these keys, whatever this cursor shows, read in blocks: one per
    // key, in their order, empty for a key the file does not have.
    std::vector<std::vector<QVariant>> StoredRecords(const std::vector<qint64> &keys) const;

    // Every record of the file whose `fieldName` is `from` gets `to`, in one transaction;
    // this cursor and the others on the file show them where they now belong. Returns how
    // many records changed. Not while a record is being edited.
    int ReplaceValues(const QString &fieldName, const QVariant &from, const QVariant &to);
    // Deletes every record of the file whose `fieldName` is `value`, in one transaction, as
    // ReplaceValues changes them. Returns how many records went.
    int DeleteWhere(const QString &fieldName, const QVariant &value);
    // The different texts of `fieldName` in the whole file, whatever this cursor shows.
    QStringList distinctTexts(const QString &fieldName);
    // Runs "SELECT <selectList> FROM <table> <this cursor's WHERE> <afterWhere>" over exactly
    // the records the cursor shows (its master link, filter and condition, with their bound
    // parameters) and hands `row` each row of the result: an aggregate over the selection
    // without a walk of it. selectList and afterWhere ("GROUP BY ...", "ORDER BY ... LIMIT
    // 25") are the program's own SQL over the file's columns, never text a user typed; the
    // columns are named as the fields are. Reads what is committed, a pending edit left out,
    // and never moves the cursor. A value is a qint64, a double, a QString, a QByteArray or
    // null, as SQLite gives it.
    void Aggregate(const QString &selectList, const QString &afterWhere,
                   const std::function<void(const std::vector<QVariant> &row)> &row) const;
    // The same over the records the cursor shows that also meet `condition`, SQL of the
    // program's own over the columns without parameters (empty: all of them).
    void Aggregate(const QString &selectList, const QString &condition, const QString &afterWhere,
                   const std::function<void(const std::vector<QVariant> &row)> &row) const;

    const QString &Filter() const { return m_filterText; }
    // A condition of the program's own on the records the cursor shows, beside its filter:
    // SQL over the table's columns and attached files whose values are all bound parameters
    // ("?"), never text a user typed. Empty for none. `oneRecord`, when given, is the same
    // condition with the same parameters in a form quick for a single record, which a save
    // uses to learn whether the record still belongs to the cursor.
    void setCondition(const QString &sql, std::vector<QVariant> parameters,
                      const QString &oneRecord = {});
    const QString &condition() const { return m_condition; }
    // Makes another SQLite file readable in conditions, under `schema`; once per file.
    void attachFile(const QString &path, const QString &schema);
    void setFilter(const QString &text);
    // Reads the records again as filter, condition and order have them: what the filter
    // depends on beside the file changed.
    void Refresh();
    // A name the filter may use beside the fields, standing for an SQL expression of the
    // program's own over the table's columns (no parameters); a field of the name comes first.
    void setFilterTerm(const QString &name, const QString &sql) { m_filterTerms[name] = sql; }
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    const QString &IndexName() const { return m_indexName; }
    void setIndexName(const QString &indexName);
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &fieldNames);
    // Text fields whose digits order as numbers ("2" before "10") wherever the table is
    // ordered by them; catalogue numbers are such fields.
    void setNaturalOrderFields(const QStringList &fieldNames) { m_naturalOrderFields = fieldNames; }

    TDataSource *MasterSource() const { return m_masterSource; }
    void setMasterSource(TDataSource *source);
    const QString &MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fieldNames);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // A value of any row (0-based, in the cursor's order) without moving the cursor, for
    // views that show many rows at once.
    QVariant valueAt(int row, int fieldIndex);
    // Every record's value of a number field in the cursor's order (an empty field as 0),
    // without moving the cursor: one read of the file where the records are many, rather
    // than a walk that reads them block by block.
    std::vector<double> numbersInOrder(int fieldIndex);
    // The keys of the records the cursor shows, in its order; what is being inserted not yet.
    const std::vector<qint64> &keysInOrder();
    // The records the cursor shows now, in its order, with the fields named (all when none),
    // to be read later by row (a report's pages); what is being edited counts once saved.
    std::shared_ptr<TRecordList> recordList(const QStringList &fieldNames = {});

    std::function<void(TTable &)> AfterInsert;
    std::function<void(TTable &)> BeforePost;
    std::function<void(TTable &)> AfterPost;
    // Told of every record a post or delete of this cursor committed, at once after the
    // commit and whatever fails later, before AfterPost; the cursor is not yet in its new
    // place, so a handler keeps the change and leaves the table alone.
    std::function<void(TTable &, const TRecordChange &)> AfterCommit;

private:
    friend class TField;
    friend class TDataSource;
    friend class TKeptColumns;
    struct Follower;
    struct OrderColumn
    {
        int fieldIndex; // -1: the rowid
        Collation::Order order;
    };

    [[noreturn]] void fail(const QString &what) const;
    void checkActive() const;
    std::vector<QVariant> storedRecord(qint64 key) const;
    // One write to the records whose `fieldName` is `value`, told to every cursor.
    int writeWhere(const QString &fieldName, const QVariant &value, const QString &change,
                   const QVariant &to, bool deleting);
    void checkOpenSettings() const;
    void bindFields();
    void prepareStatements();
    void resolveOrder();
    void changeOrder(const QString &indexName, const QString &fieldNames);
    std::vector<OrderColumn> orderColumnsFor(const QStringList &fieldNames) const;
    QString whereClause(std::vector<QVariant> &parameters, bool oneRecord = false) const;
    void readKeys();
    // Whether the keys are still being read, and reading them up to `count` (all by default).
    bool keysPending() const { return m_keyCount >= 0; }
    void completeKeys(int count = std::numeric_limits<int>::max());
    void readKeysInBackground();
    // The settings the keys are read with, to tell whether keys kept at a close still hold.
    QString keySettings() const;
    bool takeKeptKeys();
    void requery();
    void refreshKeys(qint64 keepKey);
    // Puts a record that was added, changed or deleted where this cursor's master link,
    // filter and order have it (or takes it out), keeping the current record current.
    void placeRecord(qint64 key, bool deleted);
    // After a committed post or delete, with the cursor settled: tells the views and the
    // other cursors, then reports the first failure since the commit.
    void finishWrite(qint64 key, bool deleted, std::exception_ptr failure);
    void otherCursorChanged(qint64 key, bool deleted);
    // Another cursor wrote many records: the keys are read again.
    void otherCursorChangedMany();
    bool applyPendingChanges();
    int positionOf(qint64 key) const;
    void setPosition(int position);
    QString columnFor(const QString &fieldName) const;

    QVariant fieldValue(const TField &field);
    void setFieldValue(const TField &field, const QVariant &value);
    void startInsert(int position);
    void setState(TDataSetState state);
    void dataEvent(TDataEvent event, TField *field = nullptr);
    void addSource(TDataSource *source);
    void removeSource(TDataSource *source);
    void masterChanged();
    std::vector<QVariant> masterValues() const;

    QString m_databaseName;
    QString m_tableName;
    QString m_sqlTable;
    std::shared_ptr<SqliteFile> m_file;
    std::vector<TField *> m_fields;
    QStringList m_columnNames; // the file's spelling of each field's column
    int m_declaredFieldCount = 0;
    int m_rowidField = -1; // the auto-increment field that is the rowid, if any

    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<qint64> m_keys;
    // A large table in an order SQLite gives opens with its first keys and its record count;
    // the rest are read when wanted, before any write, or bit by bit in the event loop.
    std::unique_ptr<Statement> m_keyReader;
    int m_keyCount = -1;                // every record's count while keys are pending
    bool m_keysCut = false;             // a failed read left the keys short of the file's
    std::unique_ptr<RankSort> m_sorter; // kept, with its memory, for the next order
    int m_position = -1;
    bool m_eof = true;
    bool m_bof = true;

    std::vector<QVariant> m_buffer;   // the record being edited or inserted
    std::vector<QVariant> m_original; // the edited record as it was, for AfterCommit
    std::vector<bool> m_changed;      // which fields of the buffer were assigned
    bool m_modified = false;
    qint64 m_editKey = 0;
    int m_insertPosition = -1;
    int m_returnPosition = -1;

    QString m_filterText;
    QString m_condition;
    QString m_conditionForOneRecord;
    std::vector<QVariant> m_conditionParameters;
    Filter::Expression m_filter;
    bool m_filtered = false;
    QString m_indexName;
    QString m_indexFieldNames;
    QStringList m_naturalOrderFields;
    QHash<QString, QString> m_filterTerms;
    std::vector<OrderColumn> m_order;
    QString m_masterFields;
    TDataSource *m_masterSource = nullptr;
    std::vector<int> m_masterFieldIndexes;
    std::vector<QVariant> m_masterKey;

    std::vector<TDataSource *> m_sources;
    int m_disableCount = 0;
    std::unique_ptr<BlockCache> m_cache;
    std::unique_ptr<Follower> m_follower;
    // Changes that other cursors committed while this one had an edit pending.
    std::vector<std::pair<qint64, bool>> m_pendingChanges;
    bool m_pendingRefresh = false; // and many records at once
    // The keys as they were at the last close, for an open that finds the file unchanged.
    struct KeptKeys;
    std::unique_ptr<KeptKeys> m_keptKeys;
};
