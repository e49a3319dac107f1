#pragma once
// Thumbnails of the stamps' pictures, for views that show many stamps at once.
//
// A thumbnail is made once from its picture, reduced by the decoder itself, and kept as a
// small JPEG file in the pictures folder's ".miniaturer" folder together with the size and
// modification time of the picture it was made from. When either differs, or the file is not
// one this cache wrote whole (cut short, changed, another program's), it is made again:
// nothing in that folder is trusted. Backups take the stamps' pictures only, never the folder.
//
// Reading and making thumbnails runs on worker threads; the results reach the thread the
// cache lives on through queued calls, and the most recently used ones are held in memory up
// to a bound. A picture that cannot give a thumbnail (missing, cut short, no JPEG, larger
// than the decoder may hold) has none, and views show their placeholder; nothing a worker
// meets leaves it as an exception.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>

class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    // The longer side of a thumbnail, in pixels.
    static constexpr int kSide = 160;

    explicit ThumbnailCache(const QString &picturesFolder, QObject *parent = nullptr);
    // Waits for the work that is running; work still waiting is dropped.
    ~ThumbnailCache() override;

    enum class State
    {
        Loading, // not known yet: request() it
        Ready,
        None // the picture is missing or gives no thumbnail
    };
    struct Lookup
    {
        State state = State::Loading;
        QImage image; // RGB32, the longer side at most kSide; null unless Ready
    };
    // What is held in memory of a picture's thumbnail, by the picture's file name; starts
    // no work.
    Lookup thumbnail(const QString &fileName);
    // The pictures a view shows now, most wanted first. Those whose thumbnail is not in
    // memory are read or made on the workers; work that waits for a picture no longer in the
    // latest request is dropped, so scrolling far never piles up work.
    void request(const QStringList &fileNames);
    // Forgets what memory holds of a picture that changed (its cache file is checked anew
    // when it is next wanted), or of every picture.
    void forget(const QString &fileName);
    void forgetAll();
    // Lets the workers end what they are doing before the pictures folder is replaced (Windows
    // moves no folder with a file in it open); work still waiting is dropped, and what comes
    // back is not kept. The next request starts afresh.
    void finishWork();
    // Pictures requested whose thumbnail has not come yet.
    int pending() const { return int(m_running.size()); }
    // The bound of the thumbnails held in memory, in bytes.
    void setMemoryLimit(qint64 bytes);

    // The folder of the cache files beside the pictures.
    static QString cacheFolder(const QString &picturesFolder);
    // The thumbnail of `fileName` in `picturesFolder`, read from its cache file when that
    // belongs to the picture as it is now, else made from the picture and stored. Null when
    // the picture gives none. Runs on any thread; never throws.
    static QImage load(const QString &picturesFolder, const QString &fileName);

Q_SIGNALS:
    // A thumbnail requested is known now: thumbnail() holds it (or says there is none).
    void ready(const QString &fileName);

private:
    struct Wanted;
    void start(const QString &fileName);
    void finished(const QString &fileName, const QImage &image, bool dropped);

    QString m_picturesFolder;
    std::shared_ptr<Wanted> m_wanted;
    // Pictures given to the workers and not back yet.
    QSet<QString> m_running;
    // Those of them forgotten since: what their worker brings back is of the picture that was.
    QSet<QString> m_stale;
    // What memory holds, the image's bytes counted in kilobytes; a picture without a
    // thumbnail is held as a null image of cost 1.
    QCache<QString, QImage> m_images;
    QThreadPool m_workers;
};
