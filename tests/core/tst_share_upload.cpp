// Sharing a formula: the information file, the attachments, the archive (entries, Deflate,
// UTF-8 names with flag bit 11) and the multipart upload, against a real HTTP server on
// 127.0.0.1 started by the test; the share folder never outlives a share.
#include "editing/ShareUpload.h"
#include "common/StormError.h"
#include "tests/common/LocalHttpServer.h"
#include "common/MakerServer.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

namespace {

// The flags and method come from the archive's own central and local headers. Data holds the
// contents as libzip inflates them. entryNamed returns a default entry (empty name, zero flags,
// empty data) when no entry has the name.
struct ZipEntry {
    QString name;
    quint16 centralFlags = 0;
    quint16 localFlags = 0;
    quint16 method = 0;
    QByteArray data;
};

// Reads a little-endian 16-bit value, as ZIP headers store it: bytes 0x34, 0x12 give 0x1234. The
// caller must keep at+1 inside the array.
quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b.at(at)) | (uchar(b.at(at + 1)) << 8));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    // Joins two little-endian halves, the lower address as the low half.
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

// The entries of an archive as its headers state them, read byte by byte, and their
// contents as libzip inflates them.
QList<ZipEntry> readArchive(const QByteArray &bytes)
{
    QList<ZipEntry> entries;
    // Looks for the end-of-central-directory signature from the back, since that record closes the
    // archive. Without it there are no entries.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return entries;
    // Offset 10 of that record holds the total entry count, and offset 16 holds where the central
    // directory starts.
    const int count = u16(bytes, end + 10);
    qsizetype pos = u32(bytes, end + 16);
    for (int i = 0; i < count; ++i) {
        ZipEntry e;
        // In each central header, offset 8 holds the flags, 10 the method, 28 the name length, and
        // 46 the start of the name.
        e.centralFlags = u16(bytes, pos + 8);
        e.method = u16(bytes, pos + 10);
        const int nameLength = u16(bytes, pos + 28);
        e.name = QString::fromUtf8(bytes.mid(pos + 46, nameLength));
        // Offset 42 points to the entry's local header, and that header's flags sit at its own
        // offset 6. Bit 11 is checked in both places.
        e.localFlags = u16(bytes, u32(bytes, pos + 42) + 6);
        entries << e;
        // Steps past the fixed 46 bytes, the name, and the extra field and comment lengths
        // (offsets 30 and 32). For "plain.txt" with neither, the next header starts 55 bytes on.
        pos += 46 + nameLength + u16(bytes, pos + 30) + u16(bytes, pos + 32);
    }

    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the free flag, libzip reads the buffer in place without taking it over, so bytes
    // must outlive the zip handle. zip_close at the end releases the source once the open has
    // succeeded.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // After a failed open the source still belongs to the caller and is freed here.
    if (!zip) {
        if (source)
            zip_source_free(source);
        // Returns an empty list, not the header-read entries, so an archive libzip rejects shows
        // up as no names at all.
        return {};
    }
    for (ZipEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_stat_t st;
        zip_file_t *file = zip_fopen(zip, name.constData(), 0);
        // An entry libzip cannot open or stat keeps empty data. The comparisons on data then fail
        // instead of reading junk.
        if (!file || zip_stat(zip, name.constData(), 0, &st) != 0)
            continue;
        // st.size is the uncompressed size, so the buffer holds the whole inflated entry.
        e.data.resize(qsizetype(st.size));
        zip_fread(file, e.data.data(), st.size);
        zip_fclose(file);
    }
    zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

// Sorted so the checks ignore archive order. Sorting is by code unit, so ASCII names such as
// "plain.txt" come before "信息.txt".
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

// Counts hidden and system entries too, so an empty list means the share left nothing at all in
// the folder. Sorting lets two listings be compared directly.
QStringList entriesOf(const QString &dir)
{
    QStringList list = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// A marker instead of empty bytes, so a file that is gone cannot pass a comparison with empty
// contents.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so paths like "sub/说明 1.doc" work. Gives true only when every
// byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// m_temp takes the place of the system's temporary folder for every share in these tests. m_server
// is the one local HTTP server the shares post to.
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
    void plantedNamesAreLeftAlone_data();
    void plantedNamesAreLeftAlone();
    void shareFolderIsPrivateAndFresh();
    void oversizedAttachmentsRefused_data();
    void oversizedAttachmentsRefused();
    void overlongAnswerIsCut_data();
    void overlongAnswerIsCut();

private:
    QTemporaryDir m_temp;  // stands in for the system's temporary folder
    QTemporaryDir m_files; // the user's files
    LocalHttpServer m_server;
    // The upload address on the local server, built the same way as for a real base address.
    QUrl uploadUrl() const { return ShareUpload::uploadUrlFor(m_server.baseUrl().toString()); }
};

void TestShareUpload::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_files.isValid());
    // On Unix QDir::tempPath() reads TMPDIR. The QCOMPARE below proves the redirection took effect
    // before any share runs, so no share touches the real temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::cleanPath(QDir::tempPath()), QDir::cleanPath(m_temp.path()));
    QVERIFY(m_server.listen());
}

