// Sharing a formula: the information file, the attachments, the archive (entries, Deflate,
// UTF-8 names with flag bit 11) and the multipart upload, against a real HTTP server on
// 127.0.0.1 started by the test; the share folder never outlives a share.
#include "editing/ShareUpload.h"
#include "shell/StormError.h"
#include "tests/common/LocalHttpServer.h"
#include "update/MakerSettings.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

namespace {

struct ZipEntry {
    QString name;
    quint16 centralFlags = 0;
    quint16 localFlags = 0;
    quint16 method = 0;
    QByteArray data;
};

quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b.at(at)) | (uchar(b.at(at + 1)) << 8));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

// The entries of an archive as its headers state them, read byte by byte, and their
// contents as libzip inflates them.
QList<ZipEntry> readArchive(const QByteArray &bytes)
{
    QList<ZipEntry> entries;
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return entries;
    const int count = u16(bytes, end + 10);
    qsizetype pos = u32(bytes, end + 16);
    for (int i = 0; i < count; ++i) {
        ZipEntry e;
        e.centralFlags = u16(bytes, pos + 8);
        e.method = u16(bytes, pos + 10);
        const int nameLength = u16(bytes, pos + 28);
        e.name = QString::fromUtf8(bytes.mid(pos + 46, nameLength));
        e.localFlags = u16(bytes, u32(bytes, pos + 42) + 6);
        entries << e;
        pos += 46 + nameLength + u16(bytes, pos + 30) + u16(bytes, pos + 32);
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        return {};
    }
    for (ZipEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_stat_t st;
        zip_file_t *file = zip_fopen(zip, name.constData(), 0);
        if (!file || zip_stat(zip, name.constData(), 0, &st) != 0)
            continue;
        e.data.resize(qsizetype(st.size));
        zip_fread(file, e.data.data(), st.size);
        zip_fclose(file);
    }
    zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

QStringList names(const QList<ZipEntry> &entries)
{
    QStringList out;
    for (const ZipEntry &e : entries)
        out << e.name;
    out.sort();
    return out;
}

ZipEntry entryNamed(const QList<ZipEntry> &entries, const QString &name)
{
    for (const ZipEntry &e : entries) {
        if (e.name == name)
            return e;
    }
    return {};
}

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestShareUpload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void addresses();
    void infoFile();
    void attachments();
    void archiveEntries();
    void archiveOfEmptyFolder();
    void uploadPostsOneFilePart();
    void shareSendsArchiveAndRemovesFolder_data();
    void shareSendsArchiveAndRemovesFolder();
    void answers_data();
    void answers();
    void failuresEndTheShare_data();
    void failuresEndTheShare();

private:
    QTemporaryDir m_temp;  // stands in for the system's temporary folder
    QTemporaryDir m_files; // the user's files
    LocalHttpServer m_server;
    QUrl uploadUrl() const { return ShareUpload::uploadUrlFor(m_server.baseUrl().toString()); }
};

void TestShareUpload::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_files.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::cleanPath(QDir::tempPath()), QDir::cleanPath(m_temp.path()));
    QVERIFY(m_server.listen());
}

void TestShareUpload::init()
{
    m_server.clearRequests();
}

void TestShareUpload::addresses()
{
    QCOMPARE(ShareUpload::uploadUrlFor(QStringLiteral("https://maker.example/")).toString(),
             QStringLiteral("https://maker.example/zb_users/upload/nimbrel/upload.php"));
    QCOMPARE(ShareUpload::uploadUrlFor(QStringLiteral("http://127.0.0.1:8080")).toString(),
             QStringLiteral("http://127.0.0.1:8080/zb_users/upload/nimbrel/upload.php"));
    const QUrl maker = ShareUpload::defaultUploadUrl();
    QCOMPARE(maker.path(), QStringLiteral("/zb_users/upload/nimbrel/upload.php"));
    QCOMPARE(maker.scheme(), QUrl(MakerSettings::makerBaseUrl()).scheme());
    QCOMPARE(ShareUpload::shareFolder(), QDir(m_temp.path()).filePath(QStringLiteral("formula_share")) + '/');
    for (int i = 0; i < 50; ++i) {
        const QString name = ShareUpload::randomArchiveName();
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{3}\\.zip$")).match(name).hasMatch(), qPrintable(name));
        QVERIFY(name.left(4).toInt() >= 1000 && name.left(4).toInt() <= 9998);
    }
}

