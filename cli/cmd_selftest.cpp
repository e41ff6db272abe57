// selftest: every formula of every city over a sweep of P and t, as the hidden
// "全部测试" button of the main window runs it.
#include "calc/SelfTest.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "common/TextFile.h"

#include <QElapsedTimer>
#include <QTime>

// Runs the self test over the engine, writes the memo to --out (testResult.txt by default) and
// prints the totals. The exit status is 1 if any error occurred.
static int runSelftest(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--out")});
    const QString outFile = a.value(QStringLiteral("--out"), QStringLiteral("testResult.txt"));
    CliEngine cli;
    StormEngine &engine = cli.engine();

    QElapsedTimer timer;
    timer.start();
    // Each time run calls back, the file is rewritten with the memo passed to it. The final memo
    // is written once run returns.
    const SelfTest::Totals totals = SelfTest::run(engine, [&](const QStringList &memo) { TextFile::writeNew(outFile, memo); });
    TextFile::writeNew(outFile, totals.memo);
    const qint64 count = totals.count;
    const qint64 errors = totals.errors;
    const qint64 refusals = totals.refusals;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The elapsed time is shown as hh:mm:ss, so a run longer than 24 hours wraps around.
    const QString elapsed = QTime(0, 0).addMSecs(static_cast<int>(ms)).toString(QStringLiteral("hh:mm:ss"));
    // The average milliseconds per calculation are shown with four decimals, or 0 when nothing
    // ran.
    out << QStringLiteral("总用时：%1 个数:%2个 单个耗时：%3毫秒")
               .arg(elapsed)
               .arg(count)
               .arg(count ? ms / static_cast<double>(count) : 0.0, 0, 'f', 4)
        << "\n";
    out << QStringLiteral("计算次数：%1").arg(count) << "\n";
    out << QStringLiteral("错误：%1").arg(errors) << "\n";
    out << QStringLiteral("按设计拒绝：%1").arg(refusals) << "\n";
    // Refusals by design do not fail the run; only errors do.
    return errors == 0 ? 0 : 1;
}

STORM_CLI_COMMAND(QStringLiteral("selftest"), QStringLiteral("selftest [--out 文件]"), runSelftest);
