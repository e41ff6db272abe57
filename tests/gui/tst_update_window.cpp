// The update window "自动升级" against a real HTTP server on 127.0.0.1 and a program folder
// of its own: the version check with its messages, a complete installation, a package
// without update.ini, cancelling the download, and packages that must be refused (tampered,
// unsigned, zip-slip...) without a file written outside the update folder.
#include "common/gui/Seam.h"
#include "update/UpdateInstall.h"
#include "update/gui/UnitUpdate.h"

#include "tests/common/LocalHttpServer.h"
#include "tests/common/UpdateTestPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Response = LocalHttpServer::Response;
using UpdateTestPackage::File;
// Registers Response as a metatype so QTest data columns can hold it through addColumn<Response>
// and QFETCH, as versionCheckFailures_data and versionCheckFailures do.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// Routes on the local server. The version answer points the window at packagePath, and the
// signature is served at packagePath plus ".sig", as servePackage and refusedPackages route it.
const QByteArray queryPath = "/zb_users/upload/nimbrel/update.php";
const QByteArray packagePath = "/files/update233.zip";
// The installed program and the program in the 2.33 package. oldProgram is also the running
// executable in config(), so a package that brings a file under that name must be refused.
const QString oldProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe");
const QString newProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");
// The information message shown before the download starts. Tests compare the whole text,
// including the CRLF.
const QString installNotice = QStringLiteral("防护软件可能影响自动升级\r\n如不能正常升级，请关闭防护软件或直接到网站下载");

// Creates any missing parent folders first, so names such as "res/..." can be written. Returns
// false if the file cannot be opened or fewer bytes are written than given.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file yields an empty array, so a comparison against the expected bytes
// fails instead of aborting the test.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keys are paths relative to the folder. For example, program/res/x.jpg becomes "res/x.jpg",
    // so snapshots taken before and after an action compare name by name and byte by byte.
    QMap<QString, QByteArray> files;
    // Hidden and system files are included so that no file written by the installation goes
    // unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// The package of version 2.33 as the maker builds it.
QList<File> packageFiles()
{
    // update.ini must stay the first entry because tests use removeFirst() and first() on it. It
    // is GBK text with CRLF line ends and backslash paths, and it lists the names to install.
    // extra.txt is in the zip but not in the list, so installReplacesProgram expects it not to be
    // installed.
    return {
        {QStringLiteral("update.ini"),
         QStringEncoder("GBK").encode(newProgram + QStringLiteral("\r\nres\\北京-北京.jpg\r\nres\\新城-新城.jpg\r\n"
                                                                  "更新日志.txt\r\nupdate.ini\r\n"))},
        {newProgram, QByteArray("new program 2.33")},
        {QStringLiteral("res/北京-北京.jpg"), QByteArray("new Beijing picture")},
        {QStringLiteral("res/新城-新城.jpg"), QByteArray("new city picture")},
        {QStringLiteral("更新日志.txt"), QByteArray("2.33 changes")},
        {QStringLiteral("extra.txt"), QByteArray("in the package but not listed")},
    };
}

// Every package the tests serve is built by buildZip and then passed through markNamesUtf8.
// Signatures are made over exactly these bytes.
QByteArray buildPackage(const QList<File> &files)
{
    return UpdateTestPackage::markNamesUtf8(UpdateTestPackage::buildZip(files));
}

} // namespace

// Drives TFormUpdate and runOnlineUpdate against a fresh local server and program folder for each
// test, and reads the results from the Seam records and the files on disk.
class TestUpdateWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each test function and before each data row. It makes a new server and resets
    // the program folder to version 2.32.
    void init();
    void cleanup();

    void windowLayout();
    // Each _data slot supplies the rows for the slot of the same name that follows it.
    void notNewerShowsNoWindow_data();
    void notNewerShowsNoWindow();
    void newerVersionShowsNotes();
    void versionCheckFailures_data();
    void versionCheckFailures();
    void installReplacesProgram();
    void packageWithoutUpdateIni();
    void cancelDuringDownload();
    void refusedPackages_data();
    void refusedPackages();
    void buildWithoutKeySaysSoAtOnce_data();
    void buildWithoutKeySaysSoAtOnce();

