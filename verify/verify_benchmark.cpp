// One verification as the verify page runs it: eleven extractions and up to ten two-way
// comparisons, over ten real prints (impression 1 of fingers 101..110) with impression 2 of the
// last finger as the probe, so that all ten are searched.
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
    int matched = -1;
    for (auto _ : state) {
        matched = verify::search_stored_images(probe.data(), pointers, 5, tools).matchedSlot;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched_slot"] = matched;
}
BENCHMARK(BM_VerifyTenStoredImages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