// Runs before each test. Clearing the recorded requests lets counts such as requests().size() == 1
// see only the current test's posts.
void TestShareUpload::init()
{
    m_server.clearRequests();
}

void TestShareUpload::addresses()
{
    // The upload path follows the base address with one slash, whether or not the base ends in
    // one.
    QCOMPARE(ShareUpload::uploadUrlFor(QStringLiteral("https://maker.example/")).toString(),
             QStringLiteral("https://maker.example/zb_users/upload/nimbrel/upload.php"));
    QCOMPARE(ShareUpload::uploadUrlFor(QStringLiteral("http://127.0.0.1:8080")).toString(),
             QStringLiteral("http://127.0.0.1:8080/zb_users/upload/nimbrel/upload.php"));
    const QUrl maker = ShareUpload::defaultUploadUrl();
    QCOMPARE(maker.path(), QStringLiteral("/zb_users/upload/nimbrel/upload.php"));
    QCOMPARE(maker.scheme(), QUrl(MakerServer::baseText()).scheme());
    QCOMPARE(ShareUpload::shareFolderPrefix(), QStringLiteral("formula_share-"));
    // Fifty draws of the archive name must all be four digits with no leading zero, between 1000
    // and 9998.
    for (int i = 0; i < 50; ++i) {
        const QString name = ShareUpload::randomArchiveName();
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{3}\\.zip$")).match(name).hasMatch(), qPrintable(name));
        QVERIFY(name.left(4).toInt() >= 1000 && name.left(4).toInt() <= 9998);
    }
}

void TestShareUpload::infoFile()
{
    const QStringList user{QStringLiteral("// 注释"), QStringLiteral("0|2"), QStringLiteral("50001|江苏|南京|4369|1|0||1|1")};
    // The three fixed lines come first, with 手机 always empty. Memo and source are kept with their
    // surrounding blanks, and the user's formula lines follow unchanged, comment line included.
    const QStringList lines = ShareUpload::infoLines(QStringLiteral(" 你好 "), QStringLiteral("某某规范 2020 "), user);
    QCOMPARE(lines, QStringList({"手机=", "留言= 你好 ", "出处=某某规范 2020 ", "// 注释", "0|2",
                                 "50001|江苏|南京|4369|1|0||1|1"}));

    const QString path = m_files.filePath(QStringLiteral("信息.txt"));
    ShareUpload::writeInfoFile(path, lines + QStringList{QStringLiteral("笑脸😀。")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Every line, the last included, ends in CRLF, and there is no byte-order mark. The emoji is
    // one character outside GBK and is written as a single '?'.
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

    // The list names a missing file (gone.pdf), two files both named 图.png, and one named 信息.txt.
    ShareUpload::copyAttachments(folder, {a, gone, b, info});
    const QDir dir(folder);
    // The missing file is skipped without error, and the two 图.png files yield only one copy.
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name), QStringList({"信息.txt", "图.png"}));
    QFile later(folder + QStringLiteral("图.png"));
    QVERIFY(later.open(QIODevice::ReadOnly));
    // The later attachment wins when two have the same file name.
    QCOMPARE(later.readAll(), QByteArray("second"));
    QFile replaced(folder + QStringLiteral("信息.txt"));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    // An attachment named 信息.txt replaces the information file already in the folder.
    QCOMPARE(replaced.readAll(), QByteArray("my own info"));
}