private:
    UpdateConfig config() const;
    void serveAnswer(const QByteArray &version);
    // signIt false leaves the .sig route unset, so the signature request gets a 404.
    void servePackage(const QByteArray &zip, bool signIt = true);
    // Ends with a slash so file names can be appended directly.
    QString programDir() const { return m_root.path() + QStringLiteral("/program/"); }

    // Recreated in init and destroyed in cleanup, so routes and the request log of one test never
    // reach the next.
    std::unique_ptr<LocalHttpServer> m_server;
    // One temporary folder for the whole run. init empties it and refills it before each test.
    QTemporaryDir m_root;
    // Process id of a process that has already finished. It is set once in initTestCase and passed
    // as runningPid.
    qint64 m_endedPid = 0;
    // What the installation started through the dialog seam: program files opened with the
    // shell's open action, and the clean-up scripts started with the shell.
    static QStringList started();
    // Script paths taken from the recorded /bin/sh or cmd.exe starts.
    static QStringList scripts();
    // Counts the calls to endApplication. It is reset in init.
    int m_ended = 0;
};

void TestUpdateWindow::initTestCase()
{
    // In test mode, messages, dialogs, opened URLs and started processes are recorded instead of
    // shown or run. Each test reads these records.
    Seam::setTestMode(true);
    // A process that has ended stands for the running program that the script waits for.
    QProcess ended;
    // /bin/true exits at once. Waiting for it to finish makes sure the saved pid belongs to a
    // process that has ended, so the clean-up script has nothing to wait for.
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted(10000));
    m_endedPid = ended.processId();
    QVERIFY(ended.waitForFinished(10000));
}

void TestUpdateWindow::init()
{
    // Clears the recorded messages, dialogs and processes, so every count a test checks starts at
    // zero.
    Seam::clearRecords();
    m_ended = 0;
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    QVERIFY(m_root.isValid());
    // removeRecursively deletes the temporary folder itself, and the mkpath below recreates it.
    // Leftovers from the previous test, such as update/ or scripts, are gone.
    QDir(m_root.path()).removeRecursively();
    QDir().mkpath(m_root.path());
    // The installed version 2.32 and the user's own files.
    const QString program = programDir();
    // Each file holds "2.32: " plus its name, which differs from the package bytes. After an
    // install this shows whether a file was replaced, kept or deleted.
    for (const QString &name : {oldProgram, QStringLiteral("软件说明书.docx"), QStringLiteral("res/北京-北京.jpg"),
                                QStringLiteral("res/广东-广州.jpg"), QStringLiteral("更新日志.txt"),
                                QStringLiteral("update.ini"), QStringLiteral("自定义暴雨强度公式.txt"),
                                QStringLiteral("res/用户-自己.jpg")})
        QVERIFY(writeBytes(program + name, "2.32: " + name.toUtf8()));
}

void TestUpdateWindow::cleanup()
{
    // Closes the server so its port and routes do not outlast the test.
    m_server.reset();
}

UpdateConfig TestUpdateWindow::config() const
{
    UpdateConfig c;
    c.queryUrl = m_server->url(QString::fromLatin1(queryPath));
    c.serverBase = m_server->baseUrl();
    c.publicKey = UpdateTestPackage::publicKeyPem();
    c.programDir = programDir();
    // The running program is the old executable inside the program folder. Its pid is the process
    // that has already ended.
    c.runningExecutable = programDir() + oldProgram;
    c.runningPid = m_endedPid;
    c.readTimeoutMs = 10000; // generous: a busy machine must not turn an answer into a time-out
    c.settleMs = 0;
    // config() is const, but the endApplication lambda must change m_ended. It captures a
    // non-const pointer to the test object.
    auto *self = const_cast<TestUpdateWindow *>(this);
    c.starter = std::make_shared<SeamProcessStarter>(); // records in the seam's test mode
    // Counts the request to end the program instead of quitting the test executable.
    c.endApplication = [self](QWidget *) { ++self->m_ended; };
    return c;
}

