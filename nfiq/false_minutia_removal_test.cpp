// False-minutia removal steps on small drawn fixtures, and the local-extrema rule of the flank
// test.
#include "nfiq/false_minutia_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "nfiq/testing/binary_rows.h"

namespace nfiq {
namespace {

// Builds a minutia from its pixel and the adjacent edge pixel of the other colour. In these
// fixtures directions run clockwise in 32 steps: 0 is up, 8 right, 16 down and 24 left.
Minutia at(int x, int y, int ex, int ey, int direction, int type = kRidgeEnding, int id = 0) {
    Minutia m;
    m.x = x;
    m.y = y;
    m.edge_x = ex;
    m.edge_y = ey;
    m.direction = direction;
    m.type = type;
    m.feature_id = id;
    return m;
}

// Flattens the list to x, y, x, y, so one comparison checks the positions, the order and the
// length.
std::vector<int> positions(const MinutiaList& list) {
    std::vector<int> out;
    for (const Minutia& m : list) {
        out.push_back(m.x);
        out.push_back(m.y);
    }
    return out;
}

// A 40 x 40 valley image with ridges three pixels wide on rows 19..21 over the given x ranges.
BinaryImage ridges_on_row_20(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<std::string> rows(40, std::string(40, '.'));
    for (const auto& [from, to] : spans) {
        // Both ends of a span are inclusive, hence the + 1: {10, 20} draws 11 columns.
        for (int y : {19, 20, 21})
            rows[y].replace(from, to - from + 1, std::string(to - from + 1, '#'));
    }
    return test::binary_from_rows(rows);
}

// The value is read at the recorded index, so a sharp turn reports the element before it. In 5, 3,
// 4 the last step down starts at index 0 and the turn is at 1; the midpoint rounds down to 0 and
// the minimum is recorded with value 5, not 3. In 5, 4, 3, 3, 3, 4, 5 the step starts at 1 and the
// turn is at 4, giving index 2. A level start followed by a rise counts as a minimum, while purely
// rising or constant values give nothing.
TEST(LocalExtrema, MidpointOfTheTurnWithPlateaus) {
    using E = Extremum;
    constexpr auto kMin = ExtremumKind::kMinimum;
    constexpr auto kMax = ExtremumKind::kMaximum;
    struct Case {
        std::vector<int> values;
        std::vector<Extremum> expected;
    } cases[] = {
        {{5, 4, 3, 3, 3, 4, 5}, {E{2, 3, kMin}}},
        {{3, 3, 3, 4, 5, 4, 3}, {E{1, 3, kMin}, E{3, 4, kMax}}},
        {{5, 3, 4, 2, 6, 1, 7},
         {E{0, 5, kMin}, E{1, 3, kMax}, E{2, 4, kMin}, E{3, 2, kMax}, E{4, 6, kMin}}},
        {{4, 2, 2, 5, 1, 1, 1, 3}, {E{1, 2, kMin}, E{2, 2, kMax}, E{4, 1, kMin}}},
        {{1, 2, 3, 4, 5}, {}},
        {{0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(local_extrema(c.values), c.expected);
}

// With width 40 the keys of ids 1 to 4 are 85, 49, 85 and 81. Ids 1 and 3 tie and must keep their
// input order.
TEST(SortByRows, IsStableOnEqualPositions) {
    MinutiaList list{at(5, 2, 0, 0, 0, 1, 1), at(9, 1, 0, 0, 0, 1, 2), at(5, 2, 0, 0, 0, 1, 3),
                     at(1, 2, 0, 0, 0, 1, 4)};
    sort_by_rows(list, 40);
    std::vector<int> ids;
    for (const Minutia& m : list) ids.push_back(m.feature_id);
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 1, 3}));
}

// The island is 11 x 3 pixels with an ending at each tip, both on the same closed contour. The
// image must end up blank as well, because later steps trace contours in it.
TEST(RemoveIslandsAndLakes, FillsAShortRidgeAndDropsBothEnds) {
    BinaryImage island = ridges_on_row_20({{10, 20}});
    MinutiaList list{at(10, 20, 9, 20, 8), at(20, 20, 21, 20, 24)};
    remove_islands_and_lakes(island, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(test::rows_from_binary(island), std::vector<std::string>(40, std::string(40, '.')));

    // Two ridges that do not meet: both ends stay and nothing is filled.
    BinaryImage apart = ridges_on_row_20({{0, 10}, {20, 39}});
    // A copy is needed for the comparison, since the call may modify the image it is given.
    const BinaryImage before = apart;
    MinutiaList ends{at(10, 20, 11, 20, 24), at(20, 20, 19, 20, 8)};
    remove_islands_and_lakes(apart, ends);
    EXPECT_EQ(positions(ends), (std::vector<int>{10, 20, 20, 20}));
    EXPECT_EQ(apart.pixels, before.pixels);
}

// Both minutiae sit on the same 2 x 2 valley hole and differ in type, so the type alone decides
// which one goes.
TEST(RemoveHoles, DropsBifurcationsOnASmallLake) {
    std::vector<std::string> rows(12, std::string(12, '#'));
    rows[5] = "#####..#####";
    rows[6] = "#####..#####";
    const BinaryImage lake = test::binary_from_rows(rows);
    MinutiaList list{at(5, 5, 5, 4, 0, kBifurcation), at(5, 6, 5, 7, 16, kRidgeEnding)};
    remove_holes(lake, list);
    // The ending is not a bifurcation and is left to the other steps.
    EXPECT_EQ(positions(list), (std::vector<int>{5, 6}));
}

// Blocks are 8 pixels wide, so the invalid block (0, 2) covers x 0..7 and y 16..23. From x = 10
// pointing right, the pixel behind is x = 6, inside it; from x = 4 pointing left it is x = 8,
// already in the next block. From x = 2 it would be -2 and is clamped to 0.
TEST(RemovePointingIntoInvalid, LooksFourPixelsBehind) {
    BlockMap direction(5, 5, 8);
    direction.at(0, 2) = kInvalidDirection;
    struct Case {
        const char* what;
        Minutia m;
        bool kept;
    } cases[] = {
        {"pointing right, behind is the invalid block", at(10, 20, 0, 0, 8), false},
        {"pointing left, behind is valid", at(4, 20, 0, 0, 24), true},
        {"behind is off the image and clamps to the invalid block", at(2, 20, 0, 0, 8), false},
        {"pointing down, behind is valid", at(12, 21, 0, 0, 16), true},
    };
    for (const auto& c : cases) {
        MinutiaList list{c.m};
        remove_pointing_into_invalid(list, direction);
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u) << c.what;
    }
}

// The half of the block in which the minutia lies picks the neighbours to check. (9, 9) is at
// offset (1, 1) in block (1, 1) and looks up and left, where it meets (0, 0); (14, 14) is at
// offset (6, 6) and looks down and right. (22, 22) does meet the invalid block (3, 3), but that
// one has too many valid neighbours to count. (17, 1) lies in the top row of blocks, next to valid
// blocks only, and is removed because neighbours are missing beyond the map edge.
TEST(RemoveNearInvalid, ChecksTheNeighboursOnTheMinutiasSide) {
    BlockMap direction(5, 5, 8);
    direction.at(0, 0) = kInvalidDirection;  // 3 valid neighbours
    direction.at(3, 3) = kInvalidDirection;  // 8 valid neighbours: counts as surrounded
    struct Case {
        const char* what;
        int x, y;
        bool kept;
    } cases[] = {
        {"left-top of block (1,1) sees the invalid corner block", 9, 9, false},
        {"right-bottom of block (1,1) sees only valid blocks", 14, 14, true},
        {"left half of a block on the map edge", 17, 1, false},
        {"an invalid block among valid ones does not remove", 22, 22, true},
        {"right-top of block (1,1) sees N, NE, E", 13, 10, true},
    };
    for (const auto& c : cases) {
        MinutiaList list{at(c.x, c.y, 0, 0, 0)};
        remove_near_invalid(list, direction);
        EXPECT_EQ(list.size(), c.kept ? 1u : 0u) << c.what;
    }
}

// The first minutia is on the rounded tip of the ridge, where the contour forms a bowl. The second
// is on the straight upper side at (10, 19), where the contour has no bottom to move to.
TEST(RelocateOrRemoveOnFlank, KeepsTheTipAndDropsAFlank) {
    const BinaryImage image = ridges_on_row_20({{0, 20}});
    const BlockMap direction(5, 5, 8);
    MinutiaList list{at(20, 20, 21, 20, 24), at(10, 19, 10, 18, 0)};
    relocate_or_remove_on_flank(image, list, direction);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 20);
    EXPECT_EQ(list[0].direction, 24);

