#pragma once
// The online update's rules that need no network, no disk and no window: the server's
// version answer, the decimal comparison of versions, the addresses the update may use,
// the file lists (the package's update.ini and the built-in ":/UPDATEINI"), the safety
// check of every path that comes from a package, and the plan of what gets installed.
//
// Paths inside the program folder are handled with "/" as separator: the lists and the
// packages write "res\北京-北京.jpg", and normalizePath() turns that into "res/北京-北京.jpg".
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace UpdateLogic {

// The program's own version, the one constant set by project() in CMakeLists.txt ("2.32").
QString programVersion();

// Upper bounds of what the update reads from the network and from a package.
inline constexpr qint64 maxAnswerBytes = 64 * 1024;                 // the version answer
inline constexpr qint64 maxSignatureBytes = 4 * 1024;               // "<package>.sig"
inline constexpr qint64 maxPackageBytes = 256LL * 1024 * 1024;      // the zip package
inline constexpr qint64 maxUnpackedBytes = 1024LL * 1024 * 1024;    // all entries unpacked
inline constexpr int maxPackageEntries = 10000;
inline constexpr int maxPathLength = 1024;

// What the server answers to the version query.
struct VersionAnswer {
    QString version;    // line 1, trimmed
    QString packageUrl; // line 2, trimmed
    QString notes;      // lines 3..., each followed by CR LF
};

// Splits the answer text the way the program always has: everything from the first "@@@@"
// on is dropped (no marker: nothing is left), every CR LF becomes "|", and the text is cut
// at every "|". A field that begins with a double quote is a quoted field: its quotes go,
// a doubled quote inside stands for one, and a "|" inside does not cut. A line end just
// before the marker does not make an empty last field.
QStringList splitAnswer(const QString &text);

// Decodes (UTF-8; a leading byte-order mark is dropped) and splits the body. Throws
// StormError when the body is not UTF-8 text or has fewer than two fields.
VersionAnswer parseVersionAnswer(const QByteArray &body);

// Compares two decimal numbers exactly ("2.4" > "2.32", "2.300" == "2.3"): -1, 0 or 1.
// A number is an optional sign, digits and an optional "." with more digits, at least one
// digit in all, no blanks. Throws StormError naming the text when either is no number.
int compareDecimal(const QString &a, const QString &b);

// True when the server's version is greater than ours (compareDecimal). Throws as above.
bool isNewerVersion(const QString &serverVersion, const QString &ownVersion = programVersion());

// Whether the host is the loopback interface (127.0.0.0/8, ::1 or "localhost").
bool isLoopbackHost(const QString &host);

// Checks the configured server address: https, or plain http on a loopback host (a test
// server); no user name or password. Throws StormError otherwise.
void checkServerBase(const QUrl &base);

// The address the server named, parsed leniently (characters not allowed in a URL are
// percent-encoded when it is sent) and checked: it must have the scheme, host and port of
// `base`. Throws StormError naming the address otherwise.
QUrl checkedServerUrl(const QString &address, const QUrl &base);

// The signature's address: the package's address text followed by ".sig", checked likewise.
QUrl signatureUrl(const QString &packageAddress, const QUrl &base);

// "res\北京-北京.jpg" -> "res/北京-北京.jpg".
QString normalizePath(const QString &path);

// Whether a relative path (after normalizePath) may be written inside a folder: not empty,
// not absolute, no drive letter or other ":", no control character, no empty, "." or ".."
// component and none ending in "." or a blank (Windows would strip those and could turn
// ".. " into ".."), at most maxPathLength characters. `reason` receives why not.
bool isSafeRelativePath(const QString &path, QString *reason = nullptr);

// The lines of a file list (update.ini): the encoding that a byte-order mark announces,
// else GBK; each line trimmed; blank lines dropped.
QStringList parseFileList(const QByteArray &bytes);

// The built-in list of the current version's files (resource ":/UPDATEINI").
QByteArray builtInFileListBytes();
QStringList builtInFileList();

// Whether the file is a program that the installation starts: its extension is ".exe",
// compared without regard to case.
bool isProgramFileName(const QString &path);

// One file that the installation copies from update/ into the program folder.
struct InstallStep {
    QString path;       // relative to both folders, "/" as separator
    bool start = false; // start it once it is in place
};

// A line of update.ini that the plan leaves out, and why.
struct DroppedLine {
    QString line;
    QString reason;
};

// What gets installed: the lines of update.ini in order, each normalised, kept only when it
// is a safe relative path and names a file that was unpacked from the verified package
// (`unpacked`, normalised paths), once each. A file is started when isProgramFileName() or
// when the package marked it executable (`executables`). The lines left out for another
// reason than being listed twice go into `dropped`.
QList<InstallStep> planInstall(const QStringList &updateIniLines, const QSet<QString> &unpacked,
                               const QSet<QString> &executables = {}, QList<DroppedLine> *dropped = nullptr);

// Refuses a plan that would not install the new version whole, before anything of the
// current version is removed (the clean-up script deletes the running program once it has
// ended, so a plan without a program leaves the user with none). Throws StormError:
//   "升级包的update.ini中没有列出任何文件，已拒绝安装"                 (no line at all)
//   "升级包的update.ini中有无法安装的文件，已拒绝安装：<line>（<reason>）" (a dropped line)
//   "升级包的update.ini中没有要启动的程序，已拒绝安装"                 (no step starts)
void checkPlan(const QList<InstallStep> &plan, const QList<DroppedLine> &dropped);

} // namespace UpdateLogic
