#include "update/UpdateUnpack.h"

#include "common/StormError.h"
#include "update/UpdateLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace UpdateUnpack {

namespace {

struct ZipClose {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t unixTypeMask = 0170000;
constexpr zip_uint32_t unixRegular = 0100000;
constexpr zip_uint32_t unixDirectory = 0040000;
constexpr zip_uint32_t unixLink = 0120000;
// The Windows attribute of reparse points (junctions, symbolic links).
constexpr zip_uint32_t windowsReparsePoint = 0x400;

struct Entry {
    zip_uint64_t index = 0;
    QString path; // normalised, without a final "/"
    bool directory = false;
    bool executable = false;
};

StormError notAZip(const QString &reason)
{
    return StormError(QStringLiteral("升级包不是有效的zip文件（%1）").arg(reason));
}

StormError unsafe(const QString &name, const QString &reason)
{
    return StormError(QStringLiteral("升级包含有不安全的文件，已拒绝安装：%1（%2）").arg(name, reason));
}

QString libzipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

std::unique_ptr<zip_t, ZipClose> openArchive(const QString &zipPath)
{
#ifdef Q_OS_WIN
    const QByteArray name = zipPath.toUtf8(); // libzip takes UTF-8 names on Windows
#else
    const QByteArray name = QFile::encodeName(zipPath);
#endif
    int code = 0;
    zip_t *archive = zip_open(name.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw notAZip(reason);
    }
    return std::unique_ptr<zip_t, ZipClose>(archive);
}

// Reads and checks every entry; throws before anything has been written.
QList<Entry> checkEntries(zip_t *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        throw notAZip(libzipError(archive));
    if (count > UpdateLogic::maxPackageEntries)
        throw unsafe(QString(), QStringLiteral("文件数超过%1个").arg(UpdateLogic::maxPackageEntries));

    QList<Entry> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        // Strict: the Unicode Path field or bit 11 give UTF-8, anything else is CP437.
        const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
        if (!raw)
            throw notAZip(libzipError(archive));
        const QString name = QString::fromUtf8(raw);

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0)
            throw notAZip(libzipError(archive));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw unsafe(name, QStringLiteral("加密的文件"));
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
            throw unsafe(name, QStringLiteral("不支持的压缩方式"));

        Entry entry;
        entry.index = index;
        QString path = UpdateLogic::normalizePath(name);
        if (path.endsWith(u'/')) {
            entry.directory = true;
            path.chop(1);
        }

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
            throw notAZip(libzipError(archive));
        if (system == ZIP_OPSYS_UNIX) {
            const zip_uint32_t mode = attributes >> 16;
            const zip_uint32_t type = mode & unixTypeMask;
            if (type == unixLink)
                throw unsafe(name, QStringLiteral("符号链接"));
            if (type == unixDirectory)
                entry.directory = true;
            else if (type != 0 && type != unixRegular)
                throw unsafe(name, QStringLiteral("特殊文件"));
            entry.executable = !entry.directory && (mode & 0111) != 0;
        } else if (attributes & windowsReparsePoint) {
            throw unsafe(name, QStringLiteral("符号链接"));
        }

        QString reason;
        if (!UpdateLogic::isSafeRelativePath(path, &reason))
            throw unsafe(name, reason);
        if (entry.directory && stat.size > 0)
            throw unsafe(name, QStringLiteral("带数据的文件夹"));

        if (stat.valid & ZIP_STAT_SIZE) {
            total += qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(UpdateLogic::maxUnpackedBytes) + 1));
            if (total > UpdateLogic::maxUnpackedBytes)
                throw unsafe(name, QStringLiteral("解压后超过%1字节").arg(UpdateLogic::maxUnpackedBytes));
        }
        entry.path = path;
        entries.append(entry);
    }
    return entries;
}

// Whether `path` lies inside the canonical folder `root` (both resolved on disk).
bool isInside(const QString &root, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && (canonical == root || canonical.startsWith(root + u'/'));
}

void makeFolder(const QString &root, const QString &folder)
{
    if (!QDir().mkpath(folder) || !isInside(root, folder))
        throw StormError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
}

void writeEntry(zip_t *archive, const Entry &entry, const QString &root, qint64 &written)
{
    const QString target = root + u'/' + entry.path;
    const QString shown = QDir::toNativeSeparators(target);
    makeFolder(root, QFileInfo(target).absolutePath());
    const QFileInfo existing(target);
    if (existing.isSymLink() || existing.exists()) {
        if (existing.isDir() && !existing.isSymLink())
            throw StormError(QStringLiteral("无法写入文件：%1（同名文件夹已存在）").arg(shown));
        QFile::remove(target);
    }

    std::unique_ptr<zip_file_t, ZipFileClose> source(zip_fopen_index(archive, entry.index, 0));
    if (!source)
        throw notAZip(libzipError(archive));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(shown, file.errorString()));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            throw notAZip(QString::fromUtf8(zip_file_strerror(source.get())));
        if (got == 0)
            break;
        written += got;
        if (written > UpdateLogic::maxUnpackedBytes)
            throw unsafe(entry.path, QStringLiteral("解压后超过%1字节").arg(UpdateLogic::maxUnpackedBytes));
        if (file.write(chunk.constData(), got) != got)
            throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(shown, file.errorString()));
    }
    if (!file.flush())
        throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(shown, file.errorString()));
    if (entry.executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

Result unpack(const QString &zipPath, const QString &folder)
{
    auto archive = openArchive(zipPath);
    const QList<Entry> entries = checkEntries(archive.get());

    if (!QDir().mkpath(folder))
        throw StormError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        throw StormError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));

    Result result;
    QSet<QString> seen;
    qint64 written = 0;
    for (const Entry &entry : entries) {
        if (entry.directory) {
            makeFolder(root, root + u'/' + entry.path);
            continue;
        }
        writeEntry(archive.get(), entry, root, written);
        if (!seen.contains(entry.path)) {
            seen.insert(entry.path);
            result.files.append(entry.path);
        }
        if (entry.executable)
            result.executables.insert(entry.path);
        else
            result.executables.remove(entry.path);
    }
    return result;
}

} // namespace UpdateUnpack
