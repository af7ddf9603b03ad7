// The fixed tables of the block maps and the binarisation, computed once from their rules:
// unit vectors of the doubled block angles, the 16 grid angles, the rotated 24 x 24 DFT sampling
// grid, the four DFT wave forms and the rotated 7 x 9 binarisation grid.
#pragma once

#include <array>

namespace nfiq {

inline constexpr int kDirections = 16;
inline constexpr int kWaves = 4;  // frequencies 1..4 cycles per window
inline constexpr int kBinGridWidth = 7;
inline constexpr int kBinGridHeight = 9;

struct PixelOffset {
    int dx = 0;
    int dy = 0;
    bool operator==(const PixelOffset&) const = default;
};

struct FixedTables {
    // Doubled-angle unit vectors, quantised, for averaging block directions.
    std::array<double, kDirections> unit_cos{};
    std::array<double, kDirections> unit_sin{};
    // cos and sin of the grid angle pi/2 + k pi/16 of each direction.
    std::array<double, kDirections> grid_cos{};
    std::array<double, kDirections> grid_sin{};
    // DFT sample (k, r, c) at dft_grid[k][r * 24 + c], relative to the window's corner.
    std::array<std::array<PixelOffset, 24 * 24>, kDirections> dft_grid{};
    // wave_cos[f - 1][j] = cos(2 pi f j / 24), likewise sin.
    std::array<std::array<double, 24>, kWaves> wave_cos{};
    std::array<std::array<double, 24>, kWaves> wave_sin{};
    // Binarisation sample (k, r, c) at bin_grid[k][r * 7 + c], relative to the pixel.
    std::array<std::array<PixelOffset, kBinGridWidth * kBinGridHeight>, kDirections> bin_grid{};
};

const FixedTables& fixed_tables();

}  // namespace nfiq
