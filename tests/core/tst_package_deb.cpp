// The Debian package that `make package` leaves in the build folder: unpacked into a folder
// of its own (dpkg-deb -x), it holds the programs, the menu entry, the icon, the manual and
// the res folder where the programs look for them, declares its dependencies, and its
// command-line program runs from there. Building the package takes long, so this test does
// not build it: without a package in the build folder it is skipped.
#include "common/Paths.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Collects one child process's result. exitCode stays -1 unless the process ended normally.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program with the given environment and waits up to 300000 ms (five minutes). Both
// output streams are decoded as UTF-8 once the wait is over.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(300000);
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The newest stormcalc_*.deb in the build folder (the folder above bin/), or empty.
QString findPackage()
{
    // The folder above the command-line program's folder. QDir::Time sorts newest first, so the
    // first match is the newest package.
    const QDir build(QFileInfo(TestPaths::cliPath()).absolutePath() + QStringLiteral("/.."));
    const QFileInfoList found = build.entryInfoList({QStringLiteral("stormcalc_*.deb")}, QDir::Files, QDir::Time);
    return found.isEmpty() ? QString() : found.first().absoluteFilePath();
}

} // namespace

class TestPackageDeb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void installedFiles_data();
    void installedFiles();
    void iconSizes_data();
    void iconSizes();
    void desktopEntry();
    void dependencies_data();
    void dependencies();
    void programFindsPackageDataFolder();
    void cliRunsFromUnpackedRoot();

private:
    // Path of the .deb under test; m_dpkgDeb is the tool that reads it.
    QString m_package;
    QString m_dpkgDeb;
    // Created only after both skips pass. It holds the unpacked tree for the whole test case and
    // removes it when the test object goes.
    std::unique_ptr<QTemporaryDir> m_root;

    // Resolves a path inside the unpacked tree, for example "usr/bin/stormcalc".
    QString rootPath(const QString &relative) const { return m_root->filePath(relative); }
};

// A QSKIP here skips every test function of the class. The package is unpacked only once, and all
// tests read the same tree.
void TestPackageDeb::initTestCase()
{
    m_dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (m_dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed: the Debian package cannot be unpacked here");
    m_package = findPackage();
    if (m_package.isEmpty())
        QSKIP("no stormcalc_*.deb in the build folder: run `make package` first to test the package");
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // dpkg-deb -x extracts the files into the folder without installing anything, so no root
    // rights are needed.
    const Run unpacked = run(m_dpkgDeb, {QStringLiteral("-x"), m_package, m_root->path()});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
    qInfo("testing %s", qPrintable(m_package));
}

void TestPackageDeb::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    // kind is "program", "file" or "folder". Files must be non-empty, and only programs may carry
    // the executable bit.
    QTest::addColumn<QString>("kind");
    QTest::newRow("desktop program") << "usr/bin/stormcalc" << "program";
    QTest::newRow("command-line program") << "usr/bin/stormcalc-cli" << "program";
    QTest::newRow("menu entry") << "usr/share/applications/stormcalc.desktop" << "file";
    QTest::newRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/stormcalc.svg" << "file";
    QTest::newRow("manual") << "usr/share/stormcalc/软件说明书.html" << "file";
    QTest::newRow("res folder") << "usr/share/stormcalc/res" << "folder";
}

void TestPackageDeb::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    const QFileInfo info(rootPath(path));
    QVERIFY2(info.exists(), qPrintable(path));
    if (kind == QLatin1String("folder")) {
        QVERIFY(info.isDir());
    } else {
        QVERIFY(info.isFile());
        QVERIFY(info.size() > 0);
        QCOMPARE(info.isExecutable(), kind == QLatin1String("program"));
    }
}

