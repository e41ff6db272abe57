// The install layout: a portable folder keeps the user's files beside the program, a system
// install keeps them in DataDir and takes over, once, the files an earlier portable copy left
// beside the program; the area pictures are looked up in the writable folder first.
#include "hydraulics/PipeCatalogue.h"
#include "book/AreaPictures.h"
#include "common/Paths.h"
#include "tests/common/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

const char *const touchedVariables[] = {"STORMCALC_PROGRAM_DIR", "STORMCALC_DATA_DIR", "STORMCALC_LAYOUT"};

const QString formulaFileName = QStringLiteral("自定义暴雨强度公式.txt");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QString withSlash(const QString &path)
{
    return Paths::withTrailingSeparator(path);
}

// The bytes of a user pipes file with one material of the given name, as the editor writes it.
QByteArray pipesFileWith(const QString &material)
{
    QTemporaryDir scratch;
    const QString file = scratch.filePath(UserPipesFileName());
    SavePipeMaterial(file, material, {QStringLiteral("300")}, {QStringLiteral("300")}, QStringLiteral("d"),
                     QStringLiteral("0.013"), QStringLiteral("钢管"));
    return readFile(file);
}

} // namespace

class TestPackageLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decision_data();
    void decision();
    void readOnlyFolderIsSystemInstall();
    void forcedLayout_data();
    void forcedLayout();
    void userFilesFollowLayout_data();
    void userFilesFollowLayout();
    void copiedOnceThenDataDirIsRead_data();
    void copiedOnceThenDataDirIsRead();
    void existingDataDirFileIsKept();
    void fileAppearingLaterIsCopied();
    void copyIsByteExact();
    void packageDataDir_data();
    void packageDataDir();
    void resDirsInOrder_data();
    void resDirsInOrder();
    void areaPictureWritableFolderFirst();
    void manualDirs();
    void cliReadsPipesFromDataDir();

private:
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program; // a program folder, ending in "/"
    QString m_data;    // DataDir, ending in "/"
};

void TestPackageLayout::initTestCase()
{
    for (const char *name : touchedVariables) {
        m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
        m_saved.insert(name, qgetenv(name));
    }
}

void TestPackageLayout::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_program = withSlash(m_root->filePath(QStringLiteral("程序")));
    m_data = withSlash(m_root->filePath(QStringLiteral("数据")));
    QVERIFY(QDir().mkpath(m_program));
    qputenv("STORMCALC_PROGRAM_DIR", m_program.toUtf8());
    qputenv("STORMCALC_DATA_DIR", m_data.toUtf8());
    qunsetenv("STORMCALC_LAYOUT");
}

void TestPackageLayout::cleanup()
{
    // A folder made read-only by a test must be writable again to be removed.
    QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_root.reset();
    for (const char *name : touchedVariables) {
        if (m_wasSet.value(name))
            qputenv(name, m_saved.value(name));
        else
            qunsetenv(name);
    }
}

void TestPackageLayout::decision_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<bool>("package");
    QTest::newRow("writable folder: portable") << QString() << false;
    QTest::newRow("/usr/bin: package") << "/usr/bin/" << true;
    QTest::newRow("/usr/local/bin: package") << "/usr/local/bin" << true;
    QTest::newRow("/usr itself") << "/usr" << true;
    // An unpacked package (dpkg-deb -x into a folder of one's own) is a portable folder.
    QTest::newRow("usr/bin inside a writable folder") << "unpacked/usr/bin" << false;
    QTest::newRow("missing folder") << "missing/bin" << true;
}

void TestPackageLayout::decision()
{
    QFETCH(QString, programDir);
    QFETCH(bool, package);
    QString dir = programDir;
    if (dir.isEmpty())
        dir = m_program;
    else if (!dir.startsWith(QLatin1Char('/')))
        dir = m_root->filePath(dir);
    if (dir.contains(QLatin1String("unpacked")))
        QVERIFY(QDir().mkpath(dir));
    QCOMPARE(Paths::isPackageInstall(dir), package);
    QCOMPARE(Paths::isPackageInstall(dir + QLatin1Char('/')), package);
}