// Collects both ways the new program can be started: files opened as URLs, and processes whose
// program is not one of the shell interpreters. Scripts run by a shell are left to scripts().
QStringList TestUpdateWindow::started()
{
    QStringList files;
    for (const QUrl &url : Seam::openedUrls())
        files.append(url.toLocalFile());
    for (const Seam::ProcessRecord &process : Seam::startedProcesses()) {
        if (process.program != QStringLiteral("/bin/sh") && process.program != QStringLiteral("cmd.exe"))
            files.append(process.program);
    }
    return files;
}

// For /bin/sh the script is the first argument. For cmd.exe it is the second, converted to forward
// slashes so it matches the Qt-style path that tests build.
QStringList TestUpdateWindow::scripts()
{
    QStringList files;
    for (const Seam::ProcessRecord &process : Seam::startedProcesses()) {
        if (process.program == QStringLiteral("/bin/sh"))
            files.append(process.arguments.value(0));
        else if (process.program == QStringLiteral("cmd.exe"))
            files.append(QDir::fromNativeSeparators(process.arguments.value(1)));
    }
    return files;
}

// Answer format: version line, package URL line, note lines, then the "@@@@" marker followed by
// page markup. newerVersionShowsNotes expects the window to keep only the notes, as
// "修正了若干错误\n新增城市\n".
void TestUpdateWindow::serveAnswer(const QByteArray &version)
{
    const QByteArray url = m_server->url(QString::fromLatin1(packagePath)).toEncoded();
    m_server->setRoute(queryPath, Response::text(version + "\r\n" + url + "\r\n修正了若干错误\r\n新增城市\r\n@@@@<p>page</p>"));
}

void TestUpdateWindow::servePackage(const QByteArray &zip, bool signIt)
{
    // The signature is computed over the exact zip bytes served, so any change to those bytes
    // makes it mismatch.
    m_server->setRoute(packagePath, Response::bytes(zip, "application/zip"));
    if (signIt)
        m_server->setRoute(packagePath + ".sig", Response::bytes(UpdateTestPackage::sign(zip)));
}

// ---------------------------------------------------------------------------------------

void TestUpdateWindow::windowLayout()
{
    // No FormCreate call, so no request is made and the checks below see the default state of the
    // window.
    TFormUpdate form(config());
    QCOMPARE(form.windowTitle(), QStringLiteral("自动升级"));
    QCOMPARE(form.size(), QSize(314, 271));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral("更新内容"));
    QCOMPARE(form.Memo_WhatNew->toPlainText(), QStringLiteral("已经是最新版本"));
    QVERIFY(form.Memo_WhatNew->isReadOnly());
    QCOMPARE(form.Memo_WhatNew->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form.Button_OK->text(), QStringLiteral("升级"));
    QVERIFY(form.Button_OK->isDefault());
    // The upgrade button stays disabled until a version check finds something to install.
    QVERIFY(!form.Button_OK->isEnabled());
    QCOMPARE(form.Button_Cancle->text(), QStringLiteral("取消"));
    QCOMPARE(form.ProgressBar1->value(), 0);
}

void TestUpdateWindow::notNewerShowsNoWindow_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("same version") << QByteArray("2.32");
    // Versions compare as decimal numbers, not as dot-separated parts: 2.300 equals 2.3, which is
    // below 2.32.
    QTest::newRow("2.300 is older") << QByteArray("2.300");
    QTest::newRow("older") << QByteArray("2.1");
}

void TestUpdateWindow::notNewerShowsNoWindow()
{
    QFETCH(QByteArray, version);
    serveAnswer(version);
    // runOnlineUpdate with an explicit config: one information message, no dialog, and only the
    // version query is requested.
    runOnlineUpdate(nullptr, config());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("已经是最新版本了"));
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(m_server->requests().size(), 1);
}

