// The whole sequence check of a full session, twenty stored prints whose templates exist:
// impressions 1 (flats) and 2 (rolls) of the ten real prints 101..110.
//   taskset -c 2 build/bench/sequence_check_benchmark
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sequence/sequence_check.h"

namespace {

// A file that cannot be opened yields no bytes and fails the size test; the default template
// returned then has present false, which the caller takes as missing data.
sequence::PrintTemplate load(int finger, int impression) {
    std::ifstream in(std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" +
                         std::to_string(finger) + "_" + std::to_string(impression) + ".600.raw",
                     std::ios::binary);
    const std::vector<std::uint8_t> pixels{std::istreambuf_iterator<char>(in), {}};
    if (pixels.size() != 600u * 600u) return {};
    return sequence::extract_print(pixels.data(), 600, 600);
}

void BM_CheckFullSession(benchmark::State& state) {
    // Loading and extraction stay ahead of the timed loop, so only check_session is measured.
    // Slots 0 to 9 take fingers 101 to 110.
    sequence::SessionTemplates session;
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        session.flat[slot] = load(101 + slot, 1);
        session.roll[slot] = load(101 + slot, 2);
        if (!session.flat[slot].present || !session.roll[slot].present) {
            state.SkipWithError("../shared/data/FVC2002_DB1_B is missing");
            return;
        }
    }
    // Declared outside the loop so that the last count is still there for the counter below;
    // DoNotOptimize keeps the compiler from dropping the check as unused work.
    std::size_t findings = 0;
    for (auto _ : state) {
        const sequence::SequenceReport report = sequence::check_session(session);
        findings = report.slot_matches.size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["slot_matches"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckFullSession)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
