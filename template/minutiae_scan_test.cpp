#include "template/minutiae_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "template/skeleton_fixture.h"

namespace tmpl {
namespace {

using fixture::SkeletonFixture;

constexpr int kCol = 40, kRow = 40;

TEST(RidgeEndingDirection, FollowsItsOwnRidge) {
    struct Case {
        const char* what;
        int dx, dy, length;
        std::uint8_t stop_label;  // label put just behind the ridge, 0 for none
        std::optional<int> direction;
    };
    const Case cases[] = {
        {"ridge to the right", 1, 0, 20, 0, 0},
        {"ridge to the left", -1, 0, 20, 0, 64},
        // (0, -13) reads 31 from the table (not 32), mirrored to 97, turned to 33.
        {"ridge downwards", 0, 1, 20, 0, 33},
        {"ridge upwards", 0, -1, 20, 0, 95},
        {"ridge down and right", 1, 1, 20, 0, 16},
        {"ridge up and left", -1, -1, 20, 0, 80},
        {"short ridge ending in another ending", 1, 0, 2, kLabelEnding, 0},
        {"short ridge ending in a bifurcation", -1, 0, 1, kLabelBifurcation, 64},
        {"exactly 13 pixels, then nothing", 1, 0, 13, 0, 0},
        {"dead end after 3 pixels", 1, 0, 3, 0, std::nullopt},
        {"dead end after 12 pixels", 1, 0, 12, 0, std::nullopt},
        {"isolated pixel", 1, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(64, 64);
        f.ending(kCol, kRow, c.dx, c.dy, c.length);
        if (c.stop_label) f.set(kCol + (c.length + 1) * c.dx, kRow + (c.length + 1) * c.dy, c.stop_label);
        const std::vector<std::uint8_t> before = f.pixels();
        EXPECT_EQ(ridge_ending_direction(f.skeleton(), kCol, kRow), c.direction) << c.what;
        EXPECT_EQ(f.pixels(), before) << c.what << ": visited marks left behind";
    }
}

TEST(RidgeEndingDirection, TraceLeavingTheImageCountsOnlyAfterFivePoints) {
    struct Case {
        int ending_col;
        std::optional<int> direction;
    };
    // The ridge runs left from the ending to column 0 of a 20 x 5 image.
    for (const Case c : {Case{6, 64}, Case{4, 64}, Case{3, std::nullopt}}) {
        std::vector<std::uint8_t> pixels(20 * 5, 0);
        pixels[2 * 20 + c.ending_col] = kLabelEnding;
        for (int x = 0; x < c.ending_col; ++x) pixels[2 * 20 + x] = kLabelContinuation;
        const auto before = pixels;
        EXPECT_EQ(ridge_ending_direction({pixels.data(), 20, 5}, c.ending_col, 2), c.direction)
            << "ending at column " << c.ending_col;
        EXPECT_EQ(pixels, before);
    }
}

TEST(BisectClosestBranches, PicksTheClosestPairAndBisectsIt) {
    struct Case {
        int a, b, d, direction;
    };
    const Case cases[] = {
        {0, 8, 64, 4},       // A and B closest
        {120, 4, 64, 126},   // closest across the zero: (128 - 116) / 2 + 120
        {0, 32, 64, 48},     // C = E = 32: (B, D) wins the tie with (A, B)
        {0, 43, 86, 107},    // C = E = 43, F = 42: (D, A), spread 86, bisector 107
        {100, 10, 50, 119},  // wide spread, G >= 64 takes G
        {10, 100, 50, 119},  // wide spread, G < 64 takes H
        {64, 0, 32, 48},     // E = F = 32 beat C = 64; the later test wins: (D, A) = (32, 64)
    };
    for (const Case& c : cases)
        EXPECT_EQ(bisect_closest_branches(c.a, c.b, c.d), c.direction) << c.a << " " << c.b << " " << c.d;
}

TEST(BifurcationDirection, TracesThreeBranches) {
    struct Branch {
        int dx, dy, length;
    };
    struct Case {
        const char* what;
        std::vector<Branch> branches;
        std::optional<int> direction;
    };
    const Case cases[] = {
        // Found in neighbour order E (0), W (64), S (31 from the table): E and S are closest.
        {"east, west and south", {{1, 0, 20}, {-1, 0, 20}, {0, 1, 20}}, 15},
        {"east, north-west and south-west", {{1, 0, 20}, {-1, -1, 20}, {-1, 1, 20}}, 64},
        {"only two branches", {{1, 0, 20}, {-1, 0, 20}}, std::nullopt},
        {"one branch dies after 4 pixels", {{1, 0, 20}, {-1, 0, 20}, {0, 1, 4}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(64, 64);
        f.set(kCol, kRow, kLabelBifurcation);
        for (const Branch& b : c.branches) f.line(kCol, kRow, b.dx, b.dy, b.length);
        const std::vector<std::uint8_t> before = f.pixels();
        EXPECT_EQ(bifurcation_direction(f.skeleton(), kCol, kRow), c.direction) << c.what;
        EXPECT_EQ(f.pixels(), before) << c.what << ": visited marks left behind";
    }
}

std::vector<FoundMinutia> scan(SkeletonFixture& f) {
    FoundMinutiae found;
    find_minutiae(f.skeleton(), f.blocks(), f.placement(), found);
    return {found.items.begin(), found.items.begin() + found.count};
}

bool has_minutia_at(const std::vector<FoundMinutia>& list, int x, int y) {
    return std::any_of(list.begin(), list.end(), [&](const FoundMinutia& m) { return m.x == x && m.y == y; });
}

TEST(FindMinutiae, PositionsRelativeToTheImageCentre) {
    // An odd-sized image with unequal margins: x = column - 7 - 97 / 2, y = row - 8 - 95 / 2.
    SkeletonFixture f(97, 95, 7, 8);
    f.ending(60, 30, 1, 0);                    // x = 60 - 7 - 48 = 5, y = 30 - 8 - 47 = -25
    f.set(40, 70, kLabelBifurcation);          // x = -15, y = 15
    f.line(40, 70, 1, 0, 20);
    f.line(40, 70, -1, 0, 20);
    f.line(40, 70, 0, 1, 20);
    const std::vector<FoundMinutia> found = scan(f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].x, 5);
    EXPECT_EQ(found[0].y, -25);
    EXPECT_EQ(found[0].direction, 0);
    EXPECT_EQ(found[0].type, 1);
    EXPECT_EQ(found[1].x, -15);
    EXPECT_EQ(found[1].y, 15);
    EXPECT_EQ(found[1].direction, 15);
    EXPECT_EQ(found[1].type, 0);
}

TEST(FindMinutiae, ScanStaysNinePixelsInside) {
    struct Case {
        int col, row, dx;
        bool found;
    };
    // 64 x 64 image: padded 80 x 80, scanned over rows and columns 9..70.
    const Case cases[] = {
        {9, 9, 1, true},   {8, 20, 1, false}, {20, 8, 1, false},
        {70, 70, -1, true}, {71, 40, -1, false}, {40, 71, -1, false},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(64, 64);
        f.ending(c.col, c.row, c.dx, 0);
        EXPECT_EQ(scan(f).size(), c.found ? 1u : 0u) << c.col << "," << c.row;
    }
}

TEST(FindMinutiae, FindsACandidateInEveryColumn) {
    // The scan skips runs of pixels eight at a time; every column must still be looked at.
    for (int col = 9; col <= 70; ++col) {
        SkeletonFixture f(64, 64);
        f.fill_block_classes(4);  // vertical flow, along the ridges
        f.ending(col, 20, 0, 1, 14);
        f.ending(col, 60, 0, 1, 14);
        const std::vector<FoundMinutia> found = scan(f);
        ASSERT_EQ(found.size(), 2u) << "column " << col;
        EXPECT_EQ(found[0].x, col - f.column(0));
        EXPECT_EQ(found[1].x, col - f.column(0));
    }
}

TEST(FindMinutiae, WindowTouchingBackgroundDropsTheCandidate) {
    struct Case {
        const char* what;
        int col, row, background_bx, background_by;  // -1: no background block
        bool kept;
    };
    // Blocks are 8 x 8: block column 4 holds columns 32..39, block row 7 rows 56..63.
    const Case cases[] = {
        {"all foreground", 40, 60, -1, -1, true},
        {"own block background", 40, 60, 5, 7, false},
        {"window reaches 7 columns left into the block", 40, 60, 4, 7, false},
        {"window ends one column short of the block", 47, 60, 4, 7, true},
        {"window reaches 7 rows down into the block", 44, 57, 5, 8, false},
        {"window ends one row short of the block", 44, 56, 5, 8, true},
        {"diagonal neighbour block", 40, 57, 4, 8, false},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(96, 96);
        f.ending(c.col, c.row, 1, 0);
        if (c.background_bx >= 0) f.set_block_class(c.background_bx, c.background_by, kBackgroundClass);
        EXPECT_EQ(scan(f).size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(FindMinutiae, DirectionCrossingTheFlowIsDropped) {
    struct Case {
        int dx, dy, direction;
        std::uint8_t dropped_classes;  // bit k: dropped in blocks of class k
    };
    const Case cases[] = {
        {1, 0, 0, 0b00111000},    // class of the direction 0: classes 3, 4, 5 cross it
        {-1, 0, 64, 0b00111000},  // 64 folds onto 0
        {0, 1, 33, 0b10000011},   // folded 33, class 4: classes 0, 1 and 7 cross it
        {-1, -1, 80, 0b11100000}, // folded 16, class 2: classes 5..7
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 8; ++k) {
            SkeletonFixture f(96, 96);
            f.fill_block_classes(static_cast<std::uint8_t>(k));
            f.ending(56, 56, c.dx, c.dy);
            const std::vector<FoundMinutia> found = scan(f);
            const bool dropped = (c.dropped_classes >> k) & 1;
            ASSERT_EQ(found.size(), dropped ? 0u : 1u) << "direction " << c.direction << " class " << k;
            if (!dropped) {
                EXPECT_EQ(found[0].direction, c.direction);
            }
        }
    }
}

TEST(FindMinutiae, CrowdedCandidateIsDropped) {
    struct Offset {
        int x, y;
    };
    struct Case {
        const char* what;
        std::vector<Offset> earlier;  // all above the candidate, so scanned before it
        bool kept;
    };
    const Case cases[] = {
        {"7 right and 4 up: near", {{7, -4}}, false},
        {"9 right and 4 up", {{9, -4}}, true},
        {"a second one within 10 on both axes: tight 2", {{9, -4}, {-9, -8}}, false},
        {"one more within 20 on both axes: close 2", {{9, -4}, {-15, -12}}, true},
        {"two more within 20 on both axes: close 3", {{9, -4}, {-15, -12}, {15, -16}}, false},
        {"three at 20 or more across do not count", {{20, -4}, {-20, -8}, {25, -16}}, true},
        {"19 across and 19 up: close only", {{19, -19}}, true},
        {"8 right and 4 up: not near", {{8, -4}}, true},
        {"7 right and 5 up: not near", {{7, -5}}, true},
        {"the second 10 across: not tight", {{9, -4}, {-10, -8}}, true},
        {"the third 20 up: not close", {{9, -4}, {-15, -12}, {15, -20}}, true},
    };
    for (const Case& c : cases) {
        SkeletonFixture f(160, 160);
        for (const Offset& o : c.earlier) f.ending(f.column(o.x), f.row(o.y), 1, 0);
        f.ending(f.column(0), f.row(0), 1, 0);
        const std::vector<FoundMinutia> found = scan(f);
        for (const Offset& o : c.earlier)
            EXPECT_TRUE(has_minutia_at(found, o.x, o.y)) << c.what << ": earlier (" << o.x << "," << o.y << ")";
        EXPECT_EQ(has_minutia_at(found, 0, 0), c.kept) << c.what;
    }
}

// Endings 20 pixels apart both ways never crowd each other.
void grid_of_endings(SkeletonFixture& f, int columns, int rows) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) f.ending(20 + 20 * c, 20 + 20 * r, 1, 0, 14);
}

TEST(FindMinutiae, KeepsTheFirst200InScanOrder) {
    SkeletonFixture f(300, 290);  // 15 x 14 = 210 endings
    grid_of_endings(f, 15, 14);
    const std::vector<std::uint8_t> before = f.pixels();
    const std::vector<FoundMinutia> found = scan(f);
    ASSERT_EQ(found.size(), 200u);
    // Scan order is row by row: the last accepted is the 5th of the 14th row.
    EXPECT_EQ(found.back().x, 20 + 20 * 4 - f.column(0));
    EXPECT_EQ(found.back().y, 20 + 20 * 13 - f.row(0));
    EXPECT_EQ(f.pixels(), before);
}

TEST(SelectMinutiae, KeepsTheNearestAndOrdersByDescendingX) {
    FoundMinutiae list;
    // 100 minutiae, listed farthest first; the 80 nearest are those with |x| <= 80.
    for (int i = 0; i < 100; ++i) {
        const int x = (i % 2 ? -1 : 1) * (100 - i);
        const int y = i % 7;
        list.items[i] = {x, y, i % 128, i % 2};
        list.squared_distance[i] = x * x + y * y;
    }
    list.count = 100;
    ASSERT_EQ(select_minutiae(list, 80), 80);
    EXPECT_EQ(list.count, 80);
    for (int i = 0; i < 80; ++i) {
        EXPECT_LE(std::abs(list.items[i].x), 80) << "a far minutia survived at " << i;
        if (i > 0) {
            EXPECT_GE(list.items[i - 1].x, list.items[i].x);
        }
    }
    EXPECT_EQ(select_minutiae(list, 200), 80);  // fewer than the maximum: all kept
}

TEST(SelectMinutiae, TiesInXStayInTheOrderTheGappedSortLeaves) {
    // Already in distance order; x = 1, 2, 2, 3. Gap 2 moves the second 2 ahead of the first,
    // and gap 1 never swaps equal keys back, so the stored order is 3, 2 (y = -7), 2 (y = 5), 1.
    // A stable sort would store y = 5 before y = -7.
    FoundMinutiae list;
    const FoundMinutia items[] = {{1, 0, 0, 0}, {2, 5, 0, 0}, {2, -7, 0, 0}, {3, 10, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        list.items[i] = items[i];
        list.squared_distance[i] = items[i].x * items[i].x + items[i].y * items[i].y;
    }
    list.count = 4;
    ASSERT_EQ(select_minutiae(list, 80), 4);
    const int expected_y[] = {10, -7, 5, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.items[i].y, expected_y[i]) << i;
}

TEST(SelectMinutiae, CutAmongEqualDistancesFollowsTheGappedSort) {
    // Squared distances 25, 25, 9, 36. Gap 2 moves the 9 in front of the first 25, so the
    // second 25 ends up ahead of the first and survives a cut to 2; a stable sort would keep
    // the first 25 (x = 5) instead.
    FoundMinutiae list;
    const FoundMinutia items[] = {{5, 0, 0, 0}, {0, -5, 0, 0}, {3, 0, 0, 0}, {-6, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        list.items[i] = items[i];
        list.squared_distance[i] = items[i].x * items[i].x + items[i].y * items[i].y;
    }
    list.count = 4;
    ASSERT_EQ(select_minutiae(list, 2), 2);
    EXPECT_EQ(list.items[0].x, 3);
    EXPECT_EQ(list.items[1].x, 0);
    EXPECT_EQ(list.items[1].y, -5);
}

}  // namespace
}  // namespace tmpl
