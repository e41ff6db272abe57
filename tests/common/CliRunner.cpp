#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>

CliResult runCli(const QStringList &args, const QString &workDir, const QStringList &extraEnv)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnv) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(TestPaths::cliPath(), args);
    // The catalogue self-test walks every city: on a busy machine that takes minutes. The
    // wait stays below the test programs' own time limit; a run cut short gives exit code -1.
    const bool finished = p.waitForFinished(540000);
    CliResult r;
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
