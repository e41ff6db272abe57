// Replays every saved fuzz input - the seed corpora (fuzz/corpus/<target>/) and the inputs
// that once made a target fail (fuzz/regressions/<target>/) - through the same target
// bodies that run under libFuzzer, compiled normally. A regression input must pass here for
// good; in the sanitizer build of `make test` these runs are checked for memory faults and
// undefined behaviour as well.
#include "fuzz/targets/FuzzTargets.h"

#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void everyTargetHasSeeds_data();
    void everyTargetHasSeeds();
    void replay_data();
    void replay();
};

namespace {

// Every path below starts from the STORM_FUZZ_DIR macro, fixed at compile time, so the inputs are
// found wherever the build points, whatever the working directory.
QString fuzzDir() { return QStringLiteral(STORM_FUZZ_DIR); }

// Returns the full paths of the files in folder, sorted by name so the row order stays the same
// from run to run; a folder that does not exist gives an empty list.
QStringList inputsOf(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Hidden files are listed so that this check sees them: dot-files and .md notes that sit
        // beside the inputs are never replayed.
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".md")))
            continue;
        paths.append(dir.filePath(name));
    }
    return paths;
}

} // namespace

void TestFuzzRegressions::everyTargetHasSeeds_data()
{
    QTest::addColumn<QString>("target");
    for (const StormFuzzTarget &target : stormFuzzTargets())
        QTest::newRow(target.name) << QString::fromLatin1(target.name);
}

void TestFuzzRegressions::everyTargetHasSeeds()
{
    QFETCH(QString, target);
    // A target without at least one seed file and a .dict file of its own name fails here, naming
    // the folder.
    QVERIFY2(!inputsOf(fuzzDir() + QStringLiteral("/corpus/") + target).isEmpty(),
             qPrintable(QStringLiteral("fuzz/corpus/%1 has no seed").arg(target)));
    QVERIFY(QFileInfo::exists(fuzzDir() + QStringLiteral("/dict/") + target + QStringLiteral(".dict")));
}

// Each row carries the target's index into stormFuzzTargets() rather than the target, and replay()
// looks it up again, so both calls must list the targets in the same order.
void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    const std::vector<StormFuzzTarget> &targets = stormFuzzTargets();
    for (int t = 0; t < int(targets.size()); ++t) {
        for (const char *kind : {"corpus", "regressions"}) {
            const QString folder = QStringLiteral("%1/%2/%3").arg(fuzzDir(), QLatin1String(kind), QLatin1String(targets[t].name));
            for (const QString &path : inputsOf(folder)) {
                // The row tag kind/target/file names the failing input directly in the test
                // output.
                const QString row = QStringLiteral("%1/%2/%3").arg(QLatin1String(kind), QLatin1String(targets[t].name),
                                                                   QFileInfo(path).fileName());
                QTest::newRow(qPrintable(row)) << t << path;
            }
        }
    }
}

// A run passes only if the target returns 0 and throws nothing; each caught exception becomes a
// failure that starts with the input's path, and an exception of any other type is left to Qt
// Test.
void TestFuzzRegressions::replay()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray input = file.readAll();
    const StormFuzzTarget &t = stormFuzzTargets()[size_t(target)];
    try {
        // The bytes are handed over unchanged, in the same pointer and length form a fuzzer passes
        // them.
        QCOMPARE(t.run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())), 0);
    } catch (const StormFuzzFinding &finding) {
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(finding.what()))));
    } catch (const StormError &error) {
        QFAIL(qPrintable(QStringLiteral("%1: StormError escaped the target: %2").arg(path, error.message())));
    } catch (const std::exception &error) {
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(error.what()))));
    }
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
