// The online update's rules: the version answer, the decimal comparison, the addresses,
// the file lists, the path check, the install plan and the signature check.
#include "common/StormError.h"
#include "common/MakerServer.h"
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
#include <QtTest>

using UpdateTestPackage::File;
using namespace TestFiles;

namespace {

// Encodes text with Qt's GBK encoder. This builds the byte form that file lists are expected to
// take when they carry no byte-order mark.
QByteArray gbk(const QString &text)
{
    return QStringEncoder("GBK").encode(text);
}

// Written with '/', while update lists use '\\'. The install plan below reports the '\\' line as
// this path, which shows that separators are turned into '/'.
const QString beijingPicture = QStringLiteral("res/北京-北京.jpg");

} // namespace

// Tests the update rules as plain functions, without a network. A failure is read through errorOf,
// which returns the message raised inside the lambda, or an empty string when nothing is raised.
class TestUpdate : public QObject {
    Q_OBJECT
private slots:
    // version answer
    void parseVersionAnswer_data();
    void parseVersionAnswer();
    void badVersionAnswers_data();
    void badVersionAnswers();
    void compareDecimal_data();
    void compareDecimal();
    void versionThatIsNoNumber_data();
    void versionThatIsNoNumber();

    // addresses
    void makerSettings();
    void serverBase_data();
    void serverBase();
    void packageAddress_data();
    void packageAddress();

    // lists and paths
    void safePaths_data();
    void safePaths();
    void parseFileList_data();
    void parseFileList();
    void builtInFileList();
    void planInstall();
    void checkPlan_data();
    void checkPlan();

    // signature
    void signature_data();
    void signature();

};

// ---------------------------------------------------------------------------------------

void TestUpdate::parseVersionAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("notes");

    // The answer is split into fields at CR LF. The first field is the version, the second the
    // package address, and every later line becomes a note ending in CR LF. Everything from the
    // first "@@@@" on is ignored, including the trailing HTML.
    QTest::newRow("typical") << QByteArray("2.33\r\nhttps://h/p.zip\r\n修正错误\r\n新增城市\r\n@@@@<html>")
                             << "2.33" << "https://h/p.zip" << QStringLiteral("修正错误\r\n新增城市\r\n");
    // With only two fields, the notes come back as a null QString.
    QTest::newRow("no notes") << QByteArray("2.4\r\nu@@@@") << "2.4" << "u" << QString();
    // Blanks are trimmed from the version and the address but kept inside notes.
    QTest::newRow("blanks trimmed") << QByteArray(" 2.4 \r\n\t u \r\n n \r\n@@@@") << "2.4" << "u"
                                    << QStringLiteral(" n \r\n");
    // An unquoted '|' splits one line into two note lines.
    QTest::newRow("bar splits a line") << QByteArray("2.4\r\nu\r\na|b\r\n@@@@") << "2.4" << "u"
                                       << QStringLiteral("a\r\nb\r\n");
    // Quoting is CSV-like: a '|' inside quotes does not split the line, and a doubled quote
    // becomes one quote.
    QTest::newRow("quoted field") << QByteArray("\"2.4\"\r\n\"u|v\"\r\n\"say \"\"hi\"\"\"\r\n@@@@") << "2.4"
                                  << "u|v" << QStringLiteral("say \"hi\"\r\n");
    // An empty line among the notes is kept as a line of its own.
    QTest::newRow("empty middle line kept") << QByteArray("2.4\r\nu\r\n\r\nx\r\n@@@@") << "2.4" << "u"
                                            << QStringLiteral("\r\nx\r\n");
    // Only the first "@@@@" counts; text after it is never read, so the notes stay empty.
    QTest::newRow("second marker ignored") << QByteArray("2.4\r\nu\r\n@@@@x\r\n@@@@") << "2.4" << "u" << QString();
    // A leading UTF-8 byte-order mark does not become part of the version.
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "2.4\r\nu@@@@") << "2.4" << "u"
                                             << QString();
}


