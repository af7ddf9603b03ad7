/*
 * Pins the numeric rules and the shared tables to literal expected values. The rounding test comes
 * first because the grid tests depend on it: each grid offset is a quantised and then rounded
 * coordinate. Offsets and quantised values are compared exactly, whereas wave forms and grid
 * angles get a tolerance. The reach test scans both kinds of grid completely, so it also covers
 * entries that the corner and centre-row tables leave out.
 */
#include "nfiq/fixed_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "nfiq/numeric.h"

namespace nfiq {
namespace {

TEST(Rounding, HalfAwayFromZeroAndQuantisation) {
    struct Row {
        double v;
        int rounded;
    };
    for (const Row& row : std::vector<Row>{{2.5, 3},
                                           {-2.5, -3},
                                           {2.4999, 2},
                                           {-0.5, -1},
                                           {0.49999, 0},
                                           {-0.49999, 0},
                                           {0.0, 0}}) {
        EXPECT_EQ(round_half_away(row.v), row.rounded) << row.v;
    }
    // 0.1 is 1638.4 steps of 1/16384, and the expected value is 1638 of those steps.
    EXPECT_EQ(quantise(0.1), 0.0999755859375);
    // Quantising can carry a value across the rounding boundary.
    EXPECT_EQ(quantised_round(2.49997), 3);
    // 2.49997 is about 40959.51 steps of 1/16384, which quantises to 40960 steps, exactly 2.5, and
    // so rounds to 3. Without quantising it stays below the half and gives 2.
    EXPECT_EQ(round_half_away(2.49997), 2);
}

TEST(FixedTables, DoubledAngleUnitVectors) {
    const FixedTables& t = fixed_tables();
    // Cosine and sine of 22.5 degrees and the cosine of 45 degrees as multiples of 1/16384: 15137,
    // 6270 and 11585 steps. Entry i belongs to the angle i * 22.5 degrees, so these three
    // magnitudes with 0 and 1 cover the full circle.
    const double c1 = 0.92388916015625, s1 = 0.3826904296875, h = 0.70709228515625;
    const double cu[16] = {1, c1, h, s1, 0, -s1, -h, -c1, -1, -c1, -h, -s1, 0, s1, h, c1};
    const double su[16] = {0, s1, h, c1, 1, c1, h, s1, 0, -s1, -h, -c1, -1, -c1, -h, -s1};
    for (int i = 0; i < 16; ++i) {
        // Exact comparison works even for the zero entries: std::cos of a rounded pi/2 is a tiny
        // non-zero number, which quantising turns into 0.
        EXPECT_EQ(t.unit_cos[i], cu[i]) << i;
        EXPECT_EQ(t.unit_sin[i], su[i]) << i;
    }
}

TEST(FixedTables, DftGridCorners) {
    struct Row {
        int k;
        PixelOffset corners[4];  // (c, r) = (0,0) (23,0) (0,23) (23,23)
    };
    // For k = 4 the angle is 135 degrees, so sample (0, 0) has x = 11.5 + 2 * 8.13 = 27.76,
    // rounded to 28. Its y is 11.5 plus two terms that cancel; quantising removes any tiny error
    // before the half rounds up to 12. Rows k and k + 8 are a quarter turn apart and hold the same
    // four corners in another order.
    const std::vector<Row> rows = {
        {0, {{23, 0}, {23, 23}, {0, 0}, {0, 23}}},
        {1, {{25, 2}, {21, 25}, {2, -2}, {-2, 21}}},
        {2, {{27, 5}, {18, 27}, {5, -4}, {-4, 18}}},
        {3, {{27, 8}, {15, 27}, {8, -4}, {-4, 15}}},
        {4, {{28, 12}, {12, 28}, {12, -5}, {-5, 12}}},
        {5, {{27, 15}, {8, 27}, {15, -4}, {-4, 8}}},
        {6, {{27, 18}, {5, 27}, {18, -4}, {-4, 5}}},
        {7, {{25, 21}, {2, 25}, {21, -2}, {-2, 2}}},
        {8, {{23, 23}, {0, 23}, {23, 0}, {0, 0}}},
        {9, {{21, 25}, {-2, 21}, {25, 2}, {2, -2}}},
        {10, {{18, 27}, {-4, 18}, {27, 5}, {5, -4}}},
        {11, {{15, 27}, {-4, 15}, {27, 8}, {8, -4}}},
        {12, {{12, 28}, {-5, 12}, {28, 12}, {12, -5}}},
        {13, {{8, 27}, {-4, 8}, {27, 15}, {15, -4}}},
        {14, {{5, 27}, {-4, 5}, {27, 18}, {18, -4}}},
        {15, {{2, 25}, {-2, 2}, {25, 21}, {21, -2}}},
    };
    const FixedTables& t = fixed_tables();
    for (const Row& row : rows) {
        // The grid is stored row by row, so index 23 ends the top row and 23 * 24 starts the
        // bottom one.
        const auto& g = t.dft_grid[row.k];
        EXPECT_EQ(g[0], row.corners[0]) << "k " << row.k;
        EXPECT_EQ(g[23], row.corners[1]) << "k " << row.k;
        EXPECT_EQ(g[23 * 24], row.corners[2]) << "k " << row.k;
        EXPECT_EQ(g[23 * 24 + 23], row.corners[3]) << "k " << row.k;
    }
}

TEST(FixedTables, BinarisationGridCentreRows) {
    // Row 4 is the grid's centre row, where only the column term remains: the offset is (c - 3)
    // times the direction's cosine and sine. For k = 4, c = 0 that is (2.12, -2.12), rounded to
    // (2, -2). Column 3 is the pixel itself in every direction.
    const PixelOffset centre[16][7] = {
        {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}, {0, 3}},
        {{1, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}, {-1, 3}},
        {{1, -3}, {1, -2}, {0, -1}, {0, 0}, {0, 1}, {-1, 2}, {-1, 3}},
        {{2, -2}, {1, -2}, {1, -1}, {0, 0}, {-1, 1}, {-1, 2}, {-2, 2}},
        {{2, -2}, {1, -1}, {1, -1}, {0, 0}, {-1, 1}, {-1, 1}, {-2, 2}},
        {{2, -2}, {2, -1}, {1, -1}, {0, 0}, {-1, 1}, {-2, 1}, {-2, 2}},
        {{3, -1}, {2, -1}, {1, 0}, {0, 0}, {-1, 0}, {-2, 1}, {-3, 1}},
        {{3, -1}, {2, 0}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}, {-3, 1}},
        {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}, {-3, 0}},
        {{3, 1}, {2, 0}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}, {-3, -1}},
        {{3, 1}, {2, 1}, {1, 0}, {0, 0}, {-1, 0}, {-2, -1}, {-3, -1}},
        {{2, 2}, {2, 1}, {1, 1}, {0, 0}, {-1, -1}, {-2, -1}, {-2, -2}},
        {{2, 2}, {1, 1}, {1, 1}, {0, 0}, {-1, -1}, {-1, -1}, {-2, -2}},
        {{2, 2}, {1, 2}, {1, 1}, {0, 0}, {-1, -1}, {-1, -2}, {-2, -2}},
        {{1, 3}, {1, 2}, {0, 1}, {0, 0}, {0, -1}, {-1, -2}, {-1, -3}},
        {{1, 3}, {0, 2}, {0, 1}, {0, 0}, {0, -1}, {0, -2}, {-1, -3}},
    };
    const FixedTables& t = fixed_tables();
    for (int k = 0; k < 16; ++k)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(t.bin_grid[k][4 * 7 + c], centre[k][c]) << k << "," << c;
    // Corners (c, r) = (0,0) (6,0) (0,8) (6,8) of four directions.
    struct Corners {
        int k;
        PixelOffset at[4];
    };
    // Corners use both terms. For k = 4 the first one is (2.83 + 2.12, 2.83 - 2.12) = (4.95,
    // 0.71), rounded to (5, 1).
    for (const Corners& row : std::vector<Corners>{{0, {{4, -3}, {4, 3}, {-4, -3}, {-4, 3}}},
                                                   {4, {{5, 1}, {1, 5}, {-1, -5}, {-5, -1}}},
                                                   {8, {{3, 4}, {-3, 4}, {3, -4}, {-3, -4}}},
                                                   {12, {{-1, 5}, {-5, 1}, {5, -1}, {1, -5}}}}) {
        const auto& g = t.bin_grid[row.k];
        EXPECT_EQ(g[0], row.at[0]) << row.k;
        EXPECT_EQ(g[6], row.at[1]) << row.k;
        EXPECT_EQ(g[8 * 7], row.at[2]) << row.k;
        EXPECT_EQ(g[8 * 7 + 6], row.at[3]) << row.k;
    }
}