void TestUpdateWindow::newerVersionShowsNotes()
{
    serveAnswer("2.4"); // 2.4 > 2.32 as decimal numbers
    // The single-argument runOnlineUpdate takes the current config. resetCurrent keeps that config
    // from reaching later tests.
    UpdateConfig::setCurrent(config());
    runOnlineUpdate(nullptr);
    UpdateConfig::resetCurrent();
    // In test mode the dialog is only recorded by object name, so a separate form is built below
    // to check its contents.
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().objectName, QStringLiteral("TFormUpdate"));
    QVERIFY(Seam::messages().isEmpty());

    TFormUpdate form(config());
    // FormCreate performs the version check for this form, which is a second query to the server.
    form.FormCreate();
    QVERIFY(form.UpdateAvailable);
    QCOMPARE(form.Memo_WhatNew->toPlainText(), QStringLiteral("修正了若干错误\n新增城市\n"));
    QVERIFY(form.Button_OK->isEnabled());
    // The package address is the second line of the answer, exactly as served.
    QCOMPARE(form.ini_DownZipURL, m_server->url(QString::fromLatin1(packagePath)).toString());
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(Seam::messages().isEmpty());
}

void TestUpdateWindow::versionCheckFailures_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("readTimeoutMs");

    const QString missing = QStringLiteral("出错：服务器的回答不完整：缺少版本号或升级包地址");
    // Answers missing a field or the CRLF/"@@@@" structure all give the same "incomplete" message.
    // An LF-only answer counts as incomplete.
    QTest::newRow("no marker") << Response::text("2.4\r\nhttps://x/p.zip\r\nnotes\r\n") << missing << 10000;
    QTest::newRow("lf only") << Response::text("2.4\nhttps://x/p.zip\nnotes\n@@@@") << missing << 10000;
    QTest::newRow("empty") << Response::text("") << missing << 10000;
    Response huge = Response::text("2.4\r\n");
    // fillSize pads the answer to 1 MiB, well above the 65536-byte limit in the expected message.
    huge.fillSize = 1024 * 1024;
    QTest::newRow("huge") << huge << QStringLiteral("出错：服务器发来的数据超过了65536字节的上限") << 10000;
    QTest::newRow("not utf-8") << Response::text("2.4\r\n\xCF\xC2\xD4\xD8\r\n@@@@")
                               << QStringLiteral("出错：服务器的回答不是UTF-8文本") << 10000;
    QTest::newRow("version no number") << Response::text("Ver2.4\r\nu\r\n@@@@")
                                       << QStringLiteral("出错：版本号“Ver2.4”不是有效的数字") << 10000;
    // An HTTP error status in Chinese with the address ({query}), not the English status line.
    QTest::newRow("404") << Response::withStatus(404) << QStringLiteral("出错：服务器返回错误：404（未找到），地址：“{query}”")
                         << 10000;
    QTest::newRow("500") << Response::withStatus(500)
                         << QStringLiteral("出错：服务器返回错误：500（服务器内部错误），地址：“{query}”") << 10000;
    // The time-out in the message comes from readTimeoutMs: 500 ms is shown as 0.5 seconds.
    QTest::newRow("never answers") << Response::never() << QStringLiteral("出错：读取超时：服务器在0.5秒内没有回答") << 500;
    Response stall = Response::text("2.4\r\nu\r\n@@@@");
    // The server sends 3 bytes and then goes silent. The time-out must also fire after data has
    // started to arrive, not only before the first byte.
    stall.stallAfterBytes = 3;
    QTest::newRow("stops answering") << stall << QStringLiteral("出错：读取超时：服务器在0.5秒内没有回答") << 500;
}

