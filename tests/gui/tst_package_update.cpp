// The update command of a system install: the package manager brings the updates, so the
// command only says so; it asks the server nothing and touches no file. A portable folder
// keeps the online update.
#include "common/gui/Seam.h"
#include "update/gui/UnitUpdate.h"

#include "tests/common/LocalHttpServer.h"
#include "tests/common/UpdateTestPackage.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The same path serves as the server route, as the config's query URL and as the filter for
// request counts.
const QByteArray queryPath = "/zb_users/upload/nimbrel/update.php";

} // namespace

class TestPackageUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void updateCommand_data();
    void updateCommand();
    void layoutReachesConfig_data();
    void layoutReachesConfig();

private:
    UpdateConfig config(bool packageInstall) const;

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_program;
    // The layout variable as found at start; cleanup restores it after every test.
    QByteArray m_savedLayout;
    // Kept apart from the value, because an unset variable and an empty one are restored
    // differently.
    bool m_layoutWasSet = false;
};

void TestPackageUpdate::initTestCase()
{
    Seam::setTestMode(true);
    m_layoutWasSet = qEnvironmentVariableIsSet("STORMCALC_LAYOUT");
    m_savedLayout = qgetenv("STORMCALC_LAYOUT");
}

void TestPackageUpdate::init()
{
    Seam::clearRecords();
    // A new server for each test, so request counts start at zero.
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    // A newer version is on offer: a portable folder would show the update window.
    const QByteArray packageUrl = m_server->url(QStringLiteral("/files/update233.zip")).toEncoded();
    // The reply lines are separated by CRLF; the second line holds the package URL on this same
    // server.
    m_server->setRoute(queryPath, LocalHttpServer::Response::text("2.4\r\n" + packageUrl + "\r\n新增城市\r\n@@@@"));
    // An empty program folder; updateCommand ends by checking that it is still empty.
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid());
}

void TestPackageUpdate::cleanup()
{
    if (m_layoutWasSet)
        qputenv("STORMCALC_LAYOUT", m_savedLayout);
    else
        qunsetenv("STORMCALC_LAYOUT");
    m_server.reset();
    m_program.reset();
}

// Points every URL at the local server and puts the running executable inside the temporary
// folder. Processes are started through the seam, and endApplication does nothing, so the test
// process keeps running.
UpdateConfig TestPackageUpdate::config(bool packageInstall) const
{
    UpdateConfig c;
    c.queryUrl = m_server->url(QString::fromLatin1(queryPath));
    c.serverBase = m_server->baseUrl();
    c.publicKey = UpdateTestPackage::publicKeyPem();
    // Ends with '/' because the executable path is built by appending a name.
    c.programDir = m_program->path() + QLatin1Char('/');
    c.runningExecutable = c.programDir + QStringLiteral("stormcalc");
    c.readTimeoutMs = 10000;
    // No settling wait, so the test does not stall.
    c.settleMs = 0;
    c.starter = std::make_shared<SeamProcessStarter>();
    c.endApplication = [](QWidget *) {};
    c.packageInstall = packageInstall;
    return c;
}

void TestPackageUpdate::updateCommand_data()
{
    QTest::addColumn<bool>("packageInstall");
    QTest::newRow("system install") << true;
    QTest::newRow("portable folder") << false;
}

// A system install must give one information message and send no request at all. A portable folder
// must give no message, open the TFormUpdate dialog, and send exactly one query.
void TestPackageUpdate::updateCommand()
{
    QFETCH(bool, packageInstall);
    runOnlineUpdate(nullptr, config(packageInstall));
    if (packageInstall) {
        QCOMPARE(Seam::messages().size(), 1);
        QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
        QCOMPARE(Seam::lastMessage().text, packageManagerUpdateText());
        QVERIFY(Seam::lastMessage().text.contains(QStringLiteral("软件包管理器")));
        QVERIFY(Seam::dialogs().isEmpty());
        // requests() with no path counts every request, whatever its path.
        QCOMPARE(m_server->requests().size(), 0);
    } else {
        QVERIFY(Seam::messages().isEmpty());
        QCOMPARE(Seam::dialogs().size(), 1);
        QCOMPARE(Seam::dialogs().first().objectName, QStringLiteral("TFormUpdate"));
        QCOMPARE(m_server->requests(queryPath).size(), 1);
    }
    // Asking is all the command did: nothing was written into the program folder.
    QVERIFY(QDir(m_program->path()).isEmpty());
}

void TestPackageUpdate::layoutReachesConfig_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("packageInstall");
    QTest::newRow("package") << QByteArray("package") << true;
    QTest::newRow("portable") << QByteArray("portable") << false;
}

void TestPackageUpdate::layoutReachesConfig()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, packageInstall);
    qputenv("STORMCALC_LAYOUT", layout);
    // fromBuild reads STORMCALC_LAYOUT at the time of the call; "package" gives a package install.
    QCOMPARE(UpdateConfig::fromBuild().packageInstall, packageInstall);
}

QTEST_MAIN(TestPackageUpdate)
#include "tst_package_update.moc"
