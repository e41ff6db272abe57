#pragma once
// Zip archives (libzip), the one place of the program that speaks to libzip. In memory:
// unpacking every file entry, packing a list of entries with Deflate and UTF-8 names, and
// rewriting an archive with some entries changed. On disk: reading an archive file entry by
// entry (names, sizes, attributes; each entry's data streamed into a file under a bound),
// and writing an archive of files.
#include "common/StormError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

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

// ---------------------------------------------------------------------------------------
// Archive files

// One entry of an archive file as its headers describe it.
struct FileEntry {
    unsigned long long index = 0; // its place in the archive
    // The name: from an Info-ZIP Unicode Path extra field whose checksum matches, else UTF-8
    // when general-purpose bit 11 is set, else GBK (archives made on Chinese Windows), and
    // code page 437 for bytes that are no GBK text.
    QString name;
    unsigned long long size = 0;  // the uncompressed size the directory claims
    bool sizeKnown = false;
    bool encrypted = false;
    bool methodSupported = true;  // libzip can inflate the entry's compression method
    // From the name (a final "/") and the external attributes: the Unix file type of entries
    // made on Unix, the reparse-point attribute (junctions, symbolic links) of the others and
    // the folder attribute of entries made on MS-DOS or Windows.
    bool folder = false;
    bool link = false;
    bool special = false;         // a Unix device, pipe or socket
    bool executable = false;      // a Unix file with an execute bit
};

// The archive cannot be read: "无法读取压缩包：<libzip's reason>" for bytes that are no
// readable zip archive, "无法读取压缩包：<path>（<reason>）" for such a file (reasons in Chinese), "无法读取压缩包中的“<name>”：<reason>" for an entry whose
// headers or data cannot be read (a checksum or a size that does not match its data).
class Unreadable : public StormError
{
public:
    using StormError::StormError;
};

// The data of an entry went beyond the bound given to ArchiveFile::extract.
class TooLarge : public StormError
{
public:
    using StormError::StormError;
};

// An archive file opened for reading (its consistency checked). What cannot be read throws
// Unreadable.
class ArchiveFile
{
public:
    explicit ArchiveFile(const QString &path);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    // Every entry, folders included, in archive order.
    QList<FileEntry> entries() const;

    // Streams the entry's data into the file `target` (made afresh, replacing a file of that
    // name) and returns how many bytes it wrote. Throws Unreadable as soon as the data go
    // beyond the size the directory claims (the entry is damaged or forged); TooLarge ("压缩包中的“<name>”解压后
    // 超过<n>字节") as soon as the data go beyond maxBytes, leaving what was written so far;
    // StormError "无法写入文件：<target>（reason）" when the file cannot be written.
    long long extract(const FileEntry &entry, const QString &target, long long maxBytes) const;

private:
    struct Open;
    std::unique_ptr<Open> m_open;
};

// A file to be packed: its name in the archive ("/" separators) and its path on disk.
struct FileSource {
    QString name;
    QString path;
};

// Writes the files as a new zip archive at zipPath (atomically, replacing a file there):
// every entry compressed with Deflate, keeping its file's time, its name stored in UTF-8
// with general-purpose bit 11 set in its local and its central header (libzip itself sets
// it only for names that are not plain ASCII). No files give the empty archive (the end
// record alone). Throws StormError when a file cannot be read or the archive written.
void packFiles(const QList<FileSource> &files, const QString &zipPath);

// The archive's bytes with general-purpose bit 11 (names are UTF-8) set in every local and
// central header. Throws StormError "压缩包已损坏" when the bytes are no zip archive whose
// directory can be followed, "压缩包太大，无法打包" for one that needs the Zip64 records.
QByteArray markNamesUtf8(const QByteArray &archive);

} // namespace ZipArchive
