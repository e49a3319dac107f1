#include "searchindex.h"

#include "store/databaseerror.h"
#include "store/sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <sqlite3.h>

#include <climits>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The searched text of a stamp: its fields a line each, so that no piece runs from one field
// into the next (char(10) in SQL).
constexpr char16_t kFieldBreak = u'\n';

// Below three letters the trigram index cannot help: such a term is looked for in the text.
constexpr qsizetype kTrigram = 3;

// The stamps indexed between two reports of a build's progress, few enough that what is typed
// meanwhile shows at once.
constexpr int kPieceOfBuild = 5000;

// The index keeps which stamps hold each three letters, not where (detail=none): half the
// time to make, and every candidate's text is checked for the whole term anyway.
constexpr char kCreateTexts[] = "CREATE VIRTUAL TABLE IF NOT EXISTS texts USING "
                                "fts5(text, tokenize = 'trigram case_sensitive 1', detail = none)";
// Written before the stamp file's mark, so that an index of another making is made again.
constexpr char16_t kIndexFormat[] = u"trigrams-2";

QString folded(const QString &text)
{
    return text.toCaseFolded();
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
    // Terms of three letters or more give the index the three-letter pieces they are made
    // of, side by side and the last; each stamp the index finds is then checked for every
    // term as a whole in its indexed text, as a term too short for the index always is.
    QStringList pieces;
    for (const QString &term : m_terms) {
        const QList<uint> letters = term.toUcs4();
        if (letters.size() < kTrigram)
            continue;
        for (qsizetype at = 0;; at += kTrigram) {
            const qsizetype start = std::min(at, letters.size() - kTrigram);
            QString piece =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(&letters[start]), kTrigram);
            piece.replace(u'"', u"\"\""_s);
            piece = u'"' + piece + u'"';
            if (!pieces.contains(piece))
                pieces.append(piece);
            if (start == letters.size() - kTrigram)
                break;
        }
    }
    const QString texts = quoteIdentifier(schema) + u".texts"_s;
    QStringList conditions;
    if (!pieces.isEmpty()) {
        conditions.append(u"texts MATCH ?"_s);
        parameters.push_back(pieces.join(u" AND "_s));
    }
    for (const QString &term : m_terms) {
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
    QStringList texts;
    for (const int index : fieldIndexes)
        texts.append(index >= 0 && index < int(values.size()) ? values[size_t(index)].toString()
                                                              : QString());
    return folded(texts.join(kFieldBreak));
}

QString sqlOf()
{
    // As `of` joins the values: each field's text, empty for none, a line each.
    QStringList columns;
    for (const QString &field : fields())
        columns.append(u"coalesce(CAST(%1 AS TEXT), '')"_s.arg(quoteIdentifier(field)));
    return columns.join(u" || char(10) || "_s);
}

} // namespace SearchText

// ---------------------------------------------------------------------------- the index

SearchIndex::SearchIndex(QString indexPath, QString stampsPath)
    : m_indexPath(std::move(indexPath)), m_stampsPath(std::move(stampsPath))
{}

SearchIndex::~SearchIndex() = default;

void SearchIndex::open()
{
    if (m_file)
        return;
    // A connection as the table files have, nothing planted in the file ever running.
    const QString name = QFileInfo(m_indexPath).fileName();
    m_file = QFileInfo::exists(m_indexPath) ? SqliteFile::open(m_indexPath, name)
                                            : SqliteFile::create(m_indexPath, name);
    // Readers (the stamps' cursors, which attach the file) never keep a save from writing.
    // The index can always be made again: a write need not wait for the disk, and one lost
    // to a crash leaves an index that no longer agrees with the stamp file, so it is rebuilt.
    m_file->execute("PRAGMA journal_mode = WAL");
    m_file->execute("PRAGMA synchronous = OFF");
    m_file->execute("PRAGMA cache_size = -65536");
    m_file->execute(kCreateTexts);
    m_file->execute("CREATE TABLE IF NOT EXISTS state (name TEXT PRIMARY KEY, value TEXT)");
}

QString SearchIndex::stampFileMark() const
{
    // The stamp file's size and time as the index last agreed with it: any other program's
    // write changes them.
    const QFileInfo stamps(m_stampsPath);
    const QString format = QString::fromUtf16(kIndexFormat);
    if (!stamps.exists())
        return format + u":none"_s;
    return u"%1:%2:%3"_s.arg(format)
        .arg(stamps.size())
        .arg(stamps.lastModified().toMSecsSinceEpoch());
}