    // A move into a block without direction removes the minutia.
    BlockMap holes(5, 5, 8);
    // Block (2, 2) covers pixels 16..23 both ways and so contains the tip at (20, 20).
    holes.at(2, 2) = kInvalidDirection;
    MinutiaList tip{at(20, 20, 21, 20, 24)};
    relocate_or_remove_on_flank(image, tip, holes);
    EXPECT_TRUE(tip.empty());
}

// A ridge with a spur: the spur branches off at x = 10..12 and runs right on rows 7..9 above the
// main ridge (rows 12..14); the valley between them ends at the branch.
BinaryImage spur(int tip_x) {
    std::vector<std::string> rows(20, std::string(45, '.'));
    for (int y : {12, 13, 14}) rows[y] = std::string(45, '#');
    // Columns 10 to tip_x inclusive, which makes tip_x the last ridge pixel of the spur.
    for (int y : {7, 8, 9}) rows[y].replace(10, tip_x - 9, std::string(tip_x - 9, '#'));
    for (int y : {10, 11}) rows[y].replace(10, 3, "###");
    return test::binary_from_rows(rows);
}

// The ending is the spur's tip; the bifurcation is the closed end of the valley at (13, 10), with
// its edge pixel on the joining ridge. Horizontally they are 19 - 13 = 6 pixels apart in the first
// case and 34 - 13 = 21 in the second, beyond the limit of 16. The two go together or not at all,
// hence a size of 0 or 2.
TEST(RemoveHooks, DropsASpurEndAndItsBranch) {
    struct Case {
        const char* what;
        int tip_x;
        bool removed;
    } cases[] = {{"short spur", 19, true}, {"spur end farther than 16 pixels", 34, false}};
    for (const auto& c : cases) {
        const BinaryImage image = spur(c.tip_x);
        MinutiaList list{at(c.tip_x, 8, c.tip_x + 1, 8, 24, kRidgeEnding),
                         at(13, 10, 12, 10, 8, kBifurcation)};
        remove_hooks(image, list);
        EXPECT_EQ(list.size(), c.removed ? 0u : 2u) << c.what;
    }
}

// Ridges about three pixels wide along the given segments, on a 40 x 40 valley image.
BinaryImage thick_segments(std::initializer_list<std::array<int, 4>> segments) {
    BinaryImage image(40, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            for (const auto& [x1, y1, x2, y2] : segments) {
                const double dx = x2 - x1, dy = y2 - y1;
                // The position of the pixel's projection along the segment, clamped so that the
                // distance is to the segment and not to its infinite line. The two end points must
                // differ, or this divides by zero.
                const double t =
                    std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                // On a horizontal segment, pixels 1 away are inside and pixels 2 away are not,
                // which gives three rows. The same reach extends the ends: a segment ending at x =
                // 30 has its last ridge pixel at 31.
                if (std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) < 1.6) image.at(x, y) = kRidge;
            }
        }
    }
    return image;
}

