#include "synth/ridge_growth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "synth/random.h"
#include "synth/ridge_period.h"

namespace synth {
namespace {

constexpr double kPi = Random::kPi;
constexpr int kDirections = 48;        // over 0..pi
constexpr int kAlongTaps = 4;          // each side
constexpr double kAlongSigmaPx = 2.2;
constexpr int kAcrossTaps = 5;         // each side, 1 px apart
constexpr float kPeriodBinPx = 0.125f;
// Growth runs at half resolution too, where the periods are half as long.
constexpr float kLowestPeriodPx = kMinPeriodPx / 2;
constexpr int kPeriodBins = static_cast<int>((kMaxPeriodPx - kLowestPeriodPx) / kPeriodBinPx) + 1;
constexpr int kBorder = 10;            // blank margin, wider than the farthest tap
constexpr float kNegligible = 1e-4f;


// Across the ridge the taps lie on the normal through the pixel, one a step along whichever
// image axis the normal is closer to, so each needs only two neighbours (linear in the other
// axis); their distances along the normal then depend on the direction, and so do the weights.
struct ShearTap {
    int dx, dy;       // the first neighbour
    int second;       // 0: the next one is below (+stride), 1: to the right (+1)
    float frac;       // weight of the second neighbour
};

struct Kernels {
    // Per direction: taps along the ridge and across it, and the smoothing weights along it.
    std::array<std::array<ShearTap, 2 * kAlongTaps + 1>, kDirections> along;
    std::array<std::array<ShearTap, 2 * kAcrossTaps + 1>, kDirections> across;
    std::array<std::array<float, 2 * kAlongTaps + 1>, kDirections> along_weight;
    // Per direction and period bin: the across-ridge band-pass, zero mean, unit gain on a
    // matching ridge wave.
    std::vector<std::array<float, 2 * kAcrossTaps + 1>> across_weight;  // [d * kPeriodBins + b]
};

// Taps on the line through the pixel in direction (vx, vy), one per step along the closer image
// axis; returns the distance between taps along the line.
template <std::size_t N>
double shear_taps(double vx, double vy, std::array<ShearTap, N>& taps) {
    constexpr int half = static_cast<int>(N / 2);
    const bool along_x = std::abs(vx) >= std::abs(vy);
    const double slope = along_x ? vy / vx : vx / vy;
    for (int i = -half; i <= half; ++i) {
        const double other = i * slope;
        const double base = std::floor(other);
        ShearTap& t = taps[i + half];
        t.dx = along_x ? i : static_cast<int>(base);
        t.dy = along_x ? static_cast<int>(base) : i;
        t.second = along_x ? 0 : 1;
        t.frac = static_cast<float>(other - base);
    }
    return 1.0 / (along_x ? std::abs(vx) : std::abs(vy));
}

const Kernels& kernels() {
    static Kernels k;
    static std::once_flag once;
    std::call_once(once, [] {

        k.across_weight.resize(static_cast<std::size_t>(kDirections) * kPeriodBins);
        for (int d = 0; d < kDirections; ++d) {
            const double theta = kPi * d / kDirections;
            const double ux = std::cos(theta), uy = std::sin(theta);  // along the ridge
            const double nx = -uy, ny = ux;                           // across it
            const double along_step = shear_taps(ux, uy, k.along[d]);
            double total = 0;
            for (int j = -kAlongTaps; j <= kAlongTaps; ++j) {
                const double t = j * along_step;
                const double w = std::exp(-0.5 * t * t / (kAlongSigmaPx * kAlongSigmaPx));
                k.along_weight[d][j + kAlongTaps] = static_cast<float>(w);
                total += w;
            }
            for (float& w : k.along_weight[d]) w = static_cast<float>(w / total);
            const double step = shear_taps(nx, ny, k.across[d]);
            for (int b = 0; b < kPeriodBins; ++b) {
                const double period = kLowestPeriodPx + b * kPeriodBinPx;
                const double sigma = 0.42 * period;
                std::array<double, 2 * kAcrossTaps + 1> g{}, c{};
                double g_sum = 0, c_sum = 0;
                for (int i = -kAcrossTaps; i <= kAcrossTaps; ++i) {
                    const double t = i * step;
                    g[i + kAcrossTaps] = std::exp(-0.5 * t * t / (sigma * sigma));
                    c[i + kAcrossTaps] = g[i + kAcrossTaps] * std::cos(2 * kPi * t / period);
                    g_sum += g[i + kAcrossTaps];
                    c_sum += c[i + kAcrossTaps];
                }
                double response = 0;
                for (int i = -kAcrossTaps; i <= kAcrossTaps; ++i) {
                    c[i + kAcrossTaps] -= c_sum / g_sum * g[i + kAcrossTaps];  // no response to flat
                    response += c[i + kAcrossTaps] * std::cos(2 * kPi * i * step / period);
                }
                auto& w = k.across_weight[static_cast<std::size_t>(d) * kPeriodBins + b];
                for (int i = 0; i < 2 * kAcrossTaps + 1; ++i) w[i] = static_cast<float>(c[i] / response);
            }
        }
    });
    return k;
}

// A field with a blank border of kBorder pixels, so that no tap needs a bounds check.
struct PaddedField {
    int width, height, stride;
    std::vector<float> values;
    PaddedField(int w, int h)
        : width(w), height(h), stride(w + 2 * kBorder),
          values(static_cast<std::size_t>(w + 2 * kBorder) * (h + 2 * kBorder), 0.0f) {}
    float& at(int x, int y) { return values[static_cast<std::size_t>(y + kBorder) * stride + x + kBorder]; }
    float at(int x, int y) const {
        return values[static_cast<std::size_t>(y + kBorder) * stride + x + kBorder];
    }
};

struct TunedMaps {
    std::vector<std::uint8_t> direction;  // kernel direction index per pixel
    std::vector<std::uint8_t> period;     // kernel period bin per pixel
};

// The maps sampled every step-th pixel, periods divided by step.
TunedMaps tune_maps(const std::vector<float>& direction_rad, const std::vector<float>& period_px,
                    int width, int step, int out_width, int out_height) {
    TunedMaps maps;
    maps.direction.resize(static_cast<std::size_t>(out_width) * out_height);
    maps.period.resize(maps.direction.size());
    for (int y = 0; y < out_height; ++y) {
        for (int x = 0; x < out_width; ++x) {
            const std::size_t src = static_cast<std::size_t>(y * step) * width + x * step;
            const std::size_t dst = static_cast<std::size_t>(y) * out_width + x;
            const int d = static_cast<int>(std::lround(direction_rad[src] / kPi * kDirections));
            maps.direction[dst] = static_cast<std::uint8_t>(((d % kDirections) + kDirections) % kDirections);
            const int b = static_cast<int>(
                std::lround((period_px[src] / step - kLowestPeriodPx) / kPeriodBinPx));
            maps.period[dst] = static_cast<std::uint8_t>(std::clamp(b, 0, kPeriodBins - 1));
        }
    }
    return maps;
}

// One growth pass: smooth along the ridges into scratch, band-pass across them back into field,
// amplify and clip.
void growth_pass(PaddedField& field, PaddedField& scratch, const TunedMaps& maps, float gain) {
    const Kernels& k = kernels();
    const int width = field.width, height = field.height, stride = field.stride;
    const int second[2] = {stride, 1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int d = maps.direction[static_cast<std::size_t>(y) * width + x];
            const auto& taps = k.along[d];
            const auto& weight = k.along_weight[d];
            const float* base = &field.at(x, y);
            float sum = 0;
            for (int j = 0; j < 2 * kAlongTaps + 1; ++j) {
                const ShearTap& t = taps[j];
                const float* p = base + t.dy * stride + t.dx;
                sum += weight[j] * (p[0] + t.frac * (p[second[t.second]] - p[0]));
            }
            scratch.at(x, y) = sum;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const int d = maps.direction[i];
            const auto& taps = k.across[d];
            const auto& weight = k.across_weight[static_cast<std::size_t>(d) * kPeriodBins + maps.period[i]];
            const float* base = &scratch.at(x, y);
            float sum = 0;
            for (int j = 0; j < 2 * kAcrossTaps + 1; ++j) {
                const ShearTap& t = taps[j];
                const float* p = base + t.dy * stride + t.dx;
                sum += weight[j] * (p[0] + t.frac * (p[second[t.second]] - p[0]));
            }
            // Values that far below one ridge's contrast are flushed, so the blank field around
            // the growing fronts never fills with denormals (which are very slow to compute with).
            const float value = std::clamp(gain * sum, -1.0f, 1.0f);
            field.at(x, y) = std::abs(value) < kNegligible ? 0.0f : value;
        }
    }
}

}  // namespace

