// Grades arbitrary images of arbitrary sizes. The first four bytes give width and height
// (1..2048 each); the rest is tiled over the pixels. The area is bounded so that each run stays
// quick; long thin images still reach every width and height.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nfiq/nfiq_grade.h"

namespace {
constexpr int kMaxSide = 2048;
constexpr long kMaxArea = 64L * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = 1 + (data[0] | data[1] << 8) % kMaxSide;
    int height = 1 + (data[2] | data[3] << 8) % kMaxSide;
    if (static_cast<long>(width) * height > kMaxArea) height = static_cast<int>(kMaxArea / width);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    const std::size_t payload = size - 4;
    for (std::size_t i = 0; i < pixels.size() && payload > 0; ++i)
        pixels[i] = data[4 + i % payload];
    const nfiq::GradeResult result = nfiq::grade(pixels.data(), width, height, 500);
    if (result.status >= 0 && (result.grade < 1 || result.grade > 5)) __builtin_trap();
    for (const nfiq::Minutia& m : result.minutiae) {
        if (m.x < 0 || m.y < 0 || m.x >= width || m.y >= height) __builtin_trap();
    }
    return 0;
}
