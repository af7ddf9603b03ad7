// Comparisons per second of TemplateMatcher::Compare on one core, for realistic pairs: a
// second capture of the same finger (shifted, rotated, 20 % lost, a few spurious) and two
// independent fingers, at 40 and 80 minutiae; and the real prints of ../shared/data, every
// pair of different fingers compared one way.
//   taskset -c 2 build/bench/template_matcher_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "extract/extractor_session.h"
#include "match/prepared_template.h"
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

using PairList = std::vector<std::pair<std::size_t, std::size_t>>;

// Times compare(p, q) over the pairs in turn, round and round; compare returns the score.
template <typename Compare>
void time_comparisons(benchmark::State& state, const PairList& pairs, Compare compare) {
    match::TemplateMatcher::Init();
    std::size_t k = 0;
    std::int64_t score_sum = 0;
    for (auto _ : state) {
        const auto [p, q] = pairs[k];
        score_sum += compare(p, q);
        benchmark::DoNotOptimize(score_sum);
        k = (k + 1) % pairs.size();
    }
    state.counters["comparisons_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["mean_score"] = static_cast<double>(score_sum) / static_cast<double>(state.iterations());
    state.SetLabel(match::TemplateMatcher::VectorTarget());
}

// A of pair k with B of pair k.
PairList same_index_pairs(std::size_t count) {
    PairList pairs;
    for (std::size_t k = 0; k < count; ++k) pairs.emplace_back(k, k);
    return pairs;
}

std::int32_t compare_records(const FingerTemplate& a, const FingerTemplate& b) {
    std::int32_t score = 0, paired = 0;
    match::TemplateMatcher::Compare(a.data(), b.data(), &score, &paired, nullptr);
    return score;
}

void compare_pairs(benchmark::State& state, bool genuine) {
    const PairSet set = make_pairs(genuine, static_cast<int>(state.range(0)));
    time_comparisons(state, same_index_pairs(set.a.size()), [&](std::size_t p, std::size_t q) {
        return compare_records(set.a[p], set.b[q]);
    });
}

// The 80 prints (fingers 101..110, impressions 1..8), extracted once per process; a print that
// cannot be read leaves the set empty.
constexpr int kFingers = 10;
constexpr int kImpressions = 8;
constexpr int kImageSide = 600;

std::vector<FingerTemplate> load_real_templates() {
    extract::ExtractorSession session;
    session.Init(kImageSide, kImageSide, 500, 400);
    std::vector<FingerTemplate> out;
    for (int f = 0; f < kFingers; ++f) {
        for (int i = 1; i <= kImpressions; ++i) {
            const std::string path = std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" +
                                     std::to_string(101 + f) + "_" + std::to_string(i) +
                                     ".600.raw";
            std::ifstream in(path, std::ios::binary);
            std::vector<std::uint8_t> image(kImageSide * kImageSide);
            if (!in.read(reinterpret_cast<char*>(image.data()),
                         static_cast<std::streamsize>(image.size())))
                return {};
            FingerTemplate record{};
            std::int32_t length = 0;
            session.Extract(image, record, length, 0);
            out.push_back(record);
        }
    }
    return out;
}

// Every cross-finger pair of the real prints, in a fixed order.
PairList real_impostor_pairs(std::size_t count) {
    PairList pairs;
    for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t q = p + 1; q < count; ++q) {
            if (p / kImpressions != q / kImpressions) pairs.emplace_back(p, q);
        }
    }
    return pairs;
}

// Every cross-finger pair of the real prints compared one way.
void BM_CompareRealImpostors(benchmark::State& state) {
    static const std::vector<FingerTemplate> prints = load_real_templates();
    if (prints.empty()) {
        state.SkipWithError("real prints missing under TVF_SHARED_DATA_DIR/data/FVC2002_DB1_B");
        return;
    }
    const PairList pairs = real_impostor_pairs(prints.size());
    time_comparisons(state, pairs, [&](std::size_t p, std::size_t q) {
        return compare_records(prints[p], prints[q]);
    });
    state.counters["pairs"] = static_cast<double>(pairs.size());
}

void BM_CompareGenuine(benchmark::State& state) { compare_pairs(state, true); }
void BM_CompareImpostor(benchmark::State& state) { compare_pairs(state, false); }

// The same pairs with every record prepared once before the timing, as a search that keeps
// its templates' working forms does: only the comparison itself is timed.
std::vector<match::PreparedTemplate> prepare_all(const std::vector<FingerTemplate>& records) {
    std::vector<match::PreparedTemplate> out(records.size());
    for (std::size_t k = 0; k < records.size(); ++k)
        match::TemplateMatcher::Prepare(records[k].data(), out[k]);
    return out;
}

std::int32_t compare_prepared(const match::PreparedTemplate& a, const match::PreparedTemplate& b) {
    std::int32_t score = 0, paired = 0;
    match::TemplateMatcher::Compare(a, b, &score, &paired, nullptr);
    return score;
}

void prepared_pairs(benchmark::State& state, bool genuine) {
    const PairSet set = make_pairs(genuine, static_cast<int>(state.range(0)));
    const auto a = prepare_all(set.a);
    const auto b = prepare_all(set.b);
    time_comparisons(state, same_index_pairs(a.size()), [&](std::size_t p, std::size_t q) {
        return compare_prepared(a[p], b[q]);
    });
}

void BM_ComparePreparedGenuine(benchmark::State& state) { prepared_pairs(state, true); }
void BM_ComparePreparedImpostor(benchmark::State& state) { prepared_pairs(state, false); }

void BM_ComparePreparedRealImpostors(benchmark::State& state) {
    static const std::vector<FingerTemplate> prints = load_real_templates();
    if (prints.empty()) {
        state.SkipWithError("real prints missing under TVF_SHARED_DATA_DIR/data/FVC2002_DB1_B");
        return;
    }
    const auto prepared = prepare_all(prints);
    time_comparisons(state, real_impostor_pairs(prints.size()), [&](std::size_t p, std::size_t q) {
        return compare_prepared(prepared[p], prepared[q]);
    });
}

BENCHMARK(BM_CompareGenuine)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareImpostor)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareRealImpostors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparePreparedGenuine)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparePreparedImpostor)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparePreparedRealImpostors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
