// libFuzzer entry for a backup's manifest: any bytes are read as one. A manifest that reads as
// a backup has counts and sizes within reason; one that does not has no date.

#include "exchange/collectionfiles.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Backup::Files::Manifest manifest =
        Backup::Files::parseManifest(bytes, QStringLiteral("/backup"));
    if (!manifest.info.made.isValid())
        return 0;
    const Backup::Info &info = manifest.info;
    check(info.stamps >= 0 && info.countries >= 0 && info.pictures >= 0);
    for (const Backup::Files::Manifest::File &file : manifest.files)
        check(file.size >= 0);
    check(info.folder == QStringLiteral("/backup"));
    return 0;
}
