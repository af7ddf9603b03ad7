/*
 * Checks the matcher's tables against their formulas and hand-worked values, then the geometry
 * helpers that read them. Most tests go through tables(), which runs Init first and so can be run
 * alone or in any order. The diagonal test builds its own set, because it damages an entry.
 */
#include "match/matcher_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "match/template_matcher.h"

namespace match {
namespace {

// EXPECT rather than ASSERT, since ASSERT needs a void function; a failed Init is reported and the
// test goes on.
const MatcherTables& tables() {
    EXPECT_EQ(TemplateMatcher::Init(), kMatchOk);
    return matcher_tables();
}

TEST(MatcherTables, DistanceRowsAreRoundedRoots) {
    const MatcherTables& t = tables();
    struct Case {
        int i, j, d;
    };
    // The cases fall on both sides of rounding: (2, 1) is 2.24 and gives 2, while (149, 149) is
    // 210.7 and gives 211, the largest entry, which still fits a byte.
    for (const Case c :
         {Case{0, 0, 0}, Case{3, 4, 5}, Case{1, 1, 1}, Case{2, 1, 2}, Case{10, 10, 14},
          Case{149, 149, 211}, Case{149, 0, 149}, Case{7, 7, 10}}) {
        EXPECT_EQ(t.distance[c.i][c.j], c.d) << c.i << "," << c.j;
    }
    for (int i = 0; i < kTableSide; ++i) {
        for (int j = 0; j < kTableSide; ++j) {
            // ASSERT stops at the first wrong entry instead of printing up to 22500 failures.
            ASSERT_EQ(t.distance[i][j], std::lround(std::sqrt(i * i + j * j))) << i << "," << j;
        }
    }
}

// The neighbour search bounds table distances by the true lengths of the vectors (up to 225, so
// scaled lookups included): no lookup may come out above the rounded-up length.
TEST(MatcherGeometry, DistanceWithinTheNeighbourReachIsNotAboveTheRoundedUpLength) {
    const MatcherTables& t = tables();
    constexpr int kReach = 225;
    for (int dx = -kReach; dx <= kReach; ++dx) {
        for (int dy = -kReach; dy <= kReach; ++dy) {
            const int squared = dx * dx + dy * dy;
            if (squared > kReach * kReach) continue;
            // Rounding up is needed because a table entry may exceed the true length: (149, 149)
            // is 210.7 long but reads 211. Scaling errs the other way when it drops a pixel, as
            // (151, 0) reads 150.
            const int above = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(squared))));
            ASSERT_LE(dist(t, dx, dy), above) << dx << "," << dy;
        }
    }
}

TEST(MatcherTables, AngleRows) {
    const MatcherTables& t = tables();
    for (int k = 0; k < kTableSide; ++k) EXPECT_EQ(t.angle[k][k], 16) << "diagonal " << k;
    EXPECT_EQ(t.angle[0][0], 16);
    // Vertical vectors do not all read a quarter turn: up to length 30 the entry is 31, from 31 on
    // it is 32. Both sides of the step are pinned, and the quadrant cases (0, 10) and (0, 40)
    // further down depend on it.
    for (int j = 1; j <= 30; ++j) EXPECT_EQ(t.angle[0][j], 31) << j;
    for (int j = 31; j < kTableSide; ++j) EXPECT_EQ(t.angle[0][j], 32) << j;
    struct Case {
        int i, j, a;
    };
    // floor(atan(j / i) * 64 / pi): 0 along x, just below the diagonal 15, steep 30.
    for (const Case c : {Case{1, 0, 0}, Case{149, 0, 0}, Case{10, 9, 14}, Case{9, 10, 17},
                         Case{1, 149, 31}, Case{40, 17, 8}, Case{100, 25, 4}}) {
        EXPECT_EQ(t.angle[c.i][c.j], c.a) << c.i << "," << c.j;
    }
}

TEST(MatcherTables, DiagonalCheckRejectsAnyOtherDiagonal) {
    // On the heap because the packed table alone takes 90000 bytes.
    auto t = std::make_unique<MatcherTables>();
    build_matcher_tables(*t);
    EXPECT_TRUE(angle_diagonal_ok(*t));
    t->angle[77][77] = 15;
    EXPECT_FALSE(angle_diagonal_ok(*t));
}

