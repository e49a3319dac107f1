#pragma once

// What the program keeps for the collector beside the nine table files: the overview's saved
// lists, the captions of the pictures, and a step of several records while it is taken back
// or again, in one SQLite file of the data folder (KeptSchema::fileName(), data/keptschema.h).
//
// The file is opened as the table files are: every save is durable when it returns, and a
// trigger or view planted in it never runs. A missing file is made empty. One that is no
// database, is damaged or has no saved lists of this program's making is moved aside, never
// deleted, and a new one made; takeMovedAside() tells where it went, so that the window can
// say so. A file of a later version is read as far as this version knows it. The file must be
// closed while the data folder is replaced (a restore, an import); it opens again on the
// next use.

#include "store/databaseerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SqliteFile;

// A search, conditions and order of the overview, saved under a name.
struct SavedList
{
    QString name;
    QString search;     // the text typed into "Søg"
    QString conditions; // as Conditions::toText() writes them
    QString order;      // an index name of the stamp file; empty for the key
    bool operator==(const SavedList &) const = default;
};

class KeptData
{
public:
    explicit KeptData(QString path);
    ~KeptData();
    KeptData(const KeptData &) = delete;
    KeptData &operator=(const KeptData &) = delete;

    const QString &path() const { return m_path; }

    // Opens the file unless it is open; every other call opens it as well. Throws
    // EDatabaseError, naming the file, when it can be neither opened nor made (another
    // program locks it, the disk is read-only or full).
    void open() const;
    void close();
    bool isOpen() const { return m_file != nullptr; }
    // Where a damaged file was moved when the file was last opened, once; empty when none.
    QString takeMovedAside();

    // Names are compared letter case aside ("ärzte" is "Ärzte") and without blanks around
    // them. Lists come in the order of their names, letter case aside.
    QList<SavedList> lists() const;
    std::optional<SavedList> list(const QString &name) const;
    // Saves the list, replacing one of the same name. An empty name is refused.
    void saveList(const SavedList &list);
    // Refused for a list that does not exist, for an empty name and for a name another list
    // has; the list may take another case of its own name.
    void renameList(const QString &from, const QString &to);
    // A list that does not exist is no error.
    void removeList(const QString &name);

    // A picture's caption, by the picture's file name ("17-2.jpg", letter case as stored);
    // empty when it has none. An empty caption removes it.
    QString caption(const QString &picture) const;
    void setCaption(const QString &picture, const QString &caption);

    // A step of several records being taken back or again, kept (durably) before its first
    // record is written and forgotten once its last one is, so that a step a crash cut short
    // can be finished when the collection next opens. The collection encodes the step.
    void keepUnfinished(const QByteArray &step);
    // Empty when no step is unfinished.
    QByteArray unfinished() const;
    void forgetUnfinished();

private:
    SqliteFile &file() const;
    void openOrMake() const;
    void moveAside() const;
    [[noreturn]] void refuse(const QString &why) const;

    QString m_path;
    // Opened at the first use, so that reading needs no opening of its own.
    mutable std::shared_ptr<SqliteFile> m_file;
    mutable QString m_movedAside;
};
