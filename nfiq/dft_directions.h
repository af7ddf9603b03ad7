// The initial direction of each block from the DFT of its window: for each of the 16 directions
// the window is sampled on a grid rotated to that orientation, each grid row summed along it,
// and the row sums' power at 1..4 cycles per window measured. A block whose strongest wave
// (2..4 cycles) is strong and distinct gets that wave's direction; the others get none and are
// flagged as low flow. Low-contrast blocks are skipped.
#pragma once

#include <array>

#include "nfiq/block_geometry.h"
#include "nfiq/block_maps.h"
#include "nfiq/fixed_tables.h"
#include "nfiq/image_preparation.h"

namespace nfiq {

inline constexpr double kMinPeakPower = 100000.0;
inline constexpr double kMinNormalisedPeak = 3.8;
inline constexpr double kMaxSlowWavePower = 50000000.0;  // 1-cycle power at the peak direction
inline constexpr double kMinPowerSum = 10.0;
inline constexpr int kForkStep = 2;
inline constexpr double kForkPowerFraction = 0.7;
inline constexpr double kForkNormFraction = 0.75;

// power[f - 1][k]: power of the f-cycle wave along direction k.
struct DftPowers {
    std::array<std::array<double, kDirections>, kWaves> power{};
};

// Powers of the window with top-left image corner (ux, uy).
DftPowers dft_powers(const PaddedImage& image, int ux, int uy);

// The block direction 0..15 the powers decide, or kInvalidDirection.
int dft_direction(const DftPowers& powers);

struct InitialDirections {
    BlockMap direction;  // -1 where none
    BlockMap low_flow;   // 1 where the DFT found no dominant direction
};

InitialDirections initial_directions(const PaddedImage& image, const BlockGeometry& geometry,
                                     const BlockMap& low_contrast);

}  // namespace nfiq