void TestUpdateWindow::versionCheckFailures()
{
    QFETCH(Response, response);
    QFETCH(QString, message);
    QFETCH(int, readTimeoutMs);
    // The port is known only at run time, so the {query} placeholder is filled here.
    message.replace(QStringLiteral("{query}"), m_server->url(QString::fromLatin1(queryPath)).toString());
    m_server->setRoute(queryPath, response);
    UpdateConfig c = config();
    c.readTimeoutMs = readTimeoutMs;

    // The message, then the window with nothing to install.
    runOnlineUpdate(nullptr, c);
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QCOMPARE(Seam::lastMessage().text, message);
    // After the error message the update window is still shown.
    QCOMPARE(Seam::dialogs().size(), 1);

    TFormUpdate form(c);
    form.FormCreate();
    QVERIFY(form.UpdateAvailable);
    // The window says what went wrong, never that the program is up to date.
    const QString reason = message.mid(QStringLiteral("出错：").size());
    QCOMPARE(form.Memo_WhatNew->toPlainText(), QStringLiteral("没有取得更新信息：") + reason);
    QVERIFY(!form.Memo_WhatNew->toPlainText().contains(QStringLiteral("最新版本")));
    QVERIFY(!form.Button_OK->isEnabled());
}

// ---------------------------------------------------------------------------------------

void TestUpdateWindow::installReplacesProgram()
{
    serveAnswer("2.33");
    servePackage(buildPackage(packageFiles()));
    const QString program = programDir();

    TFormUpdate form(config());
    form.FormCreate();
    QVERIFY(form.Button_OK->isEnabled());
    form.show();
    // The checks follow the click with no waiting, so the whole download and install must be
    // finished when click() returns.
    form.Button_OK->click();

    // Only the notice before the download. Any error would add a second message.
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, installNotice);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);
    QVERIFY(!form.Button_OK->isEnabled());

    // The new files are in place, the new program has been started.
    QCOMPARE(readBytes(program + newProgram), QByteArray("new program 2.33"));
    // The new program is started exactly once, by its full path in the program folder.
    QCOMPARE(started(), QStringList{program + newProgram});
    QCOMPARE(readBytes(program + QStringLiteral("res/北京-北京.jpg")), QByteArray("new Beijing picture"));
    QCOMPARE(readBytes(program + QStringLiteral("res/新城-新城.jpg")), QByteArray("new city picture"));
    QCOMPARE(readBytes(program + QStringLiteral("更新日志.txt")), QByteArray("2.33 changes"));
    // The package's GBK update.ini replaces the old one, whose content began "2.32: ".
    QVERIFY(readBytes(program + QStringLiteral("update.ini")).startsWith(QByteArray(QStringEncoder("GBK").encode(newProgram))));
    // The old version's files that the package does not bring again are gone.
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("软件说明书.docx")));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("res/广东-广州.jpg")));
    // The user's own files stay; a file the package brought without listing it is not installed.
    QVERIFY(QFileInfo::exists(program + QStringLiteral("自定义暴雨强度公式.txt")));
    QVERIFY(QFileInfo::exists(program + QStringLiteral("res/用户-自己.jpg")));
    // extra.txt is in the zip but not in update.ini. The downloaded package under update/ is
    // removed after installing.
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("extra.txt")));
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("update/update.zip")));
    // Nothing outside the program folder.
    QCOMPARE(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("program")});

    // The running program is left to the clean-up script, which was written and started;
    // then the program ended with a full progress bar.
    QVERIFY(QFileInfo::exists(program + oldProgram));
    const QString script = program + UpdateInstall::cleanupScriptName();
    QCOMPARE(scripts(), QStringList{script});
    QCOMPARE(m_ended, 1);
    QCOMPARE(form.ProgressBar1->value(), form.ProgressBar1->maximum());
    // Package and signature are each fetched exactly once.
    QCOMPARE(m_server->requests(packagePath).size(), 1);
    QCOMPARE(m_server->requests(packagePath + ".sig").size(), 1);

#ifndef Q_OS_WIN
    // The script written is byte-identical to the one UpdateInstall generates for the old program
    // and the ended pid. This is checked only on non-Windows systems.
    QCOMPARE(readBytes(script), UpdateInstall::updateShellScript(program + oldProgram, m_endedPid));
    // Run it as the system would: the old program and the script go.
    QProcess sh;
    // The pid has already ended, so the script can go straight to deleting the old program and
    // then itself.
    sh.start(QStringLiteral("/bin/sh"), {script});
    QVERIFY(sh.waitForFinished(30000));
    QVERIFY(!QFileInfo::exists(program + oldProgram));
    QVERIFY(!QFileInfo::exists(script));
    QVERIFY(QFileInfo::exists(program + newProgram));
