#pragma once
// Zip archives held in memory (libzip): unpacking every file entry and packing a list of
// entries with Deflate and UTF-8 names.
#include <QByteArray>
#include <QList>
#include <QString>

namespace ZipArchive {

struct Entry {
    QString name;    // relative path with "/" separators
    QByteArray data;
};

// What the entries of one archive may hold together once unpacked.
inline constexpr unsigned long long kMaxUnpackedBytes = 256ull << 20;

// Every file entry in archive order (folder entries are left out). Throws StormError when
// the bytes are no readable zip archive or its entries claim more than maxBytes together.
QList<Entry> unpack(const QByteArray &archive, unsigned long long maxBytes = kMaxUnpackedBytes);

// The entries as a zip archive, each compressed with Deflate. Throws StormError when
// libzip refuses an entry.
QByteArray pack(const QList<Entry> &entries);

} // namespace ZipArchive
