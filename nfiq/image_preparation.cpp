/*
 * Builds the padded 6-bit image by filling the whole buffer with the padding value and then
 * copying the image rows into the middle. Padding is shifted like the pixels, 128 >> 2 = 32, so
 * both share one scale.
 */
#include "nfiq/image_preparation.h"

#include <algorithm>

namespace nfiq {

PaddedImage prepare_image(const std::uint8_t* grey, int width, int height, int stride) {
    PaddedImage out;
    out.width = width;
    out.height = height;
    out.stride = width + 2 * kPadding;
    const int padded_height = height + 2 * kPadding;
    out.pixels.assign(static_cast<std::size_t>(out.stride) * padded_height,
                      static_cast<std::uint8_t>(kPaddingGrey >> kGreyShift));
    for (int y = 0; y < height; ++y) {
        // Source rows may be longer than width; bytes beyond it are not read.
        const std::uint8_t* src = grey + static_cast<std::size_t>(y) * stride;
        std::uint8_t* dst =
            out.pixels.data() + static_cast<std::size_t>(y + kPadding) * out.stride + kPadding;
        std::transform(src, src + width, dst,
                       [](std::uint8_t v) { return static_cast<std::uint8_t>(v >> kGreyShift); });
    }
    return out;
}

}  // namespace nfiq
