/*
 * Checks the path helpers in Paths by pointing STORMCALC_PROGRAM_DIR, STORMCALC_DATA_DIR, TMPDIR
 * or XDG_DATA_HOME at a temporary folder, calling one helper and comparing the returned string or
 * the files it leaves on disk. initTestCase records each of those variables once, and cleanup runs
 * after every test to put them back or unset them, so no test sees another test's settings.
 * Data-driven tests pair a name_data slot that lists rows with a slot that reads each row through
 * QFETCH. Each file or folder a test creates lives inside a QTemporaryDir, which deletes it when
 * the test returns.
 */
#include "common/Paths.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The variables a test changes, restored after each test.
const char *const touchedVariables[] = {"STORMCALC_PROGRAM_DIR", "STORMCALC_DATA_DIR", "TMPDIR", "XDG_DATA_HOME"};

// qputenv takes bytes, so the value is encoded in the local 8-bit encoding; this is how paths with
// Chinese characters reach the environment.
void setVariable(const char *name, const QString &value)
{
    qputenv(name, value.toLocal8Bit());
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void dataDirFrom_data();
    void dataDirFrom();
    void programDirIsExecutableFolder();
    void programDirOverride_data();
    void programDirOverride();
    void userFormulaFileInProgramDir();
    void dataDirOverrideIsCreated();
    void dataDirUnderAppData();
    void settingsFileInDataDir();
    void tempFilesAreUniqueAndEmpty();
    void tempFileFailsWithoutTempFolder();
    void tempDirsAreUnique();
    void removeHelpers_data();
    void removeHelpers();
    void removeDirNeverFollowsALink_data();
    void removeDirNeverFollowsALink();
    void withTrailingSeparator_data();
    void withTrailingSeparator();

private:
    // Saved values alone are not enough, because qgetenv returns an empty array both for an unset
    // variable and for one set to empty; m_wasSet tells cleanup which of the two to restore.
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
};

void TestPaths::initTestCase()
{
    // This runs once, before any test touches the environment, so the saved values are the ones
    // the test run started with.
    for (const char *name : touchedVariables) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
        m_saved.insert(name, qgetenv(name));
    }
}

void TestPaths::cleanup()
{
    for (const char *name : touchedVariables) {
        // A variable that was set, even to an empty value, is set again; only a variable that was
        // absent at the start is removed.
        if (m_wasSet.value(name))
            qputenv(name, m_saved.value(name));
        else
            qunsetenv(name);
    }
}

// The rows show how dataDirFrom builds its result: appData, one separator only if appData lacks
// one at its end, then quellmar and Nimbrel, each followed by the separator. For example, "D:\\"
// gives "D:\\quellmar\\Nimbrel\\".
void TestPaths::dataDirFrom_data()
{
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("dataDir");
    QTest::newRow("windows, no final separator")
        << "C:\\Users\\张三\\AppData\\Roaming" << "\\" << "C:\\Users\\张三\\AppData\\Roaming\\quellmar\\Nimbrel\\";
    QTest::newRow("windows, final separator not doubled")
        << "C:\\Users\\张三\\AppData\\Roaming\\" << "\\" << "C:\\Users\\张三\\AppData\\Roaming\\quellmar\\Nimbrel\\";
    QTest::newRow("windows, drive root") << "D:\\" << "\\" << "D:\\quellmar\\Nimbrel\\";
    QTest::newRow("slash, no final separator") << "/home/u/.local/share" << "/" << "/home/u/.local/share/quellmar/Nimbrel/";
    QTest::newRow("slash, final separator not doubled")
        << "/home/u/.local/share/" << "/" << "/home/u/.local/share/quellmar/Nimbrel/";
    QTest::newRow("slash, root") << "/" << "/" << "/quellmar/Nimbrel/";
    // Only the given separator counts as one.
    QTest::newRow("other separator at the end") << "C:\\data/" << "\\" << "C:\\data/\\quellmar\\Nimbrel\\";
}

void TestPaths::dataDirFrom()
{
    QFETCH(QString, appData);
    QFETCH(QString, separator);
    QFETCH(QString, dataDir);
    QCOMPARE(Paths::dataDirFrom(appData, separator), dataDir);
}

