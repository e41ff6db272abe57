// The main window as a user meets it: a key release in an input to the updated book,
// against a bare QLineEdit; start-up to the first book, against an empty Qt window's
// start-up to its first paint (whole processes, median of several runs).
#include "bench/BenchPairs.h"
#include "common/gui/Seam.h"
#include "shell/gui/UnitStormCalc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// A window over the built-in catalogue with its own program and data folders.
struct Window {
    // The folder is declared before the window, so the window is destroyed first and the folder it
    // was pointed at is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<TFormStormCalc> window;
    Window()
    {
        // Both variables are set before the window is constructed, so they are already in place
        // when it starts; they stay set for the rest of the process.
        qputenv("STORMCALC_PROGRAM_DIR", dir.filePath(QStringLiteral("prog")).toLocal8Bit());
        qputenv("STORMCALC_DATA_DIR", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("prog")));
        Seam::setTestMode(true);
        window = std::make_unique<TFormStormCalc>();
        window->show();
        QElapsedTimer t;
        t.start();
        // Events are pumped in 10 ms slices until started() reports true or 20 s have passed; on a
        // timeout the constructor still returns and the benchmark runs on whatever the window has
        // reached.
        while (!window->started() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// Each call removes the last character and types a zero, so "500" becomes "50" and then "500"
// again; every iteration starts from the same text and times one full edit, including the events
// the keys queued.
void typeInto(QLineEdit *edit)
{
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_0);
    QCoreApplication::processEvents();
}

} // namespace

static void BM_KeyRelease_Book(benchmark::State &state)
{
    Window w;
    QLineEdit *edit = w.window->findChild<QLineEdit *>(QStringLiteral("EditFlowArea"));
    // "500" is the text that typeInto restores on each iteration.
    edit->setText(QStringLiteral("500"));
    for (auto _ : state)
        typeInto(edit);
    // After the loop the result memo is read: an empty memo labels the run "no book", so a time
    // measured without any book being built can be told apart.
    state.SetLabel(w.window->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Result"))->toPlainText().isEmpty() ? "no book" : "book");
}
BENCHMARK(BM_KeyRelease_Book)->Unit(benchmark::kMicrosecond);

static void BM_KeyRelease_BareLineEdit(benchmark::State &state)
{
    // The same keystrokes on a lone QLineEdit give the baseline that the STORM_BENCH_PAIR ratio at
    // the end of the file compares against.
    QLineEdit edit;
    edit.setText(QStringLiteral("500"));
    edit.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        typeInto(&edit);
}
BENCHMARK(BM_KeyRelease_BareLineEdit)->Unit(benchmark::kMicrosecond);

namespace {

// Each iteration times one whole child process, from start to exit, on the offscreen platform;
// both folders point at one temporary folder that is kept across iterations. An empty probeVar
// adds no variable. A run that passes 60 s or exits non-zero is marked as an error and ends the
// loop.
void runProcess(benchmark::State &state, const QString &program, const QStringList &args, const QByteArray &probeVar)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("STORMCALC_PROGRAM_DIR"), dir.path());
        env.insert(QStringLiteral("STORMCALC_DATA_DIR"), dir.path());
        if (!probeVar.isEmpty())
            env.insert(QString::fromLatin1(probeVar), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("the program did not end cleanly");
            break;
        }
    }
}

QString sibling(const QString &name)
{
    // The path of a file in the same folder as the running benchmark executable.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace

static void BM_Startup_FirstBook(benchmark::State &state)
{
    runProcess(state, sibling(QStringLiteral("stormcalc")), {}, "STORMCALC_STARTUP_PROBE");
}
// One iteration per repetition makes each of the five repetitions a single process run, timed in
// real time because the work happens in another process; the single runs are reported beside the
// aggregates, median included.
BENCHMARK(BM_Startup_FirstBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false);

static void BM_Startup_EmptyWindow(benchmark::State &state)
{
    // Starts this benchmark executable again with --empty-window-probe, with no probe variable.
    runProcess(state, QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-window-probe")}, {});
}
BENCHMARK(BM_Startup_EmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false);

STORM_BENCH_PAIR("BM_KeyRelease_Book", "BM_KeyRelease_BareLineEdit", "≤ 5× a bare QLineEdit");
STORM_BENCH_PAIR("BM_Startup_FirstBook", "BM_Startup_EmptyWindow", "≤ 1.5× an empty window");