void TestUpdate::parseVersionAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, notes);
    const UpdateLogic::VersionAnswer answer = UpdateLogic::parseVersionAnswer(body);
    QCOMPARE(answer.version, version);
    QCOMPARE(answer.packageUrl, url);
    QCOMPARE(answer.notes, notes);
}

void TestUpdate::badVersionAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    // Every answer without both a version and a package address gets this one message.
    const QString missing = QStringLiteral("服务器的回答不完整：缺少版本号或升级包地址");
    QTest::newRow("empty") << QByteArray() << missing;
    QTest::newRow("no marker") << QByteArray("2.4\r\nhttps://h/p.zip\r\nnotes\r\n") << missing;
    // Split at CR LF only: with LF alone the text before the marker is one field.
    QTest::newRow("lf only") << QByteArray("2.4\nhttps://h/p.zip\nnotes\n@@@@") << missing;
    QTest::newRow("version only") << QByteArray("2.4@@@@") << missing;
    // With the marker first, nothing precedes it, so both fields are missing.
    QTest::newRow("marker first") << QByteArray("@@@@2.4\r\nu\r\n") << missing;
    // The body is checked as UTF-8 and gets its own message when it fails that check.
    QTest::newRow("not utf-8") << QByteArray("2.4\r\n\xB1\xB1\xBE\xA9\r\n@@@@") << QStringLiteral("服务器的回答不是UTF-8文本");
    // The explicit length of 8 keeps the zero byte and everything after it. The constructor
    // without a length would stop at the zero byte.
    QTest::newRow("binary") << QByteArray("\xFF\xFE\x00\x01@@@@", 8) << QStringLiteral("服务器的回答不是UTF-8文本");
}

void TestUpdate::badVersionAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // The parsed result is thrown away; only the error message is compared.
    QCOMPARE(errorOf([&] { UpdateLogic::parseVersionAnswer(body); }), message);
}

void TestUpdate::compareDecimal_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");

    // Versions are compared as decimal numbers, not as dotted parts: 2.4 is 2.40 > 2.32, and 2.300
    // < 2.32.
    QTest::newRow("2.4 is newer than 2.32") << "2.4" << "2.32" << 1;
    QTest::newRow("2.300 is not") << "2.300" << "2.32" << -1;
    QTest::newRow("2.33") << "2.33" << "2.32" << 1;
    QTest::newRow("equal") << "2.32" << "2.32" << 0;
    QTest::newRow("trailing zeros") << "2.320" << "2.32" << 0;
    QTest::newRow("leading zeros") << "002.5" << "2.5" << 0;
    QTest::newRow("integer") << "3" << "2.32" << 1;
    QTest::newRow("point without fraction") << "3." << "3" << 0;
    QTest::newRow("fraction without integer") << ".5" << "0.5" << 0;
    QTest::newRow("ten beats nine") << "10" << "9.99" << 1;
    // The comparison works on the digits. As a double this value would equal 2.32, since the
    // difference of 1e-19 is far below the double's precision near 2.32. Compared exactly, it is
    // smaller.
    QTest::newRow("long fraction") << "2.3199999999999999999" << "2.32" << -1;
    QTest::newRow("plus sign") << "+2.4" << "2.4" << 0;
    QTest::newRow("negative") << "-3" << "2.32" << -1;
    QTest::newRow("two negatives") << "-3" << "-2" << -1;
    // The sign of zero does not matter: -0.0 equals 0.
    QTest::newRow("minus zero") << "-0.0" << "0" << 0;
}

void TestUpdate::compareDecimal()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    QCOMPARE(UpdateLogic::compareDecimal(a, b), result);
    // Swapping the arguments must negate the result, and isNewerVersion must mean exactly
    // "compareDecimal > 0".
    QCOMPARE(UpdateLogic::compareDecimal(b, a), -result);
    QCOMPARE(UpdateLogic::isNewerVersion(a, b), result > 0);
}

