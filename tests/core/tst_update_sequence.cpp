// The installation of an update without a window, against a real HTTP server on 127.0.0.1
// and a program folder of its own: the whole road from the key to the clean-up script, with
// a key pair made and a package signed by stormcalc-cli, the public key carried the way a
// build carries it; stopping after the download; and a package that would replace the
// running program, refused before anything is removed.
#include "common/StormError.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstall.h"
#include "update/UpdateSequence.h"
#include "update/UpdateSignature.h"
#include "update/UpdateSigning.h"

#include "tests/common/CliRunner.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPaths.h"
#include "tests/common/UpdateTestPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using Response = LocalHttpServer::Response;
using UpdateSequence::Stage;
using UpdateTestPackage::File;
using namespace TestFiles;

namespace {

const QByteArray packagePath = "/files/update233.zip";
const QString oldProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe");
const QString newProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");

// Records what the installation would start.
class RecordingStarter : public UpdateSequence::ProcessStarter {
public:
    void openFile(const QString &path) override { opened.append(path); }
    void startDetached(const QString &program, const QStringList &arguments, const QString &) override
    {
        detached.append(QStringList{program} + arguments);
    }
    QStringList opened;
    QList<QStringList> detached;
};

// The package of version 2.33 as the maker builds it.
QList<File> packageFiles(const QString &program = newProgram)
{
    return {
        {QStringLiteral("update.ini"),
         QStringEncoder("GBK").encode(program + QStringLiteral("\r\nres\\北京-北京.jpg\r\nres\\新城-新城.jpg\r\n"
                                                               "更新日志.txt\r\nupdate.ini\r\n"))},
        {program, QByteArray("new program 2.33")},
        {QStringLiteral("res/北京-北京.jpg"), QByteArray("new Beijing picture")},
        {QStringLiteral("res/新城-新城.jpg"), QByteArray("new city picture")},
        {QStringLiteral("更新日志.txt"), QByteArray("2.33 changes")},
    };
}

QByteArray buildPackage(const QList<File> &files)
{
    return UpdateTestPackage::markNamesUtf8(UpdateTestPackage::buildZip(files));
}

QByteArray gbk(const QString &text)
{
    return QStringEncoder("GBK").encode(text);
}

// The package as an archiver on Chinese Windows makes it: names in GBK without the UTF-8
// flag, "made by" MS-DOS and the DOS archive attribute instead of Unix permissions. Built
// by zip from stand-in names of the same length, whose bytes are then put in place.
QByteArray windowsPackage(const QList<File> &files)
{
    QList<File> standIns;
    QList<QPair<QByteArray, QByteArray>> names;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray name = gbk(files.at(i).path);
        QByteArray standIn = name;
        for (char &c : standIn) {
            if (uchar(c) >= 0x80)
                c = char('a' + i);
        }
        standIns.append({QString::fromLatin1(standIn), files.at(i).content});
        names.append({standIn, name});
    }
    QByteArray zip = UpdateTestPackage::buildZip(standIns);
    for (const auto &[standIn, name] : std::as_const(names))
        zip = UpdateTestPackage::renameEntry(zip, standIn, name);
    // Every central header: made by MS-DOS (host 0), the archive attribute 0x20, no bit 11.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    qsizetype at = qFromLittleEndian<quint32>(zip.constData() + end + 16);
    for (int i = 0; i < qFromLittleEndian<quint16>(zip.constData() + end + 10); ++i) {
        zip[at + 5] = 0;
        qToLittleEndian<quint32>(0x20, zip.data() + at + 38);
        if (qFromLittleEndian<quint16>(zip.constData() + at + 8) & 0x0800)
            qWarning("the stand-in archive has the UTF-8 flag");
        at += 46 + qFromLittleEndian<quint16>(zip.constData() + at + 28) + qFromLittleEndian<quint16>(zip.constData() + at + 30)
            + qFromLittleEndian<quint16>(zip.constData() + at + 32);
    }
    return zip;
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : filesUnder(folder))
        files.insert(name, readBytes(folder + u'/' + name));
    return files;
}

