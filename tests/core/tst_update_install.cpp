// The online update's file work: unpacking real packages made by Info-ZIP zip (and refusing
// unsafe ones whole), the stages of an installation, the clean-up script and the start-up
// step that finishes a pending update.
#include "common/StormError.h"
#include "update/PendingUpdate.h"
#include "update/UpdateInstall.h"
#include "update/UpdateLogic.h"
#include "update/UpdateSignature.h"
#include "update/UpdateUnpack.h"

#include "tests/common/TestFiles.h"
#include "tests/common/UpdateTestPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QtTest>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using UpdateTestPackage::File;
using namespace TestFiles;

namespace {

// A name with Chinese characters and a hyphen under res/, used in several tests as a name that
// must come through GBK, UTF-8 and backslash forms unchanged.
const QString beijingPicture = QStringLiteral("res/北京-北京.jpg");

// Every flush to the disk of this process while armed: the file (device and inode) and the
// name it had at that moment. Armed with failSyncs set, every flush fails as on a disk
// that cannot write (EIO) and is not made.
struct SyncRecord {
    // Device and inode identify the flushed file whatever names it is given later.
    dev_t device = 0;
    ino_t inode = 0;
    // The path read from /proc/self/fd at the moment of the flush; a later rename makes it differ
    // from the file's final name.
    QString name;
};
// Set only while a SyncWatch exists; outside one, recordSync passes every call straight on.
bool syncsArmed = false;
bool failSyncs = false;
// Cleared when each SyncWatch starts, so after the watch it holds only that watch's flushes.
QList<SyncRecord> syncs;

// When armed, reads the fd's path through /proc/self/fd and its device and inode through fstat and
// records them; with failSyncs it then returns -1 with errno EIO without calling the real
// function, so nothing is flushed. Otherwise the call goes on to the C library's fsync or
// fdatasync, chosen by realName.
int recordSync(int fd, const char *realName)
{
    if (syncsArmed) {
        struct stat st {};
        char link[4096] = {};
        // readlink writes no terminating zero; one byte is kept spare and only n bytes are used,
        // so a failed readlink (n of -1) gives an empty name.
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link,
                                     sizeof link - 1);
        // A flush is recorded only when fstat succeeds.
        if (::fstat(fd, &st) == 0)
            syncs.append({st.st_dev, st.st_ino, QFile::decodeName(QByteArray(link, n > 0 ? int(n) : 0))});
        if (failSyncs) {
            errno = EIO;
            return -1;
        }
    }
    using Sync = int (*)(int);
    // RTLD_NEXT finds the next definition after this program's, which is the C library's; the
    // function-local statics look each one up only once.
    static const Sync fsyncReal = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    static const Sync fdatasyncReal = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
    return (qstrcmp(realName, "fsync") == 0 ? fsyncReal : fdatasyncReal)(fd);
}

// Arms the record for its lifetime.
struct SyncWatch {
    // Clears the record so each watch sees only its own flushes; fail defaults to false, which
    // records without failing.
    explicit SyncWatch(bool fail = false)
    {
        syncs.clear();
        failSyncs = fail;
        syncsArmed = true;
    }
    // Disarms and resets failSyncs when the scope ends, so later code in the test flushes normally
    // again.
    ~SyncWatch()
    {
        syncsArmed = false;
        failSyncs = false;
    }
};

} // namespace

// This program's own fsync and fdatasync stand in front of the C library's (the program's
// symbols come first), record the call and pass it on.
extern "C" int fsync(int fd)
{
    // fsync and fdatasync both go through recordSync, so a flush is recorded whichever of the two
    // the code under test uses.
    return recordSync(fd, "fsync");
}

extern "C" int fdatasync(int fd)
{
    return recordSync(fd, "fdatasync");
}

class TestUpdateInstall : public QObject {
    Q_OBJECT
private slots:
    // unpacking
    void unpackPackage();
    void unpackNamesWithoutUtf8FlagAreGbk();
    void unsafePackagesAreRefusedWhole_data();
    void unsafePackagesAreRefusedWhole();
    void brokenArchives_data();
    void brokenArchives();