void TestUpdate::versionThatIsNoNumber_data()
{
    // Together with the valid forms above, these rows show what counts as a number: an optional
    // sign, ASCII digits and at most one point. Exponents, commas, blanks, full-width digits and a
    // prefix are refused, and so is a lone sign or a lone point.
    QTest::addColumn<QString>("version");
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "abc";
    QTest::newRow("dotted version") << "2.3.4";
    QTest::newRow("comma") << "2,4";
    QTest::newRow("exponent") << "2e1";
    QTest::newRow("inner blank") << "2. 4";
    QTest::newRow("full-width digits") << QStringLiteral("２.４");
    QTest::newRow("point only") << ".";
    QTest::newRow("sign only") << "-";
    QTest::newRow("v prefix") << "v2.4";
}

void TestUpdate::versionThatIsNoNumber()
{
    QFETCH(QString, version);
    const QString message = errorOf([&] { UpdateLogic::isNewerVersion(version); });
    // The message quotes the rejected text unchanged.
    QCOMPARE(message, QStringLiteral("版本号“%1”不是有效的数字").arg(version));
    // The program's own version is fixed at 2.32, matching the program name in the built-in file
    // list.
    QCOMPARE(UpdateLogic::programVersion(), QStringLiteral("2.32"));
}

// ---------------------------------------------------------------------------------------

void TestUpdate::makerSettings()
{
    // The build's host is a usable server address, and the query is on it.
    const QUrl query = MakerServer::updateQueryUrl();
    // The built-in query address must pass the same server check that any configured base goes
    // through.
    QVERIFY(errorOf([&] { UpdateLogic::checkServerBase(query); }).isEmpty());
    QCOMPARE(query.path(), QStringLiteral("/zb_users/upload/nimbrel/update.php"));
    QVERIFY(!query.hasQuery());
    QCOMPARE(query.host(), MakerServer::host());
    QVERIFY(!MakerServer::baseText().endsWith(u'/'));
    // A configured key must be one the program can use.
    const QByteArray key = MakerServer::updatePublicKey();
    // An empty key passes here. The signature tests show that verifying with no key refuses the
    // install. A non-empty key must parse to 32 bytes; the "short key" row shows that 16 bytes is
    // refused.
    if (!key.isEmpty())
        QCOMPARE(UpdateSignature::parsePublicKey(key).size(), 32);
}

void TestUpdate::serverBase_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("accepted");
    // https is accepted on any host. Plain http is accepted only on loopback: any 127.x.x.x
    // address, localhost or ::1. Private LAN addresses, other schemes, user info, a missing host
    // and relative paths are all refused.
    QTest::newRow("https") << "https://www.nimbrel.example" << true;
    QTest::newRow("https with port") << "https://www.nimbrel.example:8443" << true;
    QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http on 127.9.9.9") << "http://127.9.9.9" << true;
    QTest::newRow("http on localhost") << "http://localhost:1234" << true;
    QTest::newRow("http on ::1") << "http://[::1]:1234" << true;
    QTest::newRow("plain http elsewhere") << "http://www.nimbrel.example" << false;
    QTest::newRow("http on a private address") << "http://192.168.1.2" << false;
    QTest::newRow("ftp") << "ftp://www.nimbrel.example" << false;
    QTest::newRow("user info") << "https://me:pw@www.nimbrel.example" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("relative") << "/update.php" << false;
}

void TestUpdate::serverBase()
{
    QFETCH(QString, base);
    QFETCH(bool, accepted);
    const QString message = errorOf([&] { UpdateLogic::checkServerBase(QUrl(base)); });
    QCOMPARE(message.isEmpty(), accepted);
}