// The public key text that a build configured with STORM_UPDATE_PUBLIC_KEY=<file> carries:
// the build's own CMake code writes the header, and the text of its key macro is returned.
QByteArray keyAsBuilt(const QString &publicKeyFile, const QString &folder)
{
    const QString header = folder + QStringLiteral("/StormMakerSettings.h");
    QProcess cmake;
    cmake.start(QStringLiteral(STORM_CMAKE_COMMAND),
                {QStringLiteral("-DSTORM_MAKER_HOST=https://www.nimbrel.example"),
                 QStringLiteral("-DSTORM_UPDATE_PUBLIC_KEY=") + publicKeyFile,
                 QStringLiteral("-DSTORM_MAKER_SETTINGS_OUTPUT=") + header, QStringLiteral("-P"),
                 TestPaths::sourceDir() + QStringLiteral("/resources/StormMakerSettings.cmake")});
    if (!cmake.waitForFinished(60000) || cmake.exitCode() != 0) {
        qWarning() << cmake.readAllStandardError();
        return {};
    }
    const QByteArray text = readBytes(header);
    const QByteArray open = "#define STORM_UPDATE_PUBLIC_KEY_TEXT R\"storm(";
    const qsizetype from = text.indexOf(open);
    const qsizetype to = text.indexOf(")storm\"", from);
    if (from < 0 || to < 0)
        return {};
    return text.mid(from + open.size(), to - from - open.size()).trimmed();
}

} // namespace

class TestUpdateSequence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cliMakesKeyPair();
    void cliUsageErrors_data();
    void cliUsageErrors();
    void cliSignedPackageInstallsEndToEnd();
    void cliSignatureOnlyFitsItsPackageAndKey_data();
    void cliSignatureOnlyFitsItsPackageAndKey();
    void stopAfterDownload();
    void stopBeforeReplacing();
    void runningProgramRefusedBeforeAnythingIsRemoved();
    void incompletePlanRefusedBeforeAnythingIsRemoved_data();
    void incompletePlanRefusedBeforeAnythingIsRemoved();
    void packageMadeOnWindowsInstalls();
    void failedDownloadLeavesNoPackage();

private:
    UpdateSequence::Settings settings(const QByteArray &publicKey);
    void servePackage(const QByteArray &zip, const QByteArray &signatureFile);
    QString programDir() const { return m_root->path() + QStringLiteral("/program/"); }
    QString workDir() const { return m_root->path() + QStringLiteral("/maker"); }
    QString packageUrl() const { return m_server->url(QString::fromLatin1(packagePath)).toString(); }

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_root;
    RecordingStarter m_starter;
    qint64 m_endedPid = 0;
};

void TestUpdateSequence::initTestCase()
{
    // A process that has ended stands for the running program that the script waits for.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted(10000));
    m_endedPid = ended.processId();
    QVERIFY(ended.waitForFinished(10000));
}

void TestUpdateSequence::init()
{
    m_starter = RecordingStarter();
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(workDir()));
    // The installed version 2.32 and the user's own files.
    for (const QString &name : {oldProgram, QStringLiteral("软件说明书.docx"), QStringLiteral("res/北京-北京.jpg"),
                                QStringLiteral("res/广东-广州.jpg"), QStringLiteral("更新日志.txt"),
                                QStringLiteral("update.ini"), QStringLiteral("自定义暴雨强度公式.txt"),
                                QStringLiteral("res/用户-自己.jpg")})
        QVERIFY(writeBytes(programDir() + name, "2.32: " + name.toUtf8()));
}

void TestUpdateSequence::cleanup()
{
    m_server.reset();
    m_root.reset();
}

UpdateSequence::Settings TestUpdateSequence::settings(const QByteArray &publicKey)
{
    UpdateSequence::Settings s;
    s.serverBase = m_server->baseUrl();
    s.publicKey = publicKey;
    s.programDir = programDir();
    s.runningExecutable = programDir() + oldProgram;
    s.runningPid = m_endedPid;
    s.starter = &m_starter;
    return s;
}

void TestUpdateSequence::servePackage(const QByteArray &zip, const QByteArray &signatureFile)
{
    m_server->setRoute(packagePath, Response::bytes(zip, "application/zip"));
    m_server->setRoute(packagePath + ".sig", Response::bytes(signatureFile));
}

// ---------------------------------------------------------------------------------------

