#include "update/UpdateUnpack.h"

#include "common/StormError.h"
#include "common/ZipArchive.h"
#include "update/UpdateLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdateUnpack {

namespace {

struct Entry {
    ZipArchive::FileEntry zip;
    QString path; // normalised, without a final "/"
    bool directory = false;
    bool executable = false;
};

StormError notAZip(const StormError &why)
{
    return StormError(QStringLiteral("升级包不是有效的zip文件（%1）").arg(why.message()));
}

StormError unsafe(const QString &name, const QString &reason)
{
    return StormError(QStringLiteral("升级包含有不安全的文件，已拒绝安装：%1（%2）").arg(name, reason));
}

QString tooLarge()
{
    return QStringLiteral("解压后超过%1字节").arg(UpdateLogic::maxUnpackedBytes);
}

// Reads and checks every entry; throws before anything has been written.
QList<Entry> checkEntries(const QList<ZipArchive::FileEntry> &found)
{
    if (found.size() > UpdateLogic::maxPackageEntries)
        throw unsafe(QString(), QStringLiteral("文件数超过%1个").arg(UpdateLogic::maxPackageEntries));

    QList<Entry> entries;
    qint64 total = 0;
    for (const ZipArchive::FileEntry &zip : found) {
        const QString &name = zip.name;
        if (zip.encrypted)
            throw unsafe(name, QStringLiteral("加密的文件"));
        if (!zip.methodSupported)
            throw unsafe(name, QStringLiteral("不支持的压缩方式"));

        Entry entry;
        entry.zip = zip;
        QString path = UpdateLogic::normalizePath(name);
        if (path.endsWith(u'/')) {
            entry.directory = true;
            path.chop(1);
        }
        if (zip.link)
            throw unsafe(name, QStringLiteral("符号链接"));
        if (zip.special)
            throw unsafe(name, QStringLiteral("特殊文件"));
        entry.directory = entry.directory || zip.folder;
        entry.executable = !entry.directory && zip.executable;

        QString reason;
        if (!UpdateLogic::isSafeRelativePath(path, &reason))
            throw unsafe(name, reason);
        if (entry.directory && zip.size > 0)
            throw unsafe(name, QStringLiteral("带数据的文件夹"));

        if (zip.sizeKnown) {
            total += qint64(qMin<unsigned long long>(zip.size, (unsigned long long)(UpdateLogic::maxUnpackedBytes) + 1));
            if (total > UpdateLogic::maxUnpackedBytes)
                throw unsafe(name, tooLarge());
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

void writeEntry(const ZipArchive::ArchiveFile &archive, const Entry &entry, const QString &root, qint64 &written)
{
    const QString target = root + u'/' + entry.path;
    makeFolder(root, QFileInfo(target).absolutePath());
    const QFileInfo existing(target);
    if (existing.isSymLink() || existing.exists()) {
        if (existing.isDir() && !existing.isSymLink())
            throw StormError(QStringLiteral("无法写入文件：%1（同名文件夹已存在）").arg(QDir::toNativeSeparators(target)));
        QFile::remove(target);
    }
    try {
        written += archive.extract(entry.zip, target, UpdateLogic::maxUnpackedBytes - written);
    } catch (const ZipArchive::TooLarge &) {
        throw unsafe(entry.path, tooLarge());
    } catch (const ZipArchive::Unreadable &e) {
        throw notAZip(e);
    }
    if (entry.executable) {
        QFile file(target);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
}

} // namespace

Result unpack(const QString &zipPath, const QString &folder)
{
    std::unique_ptr<ZipArchive::ArchiveFile> archive;
    QList<ZipArchive::FileEntry> found;
    try {
        archive = std::make_unique<ZipArchive::ArchiveFile>(zipPath);
        found = archive->entries();
    } catch (const ZipArchive::Unreadable &e) {
        throw notAZip(e);
    }
    const QList<Entry> entries = checkEntries(found);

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
        writeEntry(*archive, entry, root, written);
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
