// The figures of a large evaluation: 800 images of 100 fingers with every cross-finger pair
// (2800 genuine, 316800 impostor pairs), scores spread like the matcher's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "eval/evaluation_report.h"
#include "eval/report_json.h"

namespace {

// The grade runs through 1 to 5 along the fingers and impressions, so finger 3, impression 4 gets
// 1 + 7 % 5 = 3.
eval::EvaluationData large_set() {
    eval::EvaluationData d;
    constexpr int kFingers = 100, kImpressions = 8;
    for (int f = 0; f < kFingers; ++f)
        for (int i = 0; i < kImpressions; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d_%d.png", f, i);
            d.images.push_back({name, std::to_string(f), i});
            d.outcomes.push_back({"", 0, 40, 0, 1 + (f + i) % 5});
        }
    // A fixed seed repeats the same scores on each run with one standard library, so timings stay
    // comparable.
    std::mt19937 random(5);
    // The two ranges overlap from 1500 to 2500, so no threshold in there separates the kinds
    // fully.
    std::uniform_int_distribution<int> genuine(1500, 9999), impostor(0, 2500);
    for (const eval::ImagePair& p : eval::enumerate_pairs(d.images, true)) {
        auto& dist = p.kind == eval::PairKind::Genuine ? genuine : impostor;
        d.pairs.push_back({p.a, p.b, p.kind, 0, dist(random), 0, dist(random)});
    }
    return d;
}

// The tables are built before the loop, so only build_report is timed; the item rate counts pairs,
// 319600 per iteration.
void BM_BuildReport(benchmark::State& state) {
    const eval::EvaluationData d = large_set();
    for (auto _ : state) benchmark::DoNotOptimize(eval::build_report(d, "set", true, false));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.pairs.size()));
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond);

// One iteration times formatting and parsing together. The report is made once beforehand, while
// the target of the parse starts empty each time.
void BM_ReportJson(benchmark::State& state) {
    const eval::EvaluationReport r = eval::build_report(large_set(), "set", true, false);
    for (auto _ : state) {
        eval::EvaluationReport back;
        std::string error;
        benchmark::DoNotOptimize(eval::parse_report_json(eval::format_report_json(r), back, error));
    }
}
BENCHMARK(BM_ReportJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
