#include "collectionfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

// The reading of a backup's manifest, apart from the files, so that any bytes can be tried.
namespace Backup::Files {

Manifest parseManifest(const QByteArray &bytes, const QString &folder)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    Manifest manifest;
    Info &info = manifest.info;
    info.folder = folder;
    info.made = QDateTime::fromString(object.value(u"made"_s).toString(), Qt::ISODate);
    info.automatic = object.value(u"automatic"_s).toBool();
    info.stamps = object.value(u"stamps"_s).toInt();
    info.countries = object.value(u"countries"_s).toInt();
    info.pictures = object.value(u"pictures"_s).toInt();
    for (const QJsonValue &entry : object.value(u"files"_s).toArray())
        manifest.files.append({entry[u"name"_s].toString(), qint64(entry[u"size"_s].toDouble(-1))});
    // Counts and sizes outside reason mark a damaged or made-up manifest: not a backup.
    constexpr double kMost = 1e9;
    const auto reasonable = [&](const QString &key) {
        const QJsonValue value = object.value(key);
        return value.isDouble() && value.toDouble() >= 0 && value.toDouble() <= kMost &&
               value.toDouble() == std::floor(value.toDouble());
    };
    bool whole = reasonable(u"stamps"_s) && reasonable(u"countries"_s) && reasonable(u"pictures"_s);
    for (const QJsonValue &entry : object.value(u"files"_s).toArray()) {
        const double size = entry[u"size"_s].toDouble(-1);
        whole = whole && size >= 0 && size <= 1e13 && size == std::floor(size);
    }
    if (!whole)
        info.made = QDateTime();
    return manifest;
}

} // namespace Backup::Files