void TestPackageLayout::readOnlyFolderIsSystemInstall()
{
    // A program folder that nobody may write, root included: the kernel refuses every write
    // into /proc/sys whatever the permission bits say (root passes over those), so the
    // folder test is shown for any user.
    const QString readOnly = QStringLiteral("/proc/sys/");
    QVERIFY(QFileInfo(readOnly).isDir());
    QVERIFY2(::access("/proc/sys", W_OK) != 0, "/proc/sys is writable here: no folder to show the test with");
    QVERIFY(!QFileInfo(readOnly).isWritable());
    qputenv("STORMCALC_PROGRAM_DIR", readOnly.toUtf8());
    QVERIFY(Paths::isPackageInstall(readOnly));
    QVERIFY(Paths::isPackageInstall());
    QCOMPARE(Paths::userFilesDir(), m_data);
    QCOMPARE(Paths::userFormulaFile(), m_data + formulaFileName);
    QCOMPARE(Paths::userPipesFile(), m_data + UserPipesFileName());

    // A folder without write permission bits: a system install for a user they hold back,
    // and a portable folder for root, who writes there all the same.
    QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                 | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const bool canWrite = ::access(QFile::encodeName(m_program).constData(), W_OK) == 0;
    QCOMPARE(Paths::isPackageInstall(m_program), !canWrite);
}

void TestPackageLayout::forcedLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<bool>("package");
    QTest::newRow("package on a writable folder") << "package" << QString() << true;
    QTest::newRow("letter case and blanks") << " Package " << QString() << true;
    QTest::newRow("portable under /usr") << "portable" << "/usr/bin/" << false;
    QTest::newRow("other value ignored, writable") << "system" << QString() << false;
    QTest::newRow("other value ignored, /usr") << "yes" << "/usr/bin/" << true;
    QTest::newRow("empty ignored") << "" << "/usr/bin/" << true;
}

void TestPackageLayout::forcedLayout()
{
    QFETCH(QString, layout);
    QFETCH(QString, programDir);
    QFETCH(bool, package);
    qputenv("STORMCALC_LAYOUT", layout.toUtf8());
    QCOMPARE(Paths::isPackageInstall(programDir.isEmpty() ? m_program : programDir), package);
}

void TestPackageLayout::userFilesFollowLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("inDataDir");
    QTest::newRow("portable folder") << QString() << false;
    QTest::newRow("system install") << "package" << true;
}

void TestPackageLayout::userFilesFollowLayout()
{
    QFETCH(QString, layout);
    QFETCH(bool, inDataDir);
    if (!layout.isEmpty())
        qputenv("STORMCALC_LAYOUT", layout.toUtf8());
    const QString folder = inDataDir ? m_data : m_program;
    QCOMPARE(Paths::isPackageInstall(), inDataDir);
    QCOMPARE(Paths::userFilesDir(), folder);
    QCOMPARE(Paths::userFormulaFile(), folder + formulaFileName);
    QCOMPARE(Paths::userPipesFile(), folder + UserPipesFileName());
    // Nothing beside the program, so nothing is copied or recorded.
    QVERIFY(!QFileInfo::exists(m_data + formulaFileName));
    QVERIFY(!QFileInfo::exists(Paths::copyMarkerFile(m_data + formulaFileName)));
}

void TestPackageLayout::copiedOnceThenDataDirIsRead_data()
{
    QTest::addColumn<bool>("pipes");
    QTest::newRow("user formulas file") << false;
    QTest::newRow("user pipes file") << true;
}

void TestPackageLayout::copiedOnceThenDataDirIsRead()
{
    QFETCH(bool, pipes);
    const QString name = pipes ? UserPipesFileName() : formulaFileName;
    const auto userFile = [pipes] { return pipes ? Paths::userPipesFile() : Paths::userFormulaFile(); };
    qputenv("STORMCALC_LAYOUT", "package");
    const QByteArray first = pipes ? pipesFileWith(QStringLiteral("甲管")) : QByteArray("50001\t旧的公式\r\n");
    writeFile(m_program + name, first);

    // The first look copies the file beside the program into DataDir and records the copy.
    QCOMPARE(userFile(), m_data + name);
    QCOMPARE(readFile(m_data + name), first);
    QVERIFY(QFileInfo::exists(Paths::copyMarkerFile(m_data + name)));
    QCOMPARE(readFile(m_program + name), first); // the original stays where it was

    // Later changes beside the program are not taken over: DataDir's file is the one in use.
    const QByteArray changed = pipes ? pipesFileWith(QStringLiteral("乙管")) : QByteArray("50002\t新的公式\r\n");
    writeFile(m_program + name, changed);
    QCOMPARE(userFile(), m_data + name);
    QCOMPARE(readFile(m_data + name), first);

    // Not even when the user deletes DataDir's file: the copy was made once.
    QVERIFY(QFile::remove(m_data + name));
    QCOMPARE(userFile(), m_data + name);
    QVERIFY(!QFileInfo::exists(m_data + name));
}

