#pragma once
// Zip archives held in memory (libzip): unpacking every file entry, packing a list of
// entries with Deflate and UTF-8 names, and rewriting an archive with some entries changed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ZipArchive {

struct Entry {
    QString name;    // relative path with "/" separators
    QByteArray data;
};

// What the entries of one archive may hold together once unpacked.
inline constexpr unsigned long long kMaxUnpackedBytes = 256ull << 20;

// Every file entry in archive order (folder entries are left out). Throws StormError when
// the bytes are no readable zip archive, an entry's data do not match its checksum or size,
// or the entries claim more than maxBytes together.
QList<Entry> unpack(const QByteArray &archive, unsigned long long maxBytes = kMaxUnpackedBytes);

// The entries as a zip archive, each compressed with Deflate. Throws StormError when
// libzip refuses an entry.
QByteArray pack(const QList<Entry> &entries);

// The archive again with the data of the entries named in `replaced` exchanged (entries of
// other names are added at the end) and the entries named in `dropped` left out; folder
// entries are left out as by unpack. Every other entry keeps its data: a Deflate entry is
// copied as it is stored, without being inflated and compressed again, which is why a
// caller that must know the data sound unpacks the archive first. Throws StormError when
// the bytes are no readable zip archive or libzip refuses an entry.
QByteArray rewrite(const QByteArray &archive, const QList<Entry> &replaced, const QStringList &dropped);

} // namespace ZipArchive
