#include "thumbnailcache.h"

#include "jpegimage.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A cache file: this header, then the thumbnail as a JPEG of `length` bytes.
constexpr char kMagic[8] = {'A', 'l', 'b', 'M', 'i', 'n', '0', '1'};
constexpr qint64 kHeaderBytes = 8 + 8 + 8 + 4 + 4;
// Thumbnails are a few kilobytes; a larger file in the cache folder is none of ours.
constexpr qint64 kMaxCacheFileBytes = 256 * 1024;
// A picture file larger than this is no stamp's picture, and is not read.
constexpr qint64 kMaxPictureFileBytes = 128LL * 1024 * 1024;
// What the decoder may hold for one thumbnail, the whole picture's coefficients included
// for a progressive file: a progressive picture of more than some 16 megapixels, or a
// baseline one whose eighth is larger than 32 megapixels, gives none. Each worker may hold
// this much at once.
constexpr qint64 kMaxDecodeBytes = 96LL * 1024 * 1024;
constexpr int kQuality = 85;
// Thumbnails held in memory: some 900 of 160 × 107 pixels.
constexpr qint64 kDefaultMemoryBytes = 64LL * 1024 * 1024;

quint32 checksum(const QByteArray &bytes)
{
    // FNV-1a: enough to tell a file cut short or changed from the one written.
    quint32 hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

struct PictureStamp
{
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch
    bool operator==(const PictureStamp &) const = default;
};

QString cacheFilePath(const QString &picturesFolder, const QString &fileName)
{
    return QDir(ThumbnailCache::cacheFolder(picturesFolder)).filePath(fileName + u".miniature"_s);
}

// The thumbnail kept for a picture as it is now; null unless the file is ours, whole, and
// made from a picture of this size and time.
QImage readCacheFile(const QString &path, const PictureStamp &picture)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() < kHeaderBytes ||
        info.size() > kMaxCacheFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxCacheFileBytes + 1);
    QDataStream in(bytes);
    char magic[sizeof kMagic];
    PictureStamp made;
    quint32 length = 0;
    quint32 sum = 0;
    if (in.readRawData(magic, sizeof magic) != sizeof magic ||
        !std::equal(magic, magic + sizeof magic, kMagic))
        return {};
    in >> made.size >> made.modified >> length >> sum;
    if (in.status() != QDataStream::Ok || made != picture ||
        qint64(length) != bytes.size() - kHeaderBytes)
        return {};
    const QByteArray jpeg = bytes.mid(kHeaderBytes);
    if (checksum(jpeg) != sum)
        return {};
    try {
        const QImage image =
            JpegImage::decode(jpeg, 4LL * ThumbnailCache::kSide * ThumbnailCache::kSide,
                              JpegImage::Strictness::Whole);
        if (std::max(image.width(), image.height()) > ThumbnailCache::kSide)
            return {};
        return image;
    } catch (const EJpegError &) {
        return {};
    }
}

