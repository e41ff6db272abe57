// The update's HTTP client against a real HTTP server on 127.0.0.1: the request it sends,
// answers, error statuses, redirects, time-outs, the size bound, progress and cancelling.
#include "common/StormError.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLogic.h"

#include "tests/common/LocalHttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Response = LocalHttpServer::Response;
// Registers Response with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// whole responses in the timeOuts and sizeBound rows.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// Runs f and returns the message of the StormError it throws, or an empty string when f returns
// normally; any other exception passes through. An empty result therefore means success, which
// sizeBound relies on for rows that may pass.
template <typename F>
QString errorOf(F f)
{
    try {
        f();
    } catch (const StormError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// Every slot runs against a fresh LocalHttpServer made in init and destroyed in cleanup, so routes
// and recorded requests never carry over from one test to the next.
class TestUpdateDownload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void getSendsTheDesignedRequest();
    void addressIsPercentEncoded();
    void errorStatuses_data();
    void errorStatuses();
    void redirectOnSameHost();
    void redirectToAnotherHostIsRefused();
    void endlessRedirects();
    void timeOuts_data();
    void timeOuts();
    void slowButSteadyAnswerArrives();
    void sizeBound_data();
    void sizeBound();
    void largeBodyIntoFileWithProgress();
    void cancelDuringTransfer();
    void noServer();
    void fullDiskIsSaidInChinese();

private:
    // Held through unique_ptr so that noServer can destroy the server in the middle of a test and
    // leave its port with no listener; cleanup's reset then has nothing left to do.
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestUpdateDownload::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    // A failed listen fails the current test here, before any url() or port() could be used.
    QVERIFY(m_server->listen());
}

void TestUpdateDownload::cleanup()
{
    m_server.reset();
}

void TestUpdateDownload::getSendsTheDesignedRequest()
{
    // The body holds CR LF pairs and is compared byte for byte, so the client must hand it over
    // untranslated.
    m_server->setRoute("/zb_users/upload/nimbrel/update.php", Response::text("2.4\r\nu\r\n@@@@"));
    UpdateDownload download;
    QList<qint64> begins;
    QList<qint64> works;
    // onWorkBegin is expected to be called once with the total, here the 12 bytes of the body;
    // onWork gets the running count, whose last value must equal the total.
    download.onWorkBegin = [&](qint64 n) { begins.append(n); };
    download.onWork = [&](qint64 n) { works.append(n); };
    // The connection exists only inside one get: isConnected is false both before the call and
    // after it returns.
    QVERIFY(!download.isConnected());

    // The second argument is the size bound in bytes; 1000 is far above the 12-byte body, so the
    // bound plays no part.
    const QByteArray body = download.get(m_server->url(QStringLiteral("/zb_users/upload/nimbrel/update.php")), 1000);
    QCOMPARE(body, QByteArray("2.4\r\nu\r\n@@@@"));
    QCOMPARE(begins, QList<qint64>{body.size()});
    QVERIFY(!works.isEmpty());
    QCOMPARE(works.last(), body.size());
    QVERIFY(!download.isConnected());

    // lastRequest gives the recorded request for that path; the checks pin the method, the target
    // exactly as sent and the two headers the client must send.
    const LocalHttpServer::Request request = m_server->lastRequest("/zb_users/upload/nimbrel/update.php");
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/zb_users/upload/nimbrel/update.php"));
    QCOMPARE(request.header("User-Agent"), QByteArray("PluvimarUpdate"));
    QCOMPARE(request.header("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
}

void TestUpdateDownload::addressIsPercentEncoded()
{
    // The route is the percent-encoded UTF-8 form of the name, with the space as %20; the server
    // matches the raw target, so a request sent unencoded would miss this route.
    m_server->setRoute("/%E5%8D%87%E7%BA%A7%20%E5%8C%85.zip", Response::bytes("zip"));
    UpdateDownload download;
    // The address is built from a raw string with Chinese characters and a space, checked against
    // the server's base address.
    const QUrl url = UpdateLogic::checkedServerUrl(m_server->baseUrl().toString() + QStringLiteral("/升级 包.zip"),
                                                   m_server->baseUrl());
    QCOMPARE(download.get(url, 100), QByteArray("zip"));
    // The last recorded target must be exactly the encoded form.
    QCOMPARE(m_server->requests().last().target, QByteArray("/%E5%8D%87%E7%BA%A7%20%E5%8C%85.zip"));
}

void TestUpdateDownload::errorStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // In Chinese with the address, never the server's English status line ("HTTP/1.1 404
    // Not Found"); {url} stands for the address asked for.
    QTest::newRow("404") << 404 << "服务器返回错误：404（未找到），地址：“{url}”";
    QTest::newRow("403") << 403 << "服务器返回错误：403（禁止访问），地址：“{url}”";
    QTest::newRow("500") << 500 << "服务器返回错误：500（服务器内部错误），地址：“{url}”";
    QTest::newRow("503") << 503 << "服务器返回错误：503（服务暂时不可用），地址：“{url}”";
    // 418 has no text of its own, so the message comes from its class of status; the row's name
    // says so.
    QTest::newRow("418, by its class") << 418 << "服务器返回错误：418（请求错误），地址：“{url}”";
}

void TestUpdateDownload::errorStatuses()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    // The error page body must appear nowhere in the message, which is built only from the status
    // and the address.
    m_server->setRoute("/x", Response::withStatus(status, "<html>error page</html>"));
    UpdateDownload download;
    const QUrl url = m_server->url(QStringLiteral("/x"));
    // QString(message) makes a copy, so replace leaves the fetched row data untouched; the address
    // is filled in as url.toString() gives it.
    QCOMPARE(errorOf([&] { download.get(url, 1000); }), QString(message).replace(QStringLiteral("{url}"), url.toString()));
}

void TestUpdateDownload::redirectOnSameHost()
{
    m_server->setRoute("/old.zip", Response::redirect("/new.zip"));
    m_server->setRoute("/new.zip", Response::bytes("new"));
    UpdateDownload download;
    QCOMPARE(download.get(m_server->url(QStringLiteral("/old.zip")), 100), QByteArray("new"));
    // Exactly one request reached the new path: the redirect is followed once and not repeated.
    QCOMPARE(m_server->requests("/new.zip").size(), 1);
}

void TestUpdateDownload::redirectToAnotherHostIsRefused()
{
    // "localhost" is another host name than "127.0.0.1", though the same machine.
    m_server->setRoute("/old.zip",
                       Response::redirect(QStringLiteral("http://localhost:%1/new.zip").arg(m_server->port()).toLatin1()));
    m_server->setRoute("/new.zip", Response::bytes("new"));
    UpdateDownload download;
    // Since localhost reaches this same server, a followed redirect would show up as a request to
    // /new.zip; zero requests prove the client refused before connecting.
    const QString message = errorOf([&] { download.get(m_server->url(QStringLiteral("/old.zip")), 100); });
    // Only the start is compared, because the rest of the message carries the port, which differs
    // from run to run.
    QVERIFY2(message.startsWith(QStringLiteral("服务器把请求转到了别的网站：http://localhost:")), qPrintable(message));
    QCOMPARE(m_server->requests("/new.zip").size(), 0);
}

void TestUpdateDownload::endlessRedirects()
{
    // The two paths point at each other, so only the redirect limit ends the chain.
    m_server->setRoute("/a", Response::redirect("/b"));
    m_server->setRoute("/b", Response::redirect("/a"));
    UpdateDownload download;
    const QString message = errorOf([&] { download.get(m_server->url(QStringLiteral("/a")), 100); });
    // The limit of 5 stated in the message must agree with UpdateDownload::maxRedirects.
    QCOMPARE(message, QStringLiteral("服务器转向的次数过多（超过5次）"));
    // The first request and five redirects.
    QCOMPARE(m_server->requests().size(), UpdateDownload::maxRedirects + 1);
}

void TestUpdateDownload::timeOuts_data()
{
    QTest::addColumn<Response>("response");
    // never() accepts the connection and sends nothing, so the timeout has to fire before any
    // header arrives.
    QTest::newRow("never answers") << Response::never();
    Response stall = Response::bytes(QByteArray(1000, 'a'));
    // Only the first 100 of the 1000 bytes are sent; the timeout must also apply between reads,
    // not just to the first byte.
    stall.stallAfterBytes = 100;
    QTest::newRow("stops in the middle of the body") << stall;
    Response late = Response::bytes("late");
    // 60000 ms is far past the 300 ms timeout, so the client must give up long before the answer
    // would come.
    late.delayMs = 60000;
    QTest::newRow("answers after a minute") << late;
}

void TestUpdateDownload::timeOuts()
{
    QFETCH(Response, response);
    m_server->setRoute("/slow", response);
    UpdateDownload download;
    // A 300 ms read timeout, which the message states as 0.3 seconds; the 10000-byte bound keeps
    // the size check out of play.
    download.setReadTimeout(300);
    QCOMPARE(errorOf([&] { download.get(m_server->url(QStringLiteral("/slow")), 10000); }),
             QStringLiteral("读取超时：服务器在0.3秒内没有回答"));
    // After a timeout the connection is closed, so the next get starts fresh.
    QVERIFY(!download.isConnected());
}

void TestUpdateDownload::slowButSteadyAnswerArrives()
{
    Response late = Response::bytes("late");
    // A 200 ms delay under a 5000 ms timeout must be waited out, not treated as a failure.
    late.delayMs = 200;
    m_server->setRoute("/late", late);
    UpdateDownload download;
    download.setReadTimeout(5000);
    QCOMPARE(download.get(m_server->url(QStringLiteral("/late")), 100), QByteArray("late"));
}

void TestUpdateDownload::sizeBound_data()
{
    QTest::addColumn<Response>("response");
    Response announced = Response::bytes({});
    // 5000 generated bytes announced in Content-Length, five times the 1000-byte bound sizeBound
    // passes.
    announced.fillSize = 5000;
    QTest::newRow("announced by Content-Length") << announced;
    Response unannounced = Response::bytes({});
    // 3 MiB, 3145728 bytes, sent without Content-Length, so the client can only stop by counting
    // what arrives.
    unannounced.fillSize = 3 * 1024 * 1024;
    unannounced.contentLength = false;
    QTest::newRow("without Content-Length") << unannounced;
    Response understated = Response::bytes({});
    understated.fillSize = 5000;
    // Content-Length announces 1000 bytes, exactly the bound, while 5000 bytes follow.
    understated.declaredLength = 1000;
    QTest::newRow("Content-Length too small") << understated;
}

void TestUpdateDownload::sizeBound()
{
    QFETCH(Response, response);
    m_server->setRoute("/huge", response);
    UpdateDownload download;
    QByteArray sink;
    // The body goes through the QIODevice overload into a QBuffer, so sink shows how many bytes
    // the client wrote before it stopped.
    QBuffer buffer(&sink);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    const QString message = errorOf([&] { download.get(m_server->url(QStringLiteral("/huge")), &buffer, 1000); });
    // A row with a declared length, here the understated one at 1000, may end either way: with
    // success or with the bound's message. In both cases no more than 1000 bytes may reach the
    // sink.
    if (response.declaredLength >= 0) {
        // The client trusts the length it was told and takes no more than that.
        QVERIFY(message.isEmpty() || message.startsWith(QStringLiteral("服务器发来的数据超过了")));
        QVERIFY(sink.size() <= 1000);
        return;
    }
    // The other rows must fail with the exact message naming the 1000-byte bound, and the sink
    // still holds at most that many bytes.
    QCOMPARE(message, QStringLiteral("服务器发来的数据超过了1000字节的上限"));
    QVERIFY(sink.size() <= 1000);
}

void TestUpdateDownload::largeBodyIntoFileWithProgress()
{
    // The server holds the body after its first 64 KB until the client has reported
    // progress once, so the progress comes in more than one step however the machine is loaded.
    Response big = Response::bytes("head");
    // The body is the four bytes "head" followed by 4 MiB of fill, which the last check shows to
    // be 'x'.
    big.fillSize = 4 * 1024 * 1024;
    big.stallAfterBytes = 64 * 1024;
    // With resumeOnRelease the held part follows only once releaseStalled is called, which onWork
    // does on every progress report.
    big.resumeOnRelease = true;
    m_server->setRoute("/big.zip", big);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("update.zip")));
    QVERIFY(file.open(QIODevice::WriteOnly));

    UpdateDownload download;
    qint64 expected = -1;
    QList<qint64> works;
    download.onWorkBegin = [&](qint64 n) { expected = n; };
    download.onWork = [&](qint64 n) {
        works.append(n);
        // Releasing from inside the callback ties the rest of the transfer to a progress report,
        // so at least one report comes before the remainder.
        m_server->releaseStalled();
    };
    // The bound used for real packages must admit this 4 MiB body.
    download.get(m_server->url(QStringLiteral("/big.zip")), &file, UpdateLogic::maxPackageBytes);
    file.close();

    // 4 bytes of "head" plus 4 MiB of fill: 4194308 bytes, which must match the announced total,
    // the file size and the last progress value.
    const qint64 size = 4 + 4 * 1024 * 1024;
    QCOMPARE(expected, size);
    QCOMPARE(QFileInfo(file.fileName()).size(), size);
    // More than one report, in non-decreasing order: progress counts up step by step to the total.
    QVERIFY(works.size() > 1);
    QCOMPARE(works.last(), size);
    QVERIFY(std::is_sorted(works.cbegin(), works.cend()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first 8 bytes are the head and then the fill, so nothing precedes the body in the file.
    QCOMPARE(file.read(8), QByteArray("headxxxx"));
}

void TestUpdateDownload::cancelDuringTransfer()
{
    // The server sends part of the body and then waits for ever; the first progress
    // event cancels, as the update window's "取消" does.
    Response stall = Response::bytes(QByteArray(200000, 'p'));
    // Only 1000 of the 200000 bytes come before the server stops; without the cancel, get would
    // wait until the read timeout.
    stall.stallAfterBytes = 1000;
    m_server->setRoute("/package.zip", stall);
    UpdateDownload download;
    // cancel is called from inside onWork while get is running; get must then throw with
    // cancelledMessage().
    download.onWork = [&](qint64) { download.cancel(); };
    QCOMPARE(errorOf([&] { download.get(m_server->url(QStringLiteral("/package.zip")), 1000000); }),
             UpdateDownload::cancelledMessage());
    // Cancelling closes the connection.
    QVERIFY(!download.isConnected());

    // The client is ready for the next request.
    download.onWork = nullptr;
    m_server->setRoute("/next", Response::text("next"));
    // A second get on the same object succeeds, so a cancel leaves no state behind that blocks
    // later requests.
    QCOMPARE(download.get(m_server->url(QStringLiteral("/next")), 100), QByteArray("next"));
    // Cancelling with nothing running does nothing.
    download.cancel();
}

void TestUpdateDownload::noServer()
{
    // The address is taken while the server still listens, so it names a real port that is about
    // to be closed.
    const QUrl url = m_server->url(QStringLiteral("/x"));
    m_server.reset(); // nobody listens on that port any more
    UpdateDownload download;
    // A refused connection must be reported as such, not as a 5000 ms timeout; the message names
    // the host and the port.
    download.setReadTimeout(5000);
    const QString message = errorOf([&] { download.get(url, 100); });
    // In Chinese, naming the server that did not answer.
    QCOMPARE(message, QStringLiteral("无法从服务器下载：服务器“%1:%2”拒绝连接").arg(url.host()).arg(url.port()));
}

// The body goes into a file on a full disk (/dev/full answers every write with ENOSPC):
// the message names the file and says why, in Chinese.
void TestUpdateDownload::fullDiskIsSaidInChinese()
{
    // /dev/full is a Linux device; elsewhere the test is skipped.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    Response big = Response::bytes("head");
    big.fillSize = 1024 * 1024;
    m_server->setRoute("/p.zip", big);
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered makes every write go straight to /dev/full, so the failure appears while the body
    // is being written, not at some later flush.
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    UpdateDownload download;
    // The 1 << 30 bound, 1 GiB, is far above the body, so only the failed write can end the
    // transfer.
    const QString message = errorOf([&] { download.get(m_server->url(QStringLiteral("/p.zip")), &full, 1 << 30); });
    QCOMPARE(message, QStringLiteral("无法写入文件：/dev/full（磁盘已满）"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
