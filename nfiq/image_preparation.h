// Image preparation: the grey image padded by 13 pixels of mid grey on every side and reduced to
// 6 bits. Every block map and the binarisation read this padded image; the rotated sampling
// grids reach up to 5 pixels beyond the analysis windows, which the padding absorbs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nfiq {

inline constexpr int kPadding = 13;
inline constexpr std::uint8_t kPaddingGrey = 128;
inline constexpr int kGreyShift = 2;  // 8-bit grey to 6 bits

struct PaddedImage {
    int width = 0;  // of the image, without padding
    int height = 0;
    int stride = 0;                    // width + 2 * kPadding
    std::vector<std::uint8_t> pixels;  // (width + 26) x (height + 26), values 0..63

    // Image pixel (x, y); x and y may reach kPadding pixels outside the image.
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y + kPadding) * stride + (x + kPadding)];
    }
    // Address of image pixel (x, y), for stages that walk the buffer with offsets.
    const std::uint8_t* address(int x, int y) const {
        return pixels.data() + static_cast<std::size_t>(y + kPadding) * stride + (x + kPadding);
    }
};

// grey: width x height bytes, rows `stride` bytes apart.
PaddedImage prepare_image(const std::uint8_t* grey, int width, int height, int stride);

}  // namespace nfiq
