#pragma once
// The file work of an installation, one function per stage, so that the update window can
// check for a cancellation and move its progress bar between the stages:
//   unpackPackage       update\update.zip -> update\ (refusing an unsafe package whole)
//   removeCurrentFiles  the current version's files named by the built-in list
//   installFiles        the files that update.ini lists and the package brought, into the
//                       program folder; programs among them are started
//   removeUpdateFolder  update\ goes when nothing is left in it
//   writeCleanupScript  the script that deletes the old executable after the program ended
// `programDir` always ends with a separator (Paths::programDir()).
#include "update/UpdateLogic.h"
#include "update/UpdateUnpack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace UpdateInstall {

// <programDir>update/ and <programDir>update/update.zip.
QString updateFolder(const QString &programDir);
QString packagePath(const QString &programDir);

// Makes an empty update folder: whatever an earlier, broken-off installation left there
// goes first, so that nothing but the new package is ever unpacked or installed from it.
// Throws StormError when the folder cannot be made.
void prepareUpdateFolder(const QString &programDir);

// Unpacks update.zip into the update folder and deletes update.zip. When the package is
// refused or cannot be unpacked, the update folder is deleted with everything in it (no
// half-unpacked files wait for the next start) and the StormError is thrown on.
UpdateUnpack::Result unpackPackage(const QString &programDir);

// Deletes <programDir> + each line of the list (blank lines and unsafe paths skipped),
// never the running executable; for a line inside a folder it also tries to remove that
// folder, which goes only when empty. Every failure is ignored.
void removeCurrentFiles(const QString &programDir, const QStringList &builtInList,
                        const QString &runningExecutable);

// Refuses a plan that would put a file where the running program is: the clean-up script
// deletes that file once this program has ended, so the new program would go with it.
// Throws StormError "升级包中的程序与正在运行的程序同名，已拒绝安装：<path>"; called before
// anything of the current version is removed.
void refuseRunningProgram(const QString &programDir, const QList<UpdateLogic::InstallStep> &plan,
                          const QString &runningExecutable);

// Whether the unpacked package brought update.ini (a plain file, no link).
bool hasUpdateIni(const QString &programDir);

// update.ini of the unpacked package as lines. Throws StormError "升级包中没有update.ini"
// when the package brought none.
QStringList readUpdateIni(const QString &programDir);

struct InstallResult {
    QStringList copied;  // relative paths now in the program folder
    QStringList started; // full paths handed to the starter
    QStringList failed;  // relative paths that could not be copied
};

// For each step in order: creates the target's folder, copies update/<path> over
// <programDir><path> (into a new file beside it, flushed to the disk, then renamed over
// it; a program to start gets its execute bit), deletes the source when that worked (and its folder when empty). Once every step is
// done, each program file is started with `start`, in plan order, when it was copied, or
// when the copy failed but the file in place is byte for byte the one the package brought.
// Nothing is ever written outside the program folder; every failure only skips its line.
InstallResult installFiles(const QString &programDir, const QList<UpdateLogic::InstallStep> &plan,
                           const std::function<void(const QString &path)> &start);

// Deletes the update folder with everything in it (a refused package leaves nothing that
// the next start would pick up).
void discardUpdateFolder(const QString &programDir);

// Removes empty folders inside the update folder and then the folder itself when empty.
void removeUpdateFolder(const QString &programDir);

// The five lines of update.bat for the executable at `exe` (shown with native separators):
// "@echo on", ":try", del "E", if exist "E" goto try, "del %0".
QStringList updateBatLines(const QString &exe);

// The POSIX shell script that does the same on other systems: waits until the process
// `pid` has ended (at most ten minutes), deletes `exe` (retrying for a minute) and then
// itself. UTF-8, LF line ends.
QByteArray updateShellScript(const QString &exe, qint64 pid);

// The script's file name in the program folder: "update.bat" on Windows, "update.sh" else.
QString cleanupScriptName();

// Writes the clean-up script into the program folder (update.bat in GBK with CR LF line
// ends on Windows, update.sh elsewhere) and returns its full path. Throws StormError when
// it cannot be written.
QString writeCleanupScript(const QString &programDir, const QString &exe, qint64 pid);

} // namespace UpdateInstall