    // installation stages
    void removeCurrentFilesSparesRunningProgram();
    void installFilesCopiesOnlyPlannedFiles();
    void installStartsUnchangedProgramWhenCopyFails();
    void installedProgramGetsItsExecuteBit();
    void programsStartAfterEveryFileIsInPlace();
    void installedFilesReachTheDiskBeforeTheirRename();
    void failedFlushKeepsOldFile();
    void runningProgramIsRefused_data();
    void runningProgramIsRefused();
    void missingUpdateIni();
    void refusedPackageLeavesNoUpdateFolder();
    void cleanupBatchLines();
    void cleanupShellScriptDeletesProgramAndItself();

    // start-up
    void pendingUpdateMovesPictures();
    void pendingUpdateWithoutPictures();
};

void TestUpdateInstall::unpackPackage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Names are marked as UTF-8; one entry uses a backslash separator, and the fourth field, true,
    // marks tools/run as executable, as result.executables then shows.
    const QByteArray zip = UpdateTestPackage::markNamesUtf8(UpdateTestPackage::buildZip({
        {QStringLiteral("update.ini"), QByteArray("a\r\n")},
        {beijingPicture, QByteArray("jpeg bytes")},
        {QStringLiteral("res\\广东-广州.jpg"), QByteArray("backslash name")},
        {QStringLiteral("tools/run"), QByteArray("#!/bin/sh\n"), {}, true},
        {QStringLiteral("big.bin"), QByteArray(300000, 'b')},
    }));
    const QString zipPath = dir.filePath(QStringLiteral("update.zip"));
    QVERIFY(writeBytes(zipPath, zip));
    const QString folder = dir.filePath(QStringLiteral("program/update"));

    // unpack writes the entries under folder and returns their names with backslashes turned into
    // slashes, plus the set of names that were given an execute bit.
    const UpdateUnpack::Result result = UpdateUnpack::unpack(zipPath, folder);
    const QStringList expected{QStringLiteral("update.ini"), beijingPicture, QStringLiteral("res/广东-广州.jpg"),
                               QStringLiteral("tools/run"), QStringLiteral("big.bin")};
    // The names come back in the order of the entries in the archive.
    QCOMPARE(result.files, expected);
    QCOMPARE(result.executables, QSet<QString>{QStringLiteral("tools/run")});
    QCOMPARE(readBytes(folder + u'/' + beijingPicture), QByteArray("jpeg bytes"));
    QCOMPARE(readBytes(folder + QStringLiteral("/res/广东-广州.jpg")), QByteArray("backslash name"));
    QCOMPARE(readBytes(folder + QStringLiteral("/big.bin")), QByteArray(300000, 'b'));
    QVERIFY(QFileInfo(folder + QStringLiteral("/tools/run")).isExecutable());
    QVERIFY(!QFileInfo(folder + QStringLiteral("/update.ini")).isExecutable());
    // One file more than the entries: the package itself. No other files, such as temporary ones,
    // may remain.
    QCOMPARE(filesUnder(dir.path()).size(), expected.size() + 1); // and the package itself
}

void TestUpdateInstall::unpackNamesWithoutUtf8FlagAreGbk()
{
    // An archiver on Chinese Windows writes the names in GBK without the UTF-8 flag: they
    // are read as GBK, so the file lands under the name update.ini lists.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The GBK bytes of the picture's name.
    const QByteArray gbkName = QStringEncoder("GBK").encode(beijingPicture);
    // standIn keeps gbkName's length with every byte of 0x80 or above turned into 'b', so it is
    // plain ASCII that fromLatin1 passes to buildZip unchanged; renameEntry then writes the GBK
    // bytes in its place, giving an entry with GBK bytes and no UTF-8 flag.
    QByteArray standIn = gbkName;
    for (char &c : standIn) {
        if (uchar(c) >= 0x80)
            c = 'b';
    }
    const QByteArray zip = UpdateTestPackage::renameEntry(
        UpdateTestPackage::buildZip({{QString::fromLatin1(standIn), QByteArray("x")}}), standIn, gbkName);
    const QString zipPath = dir.filePath(QStringLiteral("p.zip"));
    QVERIFY(writeBytes(zipPath, zip));
    const UpdateUnpack::Result result = UpdateUnpack::unpack(zipPath, dir.filePath(QStringLiteral("out")));
    // Reading the name as GBK gives back beijingPicture exactly.
    QCOMPARE(result.files, QStringList{beijingPicture});
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("out/")) + beijingPicture), QByteArray("x"));
}

