#include "shell/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <limits>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace {

const QString marker = QStringLiteral(".stormcalc-");
const QString suffix = QStringLiteral(".tmp");

// The file a write of `path` replaces: the target of a symbolic link, as an editor would
// write through the link rather than replace it.
QString targetOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

bool processRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

AtomicFile::AtomicFile(const QString &path) : m_target(targetOf(path)), m_temp(temporaryPathOf(m_target)) {}

AtomicFile::~AtomicFile()
{
    if (m_temp.isOpen())
        cancel();
}

QString AtomicFile::temporaryPathOf(const QString &path)
{
    return path + marker + QString::number(QCoreApplication::applicationPid()) + suffix;
}

void AtomicFile::removeStrayTemporaries(const QString &path)
{
    const QFileInfo info(targetOf(path));
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return;
    const QString prefix = info.fileName() + marker;
    // A plain walk over the folder: a name filter would compile a pattern on every call, and
    // every read of a settings file comes here.
    // Names are compared as the bytes the file system holds: a name in another encoding
    // (a GBK name unpacked from a Windows archive) is simply no match.
    const std::string prefixBytes = QFile::encodeName(prefix).toStdString();
    const std::string suffixBytes = QFile::encodeName(suffix).toStdString();
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(QFile::encodeName(dir.path()).toStdString()), error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.size() <= prefixBytes.size() + suffixBytes.size() || !name.starts_with(prefixBytes)
            || !name.ends_with(suffixBytes))
            continue;
        const std::string_view middle =
            std::string_view(name).substr(prefixBytes.size(), name.size() - prefixBytes.size() - suffixBytes.size());
        if (!std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // A write of another running process is left alone: its file is not stray.
        const qint64 pid = QByteArray(middle.data(), qsizetype(middle.size())).toLongLong();
        if (pid != QCoreApplication::applicationPid() && processRuns(pid))
            continue;
        const QFileInfo stray(QFile::decodeName(QByteArray::fromStdString(it->path().native())));
        if (stray.isFile() && !stray.isSymLink())
            QFile::remove(stray.filePath());
    }
}

bool AtomicFile::open()
{
    m_error.clear();
    removeStrayTemporaries(m_target);
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_temp.errorString();
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    const QFileInfo existing(m_target);
    if (existing.exists())
        m_temp.setPermissions(existing.permissions());
    return true;
}

bool AtomicFile::commit()
{
    if (!m_temp.isOpen()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("file not open");
        return false;
    }
    bool ok = m_temp.flush();
#ifdef Q_OS_UNIX
    if (ok && ::fsync(m_temp.handle()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
#endif
    if (ok && m_temp.error() != QFileDevice::NoError)
        ok = false;
    if (!ok && m_error.isEmpty())
        m_error = m_temp.errorString();
    m_temp.close();
    if (ok && m_temp.error() != QFileDevice::NoError) {
        m_error = m_temp.errorString();
        ok = false;
    }
    if (ok && !renameOver(m_temp.fileName(), m_target, &m_error))
        ok = false;
    if (!ok)
        QFile::remove(m_temp.fileName());
    return ok;
}

bool AtomicFile::renameOver(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

void AtomicFile::cancel()
{
    if (m_temp.isOpen())
        m_temp.close();
    QFile::remove(m_temp.fileName());
}
