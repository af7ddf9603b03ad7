#include "nfiq/low_contrast_map.h"

#include <algorithm>
#include <array>
#include <vector>

#include "nfiq/numeric.h"

namespace nfiq {
namespace {

constexpr int kLevels = 64;
constexpr int kStrips = kWindowSize / kBlockSize;  // a window is three 8-column strips
using Histogram = std::array<int, kLevels>;

// The grey levels of `columns` columns from image pixel (x, y) down `kWindowSize` rows, added
// into four partial histograms so that runs of equal grey do not wait on each other's counts.
Histogram histogram_of(const PaddedImage& image, int x, int y, int columns) {
    std::array<Histogram, 4> partial{};
    for (int r = 0; r < kWindowSize; ++r) {
        const std::uint8_t* row = image.address(x, y + r);
        for (int c = 0; c < columns; c += 4) {
            ++partial[0][row[c]];
            ++partial[1][row[c + 1]];
            ++partial[2][row[c + 2]];
            ++partial[3][row[c + 3]];
        }
    }
    Histogram sum;
    for (int v = 0; v < kLevels; ++v)
        sum[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    return sum;
}

bool is_low_contrast_histogram(const Histogram& histogram) {
    constexpr int kSamples = kWindowSize * kWindowSize;
    // The count threshold: 10 % of the sample count less one, as the reference forms it (58).
    static const int threshold = quantised_round((kLowContrastPercent / 100.0) * (kSamples - 1));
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

}  // namespace

bool is_low_contrast_window(const PaddedImage& image, int ux, int uy) {
    return is_low_contrast_histogram(histogram_of(image, ux, uy, kWindowSize));
}

BlockMap low_contrast_map(const PaddedImage& image, const BlockGeometry& geometry) {
    BlockMap map(geometry.map_width, geometry.map_height);
    // Most windows start on a multiple of 8 and so consist of three whole 8-column strips that
    // their neighbours share: each strip's histogram is counted once per window row.
    const int strips = image.width / kBlockSize;
    std::vector<Histogram> strip(static_cast<std::size_t>(strips));
    std::vector<char> counted(static_cast<std::size_t>(strips));
    int strips_row = -1;
    for (int by = 0; by < geometry.map_height; ++by) {
        const int uy = geometry.window_y(by);
        if (uy != strips_row) {
            std::fill(counted.begin(), counted.end(), 0);
            strips_row = uy;
        }
        for (int bx = 0; bx < geometry.map_width; ++bx) {
            const int ux = geometry.window_x(bx);
            const int first = ux / kBlockSize;
            Histogram h;
            if (ux % kBlockSize == 0 && first + kStrips <= strips) {
                h.fill(0);
                for (int s = first; s < first + kStrips; ++s) {
                    if (!counted[s]) {
                        strip[s] = histogram_of(image, s * kBlockSize, uy, kBlockSize);
                        counted[s] = 1;
                    }
                    for (int v = 0; v < kLevels; ++v) h[v] += strip[s][v];
                }
            } else {
                h = histogram_of(image, ux, uy, kWindowSize);
            }
            map.at(bx, by) = is_low_contrast_histogram(h) ? 1 : 0;
        }
    }
    return map;
}

}  // namespace nfiq
