#include "template/core_block.h"

#include <algorithm>
#include <cstdlib>

#include "template/finger_template.h"

namespace tmpl {

namespace {
constexpr int kFixedShift = 13;  // the direction table is in 1/8192
constexpr int kWindowShift = 7;  // window weights are in 1/128
constexpr int kInconsistencyReach = 2;
constexpr int kSmoothingReach = 1;
constexpr int kInconsistencyScale = 128;
constexpr int kInconsistencyShift = 4;  // 0..128 down to 0..8
constexpr int kGridCentreRow = 18;
constexpr int kGridCentreColumn = 15;
constexpr int kFarOff = 1 << 20;

int cell(int v, int u) { return v * kCoreGridColumns + u; }
}  // namespace

int core_rotation(int core_direction) {
    // -60..179 needs one correction by a turn; anything else is reduced fully (in 64 bits, so
    // that even the most negative int cannot overflow) rather than index outside the table.
    const long long rho = -static_cast<long long>(core_direction);
    return static_cast<int>(((rho % kDirectionSteps) + kDirectionSteps) % kDirectionSteps);
}

CoreGrid sample_core_grid(std::span<const std::uint8_t, kSnapshotSize> snapshot, int cx, int cy,
                          int rotation) {
    const DirectionTable& dt = direction_table();
    rotation = ((rotation % kDirectionSteps) + kDirectionSteps) % kDirectionSteps;
    const int cs = dt.cosine[rotation];
    const int sn = dt.sine[rotation];
    // Far-off core positions sample nothing but 127 anyway; the limit keeps the sums in range.
    cx = std::clamp(cx, -kFarOff, kFarOff);
    cy = std::clamp(cy, -kFarOff, kFarOff);
    CoreGrid out{};
    for (int v = 0; v < kCoreGridRows; ++v) {
        const int dv = v - kGridCentreRow;
        for (int u = 0; u < kCoreGridColumns; ++u) {
            const int du = u - kGridCentreColumn;
            const int x = cx + ((dv * sn + du * cs) >> kFixedShift);
            const int y = cy + ((dv * cs - du * sn) >> kFixedShift);
            std::uint8_t sample = kNoOrientation;
            if (x >= 0 && x < kSnapshotColumns && y >= 0 && y < kSnapshotRows) {
                const std::uint8_t t = snapshot[y * kSnapshotColumns + x];
                // Foreground orientations turn with the grid; background and no-data bytes keep
                // their own value.
                sample = t < kOrientationSteps ? static_cast<std::uint8_t>((t + rotation) % kOrientationSteps)
                                               : t;
            }
            out[cell(v, u)] = sample;
        }
    }
    return out;
}

void orientation_vectors(const CoreGrid& samples, CoreField& c, CoreField& s) {
    const DirectionTable& dt = direction_table();
    for (int k = 0; k < kCoreGridCells; ++k) {
        const int a = samples[k] & (kBackgroundBit - 1);
        if (a == kNoOrientation) {
            c[k] = s[k] = 0;
            continue;
        }
        // Codes 120..126 are not orientations; wrapping keeps a damaged snapshot inside the table.
        const int doubled = (2 * a) % kDirectionSteps;
        c[k] = dt.cosine[doubled];
        s[k] = dt.sine[doubled];
    }
}

namespace {

// Sums of the cells within `reach` rows and columns of each cell, limited to the grid, done as
// a row pass and a column pass (exact: the sums are the same as cell by cell, only cheaper).
template <typename T>
void box_sums(const std::array<T, kCoreGridCells>& in, int reach, std::array<T, kCoreGridCells>& out) {
    std::array<T, kCoreGridCells> rows{};
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) {
            T sum = 0;
            for (int x = std::max(0, u - reach); x <= std::min(kCoreGridColumns - 1, u + reach); ++x)
                sum += in[cell(v, x)];
            rows[cell(v, u)] = sum;
        }
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) {
            T sum = 0;
            for (int y = std::max(0, v - reach); y <= std::min(kCoreGridRows - 1, v + reach); ++y)
                sum += rows[cell(y, u)];
            out[cell(v, u)] = sum;
        }
}

int cells_within(int centre, int reach, int extent) {
    return std::min(extent - 1, centre + reach) - std::max(0, centre - reach) + 1;
}

}  // namespace

void weight_field(CoreField& f) {
    const DescriptorTables& t = descriptor_tables();
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u)
            f[cell(v, u)] = (t.core_window1[v][u] * f[cell(v, u)]) >> kWindowShift;

    // Inconsistency over the 5 x 5 neighbourhood: 0 where all vectors agree, up to 8.
    CoreField magnitudes, magnitude_sums, sums;
    for (int k = 0; k < kCoreGridCells; ++k) magnitudes[k] = std::abs(f[k]);
    box_sums(magnitudes, kInconsistencyReach, magnitude_sums);
    box_sums(f, kInconsistencyReach, sums);
    CoreField m;
    for (int k = 0; k < kCoreGridCells; ++k) {
        const std::int32_t a = magnitude_sums[k];
        m[k] = a == 0 ? 0 : (((a - std::abs(sums[k])) * kInconsistencyScale) / a) >> kInconsistencyShift;
    }

    // 3 x 3 mean, then window 2.
    CoreField m_sums;
    box_sums(m, kSmoothingReach, m_sums);
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u) {
            const int cells = cells_within(v, kSmoothingReach, kCoreGridRows) *
                              cells_within(u, kSmoothingReach, kCoreGridColumns);
            const int mean = m_sums[cell(v, u)] / cells;
            const int boost = (t.core_window2[v][u] * mean) >> kWindowShift;
            std::int32_t& value = f[cell(v, u)];
            if (value != 0 && boost != 0) value *= boost + 1;
        }
}

std::array<std::uint8_t, kCoreElements> project_core_fields(const CoreField& c, const CoreField& s) {
    const DescriptorTables& t = descriptor_tables();
    std::array<std::uint8_t, kCoreElements> out{};
    for (int r = 0; r < kCoreElements; ++r) {
        // |value| <= 8192 * 85 / 128 * 4 and |entry| <= 6 over 2232 values: inside 32 bits.
        std::int32_t v = 0;
        for (int k = 0; k < kCoreGridCells; ++k) v += t.core_projection[r][k] * c[k];
        for (int k = 0; k < kCoreGridCells; ++k) v += t.core_projection[r][kCoreGridCells + k] * s[k];
        out[r] = sign_magnitude(v, kCoreBlockShift);
    }
    return out;
}

}  // namespace tmpl
