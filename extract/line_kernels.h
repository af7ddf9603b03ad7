// Line kernels of directional smoothing: one point-symmetric kernel per orientation code
// f = 0..119 that spreads seven unit weights of 10201 (= 101 x 101) over the pixels covered by a
// 7 x 1 rectangle centred on the pixel, its long side at 1.5 * f degrees.
#pragma once

#include <array>
#include <cstdint>

#include "extract/orientation_tables.h"

namespace extract {

inline constexpr int kLineKernelUnit = 10201;                 // sub-pixel cells per pixel
inline constexpr int kLineKernelTotal = 7 * kLineKernelUnit;  // 71407
inline constexpr int kMaxLineKernelTaps = 9;

// One tap stands for the pixel pair (x + dx, y + dy) and (x - dx, y - dy); dy is -4..0 and dx is
// negative when dy is 0. Taps are ordered by dy, then dx.
struct LineKernelTap {
    int dy = 0;
    int dx = 0;
    int weight = 0;
    friend bool operator==(const LineKernelTap&, const LineKernelTap&) = default;
};

struct LineKernel {
    int centre = 0;
    int tap_count = 0;
    std::array<LineKernelTap, kMaxLineKernelTaps> taps{};
    friend bool operator==(const LineKernel&, const LineKernel&) = default;
};

using LineKernelTable = std::array<LineKernel, kOrientationSteps>;

// Built once, on first use.
const LineKernelTable& line_kernels();

// The kernel of one orientation computed from the sub-pixel count alone, with its total made
// exact (exposed so that a test can compare it with the rows the table keeps as given).
LineKernel counted_line_kernel(int f);

}  // namespace extract