void TestUpdateInstall::unsafePackagesAreRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("reason");

    // update.ini is present and lists a file, so apart from the unsafe entry each package looks
    // like a usable update.
    const File good{QStringLiteral("update.ini"), QByteArray("evil.txt\r\n")};
    const File other{QStringLiteral("a.txt"), QByteArray("a")};
    using namespace UpdateTestPackage;
    // Entries are built under harmless names and renameEntry then writes the unsafe name into the
    // archive.
    QTest::newRow("parent folder")
        << renameEntry(buildZip({good, {QStringLiteral("xx/evil.txt"), "evil"}, other}), "xx/evil.txt", "../evil.txt")
        << QStringLiteral("路径指向上级文件夹");
    // res/../../ climbs two levels from res, ending one level above the folder the package is
    // unpacked into.
    QTest::newRow("parent folder deeper")
        << renameEntry(buildZip({good, {QStringLiteral("res/xx/xx/evil.txt"), "evil"}}), "res/xx/xx/evil.txt",
                       "res/../../evil.txt")
        << QStringLiteral("路径指向上级文件夹");
    QTest::newRow("absolute path")
        << renameEntry(buildZip({good, {QStringLiteral("xstormzipslip.txt"), "evil"}}), "xstormzipslip.txt",
                       "/stormzipslip.txt")
        << QStringLiteral("绝对路径");
    // A colon in the name is refused as a drive letter even without a separator after it.
    QTest::newRow("drive letter") << buildZip({good, {QStringLiteral("C:evil.txt"), "evil"}})
                                  << QStringLiteral("带盘符或冒号的路径");
    QTest::newRow("backslash parent") << buildZip({good, {QStringLiteral("..\\evil.txt"), "evil"}})
                                      << QStringLiteral("路径指向上级文件夹");
    // The C++ literal holds two backslashes: a name that starts like a network path, refused as
    // absolute.
    QTest::newRow("backslash absolute")
        << renameEntry(buildZip({good, {QStringLiteral("x\\stormzipslip.txt"), "evil"}}), "x\\stormzipslip.txt",
                       "\\\\stormzipslip.txt")
        << QStringLiteral("绝对路径");
    // The third field makes the entry a symbolic link; links are refused whatever they point to.
    QTest::newRow("symbolic link") << buildZip({good, {QStringLiteral("link"), {}, QStringLiteral("../outside")}})
                                   << QStringLiteral("符号链接");
    // The link comes before update.ini, so the refusal must not depend on where in the archive the
    // unsafe entry stands.
    QTest::newRow("link to a system file") << buildZip({{QStringLiteral("res/x.jpg"), {}, QStringLiteral("/etc/passwd")}, good})
                                           << QStringLiteral("符号链接");
}

void TestUpdateInstall::unsafePackagesAreRefusedWhole()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zipPath = dir.filePath(QStringLiteral("p.zip"));
    QVERIFY(writeBytes(zipPath, zip));
    const QString folder = dir.filePath(QStringLiteral("program/update"));

    // unpack throws; the message starts with the general refusal and then names the reason.
    const QString message = errorOf([&] { UpdateUnpack::unpack(zipPath, folder); });
    QVERIFY2(message.startsWith(QStringLiteral("升级包含有不安全的文件，已拒绝安装：")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // Nothing was written, neither the safe entries nor anything outside.
    QCOMPARE(filesUnder(dir.path()), QStringList{QStringLiteral("p.zip")});
    // For the absolute-path rows nothing may appear at the root of the file system either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/stormzipslip.txt")));
}

void TestUpdateInstall::brokenArchives_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("html page") << QByteArray("<html><body>404</body></html>");
    const QByteArray zip = UpdateTestPackage::buildZip({{QStringLiteral("a.txt"), QByteArray(1000, 'a')}});
    // Half of a valid archive.
    QTest::newRow("cut short") << zip.left(zip.size() / 2);
}

void TestUpdateInstall::brokenArchives()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zipPath = dir.filePath(QStringLiteral("p.zip"));
    QVERIFY(writeBytes(zipPath, bytes));
    const QString message = errorOf([&] { UpdateUnpack::unpack(zipPath, dir.filePath(QStringLiteral("out"))); });
    // An empty file, an HTML page and a truncated archive all get the same opening of the message.
    QVERIFY2(message.startsWith(QStringLiteral("升级包不是有效的zip文件")), qPrintable(message));
    // A broken archive leaves nothing behind, not even the output folder.
    QCOMPARE(filesUnder(dir.path()), QStringList{QStringLiteral("p.zip")});
}

