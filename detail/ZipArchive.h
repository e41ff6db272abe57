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

// Every file entry in archive order (folder entries are left out). Throws StormError when
// the bytes are no readable zip archive.
QList<Entry> unpack(const QByteArray &archive);

// The entries as a zip archive, each compressed with Deflate. Throws StormError when
// libzip refuses an entry.
QByteArray pack(const QList<Entry> &entries);

} // namespace ZipArchive
