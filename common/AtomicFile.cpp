#include "common/AtomicFile.h"

#include "common/UserText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString marker = QStringLiteral(".stormcalc-");
const QString suffix = QStringLiteral(".tmp");
constexpr qsizetype randomDigits = 16;
// Names are drawn from 64 random bits; a clash with a name that is there already is
// retried, and so many clashes in a row mean something else is wrong.
constexpr int maxNameAttempts = 100;

// The file a link of ours points at, for finding what stopped writes left beside it.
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

// The temporary files of this process's writes that are open now: their names carry this
// process's id like a leftover of an earlier run with the same id, yet they are not stray.
struct LiveTemporaries {
    QMutex lock;
    QSet<QString> paths;
};

LiveTemporaries &liveTemporaries()
{
    static LiveTemporaries live;
    return live;
}

QString liveKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void setLive(const QString &path, bool live)
{
    const QString key = liveKey(path);
    LiveTemporaries &l = liveTemporaries();
    const QMutexLocker guard(&l.lock);
    if (live)
        l.paths.insert(key);
    else
        l.paths.remove(key);
}

bool isLive(const QString &path)
{
    const QString key = liveKey(path);
    LiveTemporaries &l = liveTemporaries();
    const QMutexLocker guard(&l.lock);
    return l.paths.contains(key);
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

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool lowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The process id in the middle part of a temporary name ("<pid>-<16 hex digits>", or
// "<pid>" as older versions named them), or -1 when the part has another shape.
qint64 pidOfMiddle(std::string_view middle)
{
    std::string_view digits = middle;
    const std::size_t dash = middle.find('-');
    if (dash != std::string_view::npos) {
        const std::string_view random = middle.substr(dash + 1);
        if (random.size() != std::size_t(randomDigits) || !lowerHex(random))
            return -1;
        digits = middle.substr(0, dash);
    }
    if (!allDigits(digits) || digits.size() > 18)
        return -1;
    return QByteArray(digits.data(), qsizetype(digits.size())).toLongLong();
}

// Whether the entry is a plain file of this user's (a link is not, whatever it points at).
bool ownRegularFile(const std::string &nativePath)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::lstat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
#else
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(nativePath)));
    return info.isFile() && !info.isSymLink();
#endif
}

QString systemError(int code)
{
    return UserText::SystemError(code);
}

// What lstat says of the name.
AtomicFile::EntryFacts factsOf(const QString &path)
{
    AtomicFile::EntryFacts facts;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.link = S_ISLNK(st.st_mode);
    facts.regular = S_ISREG(st.st_mode);
    facts.directory = S_ISDIR(st.st_mode);
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.mode = st.st_mode & 07777;
#else
    const QFileInfo info(path);
    facts.exists = info.exists() || info.isSymLink();
    facts.link = info.isSymLink();
    facts.regular = info.isFile() && !facts.link;
    facts.directory = info.isDir() && !facts.link;
    facts.mode = info.isWritable() ? 0600 : 0400;
#endif
    return facts;
}

AtomicFile::Writer currentWriter()
{
    AtomicFile::Writer writer;
#ifdef Q_OS_UNIX
    writer.user = ::geteuid();
    writer.groups.append(::getegid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            writer.groups.append(groups[static_cast<std::size_t>(i)]);
    }
#endif
    return writer;
}

// Whether the permission bits let the writer write the file (root is no exception here).
bool writableByBits(const AtomicFile::EntryFacts &file, const AtomicFile::Writer &writer)
{
    if (file.owner == writer.user)
        return (file.mode & 0200) != 0;
    if (writer.groups.contains(file.group))
        return (file.mode & 0020) != 0;
    return (file.mode & 0002) != 0;
}

// A folder with the sticky bit (/tmp): everybody may put names in, only owners may take them away.
bool stickyFolder(const AtomicFile::EntryFacts &folder)
{
    return (folder.mode & 01000) != 0;
}

// The checks of a plain file at the name (no link).
AtomicFile::Decision decideFile(const AtomicFile::EntryFacts &file, const AtomicFile::EntryFacts &folder,
                                const AtomicFile::Writer &writer)
{
    using D = AtomicFile::Decision;
    if (!file.exists)
        return D::Replace;
    if (file.directory)
        return D::RefuseFolder;
    if (!file.regular)
        return D::RefuseSpecial;
    if (file.owner != writer.user && stickyFolder(folder))
        return D::RefuseForeignFile;
    if (!writableByBits(file, writer))
        return D::RefuseReadOnly;
    return D::Replace;
}

// The folder's entry of a renamed file reaches the disk: after a power cut the name is
// there, not only the bytes.
void syncFolderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

AtomicFile::Decision AtomicFile::decideWrite(const EntryFacts &entry, const EntryFacts &folder,
                                             const EntryFacts &linkTarget, const Writer &writer)
{
    if (!entry.link)
        return decideFile(entry, folder, writer);
    // Only a link of our own is followed; the kernel's protected_symlinks would refuse
    // another user's link in a sticky folder anyway, and elsewhere it is no more ours.
    if (entry.owner != writer.user)
        return Decision::RefuseForeignLink;
    if (linkTarget.exists && !linkTarget.link && linkTarget.owner != writer.user)
        return Decision::RefuseForeignTarget;
    if (linkTarget.link)
        return Decision::WriteLinkTarget; // the next link is judged on its own
    const Decision target = decideFile(linkTarget, EntryFacts{}, writer);
    return target == Decision::Replace ? Decision::WriteLinkTarget : target;
}

