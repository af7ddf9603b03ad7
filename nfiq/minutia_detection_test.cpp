// Minutia detection: the direction rule, the scan over a small image, the high-curvature
// re-location and the rule that keeps one candidate per feature.
#include "nfiq/minutia_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfiq/testing/binary_rows.h"

namespace nfiq {
namespace {

// The cases straddle the change of rule between blocks 8 and 9: an appearing horizontal candidate
// turns from 8 to 24 but stays at 9. In the vertical pass both halves behave alike.
TEST(LowCurvatureDirection, DependsOnHalfPassAndAppearing) {
    struct Case {
        int block;
        ScanPass pass;
        bool appearing;
        int expected;
    } cases[] = {
        {0, ScanPass::kHorizontal, true, 16},  {0, ScanPass::kHorizontal, false, 0},
        {8, ScanPass::kHorizontal, true, 24},  {8, ScanPass::kVertical, true, 8},
        {8, ScanPass::kVertical, false, 24},   {9, ScanPass::kHorizontal, true, 9},
        {9, ScanPass::kHorizontal, false, 25}, {15, ScanPass::kVertical, true, 15},
        {15, ScanPass::kVertical, false, 31},  {4, ScanPass::kVertical, false, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(low_curvature_direction(c.block, c.pass, c.appearing), c.expected)
            << "block " << c.block
            << (c.pass == ScanPass::kHorizontal ? " horizontal" : " vertical")
            << (c.appearing ? " appearing" : "");
    }
}

// Three horizontal ridges (or valleys) three pixels wide; the middle one ends at x = 20.
BinaryImage ending_fixture(bool ridge) {
    // The background takes the opposite value of the mark, so one geometry serves as ridges on
    // valley or valleys on ridge.
    std::vector<std::string> rows(40, std::string(40, ridge ? '.' : '#'));
    const char mark = ridge ? '#' : '.';
    for (int y : {10, 11, 12, 28, 29, 30}) rows[y] = std::string(40, mark);
    // Replacing 21 characters from column 0 covers x = 0 to 20, which makes x = 21 the first pixel
    // beyond the end.
    for (int y : {19, 20, 21}) rows[y].replace(0, 21, std::string(21, mark));
    return test::binary_from_rows(rows);
}

// The outer two bands run from border to border and have no end, so exactly one minutia is
// expected. Swapping the two binary values changes its type and pattern id but not its place or
// direction.
TEST(DetectMinutiae, FindsTheEndOfARidgeAndOfAValley) {
    // Block direction 8 is horizontal. The band ends between columns 20 and 21, so the vertical
    // pass finds it as disappearing and turns 8 into 24.
    const BlockMap horizontal(5, 5, 8), no_curvature(5, 5, 0);
    struct Case {
        bool ridge;
        int type, feature_id;
    } cases[] = {{true, kRidgeEnding, 1}, {false, kBifurcation, 2}};
    for (const Case& c : cases) {
        BinaryImage image = ending_fixture(c.ridge);
        const MinutiaList found = detect_minutiae(image, horizontal, no_curvature);
        ASSERT_EQ(found.size(), 1u) << (c.ridge ? "ridge" : "valley");
        const Minutia& m = found[0];
        EXPECT_EQ(m.x, 20);
        EXPECT_EQ(m.y, 20);
        EXPECT_EQ(m.edge_x, 21);
        EXPECT_EQ(m.edge_y, 20);
        EXPECT_EQ(m.direction, 24);  // pointing left, into the ridge or valley that ends
        EXPECT_EQ(m.type, c.type);
        EXPECT_FALSE(m.appearing);
        EXPECT_EQ(m.feature_id, c.feature_id);
    }
}

TEST(DetectMinutiae, PixelsOfTheOverlappingLastColumnTakeItsBlock) {
    // 45 pixels wide: the last of 6 block columns starts at x = 37 and overlaps the fifth. The
    // ending at x = 38 lies in both; detection takes the value of the last column, which is
    // painted over the fifth.
    std::vector<std::string> rows(40, std::string(45, '.'));
    for (int y : {10, 11, 12, 28, 29, 30}) rows[y] = std::string(45, '#');
    // 39 characters end the ridge at x = 38, inside both the fifth column (32 to 39) and the sixth
    // (37 to 44).
    for (int y : {19, 20, 21}) rows[y].replace(0, 39, std::string(39, '#'));
    BlockMap direction(6, 5, 8);
    // Only the fifth column is invalid here, so the ending survives only if the sixth column's
    // value is the one looked up.
    for (int by = 0; by < 5; ++by) direction.at(4, by) = kInvalidDirection;
    BinaryImage image = test::binary_from_rows(rows);
    const MinutiaList found = detect_minutiae(image, direction, BlockMap(6, 5, 0));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].x, 38);

