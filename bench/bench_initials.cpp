// First-letter keys: every key typed into the province or city box keys all names
// again, so GetInitials over a few hundred names must stay well below a frame.
#include "catalogue/Initials.h"
#include "catalogue/NameSort.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// About 400 city-like names: two or three Chinese characters from both GB2312 levels
// and a suffix, a few with brackets and Latin text, as in the catalogue.
const QStringList &cityNames()
{
    static const QStringList names = [] {
        QStringDecoder decoder("GBK");
        auto character = [&decoder](int index) {
            const int row = 0xB0 + (index * 7) % 72;  // 0xB0..0xF7, both levels
            const int cell = 0xA1 + (index * 13) % 89; // stays clear of the end of row 0xD7
            const char bytes[] = {char(row), char(cell)};
            return decoder.decode(QByteArrayView(bytes, 2));
        };
        const QString suffixes[] = {QStringLiteral("市"), QStringLiteral("县"), QStringLiteral("区"),
                                    QStringLiteral("(长历时)"), QStringLiteral("[新]"), QString()};
        QStringList list;
        for (int i = 0; i < 400; ++i) {
            QString name = character(3 * i) + character(3 * i + 1);
            if (i % 3 == 0)
                name += character(3 * i + 2);
            name += suffixes[i % 6];
            list.append(name);
        }
        return list;
    }();
    return names;
}

void BM_GetInitials400Names(benchmark::State &state)
{
    const QStringList &names = cityNames();
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(GetInitials(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_GetInitials400Names);

// Baseline: only the code-page conversion that GetInitials cannot avoid.
void BM_GbkEncode400Names(benchmark::State &state)
{
    const QStringList &names = cityNames();
    QStringEncoder encoder("GBK");
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(QByteArray(encoder.encode(name)));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_GbkEncode400Names);

// One typed key narrowing the list, as the city box does on each key.
void BM_TypedKeyNarrows400Names(benchmark::State &state)
{
    const QStringList &names = cityNames();
    for (auto _ : state) {
        const QString typed = GetInitials(QStringLiteral("nj").toUpper());
        int matches = 0;
        for (const QString &name : names)
            matches += GetInitials(name).startsWith(typed);
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_TypedKeyNarrows400Names);

void BM_SortedUniqueNames400(benchmark::State &state)
{
    QStringList names = cityNames();
    names += cityNames().mid(0, 100); // doubles, as catalogue and user formulas give
    for (auto _ : state)
        benchmark::DoNotOptimize(sortedUniqueNames(names));
}
BENCHMARK(BM_SortedUniqueNames400);

} // namespace
