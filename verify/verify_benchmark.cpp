// One verification as the verify page runs it: the probe's extraction and up to ten two-way
// comparisons with the templates kept when the ten stored images were stored (real prints,
// impression 1 of fingers 101..110), with impression 2 of the last finger as the probe, so that
// all ten are searched. Keeping one template, the work moved to the moment of storing, is the
// second case.
//   build/bench/verify_benchmark
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/finger_image_store.h"
#include "verify/verification_search.h"

namespace {

std::vector<std::uint8_t> read_raw(const std::string& name) {
    std::ifstream in(std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_VerifyTenStoredImages(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> stored;
    std::array<const std::uint8_t*, images::kFingerCount> pointers{};
    for (int f = 0; f < images::kFingerCount; ++f) {
        stored.push_back(read_raw(std::to_string(101 + f) + "_1.600.raw"));
        if (stored.back().size() != images::kImageBytes) {
            state.SkipWithError("../shared/data/FVC2002_DB1_B is missing");
            return;
        }
        pointers[static_cast<std::size_t>(f)] = stored.back().data();
    }
    const std::vector<std::uint8_t> probe = read_raw("110_2.600.raw");
    const verify::SearchTools tools = verify::station_search_tools();
    std::array<verify::KeptTemplate, images::kFingerCount> kept;
    std::array<verify::StoredFinger, images::kFingerCount> fingers{};
    for (std::size_t f = 0; f < kept.size(); ++f) {
        kept[f] = verify::make_kept_template(tools.extract, pointers[f]);
        fingers[f] = {pointers[f], &kept[f]};
    }
    int matched = -1;
    for (auto _ : state) {
        matched = verify::search_stored_fingers(probe.data(), fingers, 5, tools).matchedSlot;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched_slot"] = matched;
}
BENCHMARK(BM_VerifyTenStoredImages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_KeepOneTemplate(benchmark::State& state) {
    const std::vector<std::uint8_t> image = read_raw("101_1.600.raw");
    if (image.size() != images::kImageBytes) {
        state.SkipWithError("../shared/data/FVC2002_DB1_B is missing");
        return;
    }
    const verify::SearchTools tools = verify::station_search_tools();
    for (auto _ : state) {
        verify::KeptTemplate kept = verify::make_kept_template(tools.extract, image.data());
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_KeepOneTemplate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
