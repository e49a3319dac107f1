#pragma once

// A zip file read the way an xlsx workbook needs it: the central directory, and one entry at
// a time unpacked as a stream. Stored and deflated entries only, no ZIP64 and no spanning.
// Nothing in the file is trusted: every offset is checked against the file before it is
// read, the sizes the directory declares are only compared with what really unpacks, and an
// entry is whole only when its CRC-32 and size agree with the directory's.

#include <QIODevice>
#include <QString>

#include <zlib.h>

#include <vector>

struct ZipEntry
{
    QString name;
    quint16 flags = 0;
    quint16 method = 0; // 0 stored, 8 deflated
    quint32 crc = 0;
    qint64 packedSize = 0;
    qint64 size = 0;
    qint64 localOffset = 0;

    bool encrypted() const { return flags & 1; }
};

class ZipArchive
{
public:
    // `device` need not be open; it is opened for reading when it is not.
    explicit ZipArchive(QIODevice &device);

    // Reads the central directory; false when it cannot be read.
    bool open();
    const std::vector<ZipEntry> &entries() const { return m_entries; }
    // The first entry of that name, letter case aside; null when there is none.
    const ZipEntry *find(const QString &name) const;
    qint64 size() const { return m_size; }

private:
    friend class ZipEntryReader;
    // Reads `count` bytes at `offset`, all of them or none.
    bool readAt(qint64 offset, char *data, qint64 count);

    QIODevice &m_device;
    qint64 m_size = 0;
    qint64 m_directoryOffset = 0; // where the entries' data end
    std::vector<ZipEntry> m_entries;
};

// One entry's bytes as they unpack. Reads hand out what the data give, whatever the directory
// declares; whole() tells afterwards whether they were what the directory promised.
class ZipEntryReader
{
public:
    ZipEntryReader(ZipArchive &archive, const ZipEntry &entry);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader &) = delete;
    ZipEntryReader &operator=(const ZipEntryReader &) = delete;

    // Finds the entry's data behind its local header; false when they cannot be unpacked.
    bool open();
    // Up to `maxSize` unpacked bytes: 0 at the end, -1 when the data are damaged.
    qint64 read(char *data, qint64 maxSize);
    // Whether the entry unpacked to its end, with the CRC-32 and size the directory declares.
    bool whole() const;

private:
    bool fill();

    ZipArchive &m_archive;
    ZipEntry m_entry;
    z_stream m_stream{};
    bool m_inflating = false;
    bool m_ended = false;
    bool m_failed = false;
    qint64 m_position = 0; // of the next packed byte in the file
    qint64 m_packedLeft = 0;
    qint64 m_unpacked = 0;
    quint32 m_crc = 0;
    std::vector<char> m_input;
};