void SearchIndex::remember(const QString &mark)
{
    Statement state(*m_file, u"INSERT OR REPLACE INTO state (name, value) VALUES ('stamps', ?)"_s);
    state.bind(1, mark);
    state.step();
}

QString SearchIndex::remembered() const
{
    Statement state(*m_file, u"SELECT value FROM state WHERE name = 'stamps'"_s);
    return state.step() ? state.text(0) : QString();
}

qint64 SearchIndex::number(const QString &sql) const
{
    Statement query(*m_file, sql);
    return query.step() ? sqlite3_column_int64(query.handle(), 0) : 0;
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

void SearchIndex::rebuild(const Exchange::Progress &progress)
{
    m_current = false;
    const QString mark = stampFileMark();
    try {
        open();
        number(u"SELECT count(*) FROM texts"_s);
    } catch (const EDatabaseError &) {
        // Not an index that can be trusted: a new file.
        m_file.reset();
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(m_indexPath + suffix);
        open();
    }
    const bool stampsThere = QFileInfo::exists(m_stampsPath);
    if (stampsThere) {
        Statement attach(*m_file, u"ATTACH DATABASE ? AS stamps"_s);
        attach.bind(1,
                    QUrl::fromLocalFile(m_stampsPath).toString(QUrl::FullyEncoded) + u"?mode=ro"_s);
        attach.step();
    }
    const auto detach = qScopeGuard([&] {
        if (stampsThere)
            sqlite3_exec(m_file->handle(), "DETACH DATABASE stamps", nullptr, nullptr, nullptr);
    });
    WriteTransaction transaction(*m_file);
    // Made anew, which also replaces an index of an earlier making.
    m_file->execute("DROP TABLE IF EXISTS texts");
    m_file->execute(kCreateTexts);
    if (stampsThere) {
        // In pieces, in the order of the key, telling the progress after each. Each piece's
        // last key is found first, in the stamp file's key order, which costs next to
        // nothing; asking the index for its highest key grows with the index.
        Statement bound(
            *m_file, u"SELECT max(Num), count(*) FROM (SELECT Num FROM "
                     "stamps.Tmb_Mark WHERE Num > ? ORDER BY Num LIMIT %1)"_s.arg(kPieceOfBuild));
        Statement piece(
            *m_file, u"INSERT INTO texts (rowid, text) SELECT Num, albumino_fold(%1) "
                     "FROM stamps.Tmb_Mark WHERE Num > ? AND Num <= ?"_s.arg(SearchText::sqlOf()));
        const qint64 total = number(u"SELECT count(*) FROM stamps.Tmb_Mark"_s);
        qint64 done = 0;
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            bound.reset();
            bound.bind(1, last);
            if (!bound.step() || sqlite3_column_int64(bound.handle(), 1) == 0)
                break;
            const qint64 upTo = sqlite3_column_int64(bound.handle(), 0);
            piece.reset();
            piece.bindAll({last, upTo});
            piece.step();
            done += sqlite3_changes64(m_file->handle());
            last = upTo;
            Exchange::advance(progress, int(std::min<qint64>(done, INT_MAX)),
                              int(std::min<qint64>(total, INT_MAX)));
        }
    }
    remember(mark);
    transaction.commit();
    m_current = true;
}

void SearchIndex::stampSaved(qint64 key, const QString &foldedText)
{
    replaceText(key, foldedText);
}

void SearchIndex::stampDeleted(qint64 key)
{
    replaceText(key, std::nullopt);
}

void SearchIndex::replaceText(qint64 key, const std::optional<QString> &foldedText)
{
    if (!m_current)
        return;
    WriteTransaction transaction(*m_file);
    Statement remove(*m_file, u"DELETE FROM texts WHERE rowid = ?"_s);
    remove.bind(1, key);
    remove.step();
    if (foldedText) {
        Statement insert(*m_file, u"INSERT INTO texts (rowid, text) VALUES (?, ?)"_s);
        insert.bindAll({key, *foldedText});
        insert.step();
    }
    remember(stampFileMark());
    transaction.commit();
}

void SearchIndex::forget()
{
    m_current = false;
    m_file.reset();
}
