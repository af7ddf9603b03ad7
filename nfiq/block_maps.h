// The block maps of the quality engine, one value per 8 x 8 block of the image, top block row
// first. They are the hand-over from the image-map stages to minutia detection and the features,
// and what the reference text files (.dm, .lcm, .lfm, .hcm, .qm) hold.
#pragma once

#include <cstddef>
#include <vector>

namespace nfiq {

inline constexpr int kInvalidDirection = -1;

struct BlockMap {
    int width = 0;   // blocks across
    int height = 0;  // blocks down
    std::vector<int> values;

    BlockMap() = default;
    BlockMap(int w, int h, int fill = 0)
        : width(w),
          height(h),
          values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    int& at(int bx, int by) { return values[static_cast<std::size_t>(by) * width + bx]; }
    int at(int bx, int by) const { return values[static_cast<std::size_t>(by) * width + bx]; }
};

struct BlockMaps {
    BlockMap direction;     // -1 or 0..15 after all clean-up
    BlockMap low_contrast;  // 1 = low-contrast block
    BlockMap low_flow;      // 1 = no dominant ridge flow at first
    BlockMap high_curve;    // 1 = high-curvature block
    BlockMap quality;       // integrated quality 0..4 (4 best)
};

}  // namespace nfiq