// Stores a thumbnail for later starts; a folder that cannot be written only costs the
// thumbnail being made again.
void writeCacheFile(const QString &picturesFolder, const QString &path, const QImage &image,
                    const PictureStamp &picture)
{
    const QString folder = ThumbnailCache::cacheFolder(picturesFolder);
    const QFileInfo folderInfo(folder);
    // Only a folder of its own: never through a link to some other place.
    if (folderInfo.isSymLink() || (folderInfo.exists() && !folderInfo.isDir()))
        return;
    if (!folderInfo.exists() && !QDir().mkpath(folder))
        return;
    const QByteArray jpeg = JpegImage::encode(image, kQuality);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.writeRawData(kMagic, sizeof kMagic);
    out << picture.size << picture.modified << quint32(jpeg.size()) << checksum(jpeg);
    bytes += jpeg;
    // Written whole under another name, then put in place: a reader never sees half a file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

QImage forShowing(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

struct ThumbnailCache::Wanted
{
    QMutex mutex;
    QSet<QString> names;
    bool contains(const QString &name)
    {
        const QMutexLocker lock(&mutex);
        return names.contains(name);
    }
};

ThumbnailCache::ThumbnailCache(const QString &picturesFolder, QObject *parent)
    : QObject(parent), m_picturesFolder(picturesFolder), m_wanted(std::make_shared<Wanted>())
{
    setMemoryLimit(kDefaultMemoryBytes);
    m_workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailCache::~ThumbnailCache()
{
    {
        const QMutexLocker lock(&m_wanted->mutex);
        m_wanted->names.clear();
    }
    m_workers.clear();
    m_workers.waitForDone();
}

QString ThumbnailCache::cacheFolder(const QString &picturesFolder)
{
    return QDir(picturesFolder).filePath(u".miniaturer"_s);
}

void ThumbnailCache::setMemoryLimit(qint64 bytes)
{
    m_images.setMaxCost(std::max<qint64>(1, bytes / 1024));
}

ThumbnailCache::Lookup ThumbnailCache::thumbnail(const QString &fileName)
{
    const QImage *held = m_images.object(fileName);
    if (!held)
        return {};
    if (held->isNull())
        return {State::None, {}};
    return {State::Ready, *held};
}

void ThumbnailCache::request(const QStringList &fileNames)
{
    {
        const QMutexLocker lock(&m_wanted->mutex);
        m_wanted->names = QSet<QString>(fileNames.begin(), fileNames.end());
    }
    for (const QString &name : fileNames)
        if (!m_running.contains(name) && !m_images.contains(name))
            start(name);
}

void ThumbnailCache::start(const QString &fileName)
{
    m_running.insert(fileName);
    m_workers.start([this, wanted = m_wanted, folder = m_picturesFolder, fileName] {
        // Nothing may leave a worker: a failure of any kind is a picture without thumbnail.
        QImage image;
        bool dropped = false;
        try {
            dropped = !wanted->contains(fileName);
            if (!dropped)
                image = load(folder, fileName);
        } catch (...) {
            image = QImage();
        }
        // The cache outlives its workers (its end waits for them), and a call still queued
        // when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, fileName, image, dropped] { finished(fileName, image, dropped); },
            Qt::QueuedConnection);
    });
}

void ThumbnailCache::finished(const QString &fileName, const QImage &image, bool dropped)
{
    m_running.remove(fileName);
    if (m_stale.remove(fileName))
        dropped = true;
    if (dropped) {
        // Wanted again since the worker looked: it is asked once more.
        if (m_wanted->contains(fileName))
            start(fileName);
        return;
    }
    const qint64 cost = image.isNull() ? 1 : std::max<qint64>(1, image.sizeInBytes() / 1024);
    m_images.insert(fileName, new QImage(image), cost);
    Q_EMIT ready(fileName);
}

void ThumbnailCache::forget(const QString &fileName)
{
    m_images.remove(fileName);
    if (m_running.contains(fileName))
        m_stale.insert(fileName);
}

void ThumbnailCache::forgetAll()
{
    m_images.clear();
    m_stale = m_running;
}

void ThumbnailCache::finishWork()
{
    {
        const QMutexLocker lock(&m_wanted->mutex);
        m_wanted->names.clear();
    }
    // Work waiting in the pool runs too, finding itself unwanted, so that each picture given
    // out comes back and can be asked for again.
    m_workers.waitForDone();
    m_stale = m_running;
}

QImage ThumbnailCache::load(const QString &picturesFolder, const QString &fileName)
{
    try {
        // Names come from the stamps' numbers; anything that could leave the folder is none.
        if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
            fileName.startsWith(u'.'))
            return {};
        const QString picturePath = QDir(picturesFolder).filePath(fileName);
        const QFileInfo info(picturePath);
        if (!info.isFile() || info.size() > kMaxPictureFileBytes)
            return {};
        // The picture as it is before it is read: should it change while it is read, its
        // new time tells the next look that the thumbnail is stale.
        const PictureStamp picture{
            info.size(), info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()};
        const QString cachePath = cacheFilePath(picturesFolder, fileName);
        QImage image = readCacheFile(cachePath, picture);
        if (!image.isNull())
            return forShowing(image);
        QFile file(picturePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = file.read(kMaxPictureFileBytes);
        if (file.error() != QFileDevice::NoError)
            return {};
        // A picture that is not whole gives none, rather than a thumbnail half grey.
        image = JpegImage::decodeScaled(data, kSide, kMaxDecodeBytes, JpegImage::Strictness::Whole);
        if (std::max(image.width(), image.height()) > kSide)
            image = image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return {};
        writeCacheFile(picturesFolder, cachePath, image, picture);
        return forShowing(image);
    } catch (...) {
        return {};
    }
}
