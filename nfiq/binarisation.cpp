#include "nfiq/binarisation.h"

#include <algorithm>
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
        std::uint8_t* out_row = out.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x0 = 0; x0 < image.width; x0 += 8) {
            const int k = directions.at(x0 / 8, by);
            if (k == kInvalidDirection) continue;
            const int lanes = std::min(8, image.width - x0);
            const std::uint8_t* centre = row + x0;
            const int* off = offsets[k].data();
            // Eight neighbouring pixels share the block's direction, so each grid sample is a run
            // of eight consecutive bytes: summed lane by lane, the compiler vectorises it.
            int total[8] = {};
            int centre_line[8] = {};
            for (int r = 0; r < kBinGridHeight; ++r) {
                int line[8] = {};
                for (int c = 0; c < kBinGridWidth; ++c) {
                    const std::uint8_t* sample = centre + off[r * kBinGridWidth + c];
                    for (int i = 0; i < 8; ++i) line[i] += sample[i];
                }
                for (int i = 0; i < 8; ++i) total[i] += line[i];
                if (r == kCentreRow)
                    for (int i = 0; i < 8; ++i) centre_line[i] = line[i];
            }
            for (int i = 0; i < lanes; ++i)
                if (kBinGridHeight * centre_line[i] < total[i]) out_row[x0 + i] = kRidge;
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
            const bool change = (row[x] != row[x - 1]) & (row[x - 1] == row[x + 1]);
            row[x] = change ? row[x - 1] : row[x];
            x += 1 + change;
        }
    }
    // The columns are scanned all at once, row by row (walking one column at a time strides
    // through memory). Each column keeps its own state: whether its pixel in the row above was
    // just changed, in which case this row's pixel is not examined.
    std::vector<std::uint8_t> skip(static_cast<std::size_t>(w), 0);
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* up = image.pixels.data() + static_cast<std::size_t>(y - 1) * w;
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* down = row + w;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t change = !skip[x] & (row[x] != up[x]) & (up[x] == down[x]);
            row[x] = change ? up[x] : row[x];
            skip[x] = change;
        }
    }
}

BinaryImage binarise(const PaddedImage& image, const BlockMap& directions) {
    BinaryImage out = threshold_along_ridges(image, directions);
    for (int pass = 0; pass < kHoleFillPasses; ++pass) fill_holes_once(out);
    return out;
}

}  // namespace nfiq