// ---------------------------------------------------------------------------------------

void TestUpdateInstall::removeCurrentFilesSparesRunningProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The program folder ends with a slash; every path in these tests is built by appending to it.
    const QString program = dir.path() + u'/';
    const QString exe = program + QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe");
    for (const QString &name : {exe, program + QStringLiteral("软件说明书.docx"), program + beijingPicture,
                                program + QStringLiteral("res/user-own.jpg"), program + QStringLiteral("res2/重庆.jpg"),
                                program + QStringLiteral("自定义暴雨强度公式.txt")})
        QVERIFY(writeBytes(name, "x"));
    // res3 holds a single listed file, so removing it leaves that folder empty.
    QVERIFY(writeBytes(program + QStringLiteral("res3/重庆.jpg"), "x"));

    // The list mixes a blank line, backslash paths, a path into the parent folder, a missing file
    // and the running program itself, passed again as the third argument.
    UpdateInstall::removeCurrentFiles(program,
                                      {QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe"), QStringLiteral("软件说明书.docx"),
                                       QStringLiteral(" "), QStringLiteral("res\\北京-北京.jpg"),
                                       QStringLiteral("res3\\重庆.jpg"), QStringLiteral("..\\outside.txt"),
                                       QStringLiteral("missing.txt")},
                                      exe);
    // Left are the spared program and the files update.ini did not list; the blank, missing and
    // parent-folder entries caused no error.
    QCOMPARE(filesUnder(program), (QStringList{QStringLiteral("res/user-own.jpg"), QStringLiteral("res2/重庆.jpg"),
                                               QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe"),
                                               QStringLiteral("自定义暴雨强度公式.txt")}));
    QVERIFY(QFileInfo(program + QStringLiteral("res")).isDir()); // not empty: stays
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("res3"))); // emptied: goes
}

void TestUpdateInstall::installFilesCopiesOnlyPlannedFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    // updateFolder ends with a separator, as the appended names show.
    const QString update = UpdateInstall::updateFolder(program);
    QVERIFY(writeBytes(update + QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), "new program"));
    QVERIFY(writeBytes(update + beijingPicture, "new picture"));
    QVERIFY(writeBytes(update + QStringLiteral("extra.txt"), "not listed"));
    QVERIFY(writeBytes(program + beijingPicture, "old picture"));

    // The lines come as update.ini gives them, with backslashes; the set holds the names as
    // unpacked. gone.txt is in both but never written, so its copy has to fail.
    const QList<UpdateLogic::InstallStep> plan = UpdateLogic::planInstall(
        {QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), QStringLiteral("res\\北京-北京.jpg"),
         QStringLiteral("gone.txt")},
        {QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), beijingPicture, QStringLiteral("gone.txt")});
    QStringList started;
    // The callback receives the target path of each program started; only the .exe is expected.
    const UpdateInstall::InstallResult result =
        UpdateInstall::installFiles(program, plan, [&started](const QString &path) { started.append(path); });

    // Copied files appear in the order update.ini lists them, with slash separators.
    QCOMPARE(result.copied, (QStringList{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), beijingPicture}));
    QCOMPARE(result.failed, QStringList{QStringLiteral("gone.txt")});
    QCOMPARE(started, QStringList{program + QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe")});
    // result.started repeats exactly what the callback received.
    QCOMPARE(result.started, started);
    QCOMPARE(readBytes(program + beijingPicture), QByteArray("new picture"));
    // A file in the update folder that the plan does not name is never copied.
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("extra.txt")));
    // Sources that were copied are gone, with their emptied folder; the rest stays.
    QCOMPARE(filesUnder(update), QStringList{QStringLiteral("extra.txt")});
    QVERIFY(!QFileInfo::exists(update + QStringLiteral("res")));

    // removeUpdateFolder deletes only empty folders: a folder holding a file stays, while a tree
    // of empty folders goes entirely.
    UpdateInstall::removeUpdateFolder(program);
    QVERIFY(QFileInfo::exists(update + QStringLiteral("extra.txt"))); // not empty: stays
    QFile::remove(update + QStringLiteral("extra.txt"));
    QDir().mkpath(update + QStringLiteral("empty/deeper"));
    UpdateInstall::removeUpdateFolder(program);
    QVERIFY(!QFileInfo::exists(update));
}

