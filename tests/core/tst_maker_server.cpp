// Every web address of the program is formed on the configured base address of the
// maker's server, keeping its scheme, host and port: a test server on the loopback with a
// plain http port reaches every address, and so does the shipped https host.
#include "common/MakerServer.h"
#include "editing/ShareUpload.h"

#include <QtTest>
#include <functional>

namespace {

using Address = std::function<QUrl(const QUrl &)>;

// The city list path as it must appear in fully encoded form. The test compares with
// QUrl::FullyEncoded, so these percent escapes must match, byte for byte, what cityListPage puts
// after the base.
const QString cityListPath = QStringLiteral("/%E6%94%B6%E9%9B%86%E7%9A%84%E5%85%A8%E5%9B%BD%E6%9C%80%E6%96%B0"
                                            "%E6%9A%B4%E9%9B%A8%E5%BC%BA%E5%BA%A6%E5%85%AC%E5%BC%8F%E5%88%97%E8%A1%A8.html");

// Pairs a row label with a call that forms one address from a base. The data function indexes this
// list and its list of paths in step, so a new address needs its expected path at the same
// position.
QList<std::pair<const char *, Address>> addresses()
{
    return {
        {"update query", [](const QUrl &b) { return MakerServer::updateQueryUrl(b); }},
        {"upload", [](const QUrl &b) { return MakerServer::uploadUrl(b); }},
        {"share upload", [](const QUrl &b) { return ShareUpload::uploadUrlFor(b.toString()); }},
        {"home page", [](const QUrl &b) { return MakerServer::homePage(b); }},
        {"city list", [](const QUrl &b) { return MakerServer::cityListPage(b); }},
        {"about", [](const QUrl &b) { return MakerServer::aboutLink(b); }},
    };
}

} // namespace

class TestMakerServer : public QObject {
    Q_OBJECT
private slots:
    void everyAddressKeepsSchemeHostAndPort_data();
    void everyAddressKeepsSchemeHostAndPort();
    void buildDefaultIsTheConfiguredBase();
};

void TestMakerServer::everyAddressKeepsSchemeHostAndPort_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("expected");

    // One expected path per entry of addresses(), in the same order. The share upload is expected
    // on the same path as the plain upload.
    const QStringList paths = {QStringLiteral("/zb_users/upload/nimbrel/update.php"),
                               QStringLiteral("/zb_users/upload/nimbrel/upload.php"),
                               QStringLiteral("/zb_users/upload/nimbrel/upload.php"),
                               QStringLiteral("/?from=4"),
                               cityListPath,
                               QStringLiteral("/")};
    const QList<std::pair<const char *, Address>> all = addresses();
    // The loopback base is given with and without a trailing slash. Both spellings must give the
    // same addresses, with no doubled slash after the port.
    for (const QString &base : {QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("http://127.0.0.1:8123/"),
                                QStringLiteral("https://www.nimbrel.example")}) {
        // One trailing slash is chopped before the path is appended. The two loopback spellings
        // therefore expect identical strings.
        QString plain = base;
        if (plain.endsWith(u'/'))
            plain.chop(1);
        // A data column holds the index, not the function. The test looks the function up again in
        // addresses() by that index.
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s %s", all[i].first, qPrintable(base)) << base << i << plain + paths[i];
    }
}

void TestMakerServer::everyAddressKeepsSchemeHostAndPort()
{
    QFETCH(QString, base);
    QFETCH(int, which);
    QFETCH(QString, expected);
    const QUrl url = addresses().at(which).second(QUrl(base));
    QVERIFY(url.isValid());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    // Scheme and port are also checked on their own. For the https base neither side gives a port,
    // so QUrl::port() is -1 on both.
    QCOMPARE(url.scheme(), QUrl(base).scheme());
    QCOMPARE(url.port(), QUrl(base).port());
}

void TestMakerServer::buildDefaultIsTheConfiguredBase()
{
    // Without a base the build's configured one is used, for every address alike.
    const QUrl base = MakerServer::base();
    QVERIFY(base.isValid());
    // The configured base text must not end in a slash.
    QVERIFY(!MakerServer::baseText().endsWith(u'/'));
    QCOMPARE(MakerServer::host(), base.host());
    QCOMPARE(MakerServer::updateQueryUrl(), MakerServer::updateQueryUrl(base));
    QCOMPARE(MakerServer::uploadUrl(), MakerServer::uploadUrl(base));
    // The share upload's default address must equal MakerServer's upload address on the same base.
    QCOMPARE(ShareUpload::defaultUploadUrl(), MakerServer::uploadUrl(base));
    QCOMPARE(MakerServer::homePage(), MakerServer::homePage(base));
    QCOMPARE(MakerServer::cityListPage(), MakerServer::cityListPage(base));
    QCOMPARE(MakerServer::aboutLink(), MakerServer::aboutLink(base));
}

QTEST_GUILESS_MAIN(TestMakerServer)
#include "tst_maker_server.moc"
