#include "extract/block_orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extract/extractor_geometry.h"
#include "extract/orientation_tables.h"

namespace extract {

namespace {
constexpr int kWindowReach = 2;  // half-resolution pixels taken beyond the block on each side
constexpr int kMeanScale = 100;  // the mean components come out in -100..100
}  // namespace

void block_orientation(ByteView orientation, MutableByteView blocks) {
    const DoubledAngleTables& trig = doubled_angle_tables();
    const ArctangentTable& atan = arctangent_table();
    for (int r = 0; r < blocks.height; ++r) std::memset(blocks.row(r), kNoBlockData, blocks.width);
    for (int r = 1; r <= blocks.height - 2; ++r) {
        for (int c = 1; c <= blocks.width - 2; ++c) {
            const int x0 = std::max(kHalfPerBlock * c - kWindowReach, 0);
            const int x1 = std::min(kHalfPerBlock * c + kHalfPerBlock + 1, orientation.width - 1);
            const int y0 = std::max(kHalfPerBlock * r - kWindowReach, 0);
            const int y1 = std::min(kHalfPerBlock * r + kHalfPerBlock + 1, orientation.height - 1);
            int background = 0;
            int oriented = 0;
            int sum_cos = 0;
            int sum_sin = 0;
            for (int y = y0; y <= y1; ++y) {
                const std::uint8_t* row = orientation.row(y);
                for (int x = x0; x <= x1; ++x) {
                    const int v = row[x];
                    if (v & kBackgroundBit) {
                        ++background;
                        continue;
                    }
                    ++oriented;
                    if (v >= kOrientationSteps) continue;  // 127: no orientation, a zero vector
                    sum_cos += trig.cosine[v];
                    sum_sin += trig.sine[v];
                }
            }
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