void TestUpdateSequence::cliMakesKeyPair()
{
    const QString key = workDir() + QStringLiteral("/maker.key");
    const CliResult made = runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), key});
    QCOMPARE(made.exitCode, 0);
    QVERIFY2(made.err.isEmpty(), qPrintable(made.err));
    const QString publicKey = key + QStringLiteral(".pub");
    QVERIFY(made.out.contains(QStringLiteral("-DSTORM_UPDATE_PUBLIC_KEY=") + QFileInfo(publicKey).absoluteFilePath()));

    // The private key is its owner's alone; the public key is a PEM Ed25519 key that the
    // program reads, and the same one the CLI shows in base64.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(key).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QVERIFY(readBytes(key).startsWith("-----BEGIN PRIVATE KEY-----"));
    const QByteArray pem = readBytes(publicKey);
    QVERIFY(pem.startsWith("-----BEGIN PUBLIC KEY-----"));
    QCOMPARE(UpdateSigning::publicKeyOf(readBytes(key)), pem);
    const QByteArray raw = UpdateSignature::parsePublicKey(pem);
    QVERIFY(made.out.contains(QStringLiteral("公钥（base64）：") + QString::fromLatin1(raw.toBase64())));

    // A key is never overwritten.
    const QByteArray before = readBytes(key);
    const CliResult again = runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), key});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("文件已存在，不会覆盖")), qPrintable(again.err));
    QCOMPARE(readBytes(key), before);
    QCOMPARE(readBytes(publicKey), pem);
    // Neither when only the public half is in the way.
    QVERIFY(QFile::remove(key));
    const CliResult halfway = runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), key});
    QCOMPARE(halfway.exitCode, 1);
    QVERIFY(!QFileInfo::exists(key));
    QCOMPARE(readBytes(publicKey), pem);

    // The help names both forms.
    const CliResult help = runCli({QStringLiteral("--help")});
    QVERIFY(help.out.contains(QStringLiteral("sign-update --new-key KEY | --key KEY PACKAGE")));
}

void TestUpdateSequence::cliUsageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString usage = QStringLiteral("stormcalc-cli sign-update --key KEY PACKAGE");
    QTest::newRow("nothing") << QStringList{} << usage;
    QTest::newRow("both forms") << QStringList{QStringLiteral("--new-key"), QStringLiteral("a"), QStringLiteral("--key"),
                                               QStringLiteral("b"), QStringLiteral("c")}
                                << usage;
    QTest::newRow("no package") << QStringList{QStringLiteral("--key"), QStringLiteral("k")} << usage;
    QTest::newRow("missing key file") << QStringList{QStringLiteral("--key"), QStringLiteral("missing.key"),
                                                     QStringLiteral("p.zip")}
                                      << QStringLiteral("无法读取文件");
    QTest::newRow("public key given") << QStringList{QStringLiteral("--key"), TestPaths::testData(QStringLiteral("update/test_update_public.pem")),
                                                     TestPaths::testData(QStringLiteral("update/test_update_public.pem"))}
                                      << QStringLiteral("不是Ed25519私钥");
}

void TestUpdateSequence::cliUsageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliResult result = runCli(QStringList{QStringLiteral("sign-update")} + args, workDir());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(filesUnder(workDir()), QStringList());
}

