#pragma once

// What the backup and the restore share: the copy and check of a table file (through the
// table engine's connections), and which files of the pictures folder are the stamps'
// pictures.

#include "backup.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>

#include <utility>

namespace Backup::Files {

[[noreturn]] void fail(const QString &message);

// A folder being written: removed with what it holds unless released.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(QString path) : m_path(std::move(path)) {}
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const QString &path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// The records of the table file at `path`, read as the file stands on the disk.
int recordCount(const QString &path, const QString &fileName);
// Copies a table file with SQLite's online backup, consistent even while it is open.
void copyTable(const QString &source, const QString &target, const QString &fileName);
// Fails unless the table file at `path` is one this program makes under `fileName`: its
// table with the fields and types the program gives it, the program's indexes, and nothing
// else (no trigger, no view, no other table).
void checkOwnSchema(const QString &path, const QString &fileName);
// Fails unless the table file reads whole; returns its record count. `stillWanted` is asked
// now and then during the check, which throws Exchange::Cancelled once it says no.
int checkedRecordCount(const QString &path, const QString &fileName,
                       const std::function<bool()> &stillWanted = {});

// Fails unless the file at `path` is the kept file (KeptSchema) as this program makes it:
// empty, or the tables it knows with their columns, their keys and what SQLite keeps for
// them, and nothing else (no trigger, no view, no table of another program or a later
// version); and unless it reads whole.
void checkKeptFile(const QString &path);

// A stamp's picture: its number and ".jpg", or a further one, "<Num>-2.jpg" and on; the
// placeholder is the program's, not the user's.
bool isStampPicture(const QString &name);
// Whether the path names a plain file, or a plain folder, itself: not a link to one, not a
// device or a pipe.
bool isPlainFile(const QString &path);
bool isPlainFolder(const QString &path);
// Copies a file with its modification time, so that a later backup can tell it is unchanged.
// Anything but a plain file (a link, a device, a pipe) is refused, with its name.
void copyFile(const QFileInfo &source, const QString &target);

// A backup's list of contents: what Info holds, and every file with its size, named relative
// to the backup's folder ("Data/Tmb_Mark.DB", "Billeder/12.jpg").
inline constexpr char16_t kManifest[] = u"manifest.json";
struct Manifest
{
    struct File
    {
        QString name;
        qint64 size = 0;
    };
    Info info;
    QList<File> files;
};
// The manifest of the backup in `folder`; one that cannot be read, is no plain file, or holds
// counts or sizes outside reason has no valid date.
Manifest readManifest(const QString &folder);
Manifest parseManifest(const QByteArray &bytes, const QString &folder);
void writeManifest(const QString &folder, const Manifest &manifest);

} // namespace Backup::Files
