// A clone of the project builds and passes its tests on its own: no build file, script or
// test reads a folder beside the clone. Every data file a test needs lives in tests/data.
// The one exception is the optional tools folder beside it (an engine that some tests run
// when it is there and skip, saying why, when it is not).
#include "tests/common/TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestSelfContained : public QObject
{
    Q_OBJECT
private slots:
    void noFileReachesBesideTheClone_data();
    void noFileReachesBesideTheClone();
    void patternFindsAReferenceBesideTheClone();
};

namespace {

// A path that climbs out of the source folder into a sibling folder named "shared".
const QRegularExpression &besideTheClone()
{
    static const QRegularExpression re(QStringLiteral(R"((\.\./|SOURCE_DIR\}/\.\./)+sh)") + QStringLiteral("ared\\b(?!/tools/)"));
    return re;
}

bool isBuildOrSourceFile(const QString &name)
{
    static const QStringList endings{QStringLiteral(".cpp"), QStringLiteral(".h"),     QStringLiteral(".cmake"),
                                     QStringLiteral(".sh"),  QStringLiteral(".py"),    QStringLiteral(".in")};
    if (name == QLatin1String("CMakeLists.txt") || name == QLatin1String("Makefile") || name == QLatin1String("run"))
        return true;
    for (const QString &e : endings)
        if (name.endsWith(e))
            return true;
    return false;
}

} // namespace

void TestSelfContained::noFileReachesBesideTheClone_data()
{
    QTest::addColumn<QString>("path");
    const QString root = TestPaths::sourceDir();
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(QLatin1String(".git/")) || relative.startsWith(QLatin1String("build")))
            continue;
        if (!isBuildOrSourceFile(it.fileName()))
            continue;
        QTest::newRow(qPrintable(relative)) << path;
        ++files;
    }
    QVERIFY2(files > 0, "no source file found");
}

void TestSelfContained::noFileReachesBesideTheClone()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch m = besideTheClone().match(text);
    if (m.hasMatch()) {
        const int line = int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        QFAIL(qPrintable(QStringLiteral("%1:%2 reads a folder beside the clone").arg(path).arg(line)));
    }
}

// The pattern itself finds the forms a build file or test would use.
void TestSelfContained::patternFindsAReferenceBesideTheClone()
{
    const QString up = QStringLiteral("../");
    const QString name = QStringLiteral("sh") + QStringLiteral("ared");
    QVERIFY(besideTheClone().match(up + name + QStringLiteral("/data/x.csv")).hasMatch());
    QVERIFY(besideTheClone().match(QStringLiteral("${CMAKE_SOURCE_DIR}/") + up + name + QStringLiteral("/data")).hasMatch());
    QVERIFY(!besideTheClone().match(up + name + QStringLiteral("/tools/engine/build.sh")).hasMatch());
    QVERIFY(!besideTheClone().match(QStringLiteral("std::") + name + QStringLiteral("_ptr")).hasMatch());
    QVERIFY(!besideTheClone().match(QStringLiteral("xl/") + name + QStringLiteral("Strings.xml")).hasMatch());
}

QTEST_GUILESS_MAIN(TestSelfContained)
#include "tst_self_contained.moc"
