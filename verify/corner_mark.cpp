/*
 * Rewrites the corners of a row-major image in place, one byte per pixel.
 */
#include "verify/corner_mark.h"

#include <cstddef>

namespace verify {

void apply_corner_mark(std::uint8_t* image, int width, int height) {
    if (image == nullptr || width < 2 || height < 2) return;
    const auto at = [&](int x, int y) -> std::uint8_t& {
        return image[static_cast<std::size_t>(y) * width + x];
    };
    const int r = width - 1, b = height - 1;
    // In a 2 x 2 image the corners read each other, so this order leaves the bottom row unchanged.
    at(0, 0) = at(1, 1);
    at(r, 0) = at(r - 1, 1);
    at(0, b) = at(1, b - 1);
    at(r, b) = at(r - 1, b - 1);
}

}  // namespace verify
