// Time of the image-map stages on one real 600 x 600 print:
//   build/bench/nfiq_image_maps_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "nfiq/binarisation.h"
#include "nfiq/dft_directions.h"
#include "nfiq/direction_cleanup.h"
#include "nfiq/image_maps.h"
#include "nfiq/low_contrast_map.h"

namespace {

constexpr int kSide = 600;

// The file is read on the first call and kept for the whole run. Every benchmark reaches this
// through have_image before its loop, so reading is not timed. A file that cannot be opened gives
// an empty vector.
const std::vector<std::uint8_t>& print_image() {
    static const std::vector<std::uint8_t> bytes = [] {
        // TVF_SHARED_DATA_DIR must expand to a string literal, since it is joined to the path at
        // compile time.
        std::ifstream in(TVF_SHARED_DATA_DIR "/data/FVC2002_DB1_B/101_1.600.raw", std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Each benchmark calls this first and returns on false, which reports it as an error instead of
// timing nothing.
bool have_image(benchmark::State& state) {
    // prepare_image gets only a pointer and the side lengths, so the buffer must hold exactly
    // 360000 bytes before it is passed on.
    if (print_image().size() == kSide * kSide) return true;
    state.SkipWithError("101_1.600.raw not found below TVF_SHARED_DATA_DIR");
    return false;
}

void BM_PrepareImage(benchmark::State& state) {
    if (!have_image(state)) return;
    // DoNotOptimize keeps the compiler from dropping a result that nobody reads. Allocating the
    // padded buffer is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(nfiq::prepare_image(print_image().data(), kSide, kSide, kSide));
}

void BM_LowContrastMap(benchmark::State& state) {
    if (!have_image(state)) return;
    // The padded image and the geometry are inputs of the stage and are made outside the loop, so
    // only the map itself is timed.
    const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
    const auto geometry = nfiq::block_geometry(kSide, kSide);
    for (auto _ : state) benchmark::DoNotOptimize(nfiq::low_contrast_map(image, geometry));
}

void BM_InitialDirections(benchmark::State& state) {
    if (!have_image(state)) return;
    const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
    const auto geometry = nfiq::block_geometry(kSide, kSide);
    // The low-contrast map is an input here, so its cost stays out of this figure.
    const auto lc = nfiq::low_contrast_map(image, geometry);
    for (auto _ : state) benchmark::DoNotOptimize(nfiq::initial_directions(image, geometry, lc));
}

void BM_CleanDirections(benchmark::State& state) {
    if (!have_image(state)) return;
    const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
    const auto geometry = nfiq::block_geometry(kSide, kSide);
    const auto lc = nfiq::low_contrast_map(image, geometry);
    // All earlier stages run once before the loop; clean_directions gets the same initial
    // directions in every iteration.
    const auto initial = nfiq::initial_directions(image, geometry, lc);
    for (auto _ : state) benchmark::DoNotOptimize(nfiq::clean_directions(initial.direction, lc));
}

void BM_BlockMaps(benchmark::State& state) {
    if (!have_image(state)) return;
    const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
    for (auto _ : state) {
        // A fresh BlockMaps per iteration, so each pass also pays for constructing and releasing
        // the maps.
        nfiq::BlockMaps maps;
        benchmark::DoNotOptimize(nfiq::compute_block_maps(image, maps));
    }
}

void BM_Binarise(benchmark::State& state) {
    if (!have_image(state)) return;
    const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
    nfiq::BlockMaps maps;
    // The return code can be ignored: the only error is an image that is too small, and 600 pixels
    // a side is far above that limit.
    nfiq::compute_block_maps(image, maps);
    for (auto _ : state) benchmark::DoNotOptimize(nfiq::binarise(image, maps.direction));
}

// Everything this half of the engine does for one image: preparation, maps, binarisation.
void BM_MapsAndBinarisation(benchmark::State& state) {
    if (!have_image(state)) return;
    for (auto _ : state) {
        // Preparation is inside the loop here, unlike in the single-stage benchmarks, because this
        // one measures the whole path from grey bytes to binarised image.
        const auto image = nfiq::prepare_image(print_image().data(), kSide, kSide, kSide);
        nfiq::BlockMaps maps;
        nfiq::compute_block_maps(image, maps);
        benchmark::DoNotOptimize(nfiq::binarise(image, maps.direction));
    }
}

BENCHMARK(BM_PrepareImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowContrastMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitialDirections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanDirections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Binarise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapsAndBinarisation)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which parses the --benchmark_ flags. It has to stand outside the unnamed
// namespace to be the program's entry point.
BENCHMARK_MAIN();
