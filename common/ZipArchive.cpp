#include "common/ZipArchive.h"

#include "common/StormError.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace ZipArchive {
namespace {

QString libzipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

Unreadable unreadable(const QString &why)
{
    return Unreadable(QStringLiteral("无法读取压缩包：%1").arg(why));
}

Unreadable unreadableEntry(const QString &name, const QString &why)
{
    return Unreadable(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, why));
}

struct ArchiveCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// The archive in the bytes, opened for reading; the bytes must outlive it.
ArchivePtr openArchive(const QByteArray &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!source) {
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw unreadable(why);
    }
    ArchivePtr za(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!za) {
        zip_source_free(source);
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw unreadable(why);
    }
    zip_error_fini(&error);

    return za;
}

struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

QList<Entry> unpack(const QByteArray &archive, unsigned long long maxBytes)
{
    ArchivePtr za = openArchive(archive);

    // The sizes come from the archive's own directory, which a damaged archive may fill with
    // gigabytes: each is checked against what is left of maxBytes before anything is reserved.
    QList<Entry> entries;
    zip_uint64_t budget = maxBytes;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw unreadable(QString::fromLocal8Bit(zip_strerror(za.get())));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > budget)
            throw unreadableEntry(name, QStringLiteral("文件过大"));
        budget -= st.size;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            throw unreadableEntry(name, QString::fromLocal8Bit(zip_strerror(za.get())));
        QByteArray data;
        data.resize(static_cast<qsizetype>(st.size));
        zip_int64_t done = 0;
        while (done < static_cast<zip_int64_t>(st.size)) {
            const zip_int64_t got = zip_fread(file.get(), data.data() + done, st.size - static_cast<zip_uint64_t>(done));
            if (got <= 0)
                throw Unreadable(QStringLiteral("无法读取压缩包中的“%1”").arg(name));
            done += got;
        }
        // libzip compares the checksum and the size when the end of the data is read: an
        // entry whose data were damaged is refused here instead of being taken as it reads.
        char beyond = 0;
        if (zip_fread(file.get(), &beyond, 1) != 0)
            throw unreadableEntry(name, QString::fromLocal8Bit(zip_file_strerror(file.get())));
        entries.append({name, data});
    }
    return entries;
}