// A package made on Windows carries no Unix permissions: the program it brings is
// unpacked without an execute bit and must still be able to run once installed. Other
// files stay as they came.
void TestUpdateInstall::installedProgramGetsItsExecuteBit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    const QString update = UpdateInstall::updateFolder(program);
    const QStringList lines{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), QStringLiteral("更新日志.txt")};
    for (const QString &name : lines) {
        QVERIFY(writeBytes(update + name, "bytes"));
        // The source files get 0644, as from a package without Unix permissions.
        QVERIFY(QFile::setPermissions(update + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                         | QFile::ReadOther));
    }
    const UpdateInstall::InstallResult result = UpdateInstall::installFiles(
        program, UpdateLogic::planInstall(lines, QSet<QString>(lines.cbegin(), lines.cend())), {});
    QCOMPARE(result.copied, lines);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(program + lines.at(0)).constData(), &st), 0);
    // The installed program is made 0755; the other file keeps 0644.
    QCOMPARE(int(st.st_mode & 0777), 0755);
    QCOMPARE(::stat(QFile::encodeName(program + lines.at(1)).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0644);
}

void TestUpdateInstall::installStartsUnchangedProgramWhenCopyFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    const QString update = UpdateInstall::updateFolder(program);
    QVERIFY(writeBytes(update + QStringLiteral("blocked.exe"), "new program"));
    // A folder of that name stands where the program should go: the copy fails, and what is
    // in place is not the package's program, so nothing is started.
    QVERIFY(writeBytes(program + QStringLiteral("blocked.exe/inside.txt"), "x"));
    QStringList started;
    const auto start = [&started](const QString &path) { started.append(path); };
    // The plan holds the one program, whose copy is blocked by the folder.
    UpdateInstall::InstallResult result = UpdateInstall::installFiles(
        program, UpdateLogic::planInstall({QStringLiteral("blocked.exe")}, {QStringLiteral("blocked.exe")}), start);
    QCOMPARE(result.failed, QStringList{QStringLiteral("blocked.exe")});
    QVERIFY(started.isEmpty());
    QVERIFY(QFileInfo::exists(update + QStringLiteral("blocked.exe"))); // the source stays

    // A program that cannot be replaced (the disk refuses to take the new copy) but is
    // already byte for byte the package's one (an earlier try copied it) is started, as the
    // installation always has.
    QVERIFY(writeBytes(update + QStringLiteral("ro/same.exe"), "program"));
    QVERIFY(writeBytes(program + QStringLiteral("ro/same.exe"), "program"));
    {
        // Failing flushes make the new copy fail to reach the disk, so the file is reported as
        // failed.
        SyncWatch failing(true);
        result = UpdateInstall::installFiles(
            program, UpdateLogic::planInstall({QStringLiteral("ro/same.exe")}, {QStringLiteral("ro/same.exe")}), start);
    }
    QCOMPARE(result.failed, QStringList{QStringLiteral("ro/same.exe")});
    // The callback accumulates, so its only entry is this program: a failed copy whose target is
    // identical to the package's file is started all the same.
    QCOMPARE(started, QStringList{program + QStringLiteral("ro/same.exe")});
    // No temporary file is left beside the program after the failed copy.
    QCOMPARE(filesUnder(program + QStringLiteral("ro")), QStringList{QStringLiteral("same.exe")});
}

void TestUpdateInstall::programsStartAfterEveryFileIsInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    const QString update = UpdateInstall::updateFolder(program);
    const QString newProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");
    // The program comes first in update.ini, the rest after it; the old copies of the rest
    // are already gone, as the installation removes them before.
    const QStringList lines{newProgram, QStringLiteral("更新日志.txt"), QStringLiteral("软件说明书.docx"), beijingPicture};
    for (const QString &line : lines)
        QVERIFY(writeBytes(update + line, "2.33: " + line.toUtf8()));

    // The new program, once started, finishes a pending update at its start: it moves the
    // pictures left in update/res and deletes the update folder with whatever is in it.
    QStringList inPlaceAtStart;
    // The callback plays the started program: it takes a snapshot of the program folder and then
    // finishes the pending update as the program would at start-up.
    const auto start = [&](const QString &path) {
        inPlaceAtStart = filesUnder(program);
        PendingUpdate::finish(program);
        Q_UNUSED(path);
    };
    const UpdateInstall::InstallResult result =
        UpdateInstall::installFiles(program, UpdateLogic::planInstall(lines, QSet<QString>(lines.cbegin(), lines.cend())),
                                    start);
    // Only the program is started.
    QCOMPARE(result.started, QStringList{program + newProgram});
    QStringList expected = lines;
    expected.sort();
    // At the moment of the start every file is already in place, although the program comes first
    // in update.ini; compared with a sorted list, as filesUnder returns its names.
    QCOMPARE(inPlaceAtStart, expected);
    // After finish the program folder holds exactly the installed files, the update folder gone.
    QCOMPARE(filesUnder(program), expected);
    for (const QString &line : lines)
        QCOMPARE(readBytes(program + line), "2.33: " + line.toUtf8());
}

