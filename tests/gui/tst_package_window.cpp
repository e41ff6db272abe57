// The main window in both install layouts: where it reads and writes the user's files, that
// a system install takes over the files an earlier portable copy left beside the program,
// and that the help menu finds the manual in the package's data folder.
#include "tests/gui/MainWindowFixture.h"

#include "common/Paths.h"

class TestPackageWindow : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userFilesFollowLayout_data();
    void userFilesFollowLayout();
    void manualFromPackageDataFolder_data();
    void manualFromPackageDataFolder();

private:
    QByteArray m_savedLayout;
    bool m_layoutWasSet = false;
};

void TestPackageWindow::initTestCase()
{
    setUpCatalogues();
    m_layoutWasSet = qEnvironmentVariableIsSet("STORMCALC_LAYOUT");
    m_savedLayout = qgetenv("STORMCALC_LAYOUT");
}

void TestPackageWindow::init()
{
    setUpFolders();
}

void TestPackageWindow::cleanup()
{
    tearDown();
    if (m_layoutWasSet)
        qputenv("STORMCALC_LAYOUT", m_savedLayout);
    else
        qunsetenv("STORMCALC_LAYOUT");
}

void TestPackageWindow::userFilesFollowLayout_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("inDataDir");
    QTest::newRow("portable folder") << QByteArray("portable") << false;
    QTest::newRow("system install") << QByteArray("package") << true;
}

void TestPackageWindow::userFilesFollowLayout()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, inDataDir);
    qputenv("STORMCALC_LAYOUT", layout);
    // A pipes file an earlier portable copy left beside the program, with a material of its own.
    const QString beside = m_programDir->filePath(UserPipesFileName());
    SavePipeMaterial(beside, QStringLiteral("旧管"), {QStringLiteral("300")}, {QStringLiteral("300")}, QStringLiteral("d"),
                     QStringLiteral("0.013"), QStringLiteral("钢管"));
    start();

    const QString folder = Paths::withTrailingSeparator(inDataDir ? m_dataDir->path() : m_programDir->path());
    QCOMPARE(w->UserFormulaFile, folder + QStringLiteral("自定义暴雨强度公式.txt"));
    QCOMPARE(w->engine().userFormulaFile(), w->UserFormulaFile);
    QCOMPARE(w->engine().userPipesFile(), folder + UserPipesFileName());
    // Either way the material is offered: read beside the program, or from its copy in DataDir.
    QVERIFY(items(child<QComboBox>(w, "cbb_Pipe")).contains(QStringLiteral("旧管")));
    QCOMPARE(QFileInfo::exists(m_dataDir->filePath(UserPipesFileName())), inDataDir);

    // What the pipe editor saves goes into that folder; the file beside the program stays as it was
    // in a system install.
    QFile original(beside);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    SavePipeMaterial(w->engine().userPipesFile(), QStringLiteral("新管"), {QStringLiteral("400")}, {QStringLiteral("400")},
                     QStringLiteral("d"), QStringLiteral("0.014"), QStringLiteral("塑料管"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll() == before, inDataDir);
}

void TestPackageWindow::manualFromPackageDataFolder_data()
{
    QTest::addColumn<bool>("besideProgramToo");
    QTest::newRow("only in the package's data folder") << false;
    QTest::newRow("beside the program first") << true;
}

void TestPackageWindow::manualFromPackageDataFolder()
{
    QFETCH(bool, besideProgramToo);
    qputenv("STORMCALC_LAYOUT", "package");
    // An installed tree: <root>/usr/bin with <root>/usr/share/stormcalc beside it.
    const QString bin = m_programDir->filePath(QStringLiteral("usr/bin/"));
    const QString share = m_programDir->filePath(QStringLiteral("usr/share/stormcalc/"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share));
    qputenv("STORMCALC_PROGRAM_DIR", bin.toUtf8());
    const QString packaged = share + QStringLiteral("软件说明书.html");
    const QString local = bin + QStringLiteral("软件说明书.pdf");
    for (const QString &path : besideProgramToo ? QStringList{packaged, local} : QStringList{packaged}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    start();
    child<QAction>(w, "Menu_help1")->trigger();
    QVERIFY(Seam::messages().isEmpty());
    QCOMPARE(Seam::openedUrls().size(), 1);
    QCOMPARE(Seam::openedUrls().first(), QUrl::fromLocalFile(besideProgramToo ? local : packaged));
}

QTEST_MAIN(TestPackageWindow)
#include "tst_package_window.moc"