void grow_ridges(const std::vector<float>& direction_rad, const std::vector<float>& period_px,
                 int width, int height, std::uint64_t seed, const RidgeGrowthParams& params,
                 std::vector<float>& ridges) {
    const float gain = static_cast<float>(params.gain);
    // Most of the growth runs at half resolution, where a pass reaches twice as far for a
    // quarter of the work; a few full-resolution passes then give the ridges their shape.
    const int low_width = width / 2, low_height = height / 2;
    const TunedMaps low_maps = tune_maps(direction_rad, period_px, width, 2, low_width, low_height);
    PaddedField low(low_width, low_height), low_scratch(low_width, low_height);

    // Seeds: bright or dark dots scattered at random over the blank field, dense enough that
    // the fronts meet after a few passes. The minutiae are left where fronts of different phase
    // meet, so they fall where chance puts them and differ from finger to finger; longer growth
    // would anneal most of them away and leave only those the ridge flow forces, which fingers
    // of one class share (and a matcher then pairs fingers that are not the same).
    Random random(seed);
    for (int y = 0; y < low_height; ++y)
        for (int x = 0; x < low_width; ++x)
            if (random.uniform() < params.seed_density)
                low.at(x, y) = random.uniform() < 0.5 ? -1.0f : 1.0f;
    for (int i = 0; i < params.low_iterations; ++i) growth_pass(low, low_scratch, low_maps, gain);

    PaddedField field(width, height), scratch(width, height);
    for (int y = 0; y < height; ++y) {
        const float ly = std::min(y * 0.5f, low_height - 1.0f);
        const int y0 = static_cast<int>(ly);
        const float ay = ly - y0;
        for (int x = 0; x < width; ++x) {
            const float lx = std::min(x * 0.5f, low_width - 1.0f);
            const int x0 = static_cast<int>(lx);
            const float ax = lx - x0;
            field.at(x, y) = (1 - ay) * ((1 - ax) * low.at(x0, y0) + ax * low.at(x0 + 1, y0)) +
                             ay * ((1 - ax) * low.at(x0, y0 + 1) + ax * low.at(x0 + 1, y0 + 1));
        }
    }
    const TunedMaps maps = tune_maps(direction_rad, period_px, width, 1, width, height);
    for (int i = 0; i < params.full_iterations; ++i) growth_pass(field, scratch, maps, gain);

    ridges.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ridges[static_cast<std::size_t>(y) * width + x] = field.at(x, y);
}

}  // namespace synth
