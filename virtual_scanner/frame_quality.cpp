#include "virtual_scanner/frame_quality.h"

#include <algorithm>
#include <cmath>

namespace virtual_scanner {
namespace {

constexpr int kSide = 600;
constexpr int kBlock = 12;
constexpr int kBlocks = kSide / kBlock;
// A block shows ridges when it is darker than the bare platen and varies like ridges do.
constexpr double kCoveredMeanBelow = 235.0;
constexpr double kCoveredDeviationAbove = 15.0;
// The deviation of clear ridges, and the area a well placed finger covers (in blocks of 144 px:
// about 72000 px for a fingertip, 144000 px for a roll).
constexpr double kFullDeviation = 80.0;
constexpr double kFullFlatBlocks = 500.0;
constexpr double kFullRolledBlocks = 1000.0;

}  // namespace

int frame_quality(const std::uint8_t* frame, bool rolled) {
    int covered = 0;
    double deviation_sum = 0;
    for (int by = 0; by < kBlocks; ++by) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            double sum = 0, sum2 = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                const std::uint8_t* row = frame + static_cast<std::size_t>(y) * kSide + bx * kBlock;
                for (int x = 0; x < kBlock; ++x) {
                    sum += row[x];
                    sum2 += static_cast<double>(row[x]) * row[x];
                }
            }
            constexpr double n = kBlock * kBlock;
            const double mean = sum / n;
            const double deviation = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
            if (mean < kCoveredMeanBelow && deviation > kCoveredDeviationAbove) {
                ++covered;
                deviation_sum += deviation;
            }
        }
    }
    if (covered == 0) return 0;
    const double area = std::min(1.0, covered / (rolled ? kFullRolledBlocks : kFullFlatBlocks));
    const double contrast = std::min(1.0, deviation_sum / covered / kFullDeviation);
    // Contrast weighs more than area: a finger still coming down already covers much of the
    // platen, but its ridges are faint, and the station should not take that frame.
    return static_cast<int>(std::lround(100.0 * std::sqrt(area) * std::pow(contrast, 1.5)));
}

}  // namespace virtual_scanner
