// Comparisons per second of TemplateMatcher::Compare on one core, for realistic pairs: a
// second capture of the same finger (shifted, rotated, 20 % lost, a few spurious) and two
// independent fingers, at 40 and 80 minutiae.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "match/template_matcher.h"
#include "match/testing/synthetic_templates.h"

namespace {

using match::testing::distort;
using match::testing::make_record;
using match::testing::random_distortion;
using match::testing::random_minutiae;
using tmpl::FingerTemplate;

constexpr int kPairsPerSet = 32;

struct PairSet {
    std::vector<FingerTemplate> a, b;
};

PairSet make_pairs(bool genuine, int minutiae) {
    std::mt19937 rng(genuine ? 1000u + static_cast<unsigned>(minutiae) : 2000u + static_cast<unsigned>(minutiae));
    PairSet set;
    for (int k = 0; k < kPairsPerSet; ++k) {
        const auto base = random_minutiae(rng, minutiae);
        set.a.push_back(make_record(base));
        if (genuine) {
            set.b.push_back(make_record(distort(rng, base, random_distortion(rng))));
        } else {
            set.b.push_back(make_record(random_minutiae(rng, minutiae)));
        }
    }
    return set;
}

void compare_pairs(benchmark::State& state, bool genuine) {
    const int minutiae = static_cast<int>(state.range(0));
    const PairSet set = make_pairs(genuine, minutiae);
    match::TemplateMatcher::Init();
    std::size_t k = 0;
    std::int64_t score_sum = 0;
    for (auto _ : state) {
        std::int32_t score = 0, paired = 0;
        match::TemplateMatcher::Compare(set.a[k].data(), set.b[k].data(), &score, &paired, nullptr);
        score_sum += score;
        benchmark::DoNotOptimize(score_sum);
        k = (k + 1) % set.a.size();
    }
    state.counters["comparisons_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["mean_score"] = static_cast<double>(score_sum) / static_cast<double>(state.iterations());
}

void BM_CompareGenuine(benchmark::State& state) { compare_pairs(state, true); }
void BM_CompareImpostor(benchmark::State& state) { compare_pairs(state, false); }

BENCHMARK(BM_CompareGenuine)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareImpostor)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
