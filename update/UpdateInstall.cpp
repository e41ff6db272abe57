#include "update/UpdateInstall.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "common/UserText.h"
#include "common/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace UpdateInstall {

namespace {

QString canonicalOrEmpty(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Whether the existing folder lies inside the program folder once every link is resolved.
bool folderInside(const QString &programRoot, const QString &folder)
{
    const QString canonical = canonicalOrEmpty(folder);
    return !programRoot.isEmpty() && !canonical.isEmpty()
        && (canonical == programRoot || canonical.startsWith(programRoot + u'/'));
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

bool sameContent(const QString &a, const QString &b)
{
    const QByteArray x = fileHash(a);
    return !x.isEmpty() && x == fileHash(b);
}

// Forces the file's bytes onto the disk.
bool syncHandle(int handle)
{
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

// Makes a rename inside the folder durable (the folder entry itself reaches the disk).
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

QFileDevice::Permissions executeBitsFor(QFileDevice::Permissions permissions)
{
    QFileDevice::Permissions execute = QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        execute |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        execute |= QFileDevice::ExeOther;
    return execute;
}

// Copies `source` over `target` so that a stop at any point (a crash, a power cut) leaves
// the old file or the complete new one: the bytes go into a new file beside the target,
// are flushed to the disk, and that file is renamed over the target. The permissions of
// the source come along; a program gets its execute bit.
bool copyDurably(const QString &source, const QString &target, bool program)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFileDevice::Permissions permissions = in.permissions();
    // A program runs: it gets the execute bit wherever it may be read, whatever the package
    // said (an archive made on Windows carries no Unix permissions at all).
    if (program)
        permissions |= executeBitsFor(permissions);
    const QString temporary = AtomicFile::temporaryPathOf(target);
    QFile::remove(temporary);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return false;
    bool ok = true;
    QByteArray buffer;
    while (ok && !in.atEnd()) {
        buffer = in.read(1 << 20);
        ok = !buffer.isEmpty() && out.write(buffer) == buffer.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush() && syncHandle(out.handle());
    out.close();
    ok = ok && out.error() == QFileDevice::NoError && out.setPermissions(permissions)
        && AtomicFile::renameOver(temporary, target);
    if (!ok) {
        QFile::remove(temporary);
        return false;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString updateFolder(const QString &programDir)
{
    return Paths::withTrailingSeparator(programDir) + QStringLiteral("update/");
}

QString packagePath(const QString &programDir)
{
    return updateFolder(programDir) + QStringLiteral("update.zip");
}

void prepareUpdateFolder(const QString &programDir)
{
    const QString folder = updateFolder(programDir);
    const QString bare = folder.chopped(1);
    if (QFileInfo(bare).isSymLink())
        QFile::remove(bare);
    Paths::removeDir(bare);
    if (!QDir().mkpath(folder) || !folderInside(canonicalOrEmpty(programDir), folder))
        throw StormError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
}

UpdateUnpack::Result unpackPackage(const QString &programDir)
{
    const QString folder = updateFolder(programDir);
    try {
        UpdateUnpack::Result result = UpdateUnpack::unpack(packagePath(programDir), folder);
        QFile::remove(packagePath(programDir));
        return result;
    } catch (const StormError &) {
        Paths::removeDir(folder.chopped(1));
        throw;
    }
}

void removeCurrentFiles(const QString &programDir, const QStringList &builtInList, const QString &runningExecutable)
{
    const QString running = canonicalOrEmpty(runningExecutable);
    const QString root = canonicalOrEmpty(programDir);
    for (const QString &line : builtInList) {
        const QString path = UpdateLogic::normalizePath(line.trimmed());
        if (path.isEmpty() || !UpdateLogic::isSafeRelativePath(path))
            continue;
        const QString full = Paths::withTrailingSeparator(programDir) + path;
        const QFileInfo info(full);
        if (!folderInside(root, info.absolutePath()))
            continue;
        if ((info.exists() || info.isSymLink()) && !info.isDir()) {
            if (running.isEmpty() || canonicalOrEmpty(full) != running)
                QFile::remove(full);
        }
        if (path.contains(u'/'))
            QDir().rmdir(info.absolutePath());
    }
}

void refuseRunningProgram(const QString &programDir, const QList<UpdateLogic::InstallStep> &plan,
                          const QString &runningExecutable)
{
    if (runningExecutable.isEmpty())
        return;
    const QFileInfo running(runningExecutable);
    const QString runningPaths[] = {running.canonicalFilePath(), QDir::cleanPath(running.absoluteFilePath())};
    const QString program = Paths::withTrailingSeparator(programDir);
    for (const UpdateLogic::InstallStep &step : plan) {
        const QFileInfo target(program + step.path);
        // The target's folder with every link resolved, and the plain path as written.
        const QString folder = canonicalOrEmpty(target.absolutePath());
        const QString targetPaths[] = {folder.isEmpty() ? QString() : folder + u'/' + target.fileName(),
                                       QDir::cleanPath(target.absoluteFilePath())};
        for (const QString &t : targetPaths) {
            for (const QString &r : runningPaths) {
                if (!t.isEmpty() && !r.isEmpty() && samePath(t, r))
                    throw StormError(QStringLiteral("升级包中的程序与正在运行的程序同名，已拒绝安装：%1")
                                         .arg(QDir::toNativeSeparators(step.path)));
            }
        }
    }
}

bool hasUpdateIni(const QString &programDir)
{
    const QFileInfo info(updateFolder(programDir) + QStringLiteral("update.ini"));
    return info.isFile() && !info.isSymLink();
}

QStringList readUpdateIni(const QString &programDir)
{
    QFile file(updateFolder(programDir) + QStringLiteral("update.ini"));
    const QFileInfo info(file.fileName());
    if (!info.isFile() || info.isSymLink())
        throw StormError(QStringLiteral("升级包中没有update.ini"));
    if (!file.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("无法读取文件：%1（%2）")
                             .arg(QDir::toNativeSeparators(file.fileName()), UserText::FileFailure(file.errorString())));
    return UpdateLogic::parseFileList(file.read(UpdateLogic::maxAnswerBytes * 16));
}

InstallResult installFiles(const QString &programDir, const QList<UpdateLogic::InstallStep> &plan,
                           const std::function<void(const QString &path)> &start)
{
    InstallResult result;
    const QString program = Paths::withTrailingSeparator(programDir);
    const QString root = canonicalOrEmpty(program);
    const QString updateRoot = canonicalOrEmpty(updateFolder(programDir));
    for (const UpdateLogic::InstallStep &step : plan) {
        const QString source = updateFolder(programDir) + step.path;
        const QString target = program + step.path;
        const QFileInfo sourceInfo(source);
        // Only a plain file that the package put into the update folder.
        if (!sourceInfo.isFile() || sourceInfo.isSymLink() || !folderInside(updateRoot, sourceInfo.absolutePath())) {
            result.failed.append(step.path);
            continue;
        }
        const QString targetFolder = QFileInfo(target).absolutePath();
        QDir().mkpath(targetFolder);
        if (!folderInside(root, targetFolder)) {
            result.failed.append(step.path);
            continue;
        }
        // The new file is copied beside the old one, flushed and renamed over it: a stop at
        // any point leaves the old program file or the new one, never none.
        const bool copied = copyDurably(source, target, step.start);
        if (copied) {
            result.copied.append(step.path);
            QFile::remove(source);
            if (step.path.contains(u'/'))
                QDir().rmdir(sourceInfo.absolutePath());
        } else {
            result.failed.append(step.path);
        }
        if (step.start && (copied || sameContent(source, target)))
            result.started.append(target);
    }
    // Programs start only when every file is in place: a new program that finishes the
    // update at its start (PendingUpdate) must not find the update half done.
    if (start) {
        for (const QString &started : std::as_const(result.started))
            start(started);
    }
    return result;
}

void discardUpdateFolder(const QString &programDir)
{
    const QString folder = updateFolder(programDir).chopped(1);
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else
        Paths::removeDir(folder);
}

void removeUpdateFolder(const QString &programDir)
{
    const QString folder = updateFolder(programDir).chopped(1);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return;
    // Deepest folders first, so that a folder emptied by its sub-folders goes too.
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            folders.append(path);
    }
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : folders)
        QDir().rmdir(path);
    QDir().rmdir(folder);
}

QStringList updateBatLines(const QString &exe)
{
    const QString e = QDir::toNativeSeparators(exe);
    return {QStringLiteral("@echo on"), QStringLiteral(":try"), QStringLiteral("del \"") + e + QStringLiteral("\""),
            QStringLiteral("if exist \"") + e + QStringLiteral("\"") + QStringLiteral(" goto try"),
            QStringLiteral("del %0")};
}

QByteArray updateShellScript(const QString &exe, qint64 pid)
{
    const QString e = shellQuote(exe);
    const QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Deletes the old program once it has ended, then this script."),
        QStringLiteral("n=0"),
        QStringLiteral("while kill -0 %1 2>/dev/null && [ \"$n\" -lt 600 ]; do n=$((n + 1)); sleep 1; done").arg(pid),
        QStringLiteral("n=0"),
        QStringLiteral("until rm -f -- %1 && [ ! -e %1 ]; do").arg(e),
        QStringLiteral("  n=$((n + 1)); [ \"$n\" -ge 60 ] && break; sleep 1"),
        QStringLiteral("done"),
        QStringLiteral("rm -f -- \"$0\""),
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QString cleanupScriptName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("update.bat");
#else
    return QStringLiteral("update.sh");
#endif
}

QString writeCleanupScript(const QString &programDir, const QString &exe, qint64 pid)
{
    const QString path = Paths::withTrailingSeparator(programDir) + cleanupScriptName();
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    TextFile::writeNew(path, updateBatLines(exe));
#else
    TextFile::writeBytes(path, updateShellScript(exe, pid));
#endif
    return path;
}

} // namespace UpdateInstall
