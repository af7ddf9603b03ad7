// One finger's master pattern (uncached) and one rendered frame, each on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "synth/impression.h"
#include "synth/master_finger.h"

namespace {

// Makes the master finger inside the timed loop, so the figure covers the whole of
// make_master_finger and the release of its result.
void BM_MasterPattern(benchmark::State& state) {
    int finger = 0;
    for (auto _ : state) {
        // The finger number runs 0 to 9 and starts again, so the mean time covers ten patterns and
        // does not hang on one.
        synth::MasterFinger master = synth::make_master_finger(1, finger++ % 10);
        benchmark::DoNotOptimize(master.ridges.data());
    }
}
BENCHMARK(BM_MasterPattern)->Unit(benchmark::kMillisecond);

void BM_RenderFlatFrame(benchmark::State& state) {
    // Fetched before the loop, so growing the ridges is not part of the frame time.
    const auto master = synth::master_finger(1, 2);
    const synth::ImpressionParams params = synth::random_impression(5, synth::SkinCondition::Normal, false);
    std::vector<std::uint8_t> frame(synth::kPlatenBytes);
    std::uint64_t seed = 0;
    for (auto _ : state) {
        // A new seed each pass varies the frame while finger, parameters and buffer stay the same.
        synth::render_frame(*master, params, synth::FrameContact{}, seed++, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RenderFlatFrame)->Unit(benchmark::kMillisecond);

void BM_RenderDryRollFrame(benchmark::State& state) {
    const auto master = synth::master_finger(1, 2);
    const synth::ImpressionParams params = synth::random_impression(5, synth::SkinCondition::Dry, true);
    std::vector<std::uint8_t> frame(synth::kPlatenBytes);
    std::uint64_t seed = 0;
    for (auto _ : state) {
        // The roll position is fixed at 0.5, so every pass times the same contact.
        synth::render_frame(*master, params, synth::roll_contact(0.5), seed++, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RenderDryRollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
