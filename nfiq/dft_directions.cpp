#include "nfiq/dft_directions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nfiq {

namespace {

// The window and the 5 pixels around it that the rotated grid reaches, copied into a small
// buffer of fixed stride, so that every sample offset fits into 16 bits and four of them come
// with one load.
constexpr int kReach = 5;
constexpr int kLocalStride = 40;
constexpr int kLocalSide = kWindowSize + 2 * kReach;

struct LocalOffsets {
    alignas(8) std::array<std::array<std::int16_t, kWindowSize * kWindowSize>, kDirections> offset;
};

const LocalOffsets& local_offsets() {
    static const LocalOffsets table = [] {
        const FixedTables& t = fixed_tables();
        LocalOffsets out{};
        for (int k = 0; k < kDirections; ++k)
            for (int i = 0; i < kWindowSize * kWindowSize; ++i)
                out.offset[k][i] = static_cast<std::int16_t>(
                    (t.dft_grid[k][i].dy + kReach) * kLocalStride + t.dft_grid[k][i].dx + kReach);
        return out;
    }();
    return table;
}

}  // namespace

DftPowers dft_powers(const PaddedImage& image, int ux, int uy) {
    const FixedTables& t = fixed_tables();
    const LocalOffsets& local = local_offsets();
    std::uint8_t window[kLocalSide * kLocalStride];
    for (int y = 0; y < kLocalSide; ++y)
        std::memcpy(window + y * kLocalStride, image.address(ux - kReach, uy - kReach + y),
                    kLocalSide);
    // Row sums of all directions first, stored [row][direction], so that the wave sums below
    // run over the 16 directions side by side (each direction's sum still accumulates in
    // increasing row order, as the reference does; the lanes are independent).
    alignas(16) double sums[kWindowSize][kDirections];
    for (int k = 0; k < kDirections; ++k) {
        const std::int16_t* offset = local.offset[k].data();
        for (int r = 0; r < kWindowSize; ++r) {
            int s = 0;
            for (int c = 0; c < kWindowSize; c += 4) {
                std::uint64_t four;
                std::memcpy(&four, offset + r * kWindowSize + c, sizeof four);
                s += window[static_cast<std::uint16_t>(four)] +
                     window[static_cast<std::uint16_t>(four >> 16)] +
                     window[static_cast<std::uint16_t>(four >> 32)] +
                     window[static_cast<std::uint16_t>(four >> 48)];
            }
            sums[r][k] = s;
        }
    }
    DftPowers out;
    for (int f = 0; f < kWaves; ++f) {
        alignas(16) double a[kDirections] = {};
        alignas(16) double b[kDirections] = {};
        for (int j = 0; j < kWindowSize; ++j) {
            const double wc = t.wave_cos[f][j];
            const double ws = t.wave_sin[f][j];
            for (int k = 0; k < kDirections; ++k) {
                a[k] += sums[j][k] * wc;
                b[k] += sums[j][k] * ws;
            }
        }
        for (int k = 0; k < kDirections; ++k) out.power[f][k] = a[k] * a[k] + b[k] * b[k];
    }
    return out;
}

int dft_direction(const DftPowers& powers) {
    // Statistics of the 2-, 3- and 4-cycle waves (indices 1..3).
    constexpr int kRanked = 3;
    double peak[kRanked];
    int peak_dir[kRanked];
    double norm[kRanked];
    for (int i = 0; i < kRanked; ++i) {
        const std::array<double, kDirections>& p = powers.power[i + 1];
        peak[i] = p[0];
        peak_dir[i] = 0;
        double sum = p[0];
        for (int k = 1; k < kDirections; ++k) {
            if (p[k] > peak[i]) {
                peak[i] = p[k];
                peak_dir[i] = k;
            }
            sum += p[k];
        }
        norm[i] = peak[i] / (std::max(sum, kMinPowerSum) / kDirections);
    }
    int order[kRanked] = {0, 1, 2};
    double key[kRanked];
    for (int i = 0; i < kRanked; ++i) key[i] = peak[i] * norm[i];
    std::stable_sort(order, order + kRanked, [&](int a, int b) { return key[a] > key[b]; });

    const std::array<double, kDirections>& slow = powers.power[0];
    for (int i : order) {
        if (peak[i] > kMinPeakPower && norm[i] > kMinNormalisedPeak &&
            slow[peak_dir[i]] <= kMaxSlowWavePower)
            return peak_dir[i];
    }
    // A fork: the best wave is somewhat weaker but strong on exactly one side two directions
    // away (ridges that split within the window).
    const int i = order[0];
    const int k = peak_dir[i];
    if (peak[i] > kMinPeakPower && norm[i] >= kForkNormFraction * kMinNormalisedPeak &&
        slow[k] <= kMaxSlowWavePower) {
        const std::array<double, kDirections>& p = powers.power[i + 1];
        const int left = (k + kDirections - kForkStep) % kDirections;
        const int right = (k + kForkStep) % kDirections;
        const double threshold = peak[i] * kForkPowerFraction;
        if ((p[left] > threshold) != (p[right] > threshold)) return k;
    }
    return kInvalidDirection;
}

InitialDirections initial_directions(const PaddedImage& image, const BlockGeometry& geometry,
                                     const BlockMap& low_contrast) {
    InitialDirections out{BlockMap(geometry.map_width, geometry.map_height, kInvalidDirection),
                          BlockMap(geometry.map_width, geometry.map_height, 0)};
    for (int by = 0; by < geometry.map_height; ++by) {
        for (int bx = 0; bx < geometry.map_width; ++bx) {
            if (low_contrast.at(bx, by) != 0) continue;
            const DftPowers powers =
                dft_powers(image, geometry.window_x(bx), geometry.window_y(by));
            const int direction = dft_direction(powers);
            out.direction.at(bx, by) = direction;
            if (direction == kInvalidDirection) out.low_flow.at(bx, by) = 1;
        }
    }
    return out;
}

}  // namespace nfiq
