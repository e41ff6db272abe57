#pragma once
// The installation of an update package from start to end, without a window:
//   key -> download -> signature -> verification -> unpack -> check of the file list ->
//   removal of the current version's files -> installation -> clean-up script.
// The update window calls install() and only shows its progress and offers "取消"; a
// command or a test can run the same sequence with no widget at all.
//
// Every process the installation starts (the new program, the clean-up script) goes through
// one ProcessStarter, which the caller provides: the windows hand over one that goes through
// their dialog seam, a test one that only records.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class UpdateDownload;

namespace UpdateSequence {

// Starts processes for the installation. Implementations decide how (the shell's open
// action, a detached process without a console window) or only record the request.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // The shell's open action on a file (a program file runs).
    virtual void openFile(const QString &path) = 0;
    // Starts `program` with the arguments in `workingDir`, detached (nobody waits for it),
    // without a console window and with no standard input or output.
    virtual void startDetached(const QString &program, const QStringList &arguments, const QString &workingDir) = 0;
};

// What the installation needs to know.
struct Settings {
    QUrl serverBase;           // the maker's server: packages must come from its scheme, host, port
    QByteArray publicKey;      // PEM or base64 of the raw 32 bytes; empty refuses every install
    QString programDir;        // ends with a separator
    QString runningExecutable; // the running program's file, deleted by the clean-up script
    qint64 runningPid = 0;     // the running program's process (waited for by update.sh)
    ProcessStarter *starter = nullptr; // nothing is started when null
};

// The points the installation passes, for a progress display.
enum class Stage {
    DownloadBegin,   // value: the package's expected size in bytes (0 when unknown)
    Download,        // value: the package's bytes received so far
    Unpacked,        // the verified package is unpacked
    ReadyToReplace,  // the package is known to install; nothing of the current version has
                     // changed yet: the last point at which the program can stay as it is
    OldFilesRemoved, // the current version's files are gone
    Installed,       // the new files are in place and the new program started
    ScriptStarted,   // the clean-up script is written and started: the program should end
};
using Progress = std::function<void(Stage stage, qint64 value)>;

enum class Outcome {
    Installed, // everything is done; the program should end now
    Stopped,   // `stopRequested` said so at one of its checks; no message is due
};

// Runs the installation of the package at `packageAddress` (from the server's answer),
// downloading with `http` (whose cancel() breaks off a running transfer). `stopRequested`
// is asked after the download, the signature, the unpacking, ReadyToReplace, the removal
// and the installation; a failed transfer while it says true also ends in Stopped. Stopped
// at ReadyToReplace, the unpacked package is deleted (the next start would take its
// pictures otherwise) and the program folder is as it was.
//
// Throws StormError with the reason on failure: no key in the build, an address off the
// maker's server, a failed download, a missing or wrong signature, a package that is no
// zip archive or holds unsafe files, a package that would replace the running program, a
// missing update.ini, an update.ini with a line that cannot be installed (outside the
// program folder, or naming no file of the package) or without a program to start
// (UpdateLogic::checkPlan), a clean-up script that cannot be written. Nothing from a
// package is unpacked before its signature is good, and nothing is removed before the
// package is known to install whole. A transfer that fails or is broken off leaves no
// part of the package on the disk.
Outcome install(const Settings &settings, const QString &packageAddress, UpdateDownload &http,
                const Progress &progress = {}, const std::function<bool()> &stopRequested = {});

// Starts a program file that the package brought: the shell's open action, or on systems
// other than Windows, for a program marked executable that has no ".exe", directly.
void startProgram(ProcessStarter &starter, const QString &path);

// Starts the clean-up script without a window and without waiting for it: "cmd.exe /c
// update.bat" on Windows, "/bin/sh update.sh" elsewhere, in the script's folder.
void startCleanupScript(ProcessStarter &starter, const QString &scriptPath);

// Writes the clean-up script (UpdateInstall::writeCleanupScript) and starts it with the
// settings' starter; returns its path. Throws StormError when it cannot be written.
QString writeAndStartCleanupScript(const Settings &settings);

} // namespace UpdateSequence
