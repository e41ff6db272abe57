#include "common/ZipArchive.h"

#include "common/StormError.h"
#include "common/TextFile.h"
#include "common/UserText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

namespace ZipArchive {
namespace {

// libzip's fault in Chinese; with the system's cause for the faults that have one.
QString libzipMessage(zip_error_t *error)
{
    const int code = zip_error_code_zip(error);
    QString text;
    switch (code) {
    case ZIP_ER_OK: return QStringLiteral("原因不明");
    case ZIP_ER_MULTIDISK: text = QStringLiteral("不支持分卷压缩包"); break;
    case ZIP_ER_RENAME: text = QStringLiteral("无法重命名临时文件"); break;
    case ZIP_ER_CLOSE: text = QStringLiteral("无法关闭压缩包"); break;
    case ZIP_ER_SEEK: text = QStringLiteral("无法定位到压缩包中的数据"); break;
    case ZIP_ER_READ: text = QStringLiteral("读取出错"); break;
    case ZIP_ER_WRITE: text = QStringLiteral("写入出错"); break;
    case ZIP_ER_CRC: text = QStringLiteral("校验和（CRC）不符，数据已损坏"); break;
    case ZIP_ER_ZIPCLOSED: text = QStringLiteral("压缩包已关闭"); break;
    case ZIP_ER_NOENT: text = QStringLiteral("文件不存在"); break;
    case ZIP_ER_EXISTS: text = QStringLiteral("文件已存在"); break;
    case ZIP_ER_OPEN: text = QStringLiteral("无法打开文件"); break;
    case ZIP_ER_TMPOPEN: text = QStringLiteral("无法建立临时文件"); break;
    case ZIP_ER_ZLIB: text = QStringLiteral("压缩数据有误"); break;
    case ZIP_ER_MEMORY: text = QStringLiteral("内存不足"); break;
    case ZIP_ER_CHANGED: text = QStringLiteral("条目已被改动"); break;
    case ZIP_ER_COMPNOTSUPP: text = QStringLiteral("不支持的压缩方式"); break;
    case ZIP_ER_EOF: text = QStringLiteral("文件意外结束"); break;
    case ZIP_ER_INVAL: text = QStringLiteral("参数无效"); break;
    case ZIP_ER_NOZIP: text = QStringLiteral("不是zip压缩包"); break;
    case ZIP_ER_INTERNAL: text = QStringLiteral("内部错误"); break;
    case ZIP_ER_INCONS: text = QStringLiteral("压缩包的记录前后不一致，已损坏"); break;
    case ZIP_ER_REMOVE: text = QStringLiteral("无法删除文件"); break;
    case ZIP_ER_DELETED: text = QStringLiteral("条目已被删除"); break;
    case ZIP_ER_ENCRNOTSUPP: text = QStringLiteral("不支持的加密方式"); break;
    case ZIP_ER_RDONLY: text = QStringLiteral("压缩包是只读的"); break;
    case ZIP_ER_NOPASSWD: text = QStringLiteral("需要密码"); break;
    case ZIP_ER_WRONGPASSWD: text = QStringLiteral("密码错误"); break;
#ifdef ZIP_ER_OPNOTSUPP
    case ZIP_ER_OPNOTSUPP: text = QStringLiteral("不支持的操作"); break;
#endif
#ifdef ZIP_ER_INUSE
    case ZIP_ER_INUSE: text = QStringLiteral("资源正在使用"); break;
#endif
#ifdef ZIP_ER_TELL
    case ZIP_ER_TELL: text = QStringLiteral("无法取得数据位置"); break;
#endif
#ifdef ZIP_ER_COMPRESSED_DATA
    case ZIP_ER_COMPRESSED_DATA: text = QStringLiteral("压缩数据无效"); break;
#endif
#ifdef ZIP_ER_CANCELLED
    case ZIP_ER_CANCELLED: text = QStringLiteral("操作已取消"); break;
#endif
    default: text = QStringLiteral("压缩包出错（错误号 %1）").arg(code); break;
    }
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        text += QStringLiteral("：") + UserText::SystemError(zip_error_code_system(error));
    return text;
}

QString archiveMessage(zip_t *za)
{
    return libzipMessage(zip_get_error(za));
}

QString entryMessage(zip_file_t *file)
{
    return libzipMessage(zip_file_get_error(file));
}

Unreadable unreadable(const QString &why)
{
    return Unreadable(QStringLiteral("无法读取压缩包：%1").arg(why));
}

Unreadable unreadableEntry(const QString &name, const QString &why)
{
    return Unreadable(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, why));
}

QString largerThanClaimed(zip_uint64_t size)
{
    return QStringLiteral("解压后的数据比压缩包记录的大小（%1字节）多").arg(size);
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
            throw unreadable(archiveMessage(za.get()));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > budget)
            throw unreadableEntry(name, QStringLiteral("文件过大"));
        budget -= st.size;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            throw unreadableEntry(name, archiveMessage(za.get()));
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
        const zip_int64_t more = zip_fread(file.get(), &beyond, 1);
        if (more > 0)
            throw unreadableEntry(name, largerThanClaimed(st.size));
        if (more < 0)
            throw unreadableEntry(name, entryMessage(file.get()));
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
            throw StormError(QStringLiteral("无法写入压缩包：%1").arg(archiveMessage(m_za.get())));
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
            throw StormError(QStringLiteral("无法写入压缩包中的“%1”：%2").arg(name, archiveMessage(m_za.get())));
        }
        // Deflate data that comes compressed already is copied as it is.
        if (zip_set_file_compression(m_za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            throw StormError(QStringLiteral("无法压缩“%1”：%2").arg(name, archiveMessage(m_za.get())));
        // A fixed entry time: the same content gives the same archive, byte for byte.
        if (fixedTime)
            zip_file_set_mtime(m_za.get(), static_cast<zip_uint64_t>(index), fixedEntryTime(), 0);
    }

    QByteArray finish()
    {
        if (zip_close(m_za.get()) != 0)
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(archiveMessage(m_za.get())));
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
            throw unreadable(archiveMessage(source.get()));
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
            throw unreadableEntry(name, archiveMessage(writer.archive()));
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
constexpr zip_uint32_t dosDirectory = 0x10;

// The entry's name: UTF-8 when the Info-ZIP Unicode Path field or general-purpose bit 11
// says so; otherwise the name is in the code page of the system that made the archive,
// which for the archives this program meets (made on Chinese Windows) is GBK. libzip's
// strict reading gives the stored bytes unchanged exactly when they are UTF-8 by the
// flag or the field (or plain ASCII), and converts them from code page 437 otherwise.
QString entryName(zip_t *za, zip_uint64_t index)
{
    const char *strict = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
    if (!strict)
        throw unreadable(archiveMessage(za));
    const QByteArray utf8(strict);
    const char *rawName = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    if (!rawName)
        throw unreadable(archiveMessage(za));
    const QByteArray raw(rawName);
    if (raw == utf8)
        return QString::fromUtf8(utf8);
    QStringDecoder gbk("GBK");
    const QString name = gbk.decode(raw);
    return gbk.hasError() ? QString::fromUtf8(utf8) : name;
}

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
        QString why = libzipMessage(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOENT)
            why = UserText::SystemError(ENOENT);
        throw unreadable(QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(path), why));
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
        throw unreadable(archiveMessage(za));
    QList<FileEntry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        FileEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = entryName(za, entry.index);

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, entry.index, 0, &st) != 0)
            throw unreadableEntry(entry.name, archiveMessage(za));
        entry.sizeKnown = (st.valid & ZIP_STAT_SIZE) != 0;
        entry.size = entry.sizeKnown ? st.size : 0;
        entry.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        entry.methodSupported = !(st.valid & ZIP_STAT_COMP_METHOD) || zip_compression_method_supported(st.comp_method, 0);
        entry.folder = entry.name.endsWith(QLatin1Char('/'));

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, entry.index, 0, &system, &attributes) != 0)
            throw unreadableEntry(entry.name, archiveMessage(za));
        if (system == ZIP_OPSYS_UNIX) {
            const zip_uint32_t mode = attributes >> 16;
            const zip_uint32_t type = mode & unixTypeMask;
            entry.link = type == unixLink;
            entry.folder = entry.folder || type == unixDirectory;
            entry.special = !entry.link && type != 0 && type != unixRegular && type != unixDirectory;
            entry.executable = !entry.folder && type != unixLink && (mode & 0111) != 0;
        } else {
            entry.link = (attributes & windowsReparsePoint) != 0;
            // MS-DOS attributes (archives made on Windows) mark a folder with 0x10.
            entry.folder = entry.folder || (system == ZIP_OPSYS_DOS && (attributes & dosDirectory) != 0);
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
        throw unreadableEntry(entry.name, archiveMessage(za));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw unwritable(target, UserText::FileFailure(file.errorString()));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    long long written = 0;
    for (;;) {
        // libzip compares the checksum and the size when the end of the data is read: an
        // entry whose data were damaged fails here instead of being taken as it reads.
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            throw unreadableEntry(entry.name, entryMessage(source.get()));
        if (got == 0)
            break;
        written += got;
        // The directory's size is what the callers judged the entry by: data beyond it are
        // refused at once, not taken as they come.
        if (entry.sizeKnown && static_cast<unsigned long long>(written) > entry.size)
            throw unreadableEntry(entry.name, largerThanClaimed(entry.size));
        if (written > maxBytes)
            throw TooLarge(QStringLiteral("压缩包中的“%1”解压后超过%2字节").arg(entry.name).arg(maxBytes));
        if (file.write(chunk.constData(), got) != got)
            throw unwritable(target, UserText::FileFailure(file.errorString()));
    }
    if (!file.flush())
        throw unwritable(target, UserText::FileFailure(file.errorString()));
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
        // libzip reads the file only when the archive is written and then names no file:
        // one that cannot be read is named here.
        QFile readable(file.path);
        const bool opened = readable.open(QIODevice::ReadOnly);
        if (!opened || QFileInfo(file.path).isDir()) {
            const QString why = opened ? QStringLiteral("这是一个文件夹") : UserText::FileFailure(readable.errorString());
            throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(QDir::toNativeSeparators(file.path), why));
        }
        readable.close();
        zip_source_t *data = zip_source_file(writer.archive(), fileName(file.path).constData(), 0, -1);
        if (!data)
            throw StormError(QStringLiteral("无法读取文件：%1（%2）")
                                 .arg(QDir::toNativeSeparators(file.path), archiveMessage(writer.archive())));
        writer.add(QDir::fromNativeSeparators(file.name), data, false);
    }
    TextFile::writeBytes(zipPath, markNamesUtf8(writer.finish()));
}

} // namespace ZipArchive