void TestPackageLayout::existingDataDirFileIsKept()
{
    qputenv("STORMCALC_LAYOUT", "package");
    writeFile(m_program + formulaFileName, "beside the program");
    writeFile(m_data + formulaFileName, "the user's own");
    QCOMPARE(Paths::userFormulaFile(), m_data + formulaFileName);
    QCOMPARE(readFile(m_data + formulaFileName), QByteArray("the user's own"));
    QVERIFY(!Paths::copyOnce(m_program + formulaFileName, m_data + formulaFileName));
    QCOMPARE(readFile(m_data + formulaFileName), QByteArray("the user's own"));
}

void TestPackageLayout::fileAppearingLaterIsCopied()
{
    qputenv("STORMCALC_LAYOUT", "package");
    QCOMPARE(Paths::userPipesFile(), m_data + UserPipesFileName());
    QVERIFY(!QFileInfo::exists(m_data + UserPipesFileName()));
    // No copy was made, so a file placed beside the program afterwards is still taken over.
    writeFile(m_program + UserPipesFileName(), pipesFileWith(QStringLiteral("丙管")));
    QCOMPARE(Paths::userPipesFile(), m_data + UserPipesFileName());
    QCOMPARE(readFile(m_data + UserPipesFileName()), pipesFileWith(QStringLiteral("丙管")));
}

void TestPackageLayout::copyIsByteExact()
{
    // GBK text with CR LF, a NUL and no final line end: copied as it is, into a folder that
    // does not exist yet.
    QByteArray bytes = QByteArray::fromHex("c9cfbaa3cad0") + "\r\n50001\t" + QByteArray(1, '\0') + "end";
    const QString source = m_root->filePath(QStringLiteral("a.txt"));
    const QString target = m_root->filePath(QStringLiteral("x/y/a.txt"));
    writeFile(source, bytes);
    QVERIFY(Paths::copyOnce(source, target));
    QCOMPARE(readFile(target), bytes);
    QVERIFY(!Paths::copyOnce(source, target));
    // A missing source copies nothing and records nothing.
    const QString other = m_root->filePath(QStringLiteral("x/b.txt"));
    QVERIFY(!Paths::copyOnce(m_root->filePath(QStringLiteral("missing.txt")), other));
    QVERIFY(!QFileInfo::exists(other));
    QVERIFY(!QFileInfo::exists(Paths::copyMarkerFile(other)));
    // A folder is no file to copy.
    QVERIFY(!Paths::copyOnce(m_program, other));
}

void TestPackageLayout::packageDataDir_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("dataDir");
    QTest::newRow("/usr/bin") << "/usr/bin/" << "/usr/share/stormcalc/";
    QTest::newRow("no final slash") << "/usr/local/bin" << "/usr/local/share/stormcalc/";
    QTest::newRow("unpacked root") << "/tmp/root/usr/bin/" << "/tmp/root/usr/share/stormcalc/";
}

void TestPackageLayout::packageDataDir()
{
    QFETCH(QString, programDir);
    QFETCH(QString, dataDir);
    QCOMPARE(Paths::packageDataDir(programDir), dataDir);
}

void TestPackageLayout::resDirsInOrder_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("inDataDir");
    QTest::newRow("portable folder") << QString() << false;
    QTest::newRow("system install") << "package" << true;
}