QString AtomicFile::refusalText(Decision decision)
{
    switch (decision) {
    case Decision::Replace:
    case Decision::WriteLinkTarget: break;
    case Decision::RefuseForeignLink: return QStringLiteral("这是另一个用户建立的链接，不能通过它写入");
    case Decision::RefuseForeignTarget: return QStringLiteral("链接指向另一个用户的文件，不能通过它写入");
    case Decision::RefuseForeignFile: return QStringLiteral("文件属于另一个用户，不能替换");
    case Decision::RefuseReadOnly: return QStringLiteral("文件是只读的");
    case Decision::RefuseFolder: return QStringLiteral("这是一个文件夹");
    case Decision::RefuseSpecial: return QStringLiteral("这不是普通文件");
    }
    return {};
}

AtomicFile::AtomicFile(const QString &path) : m_path(path), m_target(path) {}

bool AtomicFile::resolveTarget()
{
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("没有给出文件名");
        return false;
    }
    const Writer writer = currentWriter();
    QString current = m_path;
    // A chain of our own links is followed link by link, each judged on its own.
    for (int depth = 0; depth < 16; ++depth) {
        const QFileInfo info(current);
        const EntryFacts entry = factsOf(current);
        const EntryFacts folder = factsOf(info.absolutePath());
        EntryFacts target;
        QString targetPath;
        if (entry.link) {
            targetPath = info.symLinkTarget();
            target = factsOf(targetPath);
        }
        const Decision decision = decideWrite(entry, folder, target, writer);
        if (decision == Decision::Replace) {
            m_target = current;
            return true;
        }
        if (decision != Decision::WriteLinkTarget) {
            m_error = refusalText(decision);
            return false;
        }
        if (targetPath.isEmpty()) {
            m_error = systemError(ENOENT);
            return false;
        }
        current = targetPath;
    }
    m_error = systemError(ELOOP);
    return false;
}

AtomicFile::~AtomicFile()
{
    if (m_temp.isOpen())
        cancel();
}

QString AtomicFile::temporaryPathOf(const QString &path)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return path + marker + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QStringLiteral("%1").arg(random, int(randomDigits), 16, QLatin1Char('0')) + suffix;
}

bool AtomicFile::createExclusive(const QString &path, QFile &file, int mode, QString *error)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = UserText::FileFailure(file.errorString());
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    return true;
#else
    Q_UNUSED(mode);
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = UserText::FileFailure(file.errorString());
        return false;
    }
    return true;
#endif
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
        const qint64 pid = pidOfMiddle(middle);
        if (pid < 0)
            continue;
        // A write of another running process is left alone: its file is not stray.
        if (pid != QCoreApplication::applicationPid() && processRuns(pid))
            continue;
        const QString stray = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
        if (pid == QCoreApplication::applicationPid() && isLive(stray))
            continue;
        // Only a file of ours goes: a link (never followed) or another user's file stays.
        // Removing takes away the name only, never what a link points at.
        if (ownRegularFile(it->path().native()))
            QFile::remove(stray);
    }
}

bool AtomicFile::open()
{
    m_error.clear();
    if (!resolveTarget())
        return false;
    removeStrayTemporaries(m_target);
    // The new file keeps the permissions of the one it replaces; until the commit only the
    // user may read what is being written. A new file gets the usual permissions.
    int createMode = 0666;
    m_finalMode = -1;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(m_target).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        createMode = 0600;
        m_finalMode = int(st.st_mode & 07777);
    }
#endif
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString name = temporaryPathOf(m_target);
        if (createExclusive(name, m_temp, createMode, &m_error)) {
            m_tempPath = name;
            setLive(m_tempPath, true);
            m_error.clear();
#ifndef Q_OS_UNIX
            const QFileInfo existing(m_target);
            if (existing.exists())
                m_temp.setPermissions(existing.permissions());
#endif
            return true;
        }
        // Only a name that is taken is worth another try; anything else will not get better.
        const QFileInfo taken(name);
        if (!taken.exists() && !taken.isSymLink())
            break;
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("无法在文件夹中建立临时文件");
    return false;
}

bool AtomicFile::commit()
{
    if (!m_temp.isOpen()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("文件没有打开");
        return false;
    }
    bool ok = m_temp.flush();
#ifdef Q_OS_UNIX
    if (ok && m_finalMode >= 0 && ::fchmod(m_temp.handle(), mode_t(m_finalMode)) != 0) {
        m_error = systemError(errno);
        ok = false;
    }
    // The bytes reach the disk before the name does: after a power cut the file is the old
    // one or the whole new one.
    if (ok && ::fsync(m_temp.handle()) != 0) {
        m_error = systemError(errno);
        ok = false;
    }
#endif
    if (ok && m_temp.error() != QFileDevice::NoError)
        ok = false;
    if (!ok && m_error.isEmpty())
        m_error = UserText::FileFailure(m_temp.errorString());
    m_temp.close();
    if (ok && m_temp.error() != QFileDevice::NoError) {
        m_error = UserText::FileFailure(m_temp.errorString());
        ok = false;
    }
    if (ok && !renameOver(m_tempPath, m_target, &m_error))
        ok = false;
    if (!ok)
        QFile::remove(m_tempPath);
    else
        syncFolderOf(m_target);
    setLive(m_tempPath, false);
    m_tempPath.clear();
    return ok;
}

bool AtomicFile::renameOver(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec && error)
        *error = systemError(ec.value());
    return !ec;
}

void AtomicFile::cancel()
{
    if (m_temp.isOpen())
        m_temp.close();
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        setLive(m_tempPath, false);
    }
    m_tempPath.clear();
}