#endif
}

void TestUpdateWindow::packageWithoutUpdateIni()
{
    serveAnswer("2.33");
    QList<File> files = packageFiles();
    // packageFiles() puts update.ini first, so this drops only that entry.
    files.removeFirst(); // update.ini
    servePackage(buildPackage(files));
    const QString program = programDir();
    // Taken before the click so the program folder can be compared byte by byte afterwards.
    const QMap<QString, QByteArray> before = snapshot(program);

    TFormUpdate form(config());
    form.FormCreate();
    form.Button_OK->click();

    // Two messages: the notice before the download, then the error.
    QCOMPARE(Seam::messages().size(), 2);
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：升级包中没有update.ini"));
    // Refused before anything of the current version goes: without the list nothing new
    // could be installed, and the program would be left without its files. Nothing new was
    // installed or started, and no script.
    QCOMPARE(snapshot(program), before);
    QVERIFY(QFileInfo::exists(program + QStringLiteral("软件说明书.docx")));
    QVERIFY(QFileInfo::exists(program + QStringLiteral("res/北京-北京.jpg")));
    QVERIFY(QFileInfo::exists(program + oldProgram));
    QVERIFY(QFileInfo::exists(program + QStringLiteral("自定义暴雨强度公式.txt")));
    QVERIFY(!QFileInfo::exists(program + newProgram));
    QVERIFY(started().isEmpty());
    QVERIFY(scripts().isEmpty());
    QVERIFY(!QFileInfo::exists(program + UpdateInstall::cleanupScriptName()));
    QCOMPARE(m_ended, 0);
}

void TestUpdateWindow::cancelDuringDownload()
{
    serveAnswer("2.33");
    // The server sends the start of the package and then nothing; "取消" is clicked as soon
    // as the progress bar moves.
    Response stall = Response::bytes(buildPackage(packageFiles()) + QByteArray(100000, 'z'));
    // The server sends 500 bytes and then holds the connection open, so the download never
    // completes by itself.
    stall.stallAfterBytes = 500;
    m_server->setRoute(packagePath, stall);
    const QMap<QString, QByteArray> before = snapshot(programDir());

    TFormUpdate form(config());
    form.FormCreate();
    form.show();
    // Clicks cancel from inside the progress signal on the first positive value. The enabled check
    // keeps a second signal from clicking again. The form is the context object, so the connection
    // ends with the form.
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&form](int value) {
        if (value > 0 && form.Button_Cancle->isEnabled())
            form.Button_Cancle->click();
    });
    form.Button_OK->click();

    // Cancelling sets the abort flag and closes the dialog as rejected.
    QVERIFY(form.Bool_UserAbort);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // No error message, only the notice before the download.
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, installNotice);
    // Nothing was installed or deleted, and the part of the package that came is gone.
    QMap<QString, QByteArray> after = snapshot(programDir());
    // The partly downloaded package must be deleted, not left in update/.
    QVERIFY(!after.contains(QStringLiteral("update/update.zip")));
    QCOMPARE(after, before);
    QVERIFY(started().isEmpty());
    QVERIFY(scripts().isEmpty());
    QCOMPARE(m_ended, 0);
    // No signature request, so cancelling stops the process before verification starts.
    QCOMPARE(m_server->requests(packagePath + ".sig").size(), 0);
}