// The padding of 13 pixels and the DFT's local window copy rely on how far the rotated grids
// reach: at most 5 pixels beyond the 24 x 24 window, and 5 pixels around a binarised pixel.
TEST(FixedTables, GridsReachAtMostFivePixelsOut) {
    const FixedTables& t = fixed_tables();
    int lowest = 0, highest = 0, farthest = 0;
    for (const auto& grid : t.dft_grid)
        for (const PixelOffset& o : grid) {
            // The window is square, so x and y share one pair of limits.
            lowest = std::min({lowest, o.dx, o.dy});
            highest = std::max({highest, o.dx, o.dy});
        }
    for (const auto& grid : t.bin_grid)
        for (const PixelOffset& o : grid)
            farthest = std::max({farthest, std::abs(o.dx), std::abs(o.dy)});
    // Equality rather than an upper bound: the test fails when the reach shrinks as well as when
    // it grows.
    EXPECT_EQ(lowest, -5);
    // 23 is the window's last row or column, so 28 lies five pixels past it.
    EXPECT_EQ(highest, 23 + 5);
    EXPECT_EQ(farthest, 5);
}

TEST(FixedTables, WaveFormsAreUnquantisedCosinesAndSines) {
    const FixedTables& t = fixed_tables();
    EXPECT_EQ(t.wave_cos[0][0], 1.0);
    EXPECT_EQ(t.wave_sin[0][0], 0.0);
    EXPECT_NEAR(t.wave_cos[1][3], 0.0, 1e-15);  // f = 2, a quarter turn
    EXPECT_NEAR(t.wave_sin[3][3], 0.0, 1e-15);  // f = 4, half a turn
    // The rounded pi gives a sine of roughly 1e-16, which quantising would have made exactly 0.
    EXPECT_NE(t.wave_sin[3][3], 0.0);           // not quantised away
    EXPECT_NEAR(t.wave_sin[0][6], 1.0, 1e-15);
    // Direction 0 is vertical, 8 horizontal.
    EXPECT_NEAR(t.grid_sin[0], 1.0, 1e-15);
    // Direction 8 has the angle pi/2 + 8 pi/16 = pi. Its angle comes from repeated addition, hence
    // the tolerance.
    EXPECT_NEAR(t.grid_cos[8], -1.0, 1e-15);
}

}  // namespace
}  // namespace nfiq