void TestUpdateInstall::installedFilesReachTheDiskBeforeTheirRename()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    const QString update = UpdateInstall::updateFolder(program);
    const QStringList lines{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), beijingPicture};
    for (const QString &line : lines) {
        QVERIFY(writeBytes(update + line, "new " + line.toUtf8()));
        QVERIFY(writeBytes(program + line, "old " + line.toUtf8()));
    }
    UpdateInstall::InstallResult result;
    {
        // Records flushes without failing them.
        SyncWatch watch;
        result = UpdateInstall::installFiles(
            program, UpdateLogic::planInstall(lines, QSet<QString>(lines.cbegin(), lines.cend())), {});
    }
    QCOMPARE(result.copied, lines);
    for (const QString &line : lines) {
        const QString target = program + line;
        QCOMPARE(readBytes(target), "new " + line.toUtf8());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The file now in place was flushed while it still had another name, that is before
        // the rename made it the program's file...
        const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
        bool flushedBeforeRename = false;
        for (const SyncRecord &sync : std::as_const(syncs)) {
            // Same device and inode is the same file; a different name means it was flushed before
            // being renamed into place.
            if (sync.device == st.st_dev && sync.inode == st.st_ino && sync.name != canonicalTarget)
                flushedBeforeRename = true;
        }
        QVERIFY2(flushedBeforeRename, qPrintable(line));
        // ... and its folder afterwards, so that the new name itself is on the disk.
        const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
        bool folderFlushed = false;
        for (const SyncRecord &sync : std::as_const(syncs))
            folderFlushed = folderFlushed || sync.name == folder;
        QVERIFY2(folderFlushed, qPrintable(folder));
    }
}

void TestUpdateInstall::failedFlushKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    const QString update = UpdateInstall::updateFolder(program);
    QVERIFY(writeBytes(update + beijingPicture, "new picture"));
    QVERIFY(writeBytes(program + beijingPicture, "old picture"));
    UpdateInstall::InstallResult result;
    {
        // Every flush fails while this watch lives.
        SyncWatch failing(true);
        result = UpdateInstall::installFiles(
            program, UpdateLogic::planInstall({beijingPicture}, {beijingPicture}), {});
    }
    // A copy that could not reach the disk is no copy: the old file stays whole, the new one
    // waits in the update folder, and no temporary file is left beside the old one.
    QCOMPARE(result.failed, QStringList{beijingPicture});
    QCOMPARE(readBytes(program + beijingPicture), QByteArray("old picture"));
    QCOMPARE(readBytes(update + beijingPicture), QByteArray("new picture"));
    // Only the original file is in res: the temporary copy was removed after its flush failed.
    QCOMPARE(filesUnder(program + QStringLiteral("res")), QStringList{QStringLiteral("北京-北京.jpg")});
}

void TestUpdateInstall::runningProgramIsRefused_data()
{
    QTest::addColumn<QString>("running"); // relative to the temporary folder
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("refused");
    const QString oldProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe");
    const QString newProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");
    // The running program's own name is in the list, so the package would overwrite it.
    QTest::newRow("same name") << QStringLiteral("program/") + oldProgram << QStringList{newProgram, oldProgram} << true;
    // The same file written with a backslash separator must still be recognised.
    QTest::newRow("same name with backslashes") << QStringLiteral("program/bin/stormcalc")
                                                << QStringList{QStringLiteral("bin\\stormcalc")} << true;
    QTest::newRow("new name") << QStringLiteral("program/") + oldProgram << QStringList{newProgram, beijingPicture}
                              << false;
    // Only the file name matches; the running program lies outside the program folder, so nothing
    // is refused.
    QTest::newRow("same name elsewhere") << QStringLiteral("other/") + oldProgram << QStringList{oldProgram} << false;
    // here is a symbolic link to the program folder (made in the test), so the line names the
    // running program through another path.
    QTest::newRow("through a linked folder") << QStringLiteral("program/") + oldProgram
                                             << QStringList{QStringLiteral("here/") + oldProgram} << true;
}

