#include "searchindex.h"

#include "store/databaseerror.h"
#include "store/sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <climits>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The searched text of a stamp: its fields a line each, so that no piece runs from one field
// into the next.
constexpr char16_t kFieldBreak = u'\n';

// Below three letters the trigram index cannot help: such a term is looked for in the text.
constexpr qsizetype kTrigram = 3;

// The stamps indexed between two reports of a build's progress.
constexpr int kPieceOfBuild = 20000;

QString folded(const QString &text)
{
    return text.toCaseFolded();
}

// Case folding as an SQL function, for building the index from the stamp file.
void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray result = text ? folded(QString::fromUtf8(text)).toUtf8() : QByteArray();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

} // namespace

// ---------------------------------------------------------------------------- the query

SearchQuery::SearchQuery(const QString &typed)
{
    // Words apart by blanks; a phrase in double quotes is one term, blanks and all. A quote
    // left open runs to the end.
    QString term;
    bool inPhrase = false;
    const auto endTerm = [&] {
        if (!term.isEmpty())
            m_terms.append(folded(term));
        term.clear();
    };
    for (const QChar character : typed) {
        if (character == u'"') {
            endTerm();
            inPhrase = !inPhrase;
        } else if (character.isSpace() && !inPhrase) {
            endTerm();
        } else {
            term += character;
        }
    }
    endTerm();
    m_terms.removeDuplicates();
}

bool SearchQuery::matches(const QString &foldedText) const
{
    for (const QString &term : m_terms)
        if (!foldedText.contains(term))
            return false;
    return true;
}

QString SearchQuery::condition(const QString &key, const QString &schema,
                               std::vector<QVariant> &parameters, QString *oneRecord) const
{
    // Terms of three letters or more go to the index as one query of phrases; shorter ones
    // are looked for in the indexed text of the stamps the others leave.
    QStringList phrases;
    QStringList shortTerms;
    for (const QString &term : m_terms) {
        if (term.size() >= kTrigram) {
            QString quoted = term;
            quoted.replace(u'"', u"\"\""_s);
            phrases.append(u'"' + quoted + u'"');
        } else {
            shortTerms.append(term);
        }
    }
    const QString texts = quoteIdentifier(schema) + u".texts"_s;
    QStringList conditions;
    if (!phrases.isEmpty()) {
        conditions.append(u"texts MATCH ?"_s);
        parameters.push_back(phrases.join(u" AND "_s));
    }
    for (const QString &term : std::as_const(shortTerms)) {
        conditions.append(u"instr(text, ?) > 0"_s);
        parameters.push_back(term);
    }
    if (conditions.isEmpty())
        return {};
    // A list takes the index's answer once; one stamp is looked up by its key.
    if (oneRecord)
        *oneRecord = u"EXISTS (SELECT 1 FROM %2 WHERE %3 AND rowid = %1)"_s.arg(
            key, texts, conditions.join(u" AND "_s));
    return u"%1 IN (SELECT rowid FROM %2 WHERE %3)"_s.arg(key, texts, conditions.join(u" AND "_s));
}

// ---------------------------------------------------------------------------- the text

namespace SearchText {

const QStringList &fields()
{
    static const QStringList names{u"Land"_s,      u"Katalog"_s,    u"Katalognr"_s, u"Serie"_s,
                                   u"Art"_s,       u"Type"_s,       u"Motiv"_s,     u"Farve"_s,
                                   u"Takning"_s,   u"Kvalitet"_s,   u"Vandmarke"_s, u"Notater"_s,
                                   u"Kunstner"_s,  u"Paalydende"_s, u"Aarstal"_s,   u"Udgivet"_s,
                                   u"Anskaffet"_s, u"RegNr"_s,      u"Ekstra"_s};
    return names;
}

QString of(const std::vector<QVariant> &values, const std::vector<int> &fieldIndexes)
{
    QString text;
    for (const int index : fieldIndexes) {
        if (!text.isEmpty() || index != fieldIndexes.front())
            text += kFieldBreak;
        if (index >= 0 && index < int(values.size()) && !values[size_t(index)].isNull())
            text += values[size_t(index)].toString();
    }
    return folded(text);
}

} // namespace SearchText

// ---------------------------------------------------------------------------- the index

SearchIndex::SearchIndex(QString indexPath, QString stampsPath)
    : m_indexPath(std::move(indexPath)), m_stampsPath(std::move(stampsPath))
{}

SearchIndex::~SearchIndex()
{
    close();
}

void SearchIndex::close()
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SearchIndex::execute(const QString &sql, const std::vector<QVariant> &parameters)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int result = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr);
    for (size_t i = 0; result == SQLITE_OK && i < parameters.size(); ++i) {
        const QVariant &value = parameters[i];
        if (value.isNull()) {
            result = sqlite3_bind_null(statement, int(i) + 1);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            result = sqlite3_bind_int64(statement, int(i) + 1, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            result = sqlite3_bind_text(statement, int(i) + 1, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT);
        }
    }
    while (result == SQLITE_OK || result == SQLITE_ROW)
        result = sqlite3_step(statement);
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw EDatabaseError(u"%1: the search index cannot be written: %2"_s.arg(
            QFileInfo(m_indexPath).fileName(), reason));
}