void TestUpdateSequence::cliSignedPackageInstallsEndToEnd()
{
    // The maker: a fresh key pair, a build that carries its public key, a signed package.
    const QString key = workDir() + QStringLiteral("/maker.key");
    QCOMPARE(runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), key}).exitCode, 0);
    const QByteArray builtKey = keyAsBuilt(key + QStringLiteral(".pub"), workDir());
    QVERIFY(!builtKey.isEmpty());
    const QString package = workDir() + QStringLiteral("/update233.zip");
    const QByteArray zip = buildPackage(packageFiles());
    QVERIFY(writeBytes(package, zip));
    const CliResult signedIt = runCli({QStringLiteral("sign-update"), QStringLiteral("--key"), key, package});
    QCOMPARE(signedIt.exitCode, 0);
    QCOMPARE(signedIt.out, QStringLiteral("签名：%1\n").arg(QDir::toNativeSeparators(package + QStringLiteral(".sig"))));

    // The server: the package and its signature side by side.
    servePackage(readBytes(package), readBytes(package + QStringLiteral(".sig")));

    // The program: download, signature, verification, unpacking, installation, clean-up.
    QList<QPair<Stage, qint64>> stages;
    UpdateDownload http;
    UpdateSequence::Outcome outcome = UpdateSequence::Outcome::Stopped;
    const QString message = errorOf([&] {
        outcome = UpdateSequence::install(
            settings(builtKey), packageUrl(), http,
            [&stages](Stage stage, qint64 value) { stages.append({stage, value}); }, [] { return false; });
    });
    QCOMPARE(message, QString());
    QCOMPARE(outcome, UpdateSequence::Outcome::Installed);

    const QString program = programDir();
    QCOMPARE(readBytes(program + newProgram), QByteArray("new program 2.33"));
    QCOMPARE(readBytes(program + QStringLiteral("res/北京-北京.jpg")), QByteArray("new Beijing picture"));
    QCOMPARE(readBytes(program + QStringLiteral("res/新城-新城.jpg")), QByteArray("new city picture"));
    QCOMPARE(readBytes(program + QStringLiteral("更新日志.txt")), QByteArray("2.33 changes"));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("软件说明书.docx")));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("res/广东-广州.jpg")));
    QCOMPARE(readBytes(program + QStringLiteral("自定义暴雨强度公式.txt")), QByteArray("2.32: 自定义暴雨强度公式.txt"));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("update")));
    // The running program stays for the clean-up script, which was written and started.
    QVERIFY(QFileInfo::exists(program + oldProgram));
    const QString script = program + UpdateInstall::cleanupScriptName();
    QCOMPARE(readBytes(script), UpdateInstall::updateShellScript(program + oldProgram, m_endedPid));
    QCOMPARE(m_starter.opened, QStringList{program + newProgram});
    QCOMPARE(m_starter.detached, (QList<QStringList>{{QStringLiteral("/bin/sh"), script}}));

    // The stages in order: the download's progress up to the package's size, then the rest.
    QVERIFY(stages.size() >= 7);
    QCOMPARE(stages.first(), qMakePair(Stage::DownloadBegin, qint64(zip.size())));
    QCOMPARE(stages.at(stages.size() - 6), qMakePair(Stage::Download, qint64(zip.size())));
    QCOMPARE(stages.mid(stages.size() - 5),
             (QList<QPair<Stage, qint64>>{{Stage::Unpacked, 0}, {Stage::ReadyToReplace, 0}, {Stage::OldFilesRemoved, 0},
                                          {Stage::Installed, 0}, {Stage::ScriptStarted, 0}}));
    QCOMPARE(m_server->requests(packagePath).size(), 1);
    QCOMPARE(m_server->requests(packagePath + ".sig").size(), 1);
}

void TestUpdateSequence::cliSignatureOnlyFitsItsPackageAndKey_data()
{
    QTest::addColumn<bool>("tamper");   // a byte of the package changes after signing
    QTest::addColumn<bool>("otherKey"); // the build carries another key than the signer's
    QTest::newRow("changed package") << true << false;
    QTest::newRow("other key") << false << true;
}

void TestUpdateSequence::cliSignatureOnlyFitsItsPackageAndKey()
{
    QFETCH(bool, tamper);
    QFETCH(bool, otherKey);
    const QString key = workDir() + QStringLiteral("/maker.key");
    const QString other = workDir() + QStringLiteral("/other.key");
    QCOMPARE(runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), key}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("sign-update"), QStringLiteral("--new-key"), other}).exitCode, 0);
    const QString package = workDir() + QStringLiteral("/update233.zip");
    QVERIFY(writeBytes(package, buildPackage(packageFiles())));
    QCOMPARE(runCli({QStringLiteral("sign-update"), QStringLiteral("--key"), key, package}).exitCode, 0);
    QByteArray zip = readBytes(package);
    if (tamper)
        zip[zip.size() / 2] = char(zip.at(zip.size() / 2) ^ 0x01);
    servePackage(zip, readBytes(package + QStringLiteral(".sig")));
    const QByteArray builtKey = keyAsBuilt((otherKey ? other : key) + QStringLiteral(".pub"), workDir());
    QVERIFY(!builtKey.isEmpty());
    const QMap<QString, QByteArray> before = snapshot(programDir());

    UpdateDownload http;
    const QString message = errorOf([&] { UpdateSequence::install(settings(builtKey), packageUrl(), http); });
    QCOMPARE(message, QStringLiteral("升级包的签名不符，升级包可能被篡改，已拒绝安装"));
    QMap<QString, QByteArray> after = snapshot(programDir());
    QCOMPARE(after, before);
    QVERIFY(m_starter.opened.isEmpty());
    QVERIFY(m_starter.detached.isEmpty());
}