void TestShareUpload::archiveEntries()
{
    const QString folder = m_files.filePath(QStringLiteral("pack/"));
    QVERIFY(writeFile(folder + QStringLiteral("信息.txt"), gbk(QStringLiteral("手机=\r\n"))));
    QVERIFY(writeFile(folder + QStringLiteral("plain.txt"), QByteArray(4000, 'a')));
    QVERIFY(writeFile(folder + QStringLiteral("sub/说明 1.doc"), "doc"));
    const QString zipPath = folder + QStringLiteral("4821.zip");

    // The archive is written into the very folder it packs.
    ShareUpload::createArchive(folder, zipPath);
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<ZipEntry> entries = readArchive(file.readAll());
    // Names are relative to the folder and use '/' for the subfolder. 4821.zip itself is not among
    // them, so the archive does not pack itself.
    QCOMPARE(names(entries), QStringList({"plain.txt", "sub/说明 1.doc", "信息.txt"}));
    for (const ZipEntry &e : entries) {
        // Bit 11 (0x0800) marks the names as UTF-8 and must be set in both headers. Every entry
        // uses Deflate, even the three-byte one.
        QVERIFY2(e.centralFlags & 0x0800, qPrintable(e.name));
        QVERIFY2(e.localFlags & 0x0800, qPrintable(e.name));
        QCOMPARE(e.method, quint16(ZIP_CM_DEFLATE));
    }
    QCOMPARE(entryNamed(entries, QStringLiteral("plain.txt")).data, QByteArray(4000, 'a'));
    QCOMPARE(entryNamed(entries, QStringLiteral("信息.txt")).data, gbk(QStringLiteral("手机=\r\n")));
    QCOMPARE(entryNamed(entries, QStringLiteral("sub/说明 1.doc")).data, QByteArray("doc"));
}

// An empty folder still gives an archive, not an error.
void TestShareUpload::archiveOfEmptyFolder()
{
    const QString folder = m_files.filePath(QStringLiteral("empty/"));
    QVERIFY(QDir().mkpath(folder));
    const QString zipPath = folder + QStringLiteral("1000.zip");
    ShareUpload::createArchive(folder, zipPath);
    QFile file(zipPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 22 bytes is the end-of-central-directory record alone: no entries and no comment.
    QCOMPARE(bytes.size(), 22);
    QVERIFY(readArchive(bytes).isEmpty());
}

void TestShareUpload::uploadPostsOneFilePart()
{
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("收到"));
    const QString zipPath = m_files.filePath(QStringLiteral("5555.zip"));
    // The CRLF and "--" in the payload check that the upload's boundary cannot be confused with
    // file contents, since the part must come back byte for byte.
    const QByteArray archive("PK\x05\x06" + QByteArray(18, '\0') + QByteArray("\r\n--not a boundary\r\n"));
    QVERIFY(writeFile(zipPath, archive));

    // The answer is the server's body as text.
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
    // Exactly one part, named "file", carrying the zip's own file name and application/zip. Its
    // data equals the file on disk.
    QCOMPARE(parts.first().data, archive);
}

void TestShareUpload::shareSendsArchiveAndRemovesFolder_data()
{
    QTest::addColumn<bool>("withAttachments");
    QTest::addColumn<bool>("leftOver"); // a folder of an interrupted share is there
    QTest::newRow("no attachments") << false << false;
    QTest::newRow("attachments, one deleted, one named 信息.txt") << true << false;
    // A folder named formula_share from an interrupted share must be neither used, emptied nor
    // removed by a new share.
    QTest::newRow("an old share folder is no business of this one") << false << true;
}

