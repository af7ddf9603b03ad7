#include "nfiq/dft_directions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nfiq/image_maps.h"
#include "nfiq/numeric.h"

namespace nfiq {
namespace {

// A sinusoidal grating of period 8 whose ridges run along direction k.
std::vector<std::uint8_t> grating(int side, int k) {
    const double t = (90.0 + 11.25 * k) * kPi / 180.0;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>(static_cast<int>(
                    128 + 100 * std::cos(2 * kPi * (-x * std::sin(t) + y * std::cos(t)) / 8)));
    return pixels;
}

// Clean gratings pin down the direction convention (0 vertical, clockwise on screen) and leave
// the clean-up nothing to change but the outer ring.
TEST(DftDirections, GratingsGiveTheirDirectionInEveryInnerBlock) {
    constexpr int kSide = 256;
    for (int k = 0; k < kDirections; ++k) {
        const std::vector<std::uint8_t> grey = grating(kSide, k);
        BlockMaps maps;
        ASSERT_EQ(compute_block_maps(prepare_image(grey.data(), kSide, kSide, kSide), maps),
                  kMapsOk);
        int wrong = 0;
        for (int by = 0; by < 32; ++by) {
            for (int bx = 0; bx < 32; ++bx) {
                const bool ring = bx == 0 || by == 0 || bx == 31 || by == 31;
                if (maps.direction.at(bx, by) != (ring ? kInvalidDirection : k)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "direction " << k;
    }
}

DftPowers flat_powers(double level) {
    DftPowers p;
    for (auto& wave : p.power) wave.fill(level);
    return p;
}

TEST(DftDirection, PrimaryForkAndRejectedPeaks) {
    constexpr int k = 3;
    struct Row {
        const char* what;
        double peak, left, right, others, slow;  // 2-cycle wave; slow = 1-cycle power at k
        int expected;
    };
    const std::vector<Row> rows = {
        {"distinct peak", 1e6, 1e4, 1e4, 1e4, 0, k},
        {"peak not above the minimum power", 1e5, 0, 0, 0, 0, kInvalidDirection},
        {"slow wave too strong at the peak", 1e6, 1e4, 1e4, 1e4, 5.00001e7, kInvalidDirection},
        {"slow wave at the limit", 1e6, 1e4, 1e4, 1e4, 5e7, k},
        // Normalised peak 3.478: too weak for the primary test, a fork on one side only.
        {"fork on the left", 1e6, 0.8e6, 2e5, 2e5, 0, k},
        {"fork on the right", 1e6, 2e5, 0.8e6, 2e5, 0, k},
        {"strong on both sides", 1e6, 0.8e6, 0.8e6, 2e5, 0, kInvalidDirection},
        {"strong on neither side", 1e6, 2e5, 2e5, 2.3e5, 0, kInvalidDirection},
    };
    for (const Row& row : rows) {
        DftPowers p = flat_powers(0);
        p.power[1].fill(row.others);
        p.power[1][k] = row.peak;
        p.power[1][k - 2] = row.left;
        p.power[1][k + 2] = row.right;
        p.power[0][k] = row.slow;
        EXPECT_EQ(dft_direction(p), row.expected) << row.what;
    }
    EXPECT_EQ(dft_direction(flat_powers(0)), kInvalidDirection);
}

TEST(DftDirection, StrongestRankedWaveWinsAndTiesGoToTheLowerDirection) {
    DftPowers p = flat_powers(1e3);
    p.power[1][2] = 2e6;  // 2 cycles along direction 2
    p.power[3][9] = 5e6;  // 4 cycles along direction 9, ranked first
    EXPECT_EQ(dft_direction(p), 9);
    p = flat_powers(1e3);
    p.power[2][5] = 3e6;
    p.power[2][11] = 3e6;  // an equal peak later in the scan does not replace the first
    EXPECT_EQ(dft_direction(p), 5);
}

}  // namespace
}  // namespace nfiq