void TestUpdateInstall::runningProgramIsRefused()
{
    QFETCH(QString, running);
    QFETCH(QStringList, lines);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    QVERIFY(QDir().mkpath(program));
    QVERIFY(writeBytes(dir.filePath(running), "running program"));
    // program/here points at program itself.
    QVERIFY(QFile::link(program, program + QStringLiteral("here")));
    QSet<QString> unpacked;
    for (const QString &line : lines)
        unpacked.insert(UpdateLogic::normalizePath(line));
    const QList<UpdateLogic::InstallStep> plan = UpdateLogic::planInstall(lines, unpacked);
    QCOMPARE(plan.size(), lines.size());
    const QString message =
        errorOf([&] { UpdateInstall::refuseRunningProgram(program, plan, dir.filePath(running)); });
    if (refused) {
        QVERIFY2(message.startsWith(QStringLiteral("升级包中的程序与正在运行的程序同名，已拒绝安装：")),
                 qPrintable(message));
    } else {
        QCOMPARE(message, QString());
    }
}

void TestUpdateInstall::missingUpdateIni()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + u'/';
    // The update folder exists but is empty.
    QDir().mkpath(UpdateInstall::updateFolder(program));
    QCOMPARE(errorOf([&] { UpdateInstall::readUpdateIni(program); }), QStringLiteral("升级包中没有update.ini"));
    // GBK bytes with CR LF and a trailing blank line; readUpdateIni decodes GBK, drops the blank
    // line and keeps the backslash.
    QVERIFY(writeBytes(UpdateInstall::updateFolder(program) + QStringLiteral("update.ini"),
                       QByteArray(QStringEncoder("GBK").encode(QStringLiteral("res\\北京-北京.jpg\r\n\r\n")))));
    QCOMPARE(UpdateInstall::readUpdateIni(program), QStringList{QStringLiteral("res\\北京-北京.jpg")});
}

void TestUpdateInstall::refusedPackageLeavesNoUpdateFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    QVERIFY(writeBytes(program + QStringLiteral("keep.txt"), "mine"));
    // Makes the update folder for the package written next.
    UpdateInstall::prepareUpdateFolder(program);
    const QByteArray zip = UpdateTestPackage::renameEntry(
        UpdateTestPackage::buildZip({{QStringLiteral("res/a.jpg"), "a"}, {QStringLiteral("xx/evil.txt"), "evil"}}),
        "xx/evil.txt", "../evil.txt");
    QVERIFY(writeBytes(UpdateInstall::packagePath(program), zip));
    // unpackPackage throws for the unsafe package.
    QVERIFY(!errorOf([&] { UpdateInstall::unpackPackage(program); }).isEmpty());
    // A refused package takes its update folder with it, and the program's own file stays
    // untouched.
    QVERIFY(!QFileInfo::exists(UpdateInstall::updateFolder(program)));
    QCOMPARE(filesUnder(dir.path()), QStringList{QStringLiteral("program/keep.txt")});

    // A good package: unpacked, update.zip deleted; leftovers of an earlier try are cleared first.
    UpdateInstall::prepareUpdateFolder(program);
    QVERIFY(writeBytes(UpdateInstall::updateFolder(program) + QStringLiteral("res/left-over.jpg"), "old"));
    // The second prepare clears what the first left, so the left-over picture is gone before the
    // new package is unpacked.
    UpdateInstall::prepareUpdateFolder(program);
    QVERIFY(writeBytes(UpdateInstall::packagePath(program),
                       UpdateTestPackage::buildZip({{QStringLiteral("res/a.jpg"), "a"}})));
    QCOMPARE(UpdateInstall::unpackPackage(program).files, QStringList{QStringLiteral("res/a.jpg")});
    // Only the unpacked file remains: update.zip is deleted after unpacking.
    QCOMPARE(filesUnder(UpdateInstall::updateFolder(program)), QStringList{QStringLiteral("res/a.jpg")});
}

