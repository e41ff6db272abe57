#include "update/UpdateSequence.h"

#include "common/StormError.h"
#include "common/UserText.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstall.h"
#include "update/UpdateLogic.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace UpdateSequence {

namespace {

// Lends the transfer's progress to `progress` for one request and takes it back after.
class ProgressLoan {
public:
    ProgressLoan(UpdateDownload &http, const Progress &progress)
        : m_http(http), m_begin(std::exchange(http.onWorkBegin, nullptr)), m_work(std::exchange(http.onWork, nullptr))
    {
        if (progress) {
            m_http.onWorkBegin = [progress](qint64 expected) { progress(Stage::DownloadBegin, expected); };
            m_http.onWork = [progress](qint64 received) { progress(Stage::Download, received); };
        }
    }
    ~ProgressLoan()
    {
        m_http.onWorkBegin = m_begin;
        m_http.onWork = m_work;
    }
    ProgressLoan(const ProgressLoan &) = delete;
    ProgressLoan &operator=(const ProgressLoan &) = delete;

private:
    UpdateDownload &m_http;
    std::function<void(qint64)> m_begin;
    std::function<void(qint64)> m_work;
};

QByteArray readPackage(const QString &path, QFile &file)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("无法读取文件：%1（%2）")
                             .arg(QDir::toNativeSeparators(path), UserText::FileFailure(file.errorString())));
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    return mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size) : file.readAll();
}

} // namespace

void startProgram(ProcessStarter &starter, const QString &path)
{
#ifndef Q_OS_WIN
    const QFileInfo info(path);
    if (!UpdateLogic::isProgramFileName(path) && info.isExecutable()) {
        starter.startDetached(path, {}, info.absolutePath());
        return;
    }
#endif
    starter.openFile(path);
}

void startCleanupScript(ProcessStarter &starter, const QString &scriptPath)
{
    const QString folder = QFileInfo(scriptPath).absolutePath();
#ifdef Q_OS_WIN
    starter.startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QDir::toNativeSeparators(scriptPath)},
                          folder);
#else
    starter.startDetached(QStringLiteral("/bin/sh"), {scriptPath}, folder);
#endif
}

QString writeAndStartCleanupScript(const Settings &settings)
{
    const QString script =
        UpdateInstall::writeCleanupScript(settings.programDir, settings.runningExecutable, settings.runningPid);
    if (settings.starter)
        startCleanupScript(*settings.starter, script);
    return script;
}

Outcome install(const Settings &settings, const QString &packageAddress, UpdateDownload &http,
                const Progress &progress, const std::function<bool()> &stopRequested)
{
    const auto stop = [&stopRequested] { return stopRequested && stopRequested(); };
    const auto report = [&progress](Stage stage, qint64 value) {
        if (progress)
            progress(stage, value);
    };
    const QString programDir = settings.programDir;

    // The key first: nothing is fetched for a package that could not be verified.
    UpdateSignature::parsePublicKey(settings.publicKey);
    const QUrl packageUrl = UpdateLogic::checkedServerUrl(packageAddress, settings.serverBase);
    const QUrl signatureUrl = UpdateLogic::signatureUrl(packageAddress, settings.serverBase);
    UpdateInstall::prepareUpdateFolder(programDir);
    const QString packagePath = UpdateInstall::packagePath(programDir);

    // The download.
    {
        QFile package(packagePath);
        if (!package.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw StormError(QStringLiteral("无法写入文件：%1（%2）")
                                 .arg(QDir::toNativeSeparators(package.fileName()),
                                      UserText::FileFailure(package.errorString())));
        try {
            ProgressLoan loan(http, progress);
            http.get(packageUrl, &package, UpdateLogic::maxPackageBytes);
        } catch (const StormError &) {
            // A broken-off transfer leaves no part of a package behind.
            package.close();
            QFile::remove(packagePath);
            if (stop())
                return Outcome::Stopped;
            throw;
        }
        package.close();
        if (package.error() != QFileDevice::NoError) {
            const QString reason = UserText::FileFailure(package.errorString());
            QFile::remove(packagePath);
            throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(packagePath), reason));
        }
    }
    if (stop())
        return Outcome::Stopped;

    // The signature beside it, checked before anything is unpacked.
    QByteArray signature;
    try {
        ProgressLoan loan(http, {});
        signature = http.get(signatureUrl, UpdateLogic::maxSignatureBytes);
    } catch (const StormError &e) {
        QFile::remove(packagePath);
        if (stop())
            return Outcome::Stopped;
        throw StormError(QStringLiteral("升级包没有签名，已拒绝安装（%1）").arg(e.message()));
    }
    if (stop())
        return Outcome::Stopped;

    try {
        {
            QFile data;
            UpdateSignature::verify(readPackage(packagePath, data), signature, settings.publicKey);
        }

        // Unpack; an unsafe package is refused whole and leaves no update folder.
        const UpdateUnpack::Result unpacked = UpdateInstall::unpackPackage(programDir);
        report(Stage::Unpacked, 0);
        if (stop())
            return Outcome::Stopped;

        // What will be installed, known before anything of the current version goes: a
        // package without update.ini, with a line that cannot be installed or without a
        // program to start is refused here, while the program folder is as it was.
        QList<UpdateLogic::InstallStep> plan;
        try {
            const QSet<QString> files(unpacked.files.cbegin(), unpacked.files.cend());
            QList<UpdateLogic::DroppedLine> dropped;
            plan = UpdateLogic::planInstall(UpdateInstall::readUpdateIni(programDir), files, unpacked.executables,
                                            &dropped);
            UpdateLogic::checkPlan(plan, dropped);
            UpdateInstall::refuseRunningProgram(programDir, plan, settings.runningExecutable);
        } catch (const StormError &) {
            UpdateInstall::discardUpdateFolder(programDir);
            throw;
        }

        // The last point at which nothing of the current version has changed.
        report(Stage::ReadyToReplace, 0);
        if (stop()) {
            UpdateInstall::discardUpdateFolder(programDir);
            return Outcome::Stopped;
        }

        // The current version's files go.
        UpdateInstall::removeCurrentFiles(programDir, UpdateLogic::builtInFileList(), settings.runningExecutable);
        report(Stage::OldFilesRemoved, 0);
        if (stop())
            return Outcome::Stopped;

        // The new files come, only those update.ini lists and the package brought; the new
        // program starts once they are all in place.
        ProcessStarter *starter = settings.starter;
        UpdateInstall::installFiles(programDir, plan, [starter](const QString &path) {
            if (starter)
                startProgram(*starter, path);
        });
        report(Stage::Installed, 0);
        if (stop())
            return Outcome::Stopped;
        UpdateInstall::removeUpdateFolder(programDir);
        if (stop())
            return Outcome::Stopped;
        writeAndStartCleanupScript(settings);
        report(Stage::ScriptStarted, 0);
    } catch (const StormError &) {
        QFile::remove(packagePath);
        throw;
    }
    return Outcome::Installed;
}

} // namespace UpdateSequence