void TestPaths::programDirIsExecutableFolder()
{
    // With the override gone, programDir falls back to the executable's own folder plus a final
    // slash.
    qunsetenv("STORMCALC_PROGRAM_DIR");
    QCOMPARE(Paths::programDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // Appending the executable's file name to programDir must name an existing file, which holds
    // only if the returned folder ends in exactly one separator.
    QVERIFY(QFileInfo::exists(Paths::programDir() + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestPaths::programDirOverride_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("programDir");
    QTest::newRow("without final slash") << "/opt/雨水" << "/opt/雨水/";
    QTest::newRow("with final slash") << "/opt/雨水/" << "/opt/雨水/";
    // An empty value acts as if the variable were unset, so the expected folder is the
    // executable's.
    QTest::newRow("empty means unset") << "" << QCoreApplication::applicationDirPath() + "/";
}

void TestPaths::programDirOverride()
{
    QFETCH(QString, value);
    QFETCH(QString, programDir);
    setVariable("STORMCALC_PROGRAM_DIR", value);
    QCOMPARE(Paths::programDir(), programDir);
}

void TestPaths::userFormulaFileInProgramDir()
{
    // A writable program folder is a portable one (the system install: tst_package_layout).
    QTemporaryDir program;
    setVariable("STORMCALC_PROGRAM_DIR", program.path());
    // The formula file name is joined directly to programDir, so the override decides where the
    // file is looked for.
    QCOMPARE(Paths::userFormulaFile(), program.path() + QStringLiteral("/自定义暴雨强度公式.txt"));
}

void TestPaths::dataDirOverrideIsCreated()
{
    QTemporaryDir root;
    // Neither a nor b exists yet; dataDir has to create the whole chain.
    const QString wanted = root.filePath(QStringLiteral("a/b/数据"));
    setVariable("STORMCALC_DATA_DIR", wanted);
    QCOMPARE(Paths::dataDir(), wanted + "/");
    QVERIFY(QFileInfo(wanted).isDir());
    // A second call finds the folder in place.
    QCOMPARE(Paths::dataDir(), wanted + "/");
}

void TestPaths::dataDirUnderAppData()
{
    // Without the data override, dataDir is derived from appDataPath, which this test steers
    // through XDG_DATA_HOME.
    qunsetenv("STORMCALC_DATA_DIR");
    QTemporaryDir root;
    const QString appData = root.filePath("xdg");
    setVariable("XDG_DATA_HOME", appData);
    QCOMPARE(Paths::appDataPath(), appData);
    QCOMPARE(Paths::dataDir(), appData + "/quellmar/Nimbrel/");
    // dataDir creates the quellmar/Nimbrel folders under the application data folder, as well as
    // returning the path.
    QVERIFY(QFileInfo(appData + "/quellmar/Nimbrel").isDir());
}

void TestPaths::settingsFileInDataDir()
{
    QTemporaryDir root;
    setVariable("STORMCALC_DATA_DIR", root.path());
    QCOMPARE(Paths::settingsFile(), root.path() + "/options.ini");
}

void TestPaths::tempFilesAreUniqueAndEmpty()
{
    QTemporaryDir temp;
    setVariable("TMPDIR", temp.path());
    // A name is "tmp", then one or more uppercase hex digits, then ".tmp".
    const QRegularExpression name(QStringLiteral("^tmp[0-9A-F]+\\.tmp$"));

    QSet<QString> seen;
    // Twenty calls in a row must each create a new empty file in TMPDIR; a name clash would show
    // up as a repeated path in seen.
    for (int i = 0; i < 20; ++i) {
        const QString path = Paths::createTempFile();
        const QFileInfo info(path);
        // Both sides go through QDir::absolutePath so that the comparison is not upset by how
        // TMPDIR was written.
        QCOMPARE(info.absolutePath(), QDir(temp.path()).absolutePath());
        QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
        QVERIFY(info.isFile());
        QCOMPARE(info.size(), 0);
        QVERIFY(!seen.contains(path));
        seen.insert(path);
    }
    // Once every returned file is removed the folder is empty, which shows that createTempFile
    // leaves nothing else behind.
    for (const QString &path : seen)
        QVERIFY(Paths::removeFile(path));
    QVERIFY(QDir(temp.path()).isEmpty());
}

void TestPaths::tempFileFailsWithoutTempFolder()
{
    QTemporaryDir temp;
    // TMPDIR names a folder that does not exist, so both helpers must throw StormError instead of
    // returning a path.
    setVariable("TMPDIR", temp.filePath("missing"));
    QVERIFY_THROWS_EXCEPTION(StormError, Paths::createTempFile());
    QVERIFY_THROWS_EXCEPTION(StormError, Paths::createTempDir());
    // A second call catches the error so that the start of its message can be checked.
    try {
        Paths::createTempFile();
    } catch (const StormError &error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("无法创建临时文件：")), qPrintable(error.message()));
    }
}

void TestPaths::tempDirsAreUnique()
{
    QTemporaryDir temp;
    setVariable("TMPDIR", temp.path());
    // Folder names follow the file pattern without the ".tmp" ending.
    const QRegularExpression name(QStringLiteral("^tmp[0-9A-F]+$"));
    const QString first = Paths::createTempDir();
    const QString second = Paths::createTempDir();
    QVERIFY(first != second);
    for (const QString &dir : {first, second}) {
        QVERIFY(dir.endsWith('/'));
        // Each returned path ends in '/', so the slash is chopped off to get the folder itself for
        // QFileInfo.
        const QFileInfo info(dir.chopped(1));
        QVERIFY(info.isDir());
        QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
        QVERIFY(QDir(dir).isEmpty());
        // Nobody but the user may look into it or put anything there.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Each row gives the target, whether removeDir (true) or removeFile is used, and the expected
// result. A missing target counts as removed, and a helper called on the wrong kind of entry
// returns false.
void TestPaths::removeHelpers_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<bool>("removed");
    QTest::newRow("file") << "file.tmp" << false << true;
    QTest::newRow("missing file") << "nothing.tmp" << false << true;
    QTest::newRow("folder is not a file") << "folder" << false << false;
    QTest::newRow("folder with content") << "folder" << true << true;
    QTest::newRow("missing folder") << "nothing" << true << true;
    QTest::newRow("file is not a folder") << "file.tmp" << true << false;
}

void TestPaths::removeHelpers()
{
    QFETCH(QString, relative);
    QFETCH(bool, asFolder);
    QFETCH(bool, removed);

    // Every row builds the same fresh tree, file.tmp and folder/sub/x.txt, so the "folder with
    // content" row proves that removal is recursive.
    QTemporaryDir root;
    QFile file(root.filePath("file.tmp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(root.path()).mkpath("folder/sub"));
    QFile inner(root.filePath("folder/sub/x.txt"));
    QVERIFY(inner.open(QIODevice::WriteOnly));
    inner.close();

    const QString path = root.filePath(relative);
    const bool existed = QFileInfo::exists(path);
    QCOMPARE(asFolder ? Paths::removeDir(path) : Paths::removeFile(path), removed);
    // The path may remain only if it existed and removal reported failure; for "missing file",
    // existed is false, so it must stay absent.
    QCOMPARE(QFileInfo::exists(path), existed && !removed);
}

void TestPaths::removeDirNeverFollowsALink_data()
{
    // The rows write the link's path with no slash, one slash or two slashes; a path with a
    // trailing slash would otherwise resolve through the link to its target.
    QTest::addColumn<QString>("suffix"); // how the link's path is written
    QTest::addColumn<bool>("isLink");
    QTest::newRow("link") << "" << true;
    QTest::newRow("link with a slash") << "/" << true;
    QTest::newRow("link with two slashes") << "//" << true;
    QTest::newRow("folder with a slash") << "/" << false;
}

void TestPaths::removeDirNeverFollowsALink()
{
    QFETCH(QString, suffix);
    QFETCH(bool, isLink);
    QTemporaryDir root;
    QTemporaryDir work; // a folder of the user's that the link points at
    QFile kept(work.filePath("kept.txt"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString place = root.filePath("place");
    if (isLink) {
        // QFile::link makes place a symbolic link to work, which holds kept.txt.
        QVERIFY(QFile::link(work.path(), place));
    } else {
        QVERIFY(QDir().mkpath(place + "/sub"));
    }

    const bool removed = Paths::removeDir(place + suffix);
    if (isLink) {
        // Not a folder of its own: nothing is deleted, in the link's target least of all.
        QVERIFY(!removed);
        QVERIFY(QFileInfo(place).isSymLink());
        QVERIFY(QFileInfo::exists(work.filePath("kept.txt")));
    } else {
        QVERIFY(removed);
        // A real folder written with a trailing slash is removed together with its sub folder.
        QVERIFY(!QFileInfo::exists(place));
    }
}

void TestPaths::withTrailingSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("result");
    // The separator is added only when the path does not already end with it.
    QTest::newRow("appended") << "/a/b" << "/" << "/a/b/";
    QTest::newRow("kept") << "/a/b/" << "/" << "/a/b/";
    QTest::newRow("backslash") << "C:\\a" << "\\" << "C:\\a\\";
}

void TestPaths::withTrailingSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, separator);
    QFETCH(QString, result);
    QCOMPARE(Paths::withTrailingSeparator(path, separator), result);
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