void TestUpdate::packageAddress_data()
{
    // The column "sent" holds the encoded address that would be requested; an empty value means
    // the address is refused.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("sent"); // empty: refused

    const QString maker = QStringLiteral("https://www.nimbrel.example");
    // A package address must have the base's scheme, host and port.
    QTest::newRow("same host") << maker << "https://www.nimbrel.example/zb_users/upload/p.zip"
                               << "https://www.nimbrel.example/zb_users/upload/p.zip";
    // Host case is ignored, and the address that is sent uses the lower-case host.
    QTest::newRow("host case") << maker << "https://WWW.Nimbrel.example/p.zip" << "https://www.nimbrel.example/p.zip";
    // Surrounding blanks are trimmed, and the Chinese characters and the inner blank are
    // percent-encoded as UTF-8.
    QTest::newRow("blanks and chinese percent-encoded") << maker << QStringLiteral(" https://www.nimbrel.example/升级 包.zip ")
                                                        << "https://www.nimbrel.example/%E5%8D%87%E7%BA%A7%20%E5%8C%85.zip";
    // An explicit :443 equals https's default port, so it passes and is kept as written.
    QTest::newRow("explicit default port") << maker << "https://www.nimbrel.example:443/p.zip"
                                           << "https://www.nimbrel.example:443/p.zip";
    QTest::newRow("plain http") << maker << "http://www.nimbrel.example/p.zip" << "";
    QTest::newRow("other host") << maker << "https://evil.example/p.zip" << "";
    // The host must match exactly; a host that only starts with the maker's host is refused.
    QTest::newRow("look-alike host") << maker << "https://www.nimbrel.example.evil.example/p.zip" << "";
    QTest::newRow("other port") << maker << "https://www.nimbrel.example:444/p.zip" << "";
    QTest::newRow("user info") << maker << "https://x@www.nimbrel.example/p.zip" << "";
    QTest::newRow("relative") << maker << "/p.zip" << "";
    QTest::newRow("empty") << maker << "" << "";
    // A loopback http base allows package addresses on that same loopback host and port.
    QTest::newRow("loopback test server") << "http://127.0.0.1:4321" << "http://127.0.0.1:4321/p.zip"
                                          << "http://127.0.0.1:4321/p.zip";
    QTest::newRow("loopback other port") << "http://127.0.0.1:4321" << "http://127.0.0.1:4322/p.zip" << "";
    // An http base that is not loopback refuses every address, even one that matches it exactly.
    QTest::newRow("plain http base elsewhere") << "http://www.nimbrel.example" << "http://www.nimbrel.example/p.zip"
                                               << "";
}

void TestUpdate::packageAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, address);
    QFETCH(QString, sent);
    QUrl url;
    const QString message = errorOf([&] { url = UpdateLogic::checkedServerUrl(address, QUrl(base)); });
    if (sent.isEmpty()) {
        // On an unexpected acceptance, the address that was produced is printed to help diagnose
        // it.
        QVERIFY2(!message.isEmpty(), qPrintable(url.toString()));
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(QString::fromLatin1(url.toEncoded()), sent);
    // The signature is fetched from the same checked address with ".sig" appended.
    QCOMPARE(UpdateLogic::signatureUrl(address, QUrl(base)).toEncoded(), url.toEncoded() + ".sig");
}

// ---------------------------------------------------------------------------------------