void TestUpdateSequence::stopAfterDownload()
{
    const QByteArray zip = buildPackage(packageFiles());
    servePackage(zip, UpdateTestPackage::sign(zip));
    const QMap<QString, QByteArray> before = snapshot(programDir());
    bool stopNow = false;
    UpdateDownload http;
    const auto outcome = UpdateSequence::install(
        settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http,
        [&stopNow](Stage stage, qint64) {
            if (stage == Stage::Download)
                stopNow = true; // as "取消" clicked while the package arrives
        },
        [&stopNow] { return stopNow; });
    QCOMPARE(outcome, UpdateSequence::Outcome::Stopped);
    // The package was downloaded and nothing more: no signature asked for, nothing changed.
    QCOMPARE(m_server->requests(packagePath + ".sig").size(), 0);
    QMap<QString, QByteArray> after = snapshot(programDir());
    QCOMPARE(after.take(QStringLiteral("update/update.zip")), zip);
    QCOMPARE(after, before);
    QVERIFY(m_starter.opened.isEmpty());
    QVERIFY(m_starter.detached.isEmpty());
}

// Stopped at the last point before anything of the current version goes (the program may
// not end): every file as it was, and no unpacked package left that the next start would take.
void TestUpdateSequence::stopBeforeReplacing()
{
    const QByteArray zip = buildPackage(packageFiles());
    servePackage(zip, UpdateTestPackage::sign(zip));
    const QMap<QString, QByteArray> before = snapshot(programDir());
    bool stopNow = false;
    QList<Stage> stages;
    UpdateDownload http;
    const auto outcome = UpdateSequence::install(
        settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http,
        [&](Stage stage, qint64) {
            stages.append(stage);
            if (stage == Stage::ReadyToReplace)
                stopNow = true;
        },
        [&stopNow] { return stopNow; });
    QCOMPARE(outcome, UpdateSequence::Outcome::Stopped);
    QCOMPARE(stages.mid(stages.indexOf(Stage::Unpacked)), (QList<Stage>{Stage::Unpacked, Stage::ReadyToReplace}));
    QCOMPARE(snapshot(programDir()), before);
    QVERIFY(!QFileInfo::exists(programDir() + QStringLiteral("update")));
    QVERIFY(m_starter.opened.isEmpty());
    QVERIFY(m_starter.detached.isEmpty());
}

void TestUpdateSequence::runningProgramRefusedBeforeAnythingIsRemoved()
{
    // The package brings a program under the running program's name: installed and started,
    // it would be deleted by the clean-up script once this program has ended, leaving none.
    const QByteArray zip = buildPackage(packageFiles(oldProgram));
    servePackage(zip, UpdateTestPackage::sign(zip));
    const QMap<QString, QByteArray> before = snapshot(programDir());
    UpdateDownload http;
    const QString message =
        errorOf([&] { UpdateSequence::install(settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http); });
    QCOMPARE(message, QStringLiteral("升级包中的程序与正在运行的程序同名，已拒绝安装：") + oldProgram);
    // Nothing of the current version was removed or replaced, nothing waits in the update
    // folder for the next start, nothing was started.
    QCOMPARE(snapshot(programDir()), before);
    QVERIFY(!QFileInfo::exists(programDir() + QStringLiteral("update")));
    QVERIFY(m_starter.opened.isEmpty());
    QVERIFY(m_starter.detached.isEmpty());
}

void TestUpdateSequence::incompletePlanRefusedBeforeAnythingIsRemoved_data()
{
    QTest::addColumn<QByteArray>("updateIni"); // empty: the package has no update.ini
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("升级包的update.ini中有无法安装的文件，已拒绝安装：");
    QTest::newRow("no update.ini") << QByteArray() << QStringLiteral("升级包中没有update.ini");
    QTest::newRow("empty update.ini") << QByteArray("\r\n  \r\n")
                                      << QStringLiteral("升级包的update.ini中没有列出任何文件，已拒绝安装");
    QTest::newRow("parent folder") << gbk(newProgram + QStringLiteral("\r\n../x\r\n"))
                                   << refused + QStringLiteral("../x（路径指向上级文件夹）");
    QTest::newRow("absolute path") << gbk(QStringLiteral("/etc/x\r\n") + newProgram)
                                   << refused + QStringLiteral("/etc/x（绝对路径）");
    QTest::newRow("drive letter") << gbk(newProgram + QStringLiteral("\r\nC:\\x\r\n"))
                                  << refused + QStringLiteral("C:\\x（带盘符或冒号的路径）");
    QTest::newRow("only lines outside") << QByteArray("../x\r\n/etc/x\r\nC:\\x\r\n")
                                        << refused + QStringLiteral("../x（路径指向上级文件夹）");
    QTest::newRow("names no file of the package")
        << gbk(QStringLiteral("澜禾最新暴雨强度公式Ver2.34.exe\r\nres\\别处.jpg\r\n"))
        << refused + QStringLiteral("澜禾最新暴雨强度公式Ver2.34.exe（升级包中没有这个文件）");
    QTest::newRow("no program") << gbk(QStringLiteral("res\\北京-北京.jpg\r\n更新日志.txt\r\n"))
                                << QStringLiteral("升级包的update.ini中没有要启动的程序，已拒绝安装");
}