namespace {

// An archive being written into memory: entries are added in order, each with UTF-8 name,
// Deflate and a fixed time, and finish() gives the bytes.
class Writer
{
public:
    Writer()
    {
        zip_error_t error;
        zip_error_init(&error);
        m_out = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!m_out) {
            const QString why = libzipMessage(&error);
            zip_error_fini(&error);
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
        }
        // Kept past zip_close so that the written archive can be read back from it.
        zip_source_keep(m_out);
        m_za.reset(zip_open_from_source(m_out, ZIP_TRUNCATE, &error));
        if (!m_za) {
            // The reference the archive would have taken over, and the kept one: no destructor
            // runs for a constructor that throws.
            zip_source_free(m_out);
            zip_source_free(m_out);
            const QString why = libzipMessage(&error);
            zip_error_fini(&error);
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
        }
        zip_error_fini(&error);
    }
    ~Writer()
    {
        m_za.reset();
        zip_source_free(m_out);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    zip_t *archive() const { return m_za.get(); }

    // The data stays owned by the caller until finish().
    void add(const QString &name, const QByteArray &data)
    {
        zip_source_t *s = zip_source_buffer(m_za.get(), data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!s)
            throw StormError(QStringLiteral("无法写入压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        add(name, s);
    }

    // Takes the source over, also when it throws. Without a fixed time the entry keeps the
    // time of its source (a file's modification time).
    void add(const QString &name, zip_source_t *source, bool fixedTime = true)
    {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_file_add(m_za.get(), utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            throw StormError(QStringLiteral("无法写入压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        }
        // Deflate data that comes compressed already is copied as it is.
        if (zip_set_file_compression(m_za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            throw StormError(QStringLiteral("无法压缩“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        // A fixed entry time: the same content gives the same archive, byte for byte.
        if (fixedTime)
            zip_file_set_mtime(m_za.get(), static_cast<zip_uint64_t>(index), fixedEntryTime(), 0);
    }

    QByteArray finish()
    {
        if (zip_close(m_za.get()) != 0)
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        m_za.release(); // closed: nothing left to discard

        if (zip_source_open(m_out) != 0)
            throw StormError(QStringLiteral("无法读取生成的压缩包：%1").arg(libzipMessage(zip_source_error(m_out))));
        zip_source_seek(m_out, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(m_out);
        zip_source_seek(m_out, 0, SEEK_SET);
        QByteArray bytes;
        bytes.resize(static_cast<qsizetype>(size));
        zip_int64_t done = 0;
        while (done < size) {
            const zip_int64_t got = zip_source_read(m_out, bytes.data() + done, static_cast<zip_uint64_t>(size - done));
            if (got <= 0)
                break;
            done += got;
        }
        zip_source_close(m_out);
        if (done != size)
            throw StormError(QStringLiteral("无法读取生成的压缩包"));
        return bytes;
    }

private:
    static std::time_t fixedEntryTime()
    {
        static const std::time_t t = [] {
            std::tm tm{};
            tm.tm_year = 2000 - 1900;
            tm.tm_mon = 0;
            tm.tm_mday = 1;
            tm.tm_isdst = -1;
            return std::mktime(&tm);
        }();
        return t;
    }

    zip_source_t *m_out = nullptr;
    ArchivePtr m_za;
};

} // namespace

QByteArray pack(const QList<Entry> &entries)
{
    Writer writer;
    for (const Entry &e : entries)
        writer.add(e.name, e.data);
    return writer.finish();
}

QByteArray rewrite(const QByteArray &archive, const QList<Entry> &replaced, const QStringList &dropped)
{
    ArchivePtr source = openArchive(archive);
    // Declared after the source: the written archive is closed before the source it copies from.
    Writer writer;
    QStringList placed;
    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(source.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw unreadable(QString::fromLocal8Bit(zip_strerror(source.get())));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')) || dropped.contains(name))
            continue;
        const auto replacement = std::find_if(replaced.begin(), replaced.end(), [&](const Entry &e) { return e.name == name; });
        if (replacement != replaced.end()) {
            writer.add(name, replacement->data);
            placed.append(name);
            continue;
        }
        // A whole Deflate entry is copied without being inflated; any other is read out and
        // compressed anew.
        const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
        zip_source_t *copy = zip_source_zip(writer.archive(), source.get(), static_cast<zip_uint64_t>(i), 0, 0, deflated ? -1 : 0);
        if (!copy)
            throw unreadableEntry(name, QString::fromLocal8Bit(zip_strerror(writer.archive())));
        writer.add(name, copy);
    }
    for (const Entry &e : replaced)
        if (!placed.contains(e.name))
            writer.add(e.name, e.data);
    return writer.finish();
}

// ---------------------------------------------------------------------------------------
// Archive files

namespace {

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t unixTypeMask = 0170000;
constexpr zip_uint32_t unixRegular = 0100000;
constexpr zip_uint32_t unixDirectory = 0040000;
constexpr zip_uint32_t unixLink = 0120000;
// The Windows attribute of reparse points (junctions, symbolic links).
constexpr zip_uint32_t windowsReparsePoint = 0x400;

StormError unwritable(const QString &path, const QString &why)
{
    return StormError(QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), why));
}

// libzip takes UTF-8 names on Windows, the local encoding elsewhere.
QByteArray fileName(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

} // namespace

struct ArchiveFile::Open {
    ArchivePtr za;
};

ArchiveFile::ArchiveFile(const QString &path)
{
    int code = 0;
    zip_t *za = zip_open(fileName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw unreadable(why);
    }
    m_open = std::make_unique<Open>();
    m_open->za.reset(za);
}

ArchiveFile::~ArchiveFile() = default;

QList<FileEntry> ArchiveFile::entries() const
{
    zip_t *za = m_open->za.get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        throw unreadable(QString::fromLocal8Bit(zip_strerror(za)));
    QList<FileEntry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        FileEntry entry;
        entry.index = zip_uint64_t(i);
        // Strict: the Unicode Path field or bit 11 give UTF-8, anything else is code page 437.
        const char *raw = zip_get_name(za, entry.index, ZIP_FL_ENC_STRICT);
        if (!raw)
            throw unreadable(QString::fromLocal8Bit(zip_strerror(za)));
        entry.name = QString::fromUtf8(raw);

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, entry.index, 0, &st) != 0)
            throw unreadableEntry(entry.name, QString::fromLocal8Bit(zip_strerror(za)));
        entry.sizeKnown = (st.valid & ZIP_STAT_SIZE) != 0;
        entry.size = entry.sizeKnown ? st.size : 0;
        entry.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        entry.methodSupported = !(st.valid & ZIP_STAT_COMP_METHOD) || zip_compression_method_supported(st.comp_method, 0);
        entry.folder = entry.name.endsWith(QLatin1Char('/'));

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, entry.index, 0, &system, &attributes) != 0)
            throw unreadableEntry(entry.name, QString::fromLocal8Bit(zip_strerror(za)));
        if (system == ZIP_OPSYS_UNIX) {
            const zip_uint32_t mode = attributes >> 16;
            const zip_uint32_t type = mode & unixTypeMask;
            entry.link = type == unixLink;
            entry.folder = entry.folder || type == unixDirectory;
            entry.special = !entry.link && type != 0 && type != unixRegular && type != unixDirectory;
            entry.executable = !entry.folder && type != unixLink && (mode & 0111) != 0;
        } else {
            entry.link = (attributes & windowsReparsePoint) != 0;
        }
        entries.append(entry);
    }
    return entries;
}

long long ArchiveFile::extract(const FileEntry &entry, const QString &target, long long maxBytes) const
{
    zip_t *za = m_open->za.get();
    std::unique_ptr<zip_file_t, FileCloser> source(zip_fopen_index(za, entry.index, 0));
    if (!source)
        throw unreadableEntry(entry.name, QString::fromLocal8Bit(zip_strerror(za)));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw unwritable(target, file.errorString());
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    long long written = 0;
    for (;;) {
        // libzip compares the checksum and the size when the end of the data is read: an
        // entry whose data were damaged fails here instead of being taken as it reads.
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            throw unreadableEntry(entry.name, QString::fromLocal8Bit(zip_file_strerror(source.get())));
        if (got == 0)
            break;
        written += got;
        if (written > maxBytes)
            throw TooLarge(QStringLiteral("压缩包中的“%1”解压后超过%2字节").arg(entry.name).arg(maxBytes));
        if (file.write(chunk.constData(), got) != got)
            throw unwritable(target, file.errorString());
    }
    if (!file.flush())
        throw unwritable(target, file.errorString());
    return written;
}

namespace {

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

constexpr quint32 localSignature = 0x04034b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint16 utf8NameFlag = 0x0800;
constexpr qsizetype endRecordSize = 22;

[[noreturn]] void damaged()
{
    throw StormError(QStringLiteral("压缩包已损坏"));
}

// Sets the flag in the two bytes at headerStart + flagOffset after checking the header's
// signature.
void setUtf8Flag(QByteArray &bytes, qsizetype headerStart, quint32 signature, qsizetype flagOffset)
{
    if (headerStart < 0 || headerStart + flagOffset + 2 > bytes.size() || read32(bytes, headerStart) != signature)
        damaged();
    const quint16 flags = read16(bytes, headerStart + flagOffset) | utf8NameFlag;
    qToLittleEndian<quint16>(flags, bytes.data() + headerStart + flagOffset);
}

} // namespace

QByteArray markNamesUtf8(const QByteArray &archive)
{
    QByteArray bytes = archive;
    // The end record lies in the last 22 bytes plus at most 65535 bytes of comment.
    qsizetype end = -1;
    const qsizetype lowest = qMax<qsizetype>(0, bytes.size() - (endRecordSize + 0xFFFF));
    for (qsizetype i = bytes.size() - endRecordSize; i >= lowest; --i) {
        if (read32(bytes, i) == endSignature) {
            end = i;
            break;
        }
    }
    if (end < 0)
        damaged();
    const quint16 count = read16(bytes, end + 10);
    const quint32 directorySize = read32(bytes, end + 12);
    const quint32 directoryOffset = read32(bytes, end + 16);
    // An archive that needs the Zip64 records is more than this program ever packs.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        throw StormError(QStringLiteral("压缩包太大，无法打包"));
    if (qint64(directoryOffset) + directorySize > end)
        damaged();
    QList<quint32> localOffsets;
    qsizetype at = directoryOffset;
    const qsizetype directoryEnd = qsizetype(directoryOffset) + directorySize;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > directoryEnd)
            damaged();
        setUtf8Flag(bytes, at, centralSignature, 8);
        localOffsets << read32(bytes, at + 42);
        at += 46 + read16(bytes, at + 28) + read16(bytes, at + 30) + read16(bytes, at + 32);
    }
    for (const quint32 offset : std::as_const(localOffsets))
        setUtf8Flag(bytes, qsizetype(offset), localSignature, 6);
    return bytes;
}

void packFiles(const QList<FileSource> &files, const QString &zipPath)
{
    if (files.isEmpty()) {
        // libzip writes nothing at all for an archive without entries.
        QByteArray empty(endRecordSize, '\0');
        qToLittleEndian<quint32>(endSignature, empty.data());
        TextFile::writeBytes(zipPath, empty);
        return;
    }
    Writer writer;
    for (const FileSource &file : files) {
        zip_source_t *data = zip_source_file(writer.archive(), fileName(file.path).constData(), 0, -1);
        if (!data)
            throw StormError(QStringLiteral("无法读取文件：%1（%2）")
                                 .arg(QDir::toNativeSeparators(file.path), QString::fromLocal8Bit(zip_strerror(writer.archive()))));
        writer.add(QDir::fromNativeSeparators(file.name), data, false);
    }
    TextFile::writeBytes(zipPath, markNamesUtf8(writer.finish()));
}

} // namespace ZipArchive