void TestUpdate::safePaths_data()
{
    // Both '/' and '\\' count as separators. Every component must be a plain name: non-empty, not
    // "." or "..", free of colons and control characters, and not ending in a dot or a blank.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");

    QTest::newRow("file") << "update.ini" << true;
    QTest::newRow("chinese in folder") << beijingPicture << true;
    QTest::newRow("backslash folder") << QStringLiteral("res\\北京-北京.jpg") << true;
    QTest::newRow("deep") << "a/b/c.txt" << true;
    // Two dots inside a name are fine; only a whole ".." component is refused.
    QTest::newRow("dots inside a name") << "a..b/c.d.txt" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << "../evil.txt" << false;
    QTest::newRow("parent in the middle") << "res/../../evil.txt" << false;
    QTest::newRow("parent by backslash") << "..\\evil.txt" << false;
    QTest::newRow("mixed separators") << "res\\..\\../evil.txt" << false;
    QTest::newRow("parent alone") << ".." << false;
    QTest::newRow("current folder") << "./a.txt" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("absolute by backslash") << "\\Windows\\evil.dll" << false;
    QTest::newRow("unc") << "\\\\server\\share\\x" << false;
    // Any colon is refused, which covers drive letters with or without a separator as well as the
    // "name:stream" form.
    QTest::newRow("drive relative") << "C:evil.txt" << false;
    QTest::newRow("drive absolute") << "C:\\evil.txt" << false;
    QTest::newRow("drive with slash") << "c:/evil.txt" << false;
    QTest::newRow("stream") << "a.txt:hidden" << false;
    QTest::newRow("empty component") << "a//b" << false;
    QTest::newRow("trailing separator") << "a/" << false;
    QTest::newRow("control character") << QStringLiteral("a\x01.txt") << false;
    // A component ending in a blank or a dot is refused, so ".. " and "..." are caught along with
    // "a." and "a ".
    QTest::newRow("dot dot blank") << ".. /evil.txt" << false;
    QTest::newRow("three dots") << ".../evil.txt" << false;
    QTest::newRow("trailing dot") << "a./b" << false;
    QTest::newRow("trailing blank") << "a /b" << false;
    // One character over UpdateLogic::maxPathLength is refused.
    QTest::newRow("too long") << QString(UpdateLogic::maxPathLength + 1, u'a') << false;
}

void TestUpdate::safePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QString reason;
    QCOMPARE(UpdateLogic::isSafeRelativePath(path, &reason), safe);
    // A reason is written exactly when the path is refused.
    QCOMPARE(reason.isEmpty(), safe);
}

void TestUpdate::parseFileList_data()
{
    // A file list may be GBK without a mark, UTF-8 with a mark, or UTF-16 with an FF FE mark.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList expected{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), QStringLiteral("res\\北京-北京.jpg")};
    const QString text = expected.join(QStringLiteral("\r\n"));
    QTest::newRow("gbk") << gbk(text) << expected;
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << expected;
    QByteArray utf16("\xFF\xFE", 2);
    // Copies the QString's UTF-16 code units in host byte order; text.size() * 2 is their byte
    // count.
    utf16 += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("utf-16 with mark") << utf16 << expected;
    // Blank lines and tab-only lines are dropped, and each line is trimmed.
    QTest::newRow("blank lines and blanks") << gbk(
        QStringLiteral("\r\n  澜禾最新暴雨强度公式Ver2.33.exe \r\n\t\r\nres\\北京-北京.jpg\r\n\r\n"))
                                            << expected;
    // Unlike the version answer, a file list accepts LF alone between lines.
    QTest::newRow("lf only") << gbk(expected.join(u'\n')) << expected;
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void TestUpdate::parseFileList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(UpdateLogic::parseFileList(bytes), lines);
}

void TestUpdate::builtInFileList()
{
    const QStringList expected{
        QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe"), QStringLiteral("软件说明书.docx"),
        QStringLiteral("res\\北京-北京.jpg"), QStringLiteral("res\\广东-广州.jpg"), QStringLiteral("res\\湖北-黄石.jpg"),
        QStringLiteral("res\\山西-孝义.jpg"), QStringLiteral("res\\天津-天津.jpg"), QStringLiteral("res\\云南-昆明.jpg"),
        QStringLiteral("res\\广东-深圳.jpg"), QStringLiteral("res\\重庆.jpg"), QStringLiteral("res\\河北-雄安新区.jpg"),
        QStringLiteral("res\\福建-厦门.jpg"), QStringLiteral("res\\广东-中山.jpg"), QStringLiteral("更新日志.txt"),
        QStringLiteral("update.ini")};
    // The list's content and its order are both fixed.
    QCOMPARE(UpdateLogic::builtInFileList(), expected);
    // GBK, CR LF between the lines, no line end after the last.
    QCOMPARE(UpdateLogic::builtInFileListBytes(), gbk(expected.join(QStringLiteral("\r\n"))));
}