void TestShareUpload::shareSendsArchiveAndRemovesFolder()
{
    QFETCH(bool, withAttachments);
    QFETCH(bool, leftOver);
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("感谢分享！"));
    // The trailing '/' makes writeFile create the folder itself when old.zip is written into it.
    const QString old = QDir(m_temp.path()).filePath(QStringLiteral("formula_share/"));
    if (leftOver)
        QVERIFY(writeFile(old + QStringLiteral("old.zip"), "old"));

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
        // The file is removed after creation, so the request names an attachment that no longer
        // exists. Only 公式.jpg is expected to reach the archive.
        QVERIFY(QFile::remove(vanished));
        request.attachments = {picture, vanished, ownInfo};
        expectedNames << QStringLiteral("公式.jpg");
    }

    // Every row gets the server's body back as the share's answer.
    QCOMPARE(ShareUpload::shareFormula(request), QStringLiteral("感谢分享！"));
    if (leftOver) {
        QCOMPARE(QDir(old).entryList(QDir::Files), QStringList{QStringLiteral("old.zip")});
        // The test removes the old folder itself, so the emptiness check that follows covers only
        // what this share left.
        QVERIFY(QDir(old).removeRecursively());
    }
    // The share folder is gone once the share has its answer.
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
        // Without an attachment named 信息.txt, the information file is built from the request:
        // empty 手机, memo, source, then the formula lines, each ending in CRLF.
        QCOMPARE(info, gbk(QStringLiteral("手机=\r\n留言=请收录\r\n出处=南京市暴雨强度公式（2014）\r\n0|12\r\n"
                                          "50001|江苏|南京|4369|1|0||1|1\r\n")));
    }
}

void TestShareUpload::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Any status and any body, empty included, come back as the answer text. An error status is
    // not turned into an exception.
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
    // Only the 302 row gets a Location header, pointing at a route that would answer "followed" if
    // the redirect were taken.
    if (status == 302)
        response.headers << LocalHttpServer::Header("Location", "/elsewhere");
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), response);
    m_server.setRoute("/elsewhere", LocalHttpServer::Response::text("followed"));

    ShareUpload::ShareRequest request;
    request.url = uploadUrl();
    QCOMPARE(ShareUpload::shareFormula(request), QString::fromUtf8(body));
    // No request reached /elsewhere, so the share returned the 302 body instead of following it.
    QCOMPARE(m_server.requests("/elsewhere").size(), 0);
    QVERIFY(entriesOf(m_temp.path()).isEmpty());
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
    // Listening on port 0 lets the system pick a free port. Closing the probe leaves that port
    // with no listener, so connecting to it is refused.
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
    // shareFormula must throw a StormError. Returning normally reaches QFAIL.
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
    // Even a failed share leaves nothing in the temporary folder.
    QVERIFY(entriesOf(m_temp.path()).isEmpty());
}

void TestShareUpload::plantedNamesAreLeftAlone_data()
{
    // What another user of the machine may have put in the shared temporary folder under
    // the name a share folder used to have.
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a folder of the user's") << "link";
    QTest::newRow("link to a folder, with a slash") << "link/";
    QTest::newRow("a file of that name") << "file";
    QTest::newRow("a folder of that name with files") << "folder";
}

void TestShareUpload::plantedNamesAreLeftAlone()
{
    QFETCH(QString, kind);
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("收到"));
    // A folder of the user's with work in it, which a share must never empty.
    QTemporaryDir victim(m_files.filePath(QStringLiteral("work-XXXXXX")));
    QVERIFY(victim.isValid());
    QVERIFY(writeFile(victim.filePath(QStringLiteral("设计说明.docx")), "my work"));
    QVERIFY(writeFile(victim.filePath(QStringLiteral("sub/计算书.txt")), "more work"));

    const QString planted = QDir(m_temp.path()).filePath(QStringLiteral("formula_share"));
    if (kind.startsWith(QLatin1String("link"))) {
        // The variant with a trailing slash makes the link's target a path that resolves through
        // to the folder itself.
        QVERIFY(QFile::link(kind == QLatin1String("link/") ? victim.path() + '/' : victim.path(), planted));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(planted, "someone else's"));
    } else {
        QVERIFY(writeFile(planted + QStringLiteral("/old.zip"), "someone else's"));
        QVERIFY(writeFile(planted + QStringLiteral("/信息.txt"), "someone else's info"));
    }
    // The listing taken before the share must equal the one taken after it.
    const QStringList before = entriesOf(m_temp.path());

    ShareUpload::ShareRequest request;
    request.memo = QStringLiteral("请收录");
    request.url = uploadUrl();
    QString answer;
    // A thrown error becomes the answer text. The answer comparison then fails with the message
    // shown, and the checks on the user's files still run.
    try {
        answer = ShareUpload::shareFormula(request);
    } catch (const StormError &e) {
        answer = QStringLiteral("出错：") + e.message();
    }

    QCOMPARE(contentOf(victim.filePath(QStringLiteral("设计说明.docx"))), QByteArray("my work"));
    QCOMPARE(contentOf(victim.filePath(QStringLiteral("sub/计算书.txt"))), QByteArray("more work"));
    // The planted name does not stop the share: it still uploads and returns the server's answer.
    QCOMPARE(answer, QStringLiteral("收到"));
    // What was planted is still there as it was, and the share left nothing of its own.
    QCOMPARE(entriesOf(m_temp.path()), before);
    if (kind.startsWith(QLatin1String("link")))
        QVERIFY(QFileInfo(planted).isSymLink());
    else if (kind == QLatin1String("file"))
        QCOMPARE(contentOf(planted), QByteArray("someone else's"));
    else
        QCOMPARE(entriesOf(planted), QStringList({"old.zip", "信息.txt"}));

    // Nothing of what was planted went into the archive.
    const QList<ZipEntry> entries =
        readArchive(LocalHttpServer::multipartParts(m_server.lastRequest(ShareUpload::uploadPath().toUtf8())).value(0).data);
    QCOMPARE(names(entries), QStringList{QStringLiteral("信息.txt")});
    // With no source set, the information file runs from 手机= straight to the memo, and nothing
    // planted replaced it.
    QVERIFY(entryNamed(entries, QStringLiteral("信息.txt")).data.startsWith(gbk(QStringLiteral("手机=\r\n留言=请收录"))));

    // The planted entry is removed so later tests start with an empty temporary folder.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(planted).removeRecursively());
    else
        QVERIFY(QFile::remove(planted));
}

