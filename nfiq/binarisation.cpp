#include "nfiq/binarisation.h"

#include <array>

#include "nfiq/fixed_tables.h"

namespace nfiq {

std::vector<std::uint8_t> to_grey_bytes(const BinaryImage& image) {
    std::vector<std::uint8_t> out(image.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = image.pixels[i] == kRidge ? 0 : 255;
    return out;
}

BinaryImage threshold_along_ridges(const PaddedImage& image, const BlockMap& directions) {
    constexpr int kSamples = kBinGridWidth * kBinGridHeight;
    constexpr int kCentreRow = kBinGridHeight / 2;
    const FixedTables& t = fixed_tables();
    std::array<std::array<int, kSamples>, kDirections> offsets;
    for (int k = 0; k < kDirections; ++k)
        for (int i = 0; i < kSamples; ++i)
            offsets[k][i] = t.bin_grid[k][i].dy * image.stride + t.bin_grid[k][i].dx;

    BinaryImage out(image.width, image.height, kValley);
    for (int y = 0; y < image.height; ++y) {
        const int by = y / 8;
        const std::uint8_t* row = image.address(0, y);
        for (int x = 0; x < image.width; ++x) {
            const int k = directions.at(x / 8, by);
            if (k == kInvalidDirection) continue;
            const std::uint8_t* centre = row + x;
            const int* off = offsets[k].data();
            int total = 0;
            int centre_line = 0;
            for (int r = 0; r < kBinGridHeight; ++r) {
                int line = 0;
                for (int c = 0; c < kBinGridWidth; ++c) line += centre[off[r * kBinGridWidth + c]];
                total += line;
                if (r == kCentreRow) centre_line = line;
            }
            if (kBinGridHeight * centre_line < total) out.at(x, y) = kRidge;
        }
    }
    return out;
}

void fill_holes_once(BinaryImage& image) {
    const int w = image.width;
    const int h = image.height;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * w;
        for (int x = 1; x < w - 1;) {
            if (row[x] != row[x - 1] && row[x - 1] == row[x + 1]) {
                row[x] = row[x - 1];
                x += 2;
            } else {
                ++x;
            }
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 1; y < h - 1;) {
            const std::uint8_t up = image.at(x, y - 1);
            if (image.at(x, y) != up && up == image.at(x, y + 1)) {
                image.at(x, y) = up;
                y += 2;
            } else {
                ++y;
            }
        }
    }
}

BinaryImage binarise(const PaddedImage& image, const BlockMap& directions) {
    BinaryImage out = threshold_along_ridges(image, directions);
    for (int pass = 0; pass < kHoleFillPasses; ++pass) fill_holes_once(out);
    return out;
}

}  // namespace nfiq
