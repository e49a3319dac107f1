// A stamp's pictures: "<Num>.jpg" first, then "<Num>-2.jpg", "<Num>-3.jpg" and on, in the
// pictures folder, each with an optional caption in the kept file. Every change to them is a
// step of the history.

#include "collection.h"

#include "data/dm.h"
#include "jpegimage.h"
#include "picturefile.h"
#include "pictureformats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The JPEG a picture is kept as: a JPEG as it is, another format converted.
QByteArray storedJpeg(const QByteArray &data, const QString &nameForMessages)
{
    try {
        return PictureFormats::storedJpeg(data, nameForMessages);
    } catch (const EJpegError &error) {
        throw EPictureCopyError(error.message());
    }
}

} // namespace

QString Collection::pictureFileName(const QString &num, int position)
{
    return position <= 1 ? num + u".jpg"_s : u"%1-%2.jpg"_s.arg(num).arg(position);
}

QStringList Collection::stampPictures(const QString &num) const
{
    // Looked up by name rather than by reading the folder, which may hold many thousands.
    QStringList names;
    if (num.isEmpty())
        return names;
    for (int position = 1; position <= kMaxPictures; ++position)
        if (const QString name = pictureFileName(num, position);
            QFileInfo::exists(picturePath(name)))
            names.append(name);
    return names;
}

QStringList Collection::currentPictures() const
{
    const std::optional<QString> first = currentPictureName();
    return first ? stampPictures(first->chopped(4)) : QStringList();
}

QString Collection::pictureCaption(const QString &fileName) const
{
    return m_kept.caption(fileName);
}

std::optional<QString> Collection::currentPictureName() const
{
    const TTable &stamps = *m_dm.FrimTable;
    if (!stamps.Active() || stamps.IsEmpty())
        return std::nullopt;
    return m_dm.FrimTableNum->AsString() + u".jpg"_s;
}

QString Collection::picturePath(const QString &fileName) const
{
    return QDir(m_folders.pictures).filePath(fileName);
}

std::optional<QString> Collection::saveStampForPicture()
{
    TTable &stamps = *m_dm.FrimTable;
    // A new stamp gets its number, and so its picture's name, by being saved.
    if (stamps.State() == TDataSetState::Edit || stamps.State() == TDataSetState::Insert)
        stamps.Post();
    return currentPictureName();
}

QString Collection::keepPicture(const QString &path)
{
    // A copy the step can put back; none when it cannot be made (the step is then not kept).
    if (!m_keptPictures)
        m_keptPictures = std::make_unique<QTemporaryDir>();
    const QString copy =
        m_keptPictures->filePath(QString::number(++m_keptPictureCount) + u".jpg"_s);
    return m_keptPictures->isValid() && QFile::copy(path, copy) ? copy : QString();
}

QString Collection::stagePicture(const QByteArray &data, const QString &nameForMessages)
{
    // Made into the JPEG to keep (a JPEG as it is) before any picture of the stamp changes.
    const QByteArray jpeg = storedJpeg(data, nameForMessages);
    if (!m_keptPictures)
        m_keptPictures = std::make_unique<QTemporaryDir>();
    const QString staged =
        m_keptPictures->filePath(QString::number(++m_keptPictureCount) + u".jpg"_s);
    QFile file(staged);
    if (!m_keptPictures->isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(jpeg) != jpeg.size() || !file.flush())
        throw EPictureCopyError(
            u"%1: the picture cannot be prepared in the temporary folder"_s.arg(nameForMessages));
    return staged;
}

QString Collection::fetchPicture(const QString &chosenFile)
{
    const std::optional<QString> fileName = saveStampForPicture();
    if (!fileName)
        throw ENoCurrentStamp();
    // "Hent" copies the file as it is, whatever its name; it must be a JPEG that reads whole.
    PictureWrite write{*fileName, chosenFile, {}, true, m_kept.caption(*fileName)};
    writePictures(Change::Kind::PictureFetched, {write});
    return *fileName;
}

QStringList Collection::addPictures(const QList<QByteArray> &pictures, const QStringList &names)
{
    const std::optional<QString> first = saveStampForPicture();
    if (!first)
        throw ENoCurrentStamp();
    const QString num = first->chopped(4);
    const QStringList present = stampPictures(num);
    int last = 0;
    for (int position = 1; position <= kMaxPictures; ++position)
        if (present.contains(pictureFileName(num, position)))
            last = position;
    if (last + pictures.size() > kMaxPictures)
        throw EPictureCopyError(u"a stamp has at most %1 pictures"_s.arg(kMaxPictures));
    // Every picture is made ready before the first is written: one that cannot be read
    // leaves the stamp's pictures as they were.
    std::vector<PictureWrite> writes;
    QStringList added;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString name = pictureFileName(num, last + 1 + int(i));
        writes.push_back({name, stagePicture(pictures[i], names.value(i)), {}, true, {}});
        added.append(name);
    }
    if (!writes.empty())
        writePictures(Change::Kind::PictureAdded, writes);
    return added;
}

void Collection::removePicture(const QString &fileName)
{
    const QStringList pictures = currentPictures();
    const qsizetype from = pictures.indexOf(fileName);
    if (from < 0)
        return;
    // The later pictures move up one place, with their captions: the first picture is
    // always "<Num>.jpg", and the pictures keep their order.
    std::vector<PictureWrite> writes;
    for (qsizetype i = from; i < pictures.size(); ++i) {
        if (i + 1 < pictures.size())
            writes.push_back(
                {pictures[i], {}, pictures[i + 1], true, m_kept.caption(pictures[i + 1])});
        else
            writes.push_back({pictures[i], {}, {}, true, {}});
    }
    writePictures(Change::Kind::PictureRemoved, writes);
}

