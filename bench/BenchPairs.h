#pragma once
// Each figure of the speed table beside the baseline it is compared with. A benchmark
// registers its pair with STORM_BENCH_PAIR; the table prints the ratio and the target.
#include <string>
#include <vector>

struct BenchPair {
    std::string figure;   // benchmark name
    std::string baseline; // benchmark name of the baseline ("" when the figure stands alone)
    std::string target;   // the target, as text ("≤ 50×", "< 100 ms")
};

std::vector<BenchPair> &benchPairs();

struct BenchPairRegistration {
    BenchPairRegistration(std::string figure, std::string baseline, std::string target)
    {
        benchPairs().push_back({std::move(figure), std::move(baseline), std::move(target)});
    }
};

#define STORM_BENCH_CONCAT2(a, b) a##b
#define STORM_BENCH_CONCAT(a, b) STORM_BENCH_CONCAT2(a, b)
#define STORM_BENCH_PAIR(figure, baseline, target) \
    static const BenchPairRegistration STORM_BENCH_CONCAT(stormBenchPair_, __LINE__)(figure, baseline, target)
