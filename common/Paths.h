#pragma once
// The places on disk the program uses, and unique temporary files and folders.
//
// Folder paths always end in a separator. Environment variables move the folders, so
// tests and portable installs can run against a folder of their own:
//   STORMCALC_PROGRAM_DIR  replaces ProgramDir (the folder of the running executable),
//                          where a portable folder keeps the user formulas and pipes files;
//   STORMCALC_DATA_DIR     replaces DataDir (the per-user data folder that holds
//                          options.ini); it is created, with its parents, when missing;
//   STORMCALC_LAYOUT       "package" or "portable" forces the install layout below (any
//                          other value is ignored), so a build folder can act as a system install.
// An empty variable counts as unset.
//
// The install layout. A portable folder keeps the user's own files (the user formulas file,
// the user pipes file, extra area pictures) beside the program, as it always did. A system
// install (a distribution package) cannot: its program folder belongs to the package manager
// and is not writable, so those files live in DataDir instead, and the files that ship with
// the package (the manual, the res folder) lie in the package's data folder.
#include <QString>
#include <QStringList>

namespace Paths {

// ProgramDir: the folder of the running executable (or STORMCALC_PROGRAM_DIR), ending in "/".
QString programDir();

// The DataDir rule on a given application-data path: "quellmar", "Nimbrel" and a final
// separator are appended, with a separator before "quellmar" only when the path does not
// already end in one, so no separator is ever doubled.
QString dataDirFrom(const QString &appDataPath, const QString &separator);

// The user's application-data folder that stands in for the Windows known folder
// CSIDL_APPDATA: %APPDATA% on Windows, the generic data location (~/.local/share) elsewhere.
QString appDataPath();

// DataDir: dataDirFrom(appDataPath()) or STORMCALC_DATA_DIR. The folder is created with any
// missing parents; when that fails the path is still returned and the first file written
// there reports the error.
QString dataDir();

// UserFormulaFile: userFilesDir() followed by "自定义暴雨强度公式.txt". For a system install a
// file of that name found beside the program is first copied into DataDir (copyOnce).
QString userFormulaFile();

// The name of the user pipes file, "自定义管道.ini".
QString userPipesFileName();

// The user pipes file: userFilesDir() followed by "自定义管道.ini", with the same one-time
// copy for a system install.
QString userPipesFile();

// True for a system install: STORMCALC_LAYOUT when set, else the program folder lies under
// /usr (where the package manager puts programs; root can write there too) or the current
// user cannot write it (a missing folder cannot be written either).
bool isPackageInstall();
bool isPackageInstall(const QString &programDir);

// The folder of the user's own files, ending in "/": ProgramDir for a portable folder,
// DataDir for a system install.
QString userFilesDir();
QString userFilesDir(const QString &programDir);

// The package's data folder, ending in "/": "../share/stormcalc/" from the program folder
// (a program in /usr/bin has /usr/share/stormcalc/), so an unpacked package works anywhere.
QString packageDataDir();
QString packageDataDir(const QString &programDir);

// The folders searched for the applicability-area pictures, in order: the folder res of
// userFilesDir(), then the one of packageDataDir() (each ending in "/", no duplicates).
QStringList resDirs();
QStringList resDirs(const QString &programDir);

// The folders searched for the manual "软件说明书*", in order: ProgramDir, packageDataDir().
QStringList manualDirs();

// The one-time copy of a user file into DataDir: when `target` does not exist, no earlier
// copy is recorded for it and `source` is a file, the source is copied (atomically) and the
// copy is recorded in a marker file beside the target, so the target is never filled from
// the source again, even when the user deletes it later. Returns true when it copied.
// Failures are quiet: the program then simply starts without the old file.
bool copyOnce(const QString &source, const QString &target);

// The marker that records copyOnce's copy of `target`.
QString copyMarkerFile(const QString &target);

// The settings file: DataDir followed by "options.ini".
QString settingsFile();

// A new, empty file "tmp<hex digits>.tmp" in QDir::tempPath(), created exclusively so no
// other process can have it. Returns its full path; throws StormError when none can be made.
QString createTempFile();

// A new, empty folder "tmp<hex digits>" in QDir::tempPath(), ending in "/", that only the
// user may enter. Throws StormError.
QString createTempDir();

// Deletes a file. True when nothing is left at the path (also when it never existed).
bool removeFile(const QString &path);

// Deletes a folder with everything in it. True when nothing is left at the path. A link
// (also written with a final "/") is no folder: it and its target stay, and false is
// returned; links inside the folder are removed, never followed.
bool removeDir(const QString &path);

// The path with a final "/" (or the given separator) appended when it has none.
QString withTrailingSeparator(const QString &path, const QString &separator = QStringLiteral("/"));

} // namespace Paths
