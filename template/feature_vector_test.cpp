#include "template/feature_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace tmpl {
namespace {

// The non-zero bins of a histogram, as (index, value).
std::vector<std::pair<int, int>> non_zero(const PairHistogram& bins) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < kPairHistogramBins; ++k)
        if (bins[k] != 0) out.push_back({k, bins[k]});
    return out;
}

TEST(PairHistogram, DistanceClasses) {
    struct Case {
        int dx, dy;
        int distance_class;  // -1: the pair is skipped
    };
    const Case cases[] = {
        {19, 0, -1}, {13, 14, -1},  // 19 and round(19.1)
        {20, 0, 0},  {14, 14, 0},   // 20 and round(19.8)
        {51, 0, 0},  {52, 0, 1},    {149, 0, 4},
        {275, 0, 7},  // halved once to 137: 2 x 137 = 274
        {276, 0, -1}, // halved once to 138: 276
        {298, 0, -1}, // halved once to 149: 298
        {300, 0, 6},  // halved twice to 75: 3 x 75 = 225
        {400, 0, -1}, // halved twice to 100: 300
    };
    for (const Case& c : cases) {
        const Minutia pair[] = {{0, 0, 0, true}, {c.dx, c.dy, 0, false}};
        const auto bins = non_zero(pair_histogram(pair));
        if (c.distance_class < 0) {
            EXPECT_TRUE(bins.empty()) << c.dx << "," << c.dy;
            continue;
        }
        // A pair straight to the right, both pointing right: sectors 0 and 4.
        const int p = c.dy == 0 ? 0 : 1, q = c.dy == 0 ? 4 : 5;
        const std::vector<std::pair<int, int>> expected = {
            {pair_bin(c.distance_class, p, q), 32}, {pair_bin(c.distance_class, q, p), 32}};
        EXPECT_EQ(bins, expected) << c.dx << "," << c.dy;
    }
}

TEST(PairHistogram, AngleSectors) {
    struct Case {
        Minutia i, j;
        int p, q;
    };
    const Case cases[] = {
        {{0, 0, 0, true}, {30, 0, 0, true}, 0, 4},
        {{0, 0, 1, true}, {30, 0, 0, true}, 7, 4},  // one step past: (0 - 1) mod 128 = 127
        {{0, 0, 0, true}, {30, 0, 64, true}, 0, 0},
        {{0, 0, 64, true}, {-30, 0, 0, true}, 0, 0},
        // Straight down reads 31 from the angle table, one short of 32.
        {{0, 0, 32, true}, {0, 30, 96, true}, 7, 7},
        {{0, 0, 0, true}, {0, 40, 0, true}, 2, 6},  // 32 from 31 on: sectors 2 and 6
    };
    for (const Case& c : cases) {
        const Minutia pair[] = {c.i, c.j};
        std::vector<std::pair<int, int>> expected;
        if (c.p == c.q) {
            expected = {{pair_bin(0, c.p, c.q), 64}};
        } else {
            expected = {{pair_bin(0, c.p, c.q), 32}, {pair_bin(0, c.q, c.p), 32}};
            if (expected[0].first > expected[1].first) std::swap(expected[0], expected[1]);
        }
        EXPECT_EQ(non_zero(pair_histogram(pair)), expected) << c.p << " " << c.q;
    }
}

TEST(PairHistogram, NoPairsNoCounts) {
    const Minutia one[] = {{5, 5, 3, true}};
    EXPECT_TRUE(non_zero(pair_histogram(one)).empty());
    EXPECT_TRUE(non_zero(pair_histogram({})).empty());
}

TEST(NormaliseHistogram, HandWorkedCases) {
    {
        // One bin of 1024: mean 2, variance 1046528 / 512 = 2044, spread 45.
        // (1022 x 1024) / 45 = 23256 and (-2 x 1024) / 45 = -45 (towards zero), lifted by 45.
        PairHistogram bins{};
        bins[0] = 1024;
        normalise_histogram(bins);
        EXPECT_EQ(bins[0], 23301);
        for (int k = 1; k < kPairHistogramBins; ++k) ASSERT_EQ(bins[k], 0) << k;
    }
    {
        // One pair in two bins of 32: mean 0, variance 4, spread 2: 32 x 1024 / 2.
        PairHistogram bins{};
        bins[4] = bins[32] = 32;
        normalise_histogram(bins);
        EXPECT_EQ(bins[4], 16384);
        EXPECT_EQ(bins[32], 16384);
        EXPECT_EQ(non_zero(bins).size(), 2u);
    }
    {
        PairHistogram bins;
        bins.fill(7);  // no spread: left alone
        normalise_histogram(bins);
        for (int b : bins) ASSERT_EQ(b, 7);
    }
}

TEST(ProjectHistogram, SignMagnitudeOfRow0) {
    // Row 0 of the projection starts -2, 0, 1, 5, -1: one bin lit gives those values back.
    struct Case {
        int bin, value;
        std::uint8_t byte0;
    };
    const Case cases[] = {
        {0, 32768, 0x82},  // -2
        {1, 32768, 0x00},
        {3, 32768, 0x05},
        {3, 32767, 0x04},  // 163835 >> 15 = 4
        {4, 32768, 0x81},
        {4, 1, 0x81},      // -1 >> 15 = -1: magnitude 1
        {12, 3 * 32768, 0x12},
    };
    for (const Case& c : cases) {
        PairHistogram bins{};
        bins[c.bin] = c.value;
        EXPECT_EQ(project_histogram(bins)[0], c.byte0) << "bin " << c.bin << " value " << c.value;
    }
    EXPECT_EQ(project_histogram(PairHistogram{}), (std::array<std::uint8_t, kFeatureBytes>{}));
}

}  // namespace
}  // namespace tmpl
