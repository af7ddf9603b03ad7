// Cost of the three assembly steps on fixed inputs: a 616 x 616 skeleton with 100 endings (the
// 80 nearest are kept), a core block on a varied snapshot, and the feature vector of 80
// minutiae (3160 pairs).
#include <benchmark/benchmark.h>

#include <array>

#include "template/finger_template.h"
#include "template/skeleton_fixture.h"
#include "template/template_assembly.h"

namespace {

using tmpl::fixture::SkeletonFixture;

// The 40-pixel spacing keeps the endings out of each other's crowding distance, and each 14-pixel
// ridge stops well before the next ending, so all 100 reach the selection.
SkeletonFixture grid_skeleton() {
    SkeletonFixture f(600, 600);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) f.ending(f.column(40 * c - 180), f.row(40 * r - 180), 1, 0, 14);
    return f;
}

void BM_AddMinutiae(benchmark::State& state) {
    SkeletonFixture f = grid_skeleton();
    tmpl::FingerTemplate record{};
    for (auto _ : state) {
        // The step expects a cleared record. The skeleton needs no redraw between iterations
        // because the scan leaves it as it was.
        record.fill(0);
        tmpl::TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), record, 80);
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_AddMinutiae)->Unit(benchmark::kMicrosecond);

void BM_AddCoreBlock(benchmark::State& state) {
    std::array<std::uint8_t, tmpl::kSnapshotSize> snapshot;
    // 37 shares no factor with 120, so the codes run through all 120 orientations and none has the
    // background bit set.
    for (int k = 0; k < tmpl::kSnapshotSize; ++k) snapshot[k] = static_cast<std::uint8_t>((k * 37) % 120);
    tmpl::FingerTemplate record{};
    for (auto _ : state) {
        tmpl::TemplateAssembly::AddCoreBlock(record, snapshot, 15, 18, 25);
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_AddCoreBlock)->Unit(benchmark::kMicrosecond);

void BM_AddFeatureVector(benchmark::State& state) {
    SkeletonFixture f = grid_skeleton();
    tmpl::FingerTemplate record{};
    // Runs once, outside the timed loop. The vector is written behind the entries, so every
    // iteration reads the same 80 minutiae.
    tmpl::TemplateAssembly::AddMinutiae(f.skeleton(), f.blocks(), f.placement(), record, 80);
    for (auto _ : state) {
        tmpl::TemplateAssembly::AddFeatureVector(record);
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_AddFeatureVector)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