void TestShareUpload::shareFolderIsPrivateAndFresh()
{
    // The server looks at the temporary folder while the share waits for its answer.
    struct Seen {
        QMutex lock;
        QStringList names;
        QList<QFile::Permissions> permissions;
    };
    // The handler stored in the server holds the shared_ptr, which keeps Seen alive for as long as
    // the handler may run. The mutex guards the lists between the handler and the test body.
    auto seen = std::make_shared<Seen>();
    const QString temp = m_temp.path();
    m_server.setHandler(ShareUpload::uploadPath().toUtf8(), [seen, temp](const LocalHttpServer::Request &) {
        const QMutexLocker guard(&seen->lock);
        // Runs while the share waits for its answer, so the folders listed are the ones present
        // during the upload.
        const QFileInfoList folders = QDir(temp).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &folder : folders) {
            seen->names << folder.fileName();
            seen->permissions << folder.permissions();
        }
        return LocalHttpServer::Response::text("ok");
    });

    ShareUpload::ShareRequest request;
    request.url = uploadUrl();
    QCOMPARE(ShareUpload::shareFormula(request), QStringLiteral("ok"));
    QCOMPARE(ShareUpload::shareFormula(request), QStringLiteral("ok"));
    QVERIFY(entriesOf(temp).isEmpty());

    const QMutexLocker guard(&seen->lock);
    // Two shares each had exactly one folder while uploading, and those folders had different
    // names.
    QCOMPARE(seen->names.size(), 2); // one folder during each share
    QVERIFY2(seen->names.at(0) != seen->names.at(1), qPrintable(seen->names.join(u' ')));
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (int i = 0; i < seen->names.size(); ++i) {
        const QString &name = seen->names.at(i);
        // 14 is the length of "formula_share-". At least 6 more characters must follow it, so the
        // name is not just the prefix.
        QVERIFY2(name.startsWith(QLatin1String("formula_share-")) && name.size() >= 14 + 6, qPrintable(name));
        // Nobody but the user may look into it or put anything there.
        QCOMPARE(seen->permissions.at(i) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), owner);
    }
}

void TestShareUpload::oversizedAttachmentsRefused_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("refused");
    // The limit is 20 × 1024 × 1024 = 20971520 bytes, and a file of exactly that size is still
    // accepted.
    const qint64 mb20 = qint64(20) * 1024 * 1024;
    QTest::newRow("exactly 20 MB") << QList<qint64>{mb20} << false;
    QTest::newRow("one byte over 20 MB") << QList<qint64>{mb20 + 1} << true;
    // Two files of 12 MiB are each under the limit but 24 MiB together, so the limit applies to
    // the sum.
    QTest::newRow("two of 12 MB") << QList<qint64>{12 * 1024 * 1024, 12 * 1024 * 1024} << true;
    // 2 × 1024 × 1024 × 1024 = 2147483648 is one more than the largest int, hence the qint64
    // arithmetic.
    QTest::newRow("a huge file") << QList<qint64>{qint64(2) * 1024 * 1024 * 1024} << true;
}