void TestUpdate::planInstall()
{
    // The lines include an upper-case .EXE, the same picture written with both separators, a name
    // missing from the package, and a parent path whose '/' form is in the package. They also
    // include a drive path, a path in the start set, and update.ini.
    const QStringList lines{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.EXE"),
                            QStringLiteral("res\\北京-北京.jpg"),
                            QStringLiteral("res/北京-北京.jpg"), // the same file again
                            QStringLiteral("not-in-package.txt"),
                            QStringLiteral("..\\..\\evil.txt"),
                            QStringLiteral("C:\\Windows\\evil.dll"),
                            QStringLiteral("tools/run"),
                            QStringLiteral("update.ini")};
    const QSet<QString> unpacked{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.EXE"), beijingPicture,
                                 QStringLiteral("tools/run"), QStringLiteral("update.ini"),
                                 QStringLiteral("../../evil.txt"), QStringLiteral("extra.txt")};
    // Steps follow the order of the lines. The duplicate collapses into one step, and unsafe or
    // missing lines are dropped. extra.txt is in the package but not listed, so it is not
    // installed.
    const QList<UpdateLogic::InstallStep> plan =
        UpdateLogic::planInstall(lines, unpacked, {QStringLiteral("tools/run")});
    QCOMPARE(plan.size(), 4);
    QCOMPARE(plan.at(0).path, QStringLiteral("澜禾最新暴雨强度公式Ver2.33.EXE"));
    // The .EXE line is marked to start even though it is not in the start set, so the upper-case
    // extension still marks it as a program.
    QVERIFY(plan.at(0).start);
    QCOMPARE(plan.at(1).path, beijingPicture);
    QVERIFY(!plan.at(1).start);
    QCOMPARE(plan.at(2).path, QStringLiteral("tools/run"));
    // tools/run has no extension but starts because it is passed in the start set.
    QVERIFY(plan.at(2).start);
    QCOMPARE(plan.at(3).path, QStringLiteral("update.ini"));
    QVERIFY(!plan.at(3).start);
}

// Every line of update.ini must be installed and a program must be there to start: the
// clean-up script deletes the running program, so a plan that installs less leaves the user
// without the program or with half of the new version.
void TestUpdate::checkPlan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message"); // empty: the plan installs
    // The program name matches an unpacked entry exactly.
    const QString program = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");
    const QString refused = QStringLiteral("升级包的update.ini中有无法安装的文件，已拒绝安装：");
    QTest::newRow("program and picture") << QStringList{program, QStringLiteral("res\\北京-北京.jpg")} << QString();
    // A duplicate line collapses into one step and does not make the plan fail.
    QTest::newRow("listed twice") << QStringList{program, program} << QString();
    QTest::newRow("empty list") << QStringList{}
                                << QStringLiteral("升级包的update.ini中没有列出任何文件，已拒绝安装");
    QTest::newRow("parent folder") << QStringList{program, QStringLiteral("../x")}
                                   << refused + QStringLiteral("../x（路径指向上级文件夹）");
    QTest::newRow("absolute") << QStringList{program, QStringLiteral("/etc/x")}
                              << refused + QStringLiteral("/etc/x（绝对路径）");
    // Only the first refused line is reported, even when a usable program follows it.
    QTest::newRow("drive letter") << QStringList{QStringLiteral("C:\\x"), program}
                                  << refused + QStringLiteral("C:\\x（带盘符或冒号的路径）");
    QTest::newRow("only lines outside") << QStringList{QStringLiteral("../x"), QStringLiteral("/etc/x")}
                                        << refused + QStringLiteral("../x（路径指向上级文件夹）");
    QTest::newRow("name not in the package") << QStringList{program, QStringLiteral("新文件.txt")}
                                             << refused + QStringLiteral("新文件.txt（升级包中没有这个文件）");
    // The picture and update.ini can be installed, but with nothing to start the plan is refused.
    QTest::newRow("no program") << QStringList{QStringLiteral("res/北京-北京.jpg"), QStringLiteral("update.ini")}
                                << QStringLiteral("升级包的update.ini中没有要启动的程序，已拒绝安装");
}