// A correctly signed package that would install nothing, or not all it lists, or no
// program: refused while every file of the current version is still there, the unpacked
// package gone, nothing started and no clean-up script that would delete the program.
void TestUpdateSequence::incompletePlanRefusedBeforeAnythingIsRemoved()
{
    QFETCH(QByteArray, updateIni);
    QFETCH(QString, message);
    QList<File> files = packageFiles();
    if (updateIni.isEmpty())
        files.removeFirst();
    else
        files.first().content = updateIni;
    const QByteArray zip = buildPackage(files);
    servePackage(zip, UpdateTestPackage::sign(zip));
    const QMap<QString, QByteArray> before = snapshot(programDir());
    QList<Stage> stages;
    UpdateDownload http;
    const QString error = errorOf([&] {
        UpdateSequence::install(settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http,
                                [&stages](Stage stage, qint64) { stages.append(stage); });
    });
    QCOMPARE(error, message);
    QVERIFY(!stages.contains(Stage::ReadyToReplace));
    QCOMPARE(snapshot(programDir()), before);
    QVERIFY(!QFileInfo::exists(programDir() + QStringLiteral("update")));
    QVERIFY(!QFileInfo::exists(programDir() + UpdateInstall::cleanupScriptName()));
    QVERIFY(m_starter.opened.isEmpty());
    QVERIFY(m_starter.detached.isEmpty());
}

// A package made on Chinese Windows: its GBK names are read as GBK, so the old files are
// replaced by the new ones under the right names, and the program, which carries no Unix
// permissions in such an archive, can run.
void TestUpdateSequence::packageMadeOnWindowsInstalls()
{
    const QByteArray zip = windowsPackage(packageFiles());
    servePackage(zip, UpdateTestPackage::sign(zip));
    UpdateDownload http;
    UpdateSequence::Outcome outcome = UpdateSequence::Outcome::Stopped;
    const QString message = errorOf(
        [&] { outcome = UpdateSequence::install(settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http); });
    QCOMPARE(message, QString());
    QCOMPARE(outcome, UpdateSequence::Outcome::Installed);
    const QString program = programDir();
    QCOMPARE(readBytes(program + newProgram), QByteArray("new program 2.33"));
    QCOMPARE(readBytes(program + QStringLiteral("res/北京-北京.jpg")), QByteArray("new Beijing picture"));
    QCOMPARE(readBytes(program + QStringLiteral("res/新城-新城.jpg")), QByteArray("new city picture"));
    QCOMPARE(readBytes(program + QStringLiteral("更新日志.txt")), QByteArray("2.33 changes"));
    QVERIFY(QFileInfo(program + newProgram).isExecutable());
    QVERIFY(!QFileInfo(program + QStringLiteral("更新日志.txt")).isExecutable());
    QCOMPARE(m_starter.opened, QStringList{program + newProgram});
    // Nothing under a garbled name was left behind.
    QCOMPARE(filesUnder(program + QStringLiteral("res")),
             (QStringList{QStringLiteral("北京-北京.jpg"), QStringLiteral("新城-新城.jpg"), QStringLiteral("用户-自己.jpg")}));
}

// The connection breaks before the package is whole: the error names the failure, and no
// part of a package stays on the disk.
void TestUpdateSequence::failedDownloadLeavesNoPackage()
{
    const QByteArray zip = buildPackage(packageFiles());
    Response cut = Response::bytes(zip, "application/zip");
    cut.declaredLength = zip.size() + 100000;
    m_server->setRoute(packagePath, cut);
    m_server->setRoute(packagePath + ".sig", Response::bytes(UpdateTestPackage::sign(zip)));
    const QMap<QString, QByteArray> before = snapshot(programDir());
    UpdateDownload http;
    const QString message =
        errorOf([&] { UpdateSequence::install(settings(UpdateTestPackage::publicKeyPem()), packageUrl(), http); });
    QVERIFY2(!message.isEmpty(), "the broken transfer must fail");
    QVERIFY(!QFileInfo::exists(UpdateInstall::packagePath(programDir())));
    QMap<QString, QByteArray> after = snapshot(programDir());
    QCOMPARE(after, before);
    QVERIFY(m_starter.opened.isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateSequence)
#include "tst_update_sequence.moc"