void TestShareUpload::infoFile()
{
    const QStringList user{QStringLiteral("// 注释"), QStringLiteral("0|2"), QStringLiteral("50001|江苏|南京|4369|1|0||1|1")};
    const QStringList lines = ShareUpload::infoLines(QStringLiteral(" 你好 "), QStringLiteral("某某规范 2020 "), user);
    QCOMPARE(lines, QStringList({"手机=", "留言= 你好 ", "出处=某某规范 2020 ", "// 注释", "0|2",
                                 "50001|江苏|南京|4369|1|0||1|1"}));

    const QString path = m_files.filePath(QStringLiteral("信息.txt"));
    ShareUpload::writeInfoFile(path, lines + QStringList{QStringLiteral("笑脸😀。")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n笑脸?。\r\n")));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
}

void TestShareUpload::attachments()
{
    const QString folder = m_files.filePath(QStringLiteral("attach-target/"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("信息.txt"), "info"));
    const QString a = m_files.filePath(QStringLiteral("one/图.png"));
    const QString b = m_files.filePath(QStringLiteral("two/图.png"));
    const QString info = m_files.filePath(QStringLiteral("three/信息.txt"));
    QVERIFY(writeFile(a, "first"));
    QVERIFY(writeFile(b, "second"));
    QVERIFY(writeFile(info, "my own info"));
    const QString gone = m_files.filePath(QStringLiteral("gone.pdf"));

    ShareUpload::copyAttachments(folder, {a, gone, b, info});
    const QDir dir(folder);
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name), QStringList({"信息.txt", "图.png"}));
    QFile later(folder + QStringLiteral("图.png"));
    QVERIFY(later.open(QIODevice::ReadOnly));
    QCOMPARE(later.readAll(), QByteArray("second"));
    QFile replaced(folder + QStringLiteral("信息.txt"));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), QByteArray("my own info"));
}

void TestShareUpload::archiveEntries()
{
    const QString folder = m_files.filePath(QStringLiteral("pack/"));
    QVERIFY(writeFile(folder + QStringLiteral("信息.txt"), gbk(QStringLiteral("手机=\r\n"))));
    QVERIFY(writeFile(folder + QStringLiteral("plain.txt"), QByteArray(4000, 'a')));
    QVERIFY(writeFile(folder + QStringLiteral("sub/说明 1.doc"), "doc"));
    const QString zipPath = folder + QStringLiteral("4821.zip");

    ShareUpload::createArchive(folder, zipPath);
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<ZipEntry> entries = readArchive(file.readAll());
    QCOMPARE(names(entries), QStringList({"plain.txt", "sub/说明 1.doc", "信息.txt"}));
    for (const ZipEntry &e : entries) {
        QVERIFY2(e.centralFlags & 0x0800, qPrintable(e.name));
        QVERIFY2(e.localFlags & 0x0800, qPrintable(e.name));
        QCOMPARE(e.method, quint16(ZIP_CM_DEFLATE));
    }
    QCOMPARE(entryNamed(entries, QStringLiteral("plain.txt")).data, QByteArray(4000, 'a'));
    QCOMPARE(entryNamed(entries, QStringLiteral("信息.txt")).data, gbk(QStringLiteral("手机=\r\n")));
    QCOMPARE(entryNamed(entries, QStringLiteral("sub/说明 1.doc")).data, QByteArray("doc"));
}

void TestShareUpload::archiveOfEmptyFolder()
{
    const QString folder = m_files.filePath(QStringLiteral("empty/"));
    QVERIFY(QDir().mkpath(folder));
    const QString zipPath = folder + QStringLiteral("1000.zip");
    ShareUpload::createArchive(folder, zipPath);
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 22);
    QVERIFY(readArchive(bytes).isEmpty());
}

void TestShareUpload::uploadPostsOneFilePart()
{
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("收到"));
    const QString zipPath = m_files.filePath(QStringLiteral("5555.zip"));
    const QByteArray archive("PK\x05\x06" + QByteArray(18, '\0') + QByteArray("\r\n--not a boundary\r\n"));
    QVERIFY(writeFile(zipPath, archive));

    QCOMPARE(ShareUpload::UploadShareZip(zipPath, uploadUrl()), QStringLiteral("收到"));

    const QList<LocalHttpServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    const LocalHttpServer::Request &r = requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/zb_users/upload/nimbrel/upload.php"));
    QVERIFY(r.header("Content-Type").startsWith("multipart/form-data"));
    QVERIFY(r.header("Content-Type").contains("boundary="));
    QCOMPARE(r.header("User-Agent"), ShareUpload::userAgent());
    const QList<LocalHttpServer::Part> parts = LocalHttpServer::multipartParts(r);
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first().name, QByteArray("file"));
    QCOMPARE(parts.first().fileName, QByteArray("5555.zip"));
    QCOMPARE(parts.first().contentType, QByteArray("application/zip"));
    QCOMPARE(parts.first().data, archive);
}

void TestShareUpload::shareSendsArchiveAndRemovesFolder_data()
{
    QTest::addColumn<bool>("withAttachments");
    QTest::addColumn<bool>("leftOver"); // a folder of an interrupted share is there
    QTest::newRow("no attachments") << false << false;
    QTest::newRow("attachments, one deleted, one named 信息.txt") << true << false;
    QTest::newRow("left over from an interrupted share") << false << true;
}

