// Where each 8 x 8 block of the maps lies in the image and which 24 x 24 window analyses it.
// The last block column and row start at W - 8 and H - 8, so for sizes that are not multiples
// of 8 they overlap their neighbours; windows are clamped so that they stay inside the image
// and never reach its last column or row.
#pragma once

#include <algorithm>

namespace nfiq {

inline constexpr int kBlockSize = 8;
inline constexpr int kWindowSize = 24;
inline constexpr int kWindowOffset = 8;  // from the window's corner to the block's origin
// Below this the clamped analysis window would not fit into the image.
inline constexpr int kMinImageSide = kWindowSize + 1;

struct BlockGeometry {
    int image_width = 0;
    int image_height = 0;
    int map_width = 0;   // ceil(W / 8)
    int map_height = 0;  // ceil(H / 8)

    int origin_x(int bx) const {
        return bx < map_width - 1 ? bx * kBlockSize : image_width - kBlockSize;
    }
    int origin_y(int by) const {
        return by < map_height - 1 ? by * kBlockSize : image_height - kBlockSize;
    }
    int window_x(int bx) const {
        return std::min(std::max(origin_x(bx) - kWindowOffset, 0), image_width - kMinImageSide);
    }
    int window_y(int by) const {
        return std::min(std::max(origin_y(by) - kWindowOffset, 0), image_height - kMinImageSide);
    }
};

inline BlockGeometry block_geometry(int width, int height) {
    return {width, height, (width + kBlockSize - 1) / kBlockSize,
            (height + kBlockSize - 1) / kBlockSize};
}

}  // namespace nfiq
