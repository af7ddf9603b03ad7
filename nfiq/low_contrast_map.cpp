#include "nfiq/low_contrast_map.h"

#include <array>

#include "nfiq/numeric.h"

namespace nfiq {

bool is_low_contrast_window(const PaddedImage& image, int ux, int uy) {
    constexpr int kLevels = 64;
    constexpr int kSamples = kWindowSize * kWindowSize;
    // The count threshold: 10 % of the sample count less one, as the reference forms it (58).
    static const int threshold = quantised_round((kLowContrastPercent / 100.0) * (kSamples - 1));
    // Four partial histograms, so that runs of equal grey do not wait on each other's counts.
    std::array<std::array<int, kLevels>, 4> partial{};
    for (int y = 0; y < kWindowSize; ++y) {
        const std::uint8_t* row = image.address(ux, uy + y);
        for (int x = 0; x < kWindowSize; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
    }
    std::array<int, kLevels> histogram;
    for (int v = 0; v < kLevels; ++v)
        histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    int low = 0;
    for (int sum = 0; low < kLevels; ++low) {
        sum += histogram[low];
        if (sum >= threshold) break;
    }
    int high = kLevels - 1;
    for (int sum = 0; high >= 0; --high) {
        sum += histogram[high];
        if (sum >= threshold) break;
    }
    return high - low < kLowContrastSpread;
}

BlockMap low_contrast_map(const PaddedImage& image, const BlockGeometry& geometry) {
    BlockMap map(geometry.map_width, geometry.map_height);
    for (int by = 0; by < geometry.map_height; ++by)
        for (int bx = 0; bx < geometry.map_width; ++bx)
            map.at(bx, by) =
                is_low_contrast_window(image, geometry.window_x(bx), geometry.window_y(by)) ? 1 : 0;
    return map;
}

}  // namespace nfiq