void TestUpdateWindow::refusedPackages_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QByteArray>("signedBytes"); // empty: no signature beside the package
    QTest::addColumn<bool>("otherKey");          // signed by a key that is not the program's
    QTest::addColumn<bool>("withKey");           // the build has a public key
    QTest::addColumn<QString>("packageHost");    // empty: the test server
    QTest::addColumn<QString>("message");        // the start of the error message

    const QByteArray good = buildPackage(packageFiles());
    QByteArray tampered = good;
    // Flips the lowest bit of the middle byte. The signature is still made over the good bytes, so
    // only signature verification can catch the change.
    tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 0x01);

    QList<File> slip = packageFiles();
    slip.append({QStringLiteral("xx/evil.txt"), QByteArray("evil")});
    slip.first().content += "../evil.txt\r\n";
    // The entry is added as xx/evil.txt, listed in update.ini as ../evil.txt, and then renamed to
    // ../evil.txt in the built zip. The signature covers the renamed bytes, so only the path check
    // can refuse it.
    const QByteArray zipSlip = UpdateTestPackage::renameEntry(buildPackage(slip), "xx/evil.txt", "../evil.txt");
    QList<File> linked = packageFiles();
    // The third field makes res/link.jpg a symbolic link to ../../outside.txt, which points
    // outside the program folder.
    linked.append({QStringLiteral("res/link.jpg"), {}, QStringLiteral("../../outside.txt")});
    const QByteArray link = buildPackage(linked);
    const QByteArray html("<html>maintenance</html>");
    // A package that brings a program under the running program's name: installed and
    // started, it would be deleted by the clean-up script once this program has ended.
    QList<File> sameName = packageFiles();
    // This update.ini lists the running program's name, and the package brings a file under that
    // name.
    sameName.first().content = QStringEncoder("GBK").encode(oldProgram + QStringLiteral("\r\nres\\北京-北京.jpg\r\n"));
    sameName.append({oldProgram, QByteArray("new program under the old name")});
    const QByteArray runningName = buildPackage(sameName);

    const QString mismatch = QStringLiteral("出错：升级包的签名不符，升级包可能被篡改，已拒绝安装");
    QTest::newRow("tampered") << tampered << good << false << true << QString() << mismatch;
    // The package is intact but signed with a key other than the one in config(), so it gets the
    // same mismatch message.
    QTest::newRow("signed by another key") << good << good << true << true << QString() << mismatch;
    QTest::newRow("unsigned") << good << QByteArray() << false << true << QString()
                              << QStringLiteral("出错：升级包没有签名，已拒绝安装（服务器返回错误：404（未找到），地址：“{package}.sig”）");
    QTest::newRow("zip slip") << zipSlip << zipSlip << false << true << QString()
                              << QStringLiteral("出错：升级包含有不安全的文件，已拒绝安装：../evil.txt（路径指向上级文件夹）");
    QTest::newRow("symbolic link") << link << link << false << true << QString()
                                   << QStringLiteral("出错：升级包含有不安全的文件，已拒绝安装：res/link.jpg（符号链接）");
    QTest::newRow("not a zip") << html << html << false << true << QString()
                               << QStringLiteral("出错：升级包不是有效的zip文件");
    QTest::newRow("ships the running program")
        << runningName << runningName << false << true << QString()
        << QStringLiteral("出错：升级包中的程序与正在运行的程序同名，已拒绝安装：") + oldProgram;
    // The host in the package URL is changed to "localhost". refusedPackages expects no download
    // at all for this row.
    QTest::newRow("package on another host") << good << good << false << true << QStringLiteral("localhost")
                                             << QStringLiteral("出错：升级包不在软件官网");
    // An empty zip leaves the package route unset, so the package request gets a 404 while a
    // signature exists.
    QTest::newRow("package missing") << QByteArray() << good << false << true << QString()
                                     << QStringLiteral("出错：服务器返回错误：404（未找到），地址：“{package}”");
}

