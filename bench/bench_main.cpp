// stormbench: the speed figures of the hot paths, each beside its baseline, in one table.
#include "bench/BenchPairs.h"
#include "common/CpuState.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <map>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>

std::vector<BenchPair> &benchPairs()
{
    static std::vector<BenchPair> pairs;
    return pairs;
}

namespace {

// Collects every run and prints one table at the end: figure, time, baseline, its time,
// the ratio and the target.
class PairTableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context &) override { return true; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            // Real time per iteration in nanoseconds; repetitions are gathered and their
            // median is shown.
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? std::string() : "/" + r.run_name.args);
            if (!m_samples.count(name))
                m_order.push_back(name);
            m_samples[name].push_back(r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9);
        }
    }

    void Finalize() override
    {
        for (auto &[name, samples] : m_samples) {
            std::sort(samples.begin(), samples.end());
            const size_t n = samples.size();
            m_times[name] = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
        }
        std::printf("%-44s %14s  %-36s %14s %10s  %s\n", "figure", "time", "baseline", "time", "ratio", "target");
        std::map<std::string, bool> shown;
        for (const BenchPair &p : benchPairs()) {
            const auto f = m_times.find(p.figure);
            if (f == m_times.end())
                continue;
            shown[p.figure] = true;
            const auto b = m_times.find(p.baseline);
            if (b == m_times.end()) {
                std::printf("%-44s %14s  %-36s %14s %10s  %s\n", p.figure.c_str(), human(f->second).c_str(), "-", "-", "-",
                            p.target.c_str());
                continue;
            }
            shown[p.baseline] = true;
            std::printf("%-44s %14s  %-36s %14s %9.1fx  %s\n", p.figure.c_str(), human(f->second).c_str(),
                        p.baseline.c_str(), human(b->second).c_str(), f->second / b->second, p.target.c_str());
        }
        for (const std::string &name : m_order) {
            if (!shown.count(name)) {
                std::printf("%-44s %14s\n", name.c_str(), human(m_times[name]).c_str());
                shown[name] = true;
            }
        }
        std::fflush(stdout);
    }

private:
    static std::string human(double ns)
    {
        char buf[64];
        if (ns < 1e3)
            std::snprintf(buf, sizeof buf, "%.1f ns", ns);
        else if (ns < 1e6)
            std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
        else if (ns < 1e9)
            std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
        else
            std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
        return buf;
    }

    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, double> m_times;
    std::vector<std::string> m_order;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CpuState::clearUpperVectorState();
    if (argc > 1 && std::string(argv[1]) == "--empty-window-probe") {
        // The baseline of the start-up figure: an empty window that ends at its first paint.
        struct Empty : QMainWindow {
            void paintEvent(QPaintEvent *e) override
            {
                QMainWindow::paintEvent(e);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        } window;
        window.resize(466, 623);
        window.show();
        return app.exec();
    }
    benchmark::Initialize(&argc, argv);
    bool plain = false;
    for (int i = 1; i < argc; ++i)
        plain = plain || std::string(argv[i]) == "--plain";
    if (plain) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        PairTableReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