void TestPackageLayout::resDirsInOrder()
{
    QFETCH(QString, layout);
    QFETCH(bool, inDataDir);
    if (!layout.isEmpty())
        qputenv("STORMCALC_LAYOUT", layout.toUtf8());
    const QString program = withSlash(m_root->filePath(QStringLiteral("usr/bin")));
    QVERIFY(QDir().mkpath(program));
    qputenv("STORMCALC_PROGRAM_DIR", program.toUtf8());
    const QString packageRes = m_root->filePath(QStringLiteral("usr/share/stormcalc/res/"));
    QCOMPARE(Paths::resDirs(), QStringList({(inDataDir ? m_data : program) + QStringLiteral("res/"), packageRes}));
    QCOMPARE(Paths::resDirs(program), Paths::resDirs());
}

void TestPackageLayout::areaPictureWritableFolderFirst()
{
    qputenv("STORMCALC_LAYOUT", "package");
    const QString program = withSlash(m_root->filePath(QStringLiteral("usr/bin")));
    QVERIFY(QDir().mkpath(program));
    const QStringList dirs = Paths::resDirs(program);
    QCOMPARE(dirs.size(), 2);
    const QString userRes = dirs.at(0);
    const QString packageRes = dirs.at(1);

    // Only the package has pictures: they are found there.
    writeFile(packageRes + QStringLiteral("广东-广州.jpg"), "package jpg");
    writeFile(packageRes + QStringLiteral("重庆.jpg"), "package jpg");
    QCOMPARE(AreaPictures::findAreaPicture(dirs, QStringLiteral("广东"), QStringLiteral("广州")),
             packageRes + QStringLiteral("广东-广州.jpg"));

    // A picture of the user's own wins, even as .png against the package's .jpg.
    writeFile(userRes + QStringLiteral("广东-广州.png"), "user png");
    QCOMPARE(AreaPictures::findAreaPicture(dirs, QStringLiteral("广东"), QStringLiteral("广州")),
             userRes + QStringLiteral("广东-广州.png"));
    QCOMPARE(AreaPictures::findAreaPicture(dirs, QStringLiteral("重庆"), QStringLiteral("万州")),
             packageRes + QStringLiteral("重庆.jpg"));
    QCOMPARE(AreaPictures::findAreaPicture(dirs, QStringLiteral("四川"), QStringLiteral("成都")), QString());
    // Missing folders are passed over.
    QCOMPARE(AreaPictures::findAreaPicture(QStringList{m_root->filePath("none/"), packageRes}, QStringLiteral("重庆"),
                                           QStringLiteral("涪陵")),
             packageRes + QStringLiteral("重庆.jpg"));
}

void TestPackageLayout::manualDirs()
{
    qputenv("STORMCALC_LAYOUT", "package");
    QCOMPARE(Paths::manualDirs(), QStringList({m_program, Paths::packageDataDir(m_program)}));
}

void TestPackageLayout::cliReadsPipesFromDataDir()
{
    // The command-line program of a system install reads the user pipes file in DataDir after
    // taking over the one beside the program.
    writeFile(m_program + UserPipesFileName(), pipesFileWith(QStringLiteral("甲管")));
    const QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + m_program,
                          QStringLiteral("STORMCALC_DATA_DIR=") + m_data, QStringLiteral("STORMCALC_LAYOUT=package")};
    const CliResult first = runCli({QStringLiteral("materials")}, {}, env);
    QCOMPARE(first.err, QString());
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.out.contains(QStringLiteral("甲管\td\t钢管\t0.013\t300")), qPrintable(first.out));
    QCOMPARE(readFile(m_data + UserPipesFileName()), pipesFileWith(QStringLiteral("甲管")));

    writeFile(m_program + UserPipesFileName(), pipesFileWith(QStringLiteral("乙管")));
    const CliResult second = runCli({QStringLiteral("materials")}, {}, env);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.contains(QStringLiteral("甲管\t")), qPrintable(second.out));
    QVERIFY2(!second.out.contains(QStringLiteral("乙管")), qPrintable(second.out));

    // The same folder as a portable one reads the file beside the program.
    const CliResult portable = runCli({QStringLiteral("materials")}, {},
                                      {env.at(0), env.at(1), QStringLiteral("STORMCALC_LAYOUT=portable")});
    QCOMPARE(portable.exitCode, 0);
    QVERIFY2(portable.out.contains(QStringLiteral("乙管\t")), qPrintable(portable.out));
}

QTEST_GUILESS_MAIN(TestPackageLayout)
#include "tst_package_layout.moc"