    // The reverse setting: the fifth column is valid and the sixth invalid, so the same ending
    // must now disappear.
    for (int by = 0; by < 5; ++by) {
        direction.at(4, by) = 8;
        direction.at(5, by) = kInvalidDirection;
    }
    // Detection may fill loops in its image, so the second run starts from a newly built one.
    image = test::binary_from_rows(rows);
    EXPECT_TRUE(detect_minutiae(image, direction, BlockMap(6, 5, 0)).empty());
}

// The same ridge gives one minutia with direction 8 above, so the empty result here comes from the
// block map alone.
TEST(DetectMinutiae, NothingInBlocksWithoutDirection) {
    BinaryImage image = ending_fixture(true);
    const BlockMap invalid(5, 5, kInvalidDirection), no_curvature(5, 5, 0);
    EXPECT_TRUE(detect_minutiae(image, invalid, no_curvature).empty());
}

TEST(AdjustHighCurvature, MovesToTheTipAndPointsIntoTheRidge) {
    BinaryImage image = ending_fixture(true);
    // Starts on the middle pixel of the ridge's end, with the valley pixel to its right as the
    // edge.
    const auto adjusted = adjust_high_curvature(image, ContourPoint{20, 20, 21, 20});
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->element.x, 20);
    // The end face is three pixels high, and the sharpest point may be any of its rows 19 to 21;
    // the direction must still be 24, to the left.
    EXPECT_GE(adjusted->element.y, 19);
    EXPECT_LE(adjusted->element.y, 21);
    EXPECT_EQ(adjusted->direction, 24);

    // On a straight flank the contour has no sharp point: rejected.
    EXPECT_FALSE(adjust_high_curvature(image, ContourPoint{10, 19, 10, 18}));

    // A short closed contour is not a minutia; a counter-clockwise one is filled.
    BinaryImage island =
        test::binary_from_rows({"......", "......", "..##..", "..##..", "......", "......"});
    // The contour of a 2 x 2 island closes long before 14 steps, so the call returns nothing, yet
    // it has changed the image: the island is gone.
    EXPECT_FALSE(adjust_high_curvature(island, ContourPoint{2, 2, 2, 1}));
    EXPECT_EQ(test::rows_from_binary(island), std::vector<std::string>(6, "......"));
}

// Each case offers one candidate to a list that holds the ridge's tip and checks which positions
// are left, covering rejection, replacement and coexistence.
TEST(InsertScanCandidate, KeepsOneCandidatePerFeature) {
    const BinaryImage image = ending_fixture(true);
    const auto ending = [](int x, int y, int ex, int ey, int direction) {
        Minutia m;
        m.x = x;
        m.y = y;
        m.edge_x = ex;
        m.edge_y = ey;
        m.direction = direction;
        m.type = kRidgeEnding;
        return m;
    };
    const Minutia listed = ending(20, 20, 21, 20, 24);
    // Direction 25 is one step from the listed 24 and counts as the same feature; 8 is 16 steps
    // away, beyond the limit of 4. The far candidate is 15 columns off, outside the box of 10.
    // Block 8 prefers the vertical pass and block 14 the horizontal one.
    struct Case {
        const char* what;
        Minutia candidate;
        ScanPass pass;
        int block;
        std::vector<int> expected_x_y;  // positions left in the list, in order
    } cases[] = {
        {"same position is rejected", ending(20, 20, 21, 20, 24), ScanPass::kVertical, 8, {20, 20}},
        {"on the contour, found in the block's preferred pass, replaces",
         ending(20, 19, 21, 19, 25),
         ScanPass::kVertical,
         8,
         {20, 19}},
        {"on the contour, found in the other pass, is rejected",
         ending(20, 19, 21, 19, 25),
         ScanPass::kHorizontal,
         8,
         {20, 20}},
        {"horizontal is preferred for near-vertical ridges",
         ending(20, 19, 21, 19, 25),
         ScanPass::kHorizontal,
         14,
         {20, 19}},
        {"a different direction is another feature",
         ending(20, 19, 21, 19, 8),
         ScanPass::kHorizontal,
         8,
         {20, 20, 20, 19}},
        {"far away is another feature",
         ending(35, 29, 35, 28, 24),
         ScanPass::kHorizontal,
         8,
         {20, 20, 35, 29}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, since an insertion may remove the listed entry.
        CandidateList list(image.width, image.height);
        list.append(listed);
        insert_scan_candidate(image, list, c.candidate, c.pass, c.block);
        // Flattening the positions to x, y, x, y checks the survivors, their number and their
        // order in one comparison.
        std::vector<int> positions;
        for (const Minutia& m : list.take()) {
            positions.push_back(m.x);
            positions.push_back(m.y);
        }
        EXPECT_EQ(positions, c.expected_x_y) << c.what;
    }
}

}  // namespace
}  // namespace nfiq
