/*
 * Computes every table once, on first use, and hands out the same instance afterwards. Order
 * inside build matters: both rotated grids read the grid cosines and sines, so those are filled
 * first. Unit vectors are quantised and grid coordinates are quantised before rounding, while the
 * grid angles and wave forms keep full double precision.
 */
#include "nfiq/fixed_tables.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "nfiq/block_geometry.h"
#include "nfiq/numeric.h"

namespace nfiq {
namespace {

void build(FixedTables& t) {
    const double unit_step = 2.0 * kPi / 16.0;
    for (int i = 0; i < kDirections; ++i) {
        t.unit_cos[i] = quantise(std::cos(i * unit_step));
        t.unit_sin[i] = quantise(std::sin(i * unit_step));
    }
    // Repeated addition, not k * step: the angles must carry the same rounding as the
    // reference's.
    double angle = kPi / 2.0;
    for (int k = 0; k < kDirections; ++k) {
        t.grid_cos[k] = std::cos(angle);
        t.grid_sin[k] = std::sin(angle);
        angle += kPi / 16.0;
    }
    // The window turns about its centre, 11.5 for 24 pixels, and mid is added back so that offsets
    // count from the corner. For k = 0 the sine is 1 and the cosine about 0, so sample (0, 0)
    // lands at (23, 0).
    const double mid = (kWindowSize - 1) / 2.0;
    for (int k = 0; k < kDirections; ++k) {
        const double cs = t.grid_cos[k];
        const double sn = t.grid_sin[k];
        for (int r = 0; r < kWindowSize; ++r) {
            for (int c = 0; c < kWindowSize; ++c) {
                const double rr = r - mid;
                const double cc = c - mid;
                const double gx = ((-(rr * sn)) + mid) + (cc * cs);
                const double gy = ((rr * cs) + mid) + (cc * sn);
                t.dft_grid[k][r * kWindowSize + c] = {quantised_round(gx), quantised_round(gy)};
            }
        }
        for (int r = 0; r < kBinGridHeight; ++r) {
            for (int c = 0; c < kBinGridWidth; ++c) {
                // Row 4, column 3 is the centre of the 9 x 7 grid. Nothing is added back here, so
                // offsets are signed.
                const double rr = r - 4.0;
                const double cc = c - 3.0;
                const double gx = (-(rr * sn)) + (cc * cs);
                const double gy = (rr * cs) + (cc * sn);
                t.bin_grid[k][r * kBinGridWidth + c] = {quantised_round(gx), quantised_round(gy)};
            }
        }
    }
    const double wave_step = 2.0 * kPi / 24.0;
    for (int f = 1; f <= kWaves; ++f) {
        for (int j = 0; j < kWindowSize; ++j) {
            t.wave_cos[f - 1][j] = std::cos((wave_step * f) * j);
            t.wave_sin[f - 1][j] = std::sin((wave_step * f) * j);
        }
    }
}

}  // namespace

const FixedTables& fixed_tables() {
    static std::once_flag once;
    static std::unique_ptr<FixedTables> tables;
    // Concurrent first callers wait here until the tables are complete. If the allocation throws,
    // the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        tables = std::make_unique<FixedTables>();
        build(*tables);
    });
    return *tables;
}

}  // namespace nfiq
