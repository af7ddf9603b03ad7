// The binarised image of the quality engine: one byte per pixel, 1 = ridge (dark), 0 = valley or
// background. Minutia detection and false-minutia removal change it in place; written out it
// becomes ridge = 0, valley = 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nfiq {

inline constexpr std::uint8_t kRidge = 1;
inline constexpr std::uint8_t kValley = 0;

struct BinaryImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height, row-major

    BinaryImage() = default;
    BinaryImage(int w, int h, std::uint8_t fill = kValley)
        : width(w),
          height(h),
          pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// ridge = 0, valley = 255, as the .brw files hold it.
std::vector<std::uint8_t> to_grey_bytes(const BinaryImage& image);

}  // namespace nfiq
