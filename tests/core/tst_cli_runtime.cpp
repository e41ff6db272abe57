// The command line's stand-in for a session's runtime folder (Qt wants one): a folder of
// its own under a name nobody can know beforehand, readable by the user only, gone when
// the program ends. A folder of a fixed name in the shared temporary folder could be made
// first by someone else, or be a link that sends the program into another folder.
#include "tests/common/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class TestCliRuntime : public QObject {
    Q_OBJECT
private slots:
    void runtimeFolderIsPrivateAndUnguessable();
};

void TestCliRuntime::runtimeFolderIsPrivateAndUnguessable()
{
    // The shared temporary folder, where someone has put a link under the name of the old
    // fixed runtime folder, pointing at a folder of theirs (or ours) that everybody may read.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString tmp = root.filePath(QStringLiteral("tmp"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(tmp));
    QVERIFY(QDir().mkpath(elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    for (const QString &name : {QStringLiteral("runtime-stormcalc-%1").arg(::getuid()),
                                QStringLiteral("runtime-stormcalc-%1").arg(::geteuid())})
        QFile::link(elsewhere, tmp + u'/' + name);
    const QStringList before = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);

    const CliResult result = runCli({QStringLiteral("--help")}, {},
                                    {QStringLiteral("XDG_RUNTIME_DIR="), QStringLiteral("TMPDIR=") + tmp});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));

    // The planted folder was neither used nor changed, and nothing of the run is left.
    QCOMPARE(modeOf(elsewhere), 0755);
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden), before);
}

QTEST_GUILESS_MAIN(TestCliRuntime)
#include "tst_cli_runtime.moc"
