#pragma once

#include "exchange/progress.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include <memory>
#include <optional>

class SqliteFile;

// What the collector typed into "Søg": the words and the phrases in double quotes, each to
// be found somewhere in a stamp's texts, letter case aside. Texts are compared in their case
// folded form, so "FYR" finds "Fyrtårn" and "æ" finds "Æ", and æøå stay letters of their own.
class SearchQuery
{
public:
    SearchQuery() = default;
    explicit SearchQuery(const QString &typed);

    bool isEmpty() const { return m_terms.isEmpty(); }
    const QStringList &terms() const { return m_terms; }
    // Whether a stamp's searched text (as SearchText::of gives it) holds every term.
    bool matches(const QString &foldedText) const;

    // The SQL condition on the stamps' key column `key` that keeps the stamps whose indexed
    // text holds every term, against the index attached as `schema`; its values go to
    // `parameters`. `oneRecord` gets the same condition in the form quick for one stamp.
    QString condition(const QString &key, const QString &schema, std::vector<QVariant> &parameters,
                      QString *oneRecord = nullptr) const;

private:
    QStringList m_terms; // case folded
};

// The text of a stamp that "Søg" searches, case folded: its texts, year and registration
// number, one field a line.
namespace SearchText {

// The stamp fields searched, by their stored names.
const QStringList &fields();
// The text of a stamp's values, `fieldIndexes` giving where each searched field stands.
QString of(const std::vector<QVariant> &values, const std::vector<int> &fieldIndexes);
// The same text as an SQL expression over a stamp file's columns, before it is folded.
QString sqlOf();

} // namespace SearchText

// The index of the stamps' searched texts: an SQLite file of its own beside the table files
// (never inside them, which stay readable and writable by any SQLite tool), with an FTS5
// table whose trigram tokenizer finds any piece of three letters or more at once. It is kept
// current stamp by stamp as they are saved and deleted; when it is missing, damaged, or does
// not agree with the stamp file (another program wrote it), it is made again from the stamp
// file, never trusted and never an error for the collector.
class SearchIndex
{
public:
    SearchIndex(QString indexPath, QString stampsPath);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    const QString &path() const { return m_indexPath; }

    // Makes sure the index agrees with the stamp file, building it again when it does not;
    // true when it was built. A build tells its progress and throws Exchange::Cancelled when
    // cancelled, leaving no index to trust. Throws EDatabaseError only when even a new index
    // cannot be made (a full or read-only disk).
    bool bringUpToDate(const Exchange::Progress &progress = {});
    // Whether the index is known to agree with the stamp file, so a search needs no build.
    bool isCurrent() const { return m_current; }
    // A stamp saved (its searched text) or deleted, as the stamp file now holds it.
    void stampSaved(qint64 key, const QString &foldedText);
    void stampDeleted(qint64 key);
    // After a change of many stamps at once (a country renamed or deleted), or of the stamp
    // file as a whole (a restore): the index is checked again before the next search, and
    // saves do not update it meanwhile.
    void forget();

private:
    // The stamp's text in the index replaced by `foldedText`, or taken out.
    void replaceText(qint64 key, const std::optional<QString> &foldedText);
    void open();
    void rebuild(const Exchange::Progress &progress);
    QString stampFileMark() const;
    void remember(const QString &mark);
    QString remembered() const;
    qint64 number(const QString &sql) const;

    QString m_indexPath;
    QString m_stampsPath;
    std::shared_ptr<SqliteFile> m_file;
    bool m_current = false; // agrees with the stamp file, and saves keep it so
};