TEST(MatcherTables, ToleranceWeightsAndWindow) {
    const MatcherTables& t = tables();
    struct Case {
        int k, tol;
    };
    // The rule truncates: k = 11 gives 73500 / 10000 = 7, k = 20 gives 105000 / 10000 = 10, and k
    // = 724, the last stored entry, gives 256.
    for (const Case c : {Case{0, 7}, Case{10, 7}, Case{11, 7}, Case{20, 10}, Case{100, 38},
                         Case{119, 45}, Case{720, 255}, Case{724, 256}}) {
        EXPECT_EQ(t.tolerance[c.k], c.tol) << c.k;
        EXPECT_EQ(tolerance(t, c.k), c.tol) << c.k;
    }
    // Beyond the table the rule goes on.
    EXPECT_EQ(tolerance(t, 725), 257);
    EXPECT_EQ(tolerance(t, 1450), 511);
    const int angle_weight[] = {10, 9, 7, 5, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};
    for (int d = 0; d < kAngleWeightEntries; ++d) EXPECT_EQ(t.angle_weight[d], angle_weight[d]);
    for (const Case c : {Case{0, 10}, Case{2, 10}, Case{3, 9}, Case{28, 1}, Case{29, 1}}) {
        EXPECT_EQ(t.distance_weight[c.k], c.tol) << c.k;
    }
    // Window entries u, u + 1, u + 2 name the slots u - 1, u, u + 1 modulo 8.
    for (int u = 0; u < kNeighbourSlots; ++u) {
        // Adding 8 keeps the dividend from going negative: u = 0, w = 0 gives 7, the slot before
        // slot 0.
        for (int w = 0; w < 3; ++w) EXPECT_EQ(t.slot_window[u + w], (u - 1 + w + 8) % 8);
    }
}

TEST(MatcherGeometry, WrapAndScaledLookups) {
    const MatcherTables& t = tables();
    struct WrapCase {
        int v, w;
    };
    // Both -64 and 64 stay as they are, so a half turn has two representations; one step outside
    // either end comes back on the other side.
    for (const WrapCase c : {WrapCase{-65, 63}, WrapCase{-64, -64}, WrapCase{64, 64},
                             WrapCase{65, -63}, WrapCase{128, 0}, WrapCase{-128, 0}}) {
        EXPECT_EQ(wrap(c.v), c.w) << c.v;
    }
    // abs_wrap takes a different route, masking to 0..127, so it is compared over two full turns,
    // where wrap's single correction is enough.
    for (int v = -128; v <= 128; ++v) EXPECT_EQ(abs_wrap(v), std::abs(wrap(v))) << v;
    struct Case {
        int dx, dy, dist;
    };
    const Case cases[] = {
        {3, -4, 5},          {-149, 149, 211}, {150, 0, 150},  // f = 2: 2 x table[75][0]
        {151, 0, 150},        // f = 2: 151 / 2 = 75, the odd pixel is lost
        {299, 10, 298},       // f = 2: 2 x table[149][5] = 2 x 149
        {300, 0, 300},        // f = 3
        {-1022, 1022, 1442},  // f = 7: 7 x table[146][146] = 7 x 206
    };
    for (const Case& c : cases) EXPECT_EQ(dist(t, c.dx, c.dy), c.dist) << c.dx << "," << c.dy;
}

TEST(MatcherGeometry, AngleAndPolarQuadrants) {
    const MatcherTables& t = tables();
    struct Case {
        int dx, dy, angle;
    };
    // The lookup gives a first-quadrant angle b, mirrored to 64 - b for negative dx and then to
    // 128 - e for negative dy. For (-10, -10) that is 16, 48, 80. The zero vector reads the corner
    // entry and gives 16.
    const Case cases[] = {
        {10, 0, 0},    {0, 10, 31},  {0, 40, 32},      {-10, 0, 64},   {0, -10, 97},
        {0, -40, 96},  {10, 10, 16}, {-10, 10, 48},    {-10, -10, 80}, {10, -10, 112},
        {10, -1, 126}, {0, 0, 16},   {300, -300, 112},
    };
    for (const Case& c : cases) EXPECT_EQ(angle(t, c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
    struct PolarCase {
        int dx, dy, d, rel, dist;
    };
    // The direction is subtracted modulo 128: angle 0 seen from direction 32 is -32 + 128 = 96.
    const PolarCase polars[] = {
        {10, 0, 0, 0, 10},     // straight to the right of direction 0
        {0, 10, 0, 31, 10},    // straight below
        {10, 0, 32, 96, 10},   // to the right of direction 32
        {10, 10, 16, 0, 14},   // equal angle and direction give 0
        {10, -3, 0, 123, 10},  // just above the +x axis
    };
    for (const PolarCase& c : polars) {
        const Polar p = polar(t, c.dx, c.dy, c.d);
        EXPECT_EQ(p.relative_angle, c.rel) << c.dx << "," << c.dy << " from " << c.d;
        EXPECT_EQ(p.distance, c.dist);
    }
}

}  // namespace
}  // namespace match
