#pragma once
// The places on disk the program uses, and unique temporary files and folders.
//
// Folder paths always end in a separator. Two environment variables move the folders,
// so tests and portable installs can run against a folder of their own:
//   STORMCALC_PROGRAM_DIR  replaces ProgramDir (the folder of the running executable),
//                          where the user formulas file and the user pipes file live;
//   STORMCALC_DATA_DIR     replaces DataDir (the per-user data folder that holds
//                          options.ini); it is created, with its parents, when missing.
// An empty variable counts as unset.
#include <QString>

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

// UserFormulaFile: ProgramDir followed by "自定义暴雨强度公式.txt".
QString userFormulaFile();

// The settings file: DataDir followed by "options.ini".
QString settingsFile();

// A new, empty file "tmp<hex digits>.tmp" in QDir::tempPath(), created exclusively so no
// other process can have it. Returns its full path; throws StormError when none can be made.
QString createTempFile();

// A new, empty folder "tmp<hex digits>" in QDir::tempPath(), ending in "/". Throws StormError.
QString createTempDir();

// Deletes a file. True when nothing is left at the path (also when it never existed).
bool removeFile(const QString &path);

// Deletes a folder with everything in it. True when nothing is left at the path.
bool removeDir(const QString &path);

// The path with a final "/" (or the given separator) appended when it has none.
QString withTrailingSeparator(const QString &path, const QString &separator = QStringLiteral("/"));

} // namespace Paths