void TestUpdateInstall::cleanupBatchLines()
{
    const QStringList lines = UpdateInstall::updateBatLines(QStringLiteral("C:/Program Files/澜禾/澜禾最新暴雨强度公式Ver2.32.exe"));
    // On Linux toNativeSeparators leaves the slashes, so e equals the input there.
    const QString e = QDir::toNativeSeparators(QStringLiteral("C:/Program Files/澜禾/澜禾最新暴雨强度公式Ver2.32.exe"));
    // del repeats through goto try while the file still exists; the last line deletes the batch
    // file itself through %0.
    QCOMPARE(lines, (QStringList{QStringLiteral("@echo on"), QStringLiteral(":try"),
                                 QStringLiteral("del \"%1\"").arg(e), QStringLiteral("if exist \"%1\" goto try").arg(e),
                                 QStringLiteral("del %0")}));
}

void TestUpdateInstall::cleanupShellScriptDeletesProgramAndItself()
{
#ifdef Q_OS_WIN
    QSKIP("the POSIX script is for other systems");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name that needs quoting in a shell.
    const QString exe = dir.path() + QStringLiteral("/it's a \"program\" $HOME.exe");
    QVERIFY(writeBytes(exe, "old program"));
    // A process that has already ended stands for this program.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted(10000));
    const qint64 pid = ended.processId();
    QVERIFY(ended.waitForFinished(10000));

    // Writes update.sh into the given folder, with the same content updateShellScript produces.
    const QString script = UpdateInstall::writeCleanupScript(dir.path() + u'/', exe, pid);
    QCOMPARE(script, dir.path() + QStringLiteral("/update.sh"));
    QCOMPARE(readBytes(script), UpdateInstall::updateShellScript(exe, pid));
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {script});
    // The script must end within 30 seconds and with exit code 0.
    QVERIFY(sh.waitForFinished(30000));
    QCOMPARE(sh.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(exe));
    QVERIFY(!QFileInfo::exists(script));
    // The program and the script are gone, but their folder stays.
    QVERIFY(QFileInfo::exists(dir.path()));
#endif
}

// ---------------------------------------------------------------------------------------

void TestUpdateInstall::pendingUpdateMovesPictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/program/");
    QVERIFY(writeBytes(program + QStringLiteral("update/res/北京-北京.jpg"), "new"));
    QVERIFY(writeBytes(program + QStringLiteral("update/res/sub/x.jpg"), "sub"));
    QVERIFY(writeBytes(program + QStringLiteral("update/other.txt"), "other"));
    QVERIFY(writeBytes(program + QStringLiteral("res/北京-北京.jpg"), "old"));
    QVERIFY(writeBytes(program + QStringLiteral("res/天津-天津.jpg"), "kept"));
    QVERIFY(writeBytes(dir.path() + QStringLiteral("/secret.txt"), "outside"));
    // A link in update/res pointing at a file outside the program folder.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/secret.txt"), program + QStringLiteral("update/res/link.jpg")));

    // finish moves update/res into res, replacing pictures of the same name and keeping the rest,
    // then deletes the update folder.
    PendingUpdate::finish(program);
    // The sub folder is moved along, other.txt outside update/res goes with the update folder, and
    // the link is not carried into res.
    QCOMPARE(filesUnder(program), (QStringList{QStringLiteral("res/sub/x.jpg"), QStringLiteral("res/北京-北京.jpg"),
                                               QStringLiteral("res/天津-天津.jpg")}));
    QCOMPARE(readBytes(program + QStringLiteral("res/北京-北京.jpg")), QByteArray("new"));
    QCOMPARE(readBytes(program + QStringLiteral("res/天津-天津.jpg")), QByteArray("kept"));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("update")));
    // The file behind the link is neither changed nor deleted.
    QCOMPARE(readBytes(dir.path() + QStringLiteral("/secret.txt")), QByteArray("outside"));
}

void TestUpdateInstall::pendingUpdateWithoutPictures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.path() + u'/';
    QVERIFY(writeBytes(program + QStringLiteral("update/update.zip"), "partial"));
    PendingUpdate::finish(program);
    // Without update\res nothing happens, and res is not made.
    QCOMPARE(filesUnder(program), QStringList{QStringLiteral("update/update.zip")});
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("res")));
    // A program folder that does not exist is no error.
    PendingUpdate::finish(dir.path() + QStringLiteral("/missing/"));
}

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
