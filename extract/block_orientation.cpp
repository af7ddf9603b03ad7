#include "extract/block_orientation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extract/extractor_geometry.h"
#include "extract/orientation_tables.h"

namespace extract {

namespace {
constexpr int kWindowReach = 2;  // half-resolution pixels taken beyond the block on each side
constexpr int kMeanScale = 100;  // the mean components come out in -100..100
}  // namespace

namespace {

// Sums over one 4 x 4 cell of the half-resolution map.
struct CellSums {
    int background = 0;
    int sum_cos = 0;
    int sum_sin = 0;
};

}  // namespace

void block_orientation(ByteView orientation, MutableByteView blocks) {
    const DoubledAngleTables& trig = doubled_angle_tables();
    const ArctangentTable& atan = arctangent_table();
    for (int r = 0; r < blocks.height; ++r) std::memset(blocks.row(r), kNoBlockData, blocks.width);
    if (blocks.width < 3 || blocks.height < 3) return;

    // The vector of every orientation byte: the code's for 0..119, zero for 127 (no
    // orientation, a zero vector) and for the background bytes, which are counted apart.
    std::array<int, 256> cosine{};
    std::array<int, 256> sine{};
    for (int v = 0; v < kOrientationSteps; ++v) {
        cosine[v] = trig.cosine[v];
        sine[v] = trig.sine[v];
    }
    // The window of block (c, r) spans half-resolution columns 4c - 2 .. 4c + 5 and rows
    // 4r - 2 .. 4r + 5, cut to the map: the four cells (c, r), (c + 1, r), (c, r + 1) and
    // (c + 1, r + 1) of 4 x 4 pixels, cell (i, j) spanning columns 4i - 2 .. 4i + 1 and rows
    // 4j - 2 .. 4j + 1. Summed per cell, every pixel is read once instead of four times.
    const int cells_across = blocks.width;
    const int cells_down = blocks.height;
    std::vector<CellSums> cells(static_cast<std::size_t>(cells_across) * cells_down);
    for (int y = 0; y < orientation.height; ++y) {
        const int j = (y + kWindowReach) / kHalfPerBlock;
        if (j >= cells_down) break;
        const std::uint8_t* row = orientation.row(y);
        CellSums* cell_row = cells.data() + static_cast<std::size_t>(j) * cells_across;
        for (int i = 0; i < cells_across; ++i) {
            const int x0 = std::max(kHalfPerBlock * i - kWindowReach, 0);
            const int x1 =
                std::min(kHalfPerBlock * i - kWindowReach + kHalfPerBlock, orientation.width);
            int background = 0, sum_cos = 0, sum_sin = 0;
            for (int x = x0; x < x1; ++x) {
                const int v = row[x];
                background += v >> 7;
                sum_cos += cosine[v];
                sum_sin += sine[v];
            }
            cell_row[i].background += background;
            cell_row[i].sum_cos += sum_cos;
            cell_row[i].sum_sin += sum_sin;
        }
    }
    for (int r = 1; r <= blocks.height - 2; ++r) {
        for (int c = 1; c <= blocks.width - 2; ++c) {
            const int x0 = std::max(kHalfPerBlock * c - kWindowReach, 0);
            const int x1 = std::min(kHalfPerBlock * c + kHalfPerBlock + 1, orientation.width - 1);
            const int y0 = std::max(kHalfPerBlock * r - kWindowReach, 0);
            const int y1 = std::min(kHalfPerBlock * r + kHalfPerBlock + 1, orientation.height - 1);
            int background = 0;
            int sum_cos = 0;
            int sum_sin = 0;
            for (const int j : {r, r + 1}) {
                for (const int i : {c, c + 1}) {
                    const CellSums& cell = cells[static_cast<std::size_t>(j) * cells_across + i];
                    background += cell.background;
                    sum_cos += cell.sum_cos;
                    sum_sin += cell.sum_sin;
                }
            }
            const int pixels = std::max(x1 - x0 + 1, 0) * std::max(y1 - y0 + 1, 0);
            const int oriented = pixels - background;
            std::uint8_t& out = blocks.at(c, r);
            if (oriented == 0) {
                out = kNoBlockData;
                continue;
            }
            const int mc = sum_cos / (kMeanScale * oriented);
            const int ms = sum_sin / (kMeanScale * oriented);
            int code = 0;
            if (mc != 0 || ms != 0) {
                int t = atan[std::abs(ms)][std::abs(mc)];
                // 119 and 239 rather than 120 and 240 keep every code below 120.
                if (mc < 0) t = 119 - t;
                if (ms < 0) t = 239 - t;
                code = t / 2;
            }
            if (background > oriented / 2) code |= kBackgroundBit;
            out = static_cast<std::uint8_t>(code);
        }
    }
}

}  // namespace extract
