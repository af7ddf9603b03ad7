// The four ridge stages one by one on a 616 x 616 padded image (a 600 x 600 capture): ridge
// period map, enhancement and binarisation, thinning, skeleton repair. The input is a synthetic
// print (concentric ridges of period 9 pixels with noise, in a disc of foreground) so that the
// figures do not depend on the real images being present. Median over repetitions:
//   build/bench/ridge_stages_benchmark --benchmark_repetitions=15
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "extract/byte_image.h"
#include "extract/ridge_enhancement.h"
#include "extract/ridge_period_map.h"
#include "extract/skeleton_labels.h"
#include "extract/thinning.h"

namespace extract {
namespace {

constexpr int kSide = 616;
constexpr double kCentre = kSide / 2.0;
constexpr double kRadius = 270.0;
constexpr double kPeriodPx = 9.0;
constexpr double kPi = 3.14159265358979323846;

struct SyntheticPrint {
    ByteImage grey{kSide, kSide, 255};
    ByteImage orientation{kSide / 2, kSide / 2, 128};
    ByteImage classes{kSide / 8, kSide / 8, 8};
    ByteImage period{kSide / 8, kSide / 8, 0};
    ByteImage binary, skeleton;

    SyntheticPrint() {
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0.0, 25.0);
        for (int y = 8; y < kSide - 8; ++y)
            for (int x = 8; x < kSide - 8; ++x) {
                const double r = std::hypot(x - kCentre, y - kCentre);
                const double v = 128 + 90 * std::cos(2 * kPi * r / kPeriodPx) + noise(rng);
                // Scars across the ridges leave endings for the repair to work on.
                const bool scar = static_cast<int>(x * 0.37 + y * 0.61) % 97 < 3;
                grey.at(x, y) = scar ? 230 : static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
                continue;
                grey.at(x, y) = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        // Ridges run round the centre: the ridge angle is the polar angle plus a quarter turn,
        // in 1.5-degree codes over a half turn.
        auto code_at = [](double x, double y) {
            double a = std::atan2(y - kCentre, x - kCentre) * 180.0 / kPi + 90.0;
            a = std::fmod(a + 360.0, 180.0);
            return static_cast<int>(a / 1.5) % 120;
        };
        for (int y = 0; y < kSide / 2; ++y)
            for (int x = 0; x < kSide / 2; ++x)
                if (std::hypot(2 * x - kCentre, 2 * y - kCentre) < kRadius)
                    orientation.at(x, y) = static_cast<std::uint8_t>(code_at(2 * x, 2 * y));
        for (int r = 0; r < kSide / 8; ++r)
            for (int c = 0; c < kSide / 8; ++c)
                if (std::hypot(8 * c + 4 - kCentre, 8 * r + 4 - kCentre) < kRadius) {
                    const int code = code_at(8 * c + 4, 8 * r + 4);
                    classes.at(c, r) = static_cast<std::uint8_t>(code >= 113 ? 0 : (code + 7) / 15);
                }
        compute_ridge_period_map(grey.view(), classes.view(), period.view());
        binary = grey;
        enhance_and_binarise_ridges(binary.view(), orientation.view(), period.view());
        skeleton = binary;
        thin_ridges(skeleton.view());
    }
};

const SyntheticPrint& print() {
    static const SyntheticPrint p;
    return p;
}

void BM_RidgePeriodMap(benchmark::State& state) {
    const SyntheticPrint& p = print();
    ByteImage period(kSide / 8, kSide / 8, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            compute_ridge_period_map(p.grey.view(), p.classes.view(), period.view()));
    }
}
BENCHMARK(BM_RidgePeriodMap)->Unit(benchmark::kMillisecond);

void BM_RidgeEnhancement(benchmark::State& state) {
    const SyntheticPrint& p = print();
    ByteImage work;
    for (auto _ : state) {
        work = p.grey;  // the stage works in place; the copy costs about 20 microseconds
        enhance_and_binarise_ridges(work.view(), p.orientation.view(), p.period.view());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_RidgeEnhancement)->Unit(benchmark::kMillisecond);

void BM_Thinning(benchmark::State& state) {
    const SyntheticPrint& p = print();
    ByteImage work;
    for (auto _ : state) {
        work = p.binary;
        thin_ridges(work.view());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_Thinning)->Unit(benchmark::kMillisecond);

void BM_SkeletonRepair(benchmark::State& state) {
    const SyntheticPrint& p = print();
    ByteImage work;
    int features = 0;
    for (auto _ : state) {
        work = p.skeleton;
        repair_and_label_skeleton(work.view(), p.classes.view());
        benchmark::DoNotOptimize(work.data());
    }
    for (std::size_t i = 0; i < work.size(); ++i) features += work.data()[i] > 1;
    state.counters["features"] = features;
}
BENCHMARK(BM_SkeletonRepair)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace extract

BENCHMARK_MAIN();