// Both fixtures have the same tip, and only the fork at (22, 20) separates them: the contour on
// both sides of the ending spreads apart there instead of running parallel. No block is marked as
// low flow.
TEST(RemoveMalformations, DropsAnEndingWhoseRidgeForksSoonAfter) {
    const BlockMap no_low_flow(5, 5, 0);
    struct Case {
        const char* what;
        BinaryImage image;
        bool removed;
    } cases[] = {
        {"straight ridge", thick_segments({{30, 20, 0, 20}}), false},
        {"ridge forking 8 pixels behind the ending",
         thick_segments({{30, 20, 22, 20}, {22, 20, 6, 4}, {22, 20, 6, 36}}), true},
    };
    for (const auto& c : cases) {
        // Checks the drawing first: the minutia must sit on the last ridge pixel with its edge
        // pixel in the valley, or the result would say nothing about the fork.
        ASSERT_EQ(c.image.at(31, 20), kRidge);
        ASSERT_EQ(c.image.at(32, 20), kValley);
        MinutiaList list{at(31, 20, 32, 20, 24)};
        remove_malformations(c.image, list, no_low_flow);
        EXPECT_EQ(list.empty(), c.removed) << c.what;
    }
}

// Each direction points from the tip back into its own ridge when the ends face each other, so 24
// on the left and 8 on the right is the facing pair. Swapping them is still removed at distance 4
// (15 to 19) but kept at distance 7 (15 to 22). The last case repeats the minutiae of the first
// and adds a ridge at x = 17, so only the blocked path can explain the different outcome.
TEST(RemoveOverlaps, DropsFacingEndsAcrossAGap) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> spans;
        Minutia left, right;
        bool removed;
    } cases[] = {
        {"facing across a gap of 3",
         {{0, 15}, {19, 39}},
         at(15, 20, 16, 20, 24),
         at(19, 20, 18, 20, 8),
         true},
        {"close enough whatever the angle",
         {{0, 15}, {19, 39}},
         at(15, 20, 16, 20, 8),
         at(19, 20, 18, 20, 24),
         true},
        {"7 apart and turned away",
         {{0, 15}, {22, 39}},
         at(15, 20, 16, 20, 8),
         at(22, 20, 21, 20, 24),
         false},
        {"a ridge in the gap blocks the path",
         {{0, 15}, {17, 17}, {19, 39}},
         at(15, 20, 16, 20, 24),
         at(19, 20, 18, 20, 8),
         false},
    };
    for (const auto& c : cases) {
        const BinaryImage image = ridges_on_row_20(c.spans);
        MinutiaList list{c.left, c.right};
        remove_overlaps(image, list);
        EXPECT_EQ(list.empty(), c.removed) << c.what;
    }
}

}  // namespace
}  // namespace nfiq