void TestPackageDeb::iconSizes_data()
{
    QTest::addColumn<int>("size");
    // addRow formats each row name, giving "16x16", "32x32" and so on.
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestPackageDeb::iconSizes()
{
    QFETCH(int, size);
    // arg fills both %1 markers, so 48 gives ".../hicolor/48x48/apps/stormcalc.png".
    const QString path = rootPath(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/stormcalc.png").arg(size));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
}

void TestPackageDeb::desktopEntry()
{
    QFile file(rootPath(QStringLiteral("usr/share/applications/stormcalc.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on '\n' alone means CR LF line ends would leave '\r' on each line and fail the
    // exact-line checks below.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    for (const QString &line : {QStringLiteral("Type=Application"), QStringLiteral("Name=澜禾最新暴雨强度公式"),
                                QStringLiteral("Name[zh_CN]=澜禾最新暴雨强度公式"), QStringLiteral("Exec=stormcalc"),
                                QStringLiteral("Icon=stormcalc"), QStringLiteral("Terminal=false")})
        QVERIFY2(lines.contains(line), qPrintable(line));
    const QStringList categories = lines.filter(QRegularExpression(QStringLiteral("^Categories=")));
    QCOMPARE(categories.size(), 1);
    // mid(11) drops "Categories=", which is 11 characters. SkipEmptyParts removes the empty piece
    // after a closing ';'.
    const QStringList kinds = categories.first().mid(11).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(kinds.contains(QStringLiteral("Science")));
    QVERIFY(kinds.contains(QStringLiteral("Engineering")));
    // The entry starts the program it names.
    QVERIFY(QFileInfo(rootPath(QStringLiteral("usr/bin/stormcalc"))).isExecutable());

    // The validator runs only where it is installed. Besides a zero exit, its standard output must
    // be empty, so any message it prints fails the test.
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validate.isEmpty()) {
        const Run checked = run(validate, {file.fileName()});
        QVERIFY2(checked.exitCode == 0 && checked.out.isEmpty(), qPrintable(checked.out + checked.err));
    }
}

void TestPackageDeb::dependencies_data()
{
    // Package names as Debian 12 has them; the libraries come from dpkg-shlibdeps.
    QTest::addColumn<QString>("dependency");
    QTest::newRow("Qt widgets") << "libqt6widgets6";
    QTest::newRow("Qt GUI (with the platform and picture plugins)") << "libqt6gui6";
    QTest::newRow("Qt network") << "libqt6network6";
    QTest::newRow("Qt print support") << "libqt6printsupport6";
    QTest::newRow("SQLCipher") << "libsqlcipher0";
    QTest::newRow("libzip") << "libzip4";
    QTest::newRow("OpenSSL") << "libssl3";
    QTest::newRow("Chinese fonts") << "fonts-noto-cjk";
    QTest::newRow("Qt's Chinese translations") << "qt6-translations-l10n";
}

void TestPackageDeb::dependencies()
{
    QFETCH(QString, dependency);
    // dpkg-deb -f prints the value of the package's Depends field.
    const Run field = run(m_dpkgDeb, {QStringLiteral("-f"), m_package, QStringLiteral("Depends")});
    QCOMPARE(field.exitCode, 0);
    QStringList names;
    // Commas separate the dependencies and '|' separates alternatives. Each name is cut at the
    // first blank, dropping "(>= …)", and at ':', dropping an architecture qualifier. So " libssl3
    // (>= 3.0.0)" becomes "libssl3".
    for (const QString &alternatives : field.out.trimmed().split(QLatin1Char(','))) {
        for (const QString &one : alternatives.split(QLatin1Char('|')))
            names << one.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
    }
    // A name counts even when it appears only as one alternative.
    QVERIFY2(names.contains(dependency), qPrintable(field.out));
}

void TestPackageDeb::programFindsPackageDataFolder()
{
    // Where the program looks for the manual and the pictures is where the package puts them.
    const QString bin = rootPath(QStringLiteral("usr/bin/"));
    const QString data = Paths::packageDataDir(bin);
    // Both sides go through canonicalFilePath, so differently spelled paths to the same folder
    // compare equal.
    QCOMPARE(QFileInfo(data).canonicalFilePath(), QFileInfo(rootPath(QStringLiteral("usr/share/stormcalc"))).canonicalFilePath());
    QVERIFY(Paths::resDirs(bin).contains(data + QStringLiteral("res/")));
    QVERIFY(QFileInfo(data + QStringLiteral("res")).isDir());
    QVERIFY(!QDir(data).entryList({QStringLiteral("软件说明书*")}, QDir::Files).isEmpty());
}

void TestPackageDeb::cliRunsFromUnpackedRoot()
{
    // A fresh folder for STORMCALC_DATA_DIR receives whatever the program writes as user data.
    // Removing the other two variables makes the program find its own folder and choose its layout
    // by itself.
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("STORMCALC_PROGRAM_DIR"));
    env.remove(QStringLiteral("STORMCALC_LAYOUT"));
    env.insert(QStringLiteral("STORMCALC_DATA_DIR"), data.path());
    // "provinces" is expected to print one province per line.
    const Run unpacked = run(rootPath(QStringLiteral("usr/bin/stormcalc-cli")), {QStringLiteral("provinces")}, env);
    QCOMPARE(unpacked.err, QString());
    QCOMPARE(unpacked.exitCode, 0);
    // The built-in catalogue travels inside the program: its provinces are listed, and the
    // first one has cities.
    const QStringList provinces = unpacked.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!provinces.isEmpty(), qPrintable(unpacked.out));
    // Asks for the cities of the first listed province, checking that the built-in catalogue is
    // complete, not just present.
    const Run cities = run(rootPath(QStringLiteral("usr/bin/stormcalc-cli")), {QStringLiteral("cities"), provinces.first()}, env);
    QCOMPARE(cities.err, QString());
    QCOMPARE(cities.exitCode, 0);
    QVERIFY2(!cities.out.trimmed().isEmpty(), qPrintable(provinces.first()));
    // Nothing was written beside the unpacked program.
    QCOMPARE(QDir(rootPath(QStringLiteral("usr/bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("stormcalc"), QStringLiteral("stormcalc-cli")}));
}

// Creates a core application with no GUI one.
QTEST_GUILESS_MAIN(TestPackageDeb)
#include "tst_package_deb.moc"