void TestShareUpload::shareSendsArchiveAndRemovesFolder()
{
    QFETCH(bool, withAttachments);
    QFETCH(bool, leftOver);
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("感谢分享！"));
    if (leftOver)
        QVERIFY(writeFile(ShareUpload::shareFolder() + QStringLiteral("old.zip"), "old"));

    ShareUpload::ShareRequest request;
    request.memo = QStringLiteral("请收录");
    request.source = QStringLiteral("南京市暴雨强度公式（2014）");
    request.userFormulaLines = {QStringLiteral("0|12"), QStringLiteral("50001|江苏|南京|4369|1|0||1|1")};
    request.url = uploadUrl();
    QStringList expectedNames{QStringLiteral("信息.txt")};
    if (withAttachments) {
        const QString picture = m_files.filePath(QStringLiteral("share/公式.jpg"));
        const QString vanished = m_files.filePath(QStringLiteral("share/removed.pdf"));
        const QString ownInfo = m_files.filePath(QStringLiteral("share/x/信息.txt"));
        QVERIFY(writeFile(picture, "jpeg"));
        QVERIFY(writeFile(vanished, "pdf"));
        QVERIFY(writeFile(ownInfo, "replaced"));
        QVERIFY(QFile::remove(vanished));
        request.attachments = {picture, vanished, ownInfo};
        expectedNames << QStringLiteral("公式.jpg");
    }

    QCOMPARE(ShareUpload::shareFormula(request), QStringLiteral("感谢分享！"));
    QVERIFY(!QFileInfo::exists(ShareUpload::shareFolder()));
    QVERIFY(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    const QList<LocalHttpServer::Part> parts =
        LocalHttpServer::multipartParts(m_server.lastRequest(ShareUpload::uploadPath().toUtf8()));
    QCOMPARE(parts.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{4}\\.zip$")).match(QString::fromUtf8(parts.first().fileName)).hasMatch());
    const QList<ZipEntry> entries = readArchive(parts.first().data);
    expectedNames.sort();
    QCOMPARE(names(entries), expectedNames);
    const QByteArray info = entryNamed(entries, QStringLiteral("信息.txt")).data;
    if (withAttachments) {
        QCOMPARE(info, QByteArray("replaced"));
    } else {
        QCOMPARE(info, gbk(QStringLiteral("手机=\r\n留言=请收录\r\n出处=南京市暴雨强度公式（2014）\r\n0|12\r\n"
                                          "50001|江苏|南京|4369|1|0||1|1\r\n")));
    }
}

void TestShareUpload::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty body") << 200 << QByteArray();
    QTest::newRow("UTF-8 text") << 200 << QStringLiteral("上传成功，编号 12").toUtf8();
    QTest::newRow("server error page is an answer") << 500 << QByteArray("<h1>内部错误</h1>");
    QTest::newRow("not found is an answer") << 404 << QByteArray("no such page");
    QTest::newRow("redirect is not followed") << 302 << QByteArray("moved");
}

void TestShareUpload::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    LocalHttpServer::Response response = LocalHttpServer::Response::text(body, status);
    if (status == 302)
        response.headers << LocalHttpServer::Header("Location", "/elsewhere");
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), response);
    m_server.setRoute("/elsewhere", LocalHttpServer::Response::text("followed"));

    ShareUpload::ShareRequest request;
    request.url = uploadUrl();
    QCOMPARE(ShareUpload::shareFormula(request), QString::fromUtf8(body));
    QCOMPARE(m_server.requests("/elsewhere").size(), 0);
    QVERIFY(!QFileInfo::exists(ShareUpload::shareFolder()));
}

void TestShareUpload::failuresEndTheShare_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a part of the error's message
    QTest::newRow("connection refused") << "refused" << "无法连接服务器";
    QTest::newRow("no answer within 2000 ms") << "silent" << "超时";
    QTest::newRow("connection dropped") << "dropped" << "无法连接服务器";
}

void TestShareUpload::failuresEndTheShare()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QUrl url = uploadUrl();
    if (kind == QLatin1String("refused")) {
        // A port that was free a moment ago and has no listener now.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url.setPort(probe.serverPort());
        probe.close();
    } else if (kind == QLatin1String("silent")) {
        m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::never());
    } else {
        LocalHttpServer::Response drop;
        drop.dropConnection = true;
        m_server.setRoute(ShareUpload::uploadPath().toUtf8(), drop);
    }

    ShareUpload::ShareRequest request;
    request.url = url;
    try {
        ShareUpload::shareFormula(request);
        QFAIL("the share should have failed");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // Said in Chinese, with the server it concerns.
        if (kind == QLatin1String("refused")) {
            const QString address = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
            QCOMPARE(e.message(), QStringLiteral("无法连接服务器：服务器“%1”拒绝连接").arg(address));
        }
    }
    QVERIFY(!QFileInfo::exists(ShareUpload::shareFolder()));
}

QTEST_GUILESS_MAIN(TestShareUpload)
#include "tst_share_upload.moc"