void TestUpdateWindow::refusedPackages()
{
    QFETCH(QByteArray, zip);
    QFETCH(QByteArray, signedBytes);
    QFETCH(bool, otherKey);
    QFETCH(bool, withKey);
    QFETCH(QString, packageHost);
    QFETCH(QString, message);
    message.replace(QStringLiteral("{package}"), m_server->url(QString::fromLatin1(packagePath)).toString());

    QByteArray url = m_server->url(QString::fromLatin1(packagePath)).toEncoded();
    // Same server, different host name. A refusal here comes from the host check, not from the
    // server being unreachable.
    if (!packageHost.isEmpty())
        url.replace("127.0.0.1", packageHost.toLatin1());
    m_server->setRoute(queryPath, Response::text("2.33\r\n" + url + "\r\nnotes\r\n@@@@"));
    // An empty zip means no route, so the package request gets a 404.
    if (!zip.isEmpty())
        m_server->setRoute(packagePath, Response::bytes(zip, "application/zip"));
    if (!signedBytes.isEmpty()) {
        const QByteArray sig = otherKey ? UpdateTestPackage::signWithOtherKey(signedBytes)
                                        : UpdateTestPackage::sign(signedBytes);
        m_server->setRoute(packagePath + ".sig", Response::bytes(sig));
    }
    const QMap<QString, QByteArray> before = snapshot(programDir());

    UpdateConfig c = config();
    if (!withKey)
        c.publicKey.clear();
    TFormUpdate form(c);
    form.FormCreate();
    // The version check succeeded, so the failure must come from the download or from the package
    // checks.
    QVERIFY(form.Button_OK->isEnabled());
    form.Button_OK->click();

    QCOMPARE(Seam::messages().size(), 2);
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    // Compares only the beginning of the text. On failure, the actual text is printed.
    QVERIFY2(Seam::lastMessage().text.startsWith(message), qPrintable(Seam::lastMessage().text));

    // Nothing was unpacked, deleted or installed; nothing was written outside the folder.
    QMap<QString, QByteArray> after = snapshot(programDir());
    // Iterates over a copy of the keys, so removing from the map is safe. Nothing may have been
    // unpacked under update/res. Any other file under update/, such as the downloaded package, is
    // dropped before the comparison.
    for (const QString &name : after.keys()) {
        QVERIFY2(!name.startsWith(QStringLiteral("update/res")), qPrintable(name));
        if (name.startsWith(QStringLiteral("update/")))
            after.remove(name);
    }
    QCOMPARE(after, before);
    // The root holds only the program folder, so nothing was written through "..", such as
    // evil.txt or outside.txt.
    QCOMPARE(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("program")});
    QVERIFY(started().isEmpty());
    QVERIFY(scripts().isEmpty());
    QCOMPARE(m_ended, 0);
    // A refusal by the host check must come before any request for the package.
    if (!withKey || !packageHost.isEmpty())
        QCOMPARE(m_server->requests(packagePath).size(), 0);
}

void TestUpdateWindow::buildWithoutKeySaysSoAtOnce_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("no key") << QByteArray();
    // A whitespace-only key and a text that is not a key must be rejected just like an empty one.
    QTest::newRow("blank key") << QByteArray(" \n");
    QTest::newRow("garbage key") << QByteArray("not a key");
}

// A build that could never verify a package says so in the window before anything is
// asked or downloaded, and offers no "升级".
void TestUpdateWindow::buildWithoutKeySaysSoAtOnce()
{
    QFETCH(QByteArray, key);
    serveAnswer("2.33");
    servePackage(buildPackage(packageFiles()));
    UpdateConfig c = config();
    c.publicKey = key;
    TFormUpdate form(c);
    form.FormCreate();
    QVERIFY(form.UpdateAvailable);
    QVERIFY(!form.Button_OK->isEnabled());
    QCOMPARE(form.Memo_WhatNew->toPlainText(), TFormUpdate::cannotUpdateText());
    QVERIFY(form.Memo_WhatNew->toPlainText().contains(QStringLiteral("不能自动升级")));
    QVERIFY(Seam::messages().isEmpty());
    // Neither the version query nor the package is requested. The key is checked before any
    // request.
    QCOMPARE(m_server->requests(queryPath).size(), 0);
    QCOMPARE(m_server->requests(packagePath).size(), 0);
}

QTEST_MAIN(TestUpdateWindow)
#include "tst_update_window.moc"