void SearchIndex::open()
{
    if (m_db)
        return;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(QFile::encodeName(m_indexPath).constData(), &m_db, flags, nullptr) !=
        SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
        close();
        throw EDatabaseError(u"%1: the search index cannot be made: %2"_s.arg(
            QFileInfo(m_indexPath).fileName(), reason));
    }
    sqlite3_busy_timeout(m_db, 5000);
    // As the table files: nothing planted in the file runs.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_create_function_v2(m_db, "albumino_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, foldFunction, nullptr, nullptr, nullptr);
    // Readers (the stamps' cursors, which attach the file) never keep a save from writing.
    // The index can always be made again: a write need not wait for the disk, and one lost
    // to a crash leaves an index that no longer agrees with the stamp file, so it is rebuilt.
    execute(u"PRAGMA journal_mode = WAL"_s);
    execute(u"PRAGMA synchronous = OFF"_s);
    execute(u"PRAGMA cache_size = -65536"_s);
    execute(u"CREATE VIRTUAL TABLE IF NOT EXISTS texts USING "
            "fts5(text, tokenize = 'trigram case_sensitive 1')"_s);
    execute(u"CREATE TABLE IF NOT EXISTS state (name TEXT PRIMARY KEY, value TEXT)"_s);
}

QString SearchIndex::stampFileMark() const
{
    // The stamp file's size and time as the index last agreed with it: any other program's
    // write changes them.
    const QFileInfo stamps(m_stampsPath);
    if (!stamps.exists())
        return u"none"_s;
    return u"%1:%2"_s.arg(stamps.size()).arg(stamps.lastModified().toMSecsSinceEpoch());
}

void SearchIndex::remember(const QString &mark)
{
    execute(u"INSERT OR REPLACE INTO state (name, value) VALUES ('stamps', ?)"_s, {mark});
}

QString SearchIndex::remembered() const
{
    sqlite3_stmt *statement = nullptr;
    QString mark;
    if (sqlite3_prepare_v2(m_db, "SELECT value FROM state WHERE name = 'stamps'", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        mark = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return mark;
}

bool SearchIndex::bringUpToDate(const Exchange::Progress &progress)
{
    try {
        open();
        const QString mark = remembered();
        if (!mark.isEmpty() && mark == stampFileMark()) {
            m_current = true;
            return false;
        }
    } catch (const EDatabaseError &) {
        // A damaged index is made again from nothing, below.
    }
    rebuild(progress);
    return true;
}

qint64 SearchIndex::count(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    qint64 result = 0;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return result;
}

void SearchIndex::rebuild(const Exchange::Progress &progress)
{
    m_current = false;
    const QString mark = stampFileMark();
    try {
        open();
        execute(u"SELECT count(*) FROM texts"_s);
    } catch (const EDatabaseError &) {
        // Not an index that can be trusted: a new file.
        close();
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(m_indexPath + suffix);
        open();
    }
    const bool stampsThere = QFileInfo::exists(m_stampsPath);
    if (stampsThere)
        execute(u"ATTACH DATABASE ? AS stamps"_s,
                {QUrl::fromLocalFile(m_stampsPath).toString(QUrl::FullyEncoded) + u"?mode=ro"_s});
    try {
        execute(u"BEGIN IMMEDIATE"_s);
        execute(u"DELETE FROM texts"_s);
        if (stampsThere) {
            // In pieces, in the order of the key, telling the progress after each.
            QStringList columns;
            for (const QString &field : SearchText::fields())
                columns.append(u"coalesce(CAST(%1 AS TEXT), '')"_s.arg(quoteIdentifier(field)));
            const QString piece = u"INSERT INTO texts (rowid, text) SELECT Num, albumino_fold(%1) "
                                  "FROM stamps.Tmb_Mark WHERE Num > ? ORDER BY Num LIMIT %2"_s
                                      .arg(columns.join(u" || char(10) || "_s))
                                      .arg(kPieceOfBuild);
            const qint64 total = count(u"SELECT count(*) FROM stamps.Tmb_Mark"_s);
            qint64 done = 0;
            qint64 last = std::numeric_limits<qint64>::min();
            for (;;) {
                execute(piece, {last});
                const qint64 added = sqlite3_changes64(m_db);
                if (added == 0)
                    break;
                done += added;
                last = count(u"SELECT max(rowid) FROM texts"_s);
                Exchange::advance(progress, int(std::min<qint64>(done, INT_MAX)),
                                  int(std::min<qint64>(total, INT_MAX)));
            }
        }
        remember(mark);
        execute(u"COMMIT"_s);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (stampsThere)
            sqlite3_exec(m_db, "DETACH DATABASE stamps", nullptr, nullptr, nullptr);
        throw;
    }
    if (stampsThere)
        execute(u"DETACH DATABASE stamps"_s);
    m_current = true;
}

void SearchIndex::stampSaved(qint64 key, const QString &foldedText)
{
    if (!m_current)
        return;
    execute(u"BEGIN IMMEDIATE"_s);
    try {
        execute(u"DELETE FROM texts WHERE rowid = ?"_s, {key});
        execute(u"INSERT INTO texts (rowid, text) VALUES (?, ?)"_s, {key, foldedText});
        remember(stampFileMark());
        execute(u"COMMIT"_s);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SearchIndex::stampDeleted(qint64 key)
{
    if (!m_current)
        return;
    execute(u"BEGIN IMMEDIATE"_s);
    try {
        execute(u"DELETE FROM texts WHERE rowid = ?"_s, {key});
        remember(stampFileMark());
        execute(u"COMMIT"_s);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SearchIndex::forget()
{
    m_current = false;
    close();
}