void TestShareUpload::oversizedAttachmentsRefused()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, refused);
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), LocalHttpServer::Response::text("收到"));
    QTemporaryDir files(m_files.filePath(QStringLiteral("big-XXXXXX")));
    QVERIFY(files.isValid());
    QStringList attachments;
    for (int i = 0; i < sizes.size(); ++i) {
        // Sparse files: the size counts, not the disk they take.
        const QString path = files.filePath(QStringLiteral("附件%1.bin").arg(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize makes a file of the full size without writing data, which keeps even the 2 GiB
        // row quick.
        QVERIFY(f.resize(sizes.at(i)));
        attachments << path;
    }
    ShareUpload::ShareRequest request;
    request.url = uploadUrl();
    request.attachments = attachments;
    // An accepted share posts once and cleans up as usual.
    if (!refused) {
        QCOMPARE(ShareUpload::shareFormula(request), QStringLiteral("收到"));
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(entriesOf(m_temp.path()).isEmpty());
        return;
    }
    try {
        ShareUpload::shareFormula(request);
        QFAIL("the share should have been refused");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("20 MB")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("附件")), qPrintable(e.message()));
    }
    // No request reached the server, so the size check happens before any upload. The temporary
    // folder is empty again.
    QCOMPARE(m_server.requests().size(), 0);
    QVERIFY(entriesOf(m_temp.path()).isEmpty());
}

void TestShareUpload::overlongAnswerIsCut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("fill"); // this many 'x' follow the body
    QTest::addColumn<bool>("declared"); // with a Content-Length
    // 64 × 1024 = 65536 bytes is the most of the answer that is kept.
    const qint64 limit = 64 * 1024;
    const QByteArray hao = QStringLiteral("好").toUtf8(); // three bytes
    QTest::newRow("exactly 64 KiB") << QByteArray(limit, 'a') << qint64(0) << true;
    QTest::newRow("one byte over") << QByteArray(limit + 1, 'a') << qint64(0) << true;
    // 21846 copies of a three-byte character make 65538 bytes. A cut at 65536 would split a
    // character, so 21845 characters (65535 bytes) should remain.
    QTest::newRow("cut inside a character") << hao.repeated(limit / 3 + 1) << qint64(0) << true;
    // 6 bytes of 感谢 plus 10 '!' plus 31457280 'x', sent with no Content-Length, so the length is
    // known only by reading.
    QTest::newRow("30 MB without Content-Length") << QByteArray("感谢").append(QByteArray(10, '!'))
                                                     << qint64(30) * 1024 * 1024 << false;
}

void TestShareUpload::overlongAnswerIsCut()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, fill);
    QFETCH(bool, declared);
    LocalHttpServer::Response response = LocalHttpServer::Response::text(body);
    response.fillSize = fill;
    response.contentLength = declared;
    m_server.setRoute(ShareUpload::uploadPath().toUtf8(), response);

    ShareUpload::ShareRequest request;
    request.url = uploadUrl();
    const QString answer = ShareUpload::shareFormula(request);
    const qint64 limit = 64 * 1024;
    const QByteArray whole = body + QByteArray(fill, 'x');
    // An answer within the limit, such as exactly 65536 bytes, must come back whole with no note.
    if (whole.size() <= limit) {
        QCOMPARE(answer, QString::fromUtf8(whole));
        return;
    }
    // The first 64 KiB at most, up to a character's start, then a note in Chinese.
    const qsizetype note = answer.lastIndexOf(QStringLiteral("（服务器的回复超过 64 KB"));
    QVERIFY2(note > 0, qPrintable(answer.right(80)));
    const QByteArray shown = answer.left(note).trimmed().toUtf8();
    QVERIFY(shown.size() <= limit);
    // A UTF-8 character is at most 4 bytes, so stepping back to a character start drops at most 3.
    // In the 好 row, 65535 bytes remain.
    QVERIFY(shown.size() > limit - 4);
    QVERIFY(whole.startsWith(shown));
    // No U+FFFD means no broken character was decoded at the cut.
    QVERIFY(!answer.contains(QChar::ReplacementCharacter));
    QVERIFY(entriesOf(m_temp.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestShareUpload)
#include "tst_share_upload.moc"
