// Encoding and decoding a 600 x 600 print at the two usual rates, one thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "wsq/wsq.h"

namespace {

// Times encoding and decoding of one 600 x 600 print read from the shared data folder. Both
// benchmarks load and size-check the pixels before the timed loop, and skip when the check fails.
// The decode run first encodes the print itself, so it needs no stored WSQ file, and that encoding
// stays outside its timing.
constexpr int kSide = 600;

// A file that cannot be opened gives an empty vector, which the callers' size check turns into a
// skip.
std::vector<std::uint8_t> print_pixels() {
    const std::filesystem::path path =
        std::filesystem::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B" / "101_1.600.raw";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_Encode(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = print_pixels();
    if (pixels.size() != static_cast<std::size_t>(kSide) * kSide) {
        state.SkipWithError("no 600 x 600 print in the shared data folder");
        return;
    }
    // Benchmark arguments are integers, so the rate comes in hundredths: 225 gives 2.25.
    const double rate = state.range(0) / 100.0;
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        wsq::encode(pixels.data(), kSide, kSide, 500, rate, file, nullptr);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_Decode(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = print_pixels();
    if (pixels.size() != static_cast<std::size_t>(kSide) * kSide) {
        state.SkipWithError("no 600 x 600 print in the shared data folder");
        return;
    }
    std::vector<std::uint8_t> file;
    wsq::encode(pixels.data(), kSide, kSide, 500, state.range(0) / 100.0, file, nullptr);
    wsq::DecodedImage image;
    for (auto _ : state) {
        wsq::decode(file.data(), file.size(), image, nullptr);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_Encode)->Arg(75)->Arg(225)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(75)->Arg(225)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
