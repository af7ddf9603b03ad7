// Time to grade one 600 x 600 real fingerprint, in whole and stage by stage.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "nfiq/binarisation.h"
#include "nfiq/false_minutia_removal.h"
#include "nfiq/features.h"
#include "nfiq/image_maps.h"
#include "nfiq/image_preparation.h"
#include "nfiq/minutia_detection.h"
#include "nfiq/minutia_order.h"
#include "nfiq/nfiq_grade.h"
#include "nfiq/reliability.h"

namespace {

constexpr int kSide = 600;

// Reads the file once, on the first call, and shares the bytes between the benchmarks. A file that
// cannot be opened leaves the vector empty, which have_print then reports.
const std::vector<std::uint8_t>& print() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(
            std::filesystem::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B" / "101_1.600.raw",
            std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Each benchmark calls this first and returns on false, before its timing loop. The image must be
// exactly 600 * 600 = 360000 bytes, as the stages are told that size without looking at the
// vector.
bool have_print(benchmark::State& state) {
    if (print().size() == static_cast<std::size_t>(kSide) * kSide) return true;
    state.SkipWithError("FVC2002_DB1_B/101_1.600.raw not found below TVF_SHARED_DATA_DIR");
    return false;
}

void BM_Grade(benchmark::State& state) {
    if (!have_print(state)) return;
    // DoNotOptimize keeps the compiler from dropping a call whose result is not used.
    for (auto _ : state) benchmark::DoNotOptimize(nfiq::grade(print().data(), kSide, kSide, 500));
}
BENCHMARK(BM_Grade)->Unit(benchmark::kMillisecond);

void BM_BlockMaps(benchmark::State& state) {
    if (!have_print(state)) return;
    for (auto _ : state) {
        // Padding is inside the loop, so its time counts towards this figure.
        const nfiq::PaddedImage padded = nfiq::prepare_image(print().data(), kSide, kSide, kSide);
        nfiq::BlockMaps maps;
        benchmark::DoNotOptimize(nfiq::compute_block_maps(padded, maps));
    }
}
BENCHMARK(BM_BlockMaps)->Unit(benchmark::kMillisecond);

struct Prepared {
    nfiq::PaddedImage padded;
    nfiq::BlockMaps maps;
    nfiq::BinaryImage binary;
};

// Inputs for the single-stage benchmarks, built once and then shared read-only. The order is
// fixed: the maps need the padded image, and binarisation needs the direction map. Call it only
// after have_print has returned true.
const Prepared& prepared() {
    static const Prepared p = [] {
        Prepared out;
        out.padded = nfiq::prepare_image(print().data(), kSide, kSide, kSide);
        nfiq::compute_block_maps(out.padded, out.maps);
        out.binary = nfiq::binarise(out.padded, out.maps.direction);
        return out;
    }();
    return p;
}

void BM_Binarisation(benchmark::State& state) {
    if (!have_print(state)) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(nfiq::binarise(prepared().padded, prepared().maps.direction));
}
BENCHMARK(BM_Binarisation)->Unit(benchmark::kMillisecond);

void BM_Detection(benchmark::State& state) {
    if (!have_print(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        // Detection fills loops in the image it is given, so each pass needs a fresh copy;
        // otherwise later passes would work on an already filled image. The copy is made while the
        // clock is stopped.
        nfiq::BinaryImage binary = prepared().binary;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            nfiq::detect_minutiae(binary, prepared().maps.direction, prepared().maps.high_curve));
    }
}
BENCHMARK(BM_Detection)->Unit(benchmark::kMillisecond);

void BM_Removal(benchmark::State& state) {
    if (!have_print(state)) return;
    // Detection runs once, outside the loop. Its filled image and its list are the starting point
    // of each pass, as they are in find_minutiae.
    nfiq::BinaryImage detected_binary = prepared().binary;
    const nfiq::MinutiaList detected = nfiq::detect_minutiae(
        detected_binary, prepared().maps.direction, prepared().maps.high_curve);
    for (auto _ : state) {
        state.PauseTiming();
        // Removal changes both the image and the list, so both are restored with the clock
        // stopped.
        nfiq::BinaryImage binary = detected_binary;
        nfiq::MinutiaList list = detected;
        state.ResumeTiming();
        nfiq::remove_false_minutiae(binary, list, prepared().maps);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_Removal)->Unit(benchmark::kMillisecond);

void BM_ReliabilityFeaturesNetwork(benchmark::State& state) {
    if (!have_print(state)) return;
    nfiq::BinaryImage binary = prepared().binary;
    const nfiq::MinutiaList found = nfiq::find_minutiae(binary, prepared().maps);
    for (auto _ : state) {
        // The reliabilities are written into the list, so each pass starts from a copy of the one
        // found above. Unlike in the two benchmarks before, this copy is part of the measured
        // time.
        nfiq::MinutiaList list = found;
        nfiq::assign_reliabilities(list, print().data(), kSide, kSide, 500,
                                   prepared().maps.quality);
        const nfiq::FeatureVector f = nfiq::quality_features(list, prepared().maps.quality);
        benchmark::DoNotOptimize(nfiq::network_outputs(nfiq::normalise_features(f)));
    }
}
BENCHMARK(BM_ReliabilityFeaturesNetwork)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
