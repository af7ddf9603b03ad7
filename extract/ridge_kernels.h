// The even (Gabor-like) kernels of ridge enhancement: three banks by ridge period (short 5 x 5,
// medium 7 x 7, long 9 x 9), eight direction classes each, with one threshold per kernel. The
// weights of classes 0, 1 and 2 of every bank and of the long class 4 are fixed; the other
// classes are their transposed and mirrored images, built once on first use.
#pragma once

#include <cstdint>

namespace extract {

enum RidgeBank : int { kShortBank = 0, kMediumBank = 1, kLongBank = 2 };
inline constexpr int kRidgeBanks = 3;
inline constexpr int kDirectionClasses = 8;
inline constexpr int kMaxKernelRadius = 4;
inline constexpr int kMaxKernelSide = 2 * kMaxKernelRadius + 1;

struct RidgeKernel {
    int radius = 0;     // 2, 3 or 4: the kernel spans (2 radius + 1) squared pixels
    int threshold = 0;  // a response below it means ridge
    std::int16_t weights[kMaxKernelSide * kMaxKernelSide] = {};  // rows of dy, then dx

    int side() const { return 2 * radius + 1; }
    int at(int dy, int dx) const { return weights[(dy + radius) * side() + dx + radius]; }
};

// bank 0..2, direction_class 0..7.
const RidgeKernel& ridge_kernel(int bank, int direction_class);

// The bank for a block's ridge period (tenths of a pixel; 0 = no period gives medium).
int ridge_bank_for_period(int period_tenths);

// Direction class 0..7 of an orientation code 0..120 (class 0 wraps round the half turn).
int direction_class_of_orientation(int orientation_code);

}  // namespace extract