void Collection::makePictureFirst(const QString &fileName)
{
    const QStringList pictures = currentPictures();
    const qsizetype chosen = pictures.indexOf(fileName);
    if (chosen <= 0)
        return;
    // The chosen picture goes first; those before it move down one place.
    std::vector<PictureWrite> writes;
    for (qsizetype i = 0; i <= chosen; ++i) {
        const QString &from = i == 0 ? pictures[chosen] : pictures[i - 1];
        writes.push_back({pictures[i], {}, from, true, m_kept.caption(from)});
    }
    writePictures(Change::Kind::PicturesReordered, writes);
}

void Collection::setPictureCaption(const QString &fileName, const QString &caption)
{
    if (!QFileInfo::exists(picturePath(fileName)) || m_kept.caption(fileName) == caption.trimmed())
        return;
    writePictures(Change::Kind::PictureCaptioned,
                  {PictureWrite{fileName, {}, {}, false, caption.trimmed()}});
}

void Collection::writePictures(Change::Kind kind, const std::vector<PictureWrite> &writes)
{
    HistoryStep step;
    step.kind = kind;
    step.what = stampName(m_dm.FrimTableKatalog->AsString(), m_dm.FrimTableKatalognr->AsString(),
                          m_dm.FrimTableNum->AsString());
    // Copies of every file as it is: the step's way back, and the source of a picture that
    // moves to another place.
    bool keepable = true;
    for (const PictureWrite &write : writes) {
        HistoryStep::Picture picture;
        picture.name = write.name;
        picture.fileChanged = write.fileChanged;
        const QString target = picturePath(write.name);
        if (write.fileChanged && QFileInfo::exists(target)) {
            picture.before = keepPicture(target);
            if (picture.before.isEmpty()) {
                if (!write.fromPicture.isEmpty() || writes.size() > 1)
                    throw EPictureCopyError(
                        u"%1: no copy can be made in the temporary folder"_s.arg(write.name));
                keepable = false;
            }
        }
        picture.captionBefore = m_kept.caption(write.name);
        picture.captionAfter = write.caption;
        step.pictures.push_back(std::move(picture));
    }
    const auto sourceOf = [&](const PictureWrite &write) {
        if (write.fromPicture.isEmpty())
            return write.source;
        for (const HistoryStep::Picture &picture : step.pictures)
            if (picture.name == write.fromPicture)
                return picture.before;
        return QString();
    };
    const auto put = [&](const HistoryStep::Picture &picture, const QString &source,
                         const QString &caption) {
        const QString target = picturePath(picture.name);
        if (picture.fileChanged) {
            if (source.isEmpty())
                QFile::remove(target);
            else
                PictureFile::copyOver(source, target);
        }
        m_kept.setCaption(picture.name, caption);
    };
    size_t written = 0;
    try {
        for (; written < writes.size(); ++written)
            put(step.pictures[written], sourceOf(writes[written]), writes[written].caption);
    } catch (...) {
        // Nothing half-done: what was written gets its copy back.
        for (size_t i = 0; i < written; ++i) {
            try {
                put(step.pictures[i], step.pictures[i].before, step.pictures[i].captionBefore);
            } catch (...) {
            }
        }
        throw;
    }
    for (HistoryStep::Picture &picture : step.pictures)
        if (picture.fileChanged && QFileInfo::exists(picturePath(picture.name))) {
            picture.after = keepPicture(picturePath(picture.name));
            keepable = keepable && !picture.after.isEmpty();
        }
    if (keepable) {
        m_history.add(std::move(step));
        Q_EMIT historyChanged();
    }
    pictureChanged(kind, writes.front().name);
}

void Collection::replayPicture(const HistoryStep &step, bool back)
{
    // Every picture must be as the step left it: another "Hent" or program may have replaced
    // it since. Then all are written.
    const auto bytesOf = [](const QString &path) -> std::optional<QByteArray> {
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    for (const HistoryStep::Picture &picture : step.pictures) {
        const QString &now = back ? picture.after : picture.before;
        if ((picture.fileChanged && bytesOf(picturePath(picture.name)) != bytesOf(now)) ||
            m_kept.caption(picture.name) != (back ? picture.captionAfter : picture.captionBefore))
            throw EChangedMeanwhile(u"%1: the picture was changed since"_s.arg(picture.name));
    }
    for (const HistoryStep::Picture &picture : step.pictures) {
        const QString target = picturePath(picture.name);
        const QString &wanted = back ? picture.before : picture.after;
        if (picture.fileChanged) {
            if (wanted.isEmpty())
                QFile::remove(target);
            else
                PictureFile::copyOver(wanted, target);
        }
        m_kept.setCaption(picture.name, back ? picture.captionBefore : picture.captionAfter);
    }
    pictureChanged(step.kind, step.pictures.front().name);
}

void Collection::pictureChanged(Change::Kind kind, const QString &fileName)
{
    // A stamp that had no picture may leave or join a list of those with one.
    if (m_conditions.usePictures()) {
        readPictureSet();
        m_dm.FrimAllTable->Refresh();
        m_overviewSum.reset();
    }
    tell(kind, fileName);
}
