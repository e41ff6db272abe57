#include "common/Paths.h"

#include "common/AtomicFile.h"

#include "common/StormError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace Paths {

namespace {

QString overrideFromEnvironment(const char *name)
{
    if (qEnvironmentVariableIsEmpty(name))
        return {};
    return withTrailingSeparator(QDir::fromNativeSeparators(qEnvironmentVariable(name)));
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // Helpers may ask before an application object exists; the kernel still knows.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).absolutePath();
#endif
    return QDir::currentPath();
}

// Eight hex digits, as the system's temporary names use; collisions are retried.
QString randomHex()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
}

constexpr int maxNameAttempts = 1000;

// The temporary folder, ending in "/". Qt reports an empty path when TMPDIR names a
// folder that does not exist; the root folder must not take its place.
QString tempFolder(const QString &what)
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw StormError(QStringLiteral("无法创建%1：临时文件夹不存在（%2）")
                             .arg(what, QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR", folder))));
    return withTrailingSeparator(folder);
}

} // namespace

QString withTrailingSeparator(const QString &path, const QString &separator)
{
    if (path.endsWith(separator))
        return path;
    return path + separator;
}

QString programDir()
{
    const QString overridden = overrideFromEnvironment("STORMCALC_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return withTrailingSeparator(executableDir());
}

QString dataDirFrom(const QString &appDataPath, const QString &separator)
{
    const QString tail = QStringLiteral("quellmar") + separator + QStringLiteral("Nimbrel") + separator;
    if (appDataPath.endsWith(separator))
        return appDataPath + tail;
    return appDataPath + separator + tail;
}

QString appDataPath()
{
#ifdef Q_OS_WIN
    // CSIDL_APPDATA is the roaming folder; Qt's generic locations point at the local one.
    if (!qEnvironmentVariableIsEmpty("APPDATA"))
        return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA"));
#endif
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString dataDir()
{
    QString dir = overrideFromEnvironment("STORMCALC_DATA_DIR");
    if (dir.isEmpty())
        dir = dataDirFrom(appDataPath(), QString(QDir::separator()));
    QDir().mkpath(dir);
    return dir;
}

namespace {

// A user file of the given name in userFilesDir(). A system install takes over, once, a
// file of that name that an earlier portable copy of the program left beside it.
QString userFile(const QString &name)
{
    const QString program = programDir();
    if (!isPackageInstall(program))
        return program + name;
    const QString target = dataDir() + name;
    copyOnce(program + name, target);
    return target;
}

#ifdef Q_OS_UNIX
bool isUnderUsr(const QString &path)
{
    return path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/"));
}
#endif

void appendOnce(QStringList &list, const QString &item)
{
    if (!list.contains(item))
        list << item;
}

} // namespace

QString userFormulaFile()
{
    return userFile(QStringLiteral("自定义暴雨强度公式.txt"));
}

QString userPipesFileName()
{
    return QStringLiteral(u"自定义管道.ini");
}

QString userPipesFile()
{
    return userFile(userPipesFileName());
}

bool isPackageInstall()
{
    return isPackageInstall(programDir());
}

bool isPackageInstall(const QString &programDir)
{
    const QString forced = qEnvironmentVariable("STORMCALC_LAYOUT").trimmed().toLower();
    if (forced == QLatin1String("package"))
        return true;
    if (forced == QLatin1String("portable"))
        return false;

    const QFileInfo folder(QDir::cleanPath(QDir::fromNativeSeparators(programDir)));
#ifdef Q_OS_UNIX
    // Root may write into /usr/bin, yet a program there still belongs to the package manager.
    if (isUnderUsr(folder.absoluteFilePath()) || isUnderUsr(folder.canonicalFilePath()))
        return true;
#endif
    return !(folder.isDir() && folder.isWritable());
}

QString userFilesDir()
{
    return userFilesDir(programDir());
}

QString userFilesDir(const QString &programDir)
{
    return isPackageInstall(programDir) ? dataDir() : withTrailingSeparator(programDir);
}

QString packageDataDir()
{
    return packageDataDir(programDir());
}

QString packageDataDir(const QString &programDir)
{
    return withTrailingSeparator(QDir::cleanPath(withTrailingSeparator(programDir) + QStringLiteral("../share/stormcalc")));
}

QStringList resDirs()
{
    return resDirs(programDir());
}

QStringList resDirs(const QString &programDir)
{
    QStringList dirs;
    appendOnce(dirs, userFilesDir(programDir) + QStringLiteral("res/"));
    appendOnce(dirs, packageDataDir(programDir) + QStringLiteral("res/"));
    return dirs;
}

QStringList manualDirs()
{
    QStringList dirs;
    const QString program = programDir();
    appendOnce(dirs, program);
    appendOnce(dirs, packageDataDir(program));
    return dirs;
}

QString copyMarkerFile(const QString &target)
{
    const QFileInfo info(target);
    return withTrailingSeparator(info.absolutePath()) + QLatin1Char('.') + info.fileName() + QStringLiteral(".copied");
}

bool copyOnce(const QString &source, const QString &target)
{
    const QString marker = copyMarkerFile(target);
    if (QFileInfo::exists(target) || QFileInfo::exists(marker) || !QFileInfo(source).isFile())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;

    QDir().mkpath(QFileInfo(target).absolutePath());
    AtomicFile out(target);
    if (!out.open() || out.write(bytes) != bytes.size() || !out.commit())
        return false;

    // Without the marker a user who deletes the copy would get the old file back.
    AtomicFile record(marker);
    if (record.open()) {
        record.write(QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()).toUtf8() + '\n');
        record.commit();
    }
    return true;
}

QString settingsFile()
{
    return dataDir() + QStringLiteral("options.ini");
}

QString createTempFile()
{
    const QString folder = tempFolder(QStringLiteral("临时文件"));
    QString reason;
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString path = folder + QStringLiteral("tmp") + randomHex() + QStringLiteral(".tmp");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return path;
        }
        reason = file.errorString();
        // Only a name that is taken is worth another try; anything else will not get better.
        if (!QFileInfo::exists(path))
            break;
    }
    throw StormError(QStringLiteral("无法创建临时文件：%1（%2）").arg(QDir::toNativeSeparators(folder), reason));
}

QString createTempDir()
{
    const QString folder = tempFolder(QStringLiteral("临时文件夹"));
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString path = folder + QStringLiteral("tmp") + randomHex();
        if (QFileInfo::exists(path))
            continue;
        // mkdir fails when the name appeared in between, so the folder is ours alone; and
        // only the user may look into it or put anything there.
        if (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return path + QLatin1Char('/');
        if (!QFileInfo::exists(path))
            break;
    }
    throw StormError(QStringLiteral("无法创建临时文件夹：%1").arg(QDir::toNativeSeparators(folder)));
}

bool removeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool removeDir(const QString &path)
{
    // "link/" names the link's target to the system, so the link test looks at the path
    // without its final separators: a link is never a folder of ours to empty.
    QString bare = QDir::fromNativeSeparators(path);
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    const QFileInfo info(bare);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isDir() || info.isSymLink())
        return false;
    return QDir(bare).removeRecursively();
}

} // namespace Paths