void TestUpdate::checkPlan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    // "x" is in the package, so "../x" and "/etc/x" are refused for their paths rather than for
    // being missing.
    const QSet<QString> unpacked{QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe"), beijingPicture,
                                 QStringLiteral("update.ini"), QStringLiteral("x")};
    // planInstall fills dropped with each refused line and its reason. checkPlan needs both the
    // plan and this list to judge the install.
    QList<UpdateLogic::DroppedLine> dropped;
    const QList<UpdateLogic::InstallStep> plan = UpdateLogic::planInstall(lines, unpacked, {}, &dropped);
    QCOMPARE(errorOf([&] { UpdateLogic::checkPlan(plan, dropped); }), message);
}

// ---------------------------------------------------------------------------------------

void TestUpdate::signature_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("message"); // empty: accepted

    // 5000 bytes of padding place the altered byte at index 100 inside the signed data.
    const QByteArray data = QByteArray("PK\x03\x04 package bytes ") + QByteArray(5000, 'z');
    const QByteArray good = UpdateTestPackage::sign(data);
    const QByteArray pem = UpdateTestPackage::publicKeyPem();
    QByteArray tampered = data;
    tampered[100] = 'y';
    QByteArray otherPem;
    // The other key's public key is written to otherPem for the row that checks that key's
    // signature against it.
    const QByteArray other = UpdateTestPackage::signWithOtherKey(data, &otherPem);

    const QString mismatch = QStringLiteral("升级包的签名不符，升级包可能被篡改，已拒绝安装");
    QTest::newRow("good, PEM key") << data << good << pem << QString();
    QTest::newRow("good, base64 key") << data << good << UpdateTestPackage::publicKeyBase64() << QString();
    // A signature may arrive in base64 with a line end after it.
    QTest::newRow("good, base64 signature") << data << good.toBase64() + "\r\n" << pem << QString();
    // Verifying this signature with its own key shows it is well formed. The "signed by another
    // key" row therefore fails only because the keys differ.
    QTest::newRow("other key's signature verified with its own key") << data << other << otherPem << QString();
    QTest::newRow("tampered package") << tampered << good << pem << mismatch;
    QTest::newRow("signed by another key") << data << other << pem << mismatch;
    QTest::newRow("no key") << data << good << QByteArray()
                            << QStringLiteral("程序没有设置升级包的验证公钥（STORM_UPDATE_PUBLIC_KEY），不能安装升级");
    // A key made only of blanks is treated the same as no key.
    QTest::newRow("blank key") << data << good << QByteArray(" \n")
                               << QStringLiteral("程序没有设置升级包的验证公钥（STORM_UPDATE_PUBLIC_KEY），不能安装升级");
    QTest::newRow("garbage key") << data << good << QByteArray("not a key") << QStringLiteral("升级包的验证公钥无效，不能安装升级");
    // A 16-byte key decodes but is too short to be used.
    QTest::newRow("short key") << data << good << QByteArray(16, 'A').toBase64() << QStringLiteral("升级包的验证公钥无效，不能安装升级");
    QTest::newRow("no signature") << data << QByteArray() << pem << QStringLiteral("升级包没有签名，已拒绝安装");
    // A truncated signature gets the "damaged" message, not the mismatch message.
    QTest::newRow("short signature") << data << good.left(63) << pem << QStringLiteral("升级包的签名已损坏，已拒绝安装");
    // An HTML error page in place of the signature is reported as damaged.
    QTest::newRow("html instead of signature") << data << QByteArray("<html>not found</html>") << pem
                                               << QStringLiteral("升级包的签名已损坏，已拒绝安装");
}

void TestUpdate::signature()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, key);
    QFETCH(QString, message);
    QCOMPARE(errorOf([&] { UpdateSignature::verify(data, signature, key); }), message);
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
