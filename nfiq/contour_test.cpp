// Contour steps and traces, line direction, digital lines, free paths and the directional search.
#include "nfiq/contour.h"

#include <gtest/gtest.h>

#include "nfiq/minutia_math.h"
#include "nfiq/testing/binary_rows.h"

namespace nfiq {
namespace {

using test::binary_from_rows;

// Expected values count steps of 11.25 degrees clockwise from straight up, with y pointing down.
// The vector (2, -1) lies 63.4 degrees round, or 5.64 steps, and gives 6. The zero vector gives 0.
TEST(LineDirection, CompassNeighboursAndObliqueVectors) {
    struct Case {
        int dx, dy, expected;
    } cases[] = {{0, -1, 0},  {1, -1, 4},  {1, 0, 8},    {1, 1, 12}, {0, 1, 16},
                 {-1, 1, 20}, {-1, 0, 24}, {-1, -1, 28}, {2, -1, 6}, {1, -3, 2},
                 {-3, 7, 18}, {5, 2, 10},  {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(line_direction(10, 10, 10 + c.dx, 10 + c.dy), c.expected) << c.dx << ", " << c.dy;
    }
}

// Rows run down in y and characters across in x. Elements are written as x, y, edge x, edge y, and
// an empty expected value means that the step finds nothing.
struct StepCase {
    const char* what;
    std::vector<std::string> rows;
    ContourPoint from;
    Sense sense;
    std::optional<ContourPoint> expected;
};

TEST(ContourStep, FollowsTheBoundaryOrStops) {
    // In the skipped corner case the ring meets (3, 1), but the side after it, (3, 2), is
    // background, so the walk goes on to (2, 3) with edge (3, 3). In the backed case (3, 2) is
    // ridge, so (3, 1) is taken. At x = 0 the first counter-clockwise position is (-1, 1), outside
    // the image.
    const StepCase cases[] = {
        {"along the top of a ridge, clockwise moves right",
         {".....", ".....", "#####", ".....", "....."},
         {2, 2, 2, 1},
         Sense::kClockwise,
         ContourPoint{3, 2, 3, 1}},
        {"along the top of a ridge, counter-clockwise moves left",
         {".....", ".....", "#####", ".....", "....."},
         {2, 2, 2, 1},
         Sense::kCounterClockwise,
         ContourPoint{1, 2, 1, 1}},
        {"an isolated pixel has no next boundary pixel",
         {".....", ".....", "..#..", ".....", "....."},
         {2, 2, 2, 1},
         Sense::kClockwise,
         std::nullopt},
        {"a corner touching only diagonally is skipped",
         {".....", "...#.", "..#..", "..#..", "....."},
         {2, 2, 2, 1},
         Sense::kClockwise,
         ContourPoint{2, 3, 3, 3}},
        {"a corner backed by a side pixel is taken",
         {".....", "...#.", "..##.", "..#..", "....."},
         {2, 2, 2, 1},
         Sense::kClockwise,
         ContourPoint{3, 1, 2, 1}},
        {"a step that would leave the image fails",
         {".....", ".....", "#####", ".....", "....."},
         {0, 2, 0, 1},
         Sense::kCounterClockwise,
         std::nullopt},
        {"valley contours work the same way",
         {"#####", "#####", ".....", "#####", "#####"},
         {2, 2, 2, 1},
         Sense::kClockwise,
         ContourPoint{3, 2, 3, 1}},
    };
    for (const StepCase& c : cases) {
        const BinaryImage image = binary_from_rows(c.rows);
        EXPECT_EQ(contour_step(image, c.from, c.sense), c.expected) << c.what;
    }
}

TEST(TraceContour, ClosesAroundASmallIslandAndReportsOpenEnds) {
    const BinaryImage island =
        binary_from_rows({"......", "......", "..##..", "..##..", "......", "......"});
    // Reused by all the traces below, so each check also relies on trace_contour clearing it.
    Contour trace;
    EXPECT_EQ(trace_contour(island, {2, 2, 2, 1}, Sense::kClockwise, 10, Pixel{2, 2}, trace),
              TraceStatus::kLoop);
    // The fourth step returns to the stop pixel (2, 2), which is not recorded; nor is the start.
    EXPECT_EQ(trace, (Contour{{3, 2, 3, 1}, {3, 3, 4, 3}, {2, 3, 2, 4}}));

    // Without a stop pixel on the way the trace goes on for the full length.
    EXPECT_EQ(trace_contour(island, {2, 2, 2, 1}, Sense::kClockwise, 6, Pixel{0, 0}, trace),
              TraceStatus::kNormal);
    // One lap of the island takes four steps, so six steps pass the start and record it like the
    // other pixels.
    EXPECT_EQ(trace.size(), 6u);

    // A ridge running off the image ends the trace early, normally.
    const BinaryImage bar = binary_from_rows({".....", ".....", "#####", ".....", "....."});
    EXPECT_EQ(trace_contour(bar, {2, 2, 2, 1}, Sense::kClockwise, 10, Pixel{2, 2}, trace),
              TraceStatus::kNormal);
    // From (4, 2) the next ring position has x = 5, outside the image, so the trace stops after
    // two elements.
    EXPECT_EQ(trace, (Contour{{3, 2, 3, 1}, {4, 2, 4, 1}}));

    // Pixel and edge of the same value cannot start a trace.
    EXPECT_EQ(trace_contour(bar, {2, 2, 3, 2}, Sense::kClockwise, 10, Pixel{0, 0}, trace),
              TraceStatus::kNotPossible);
    // The previous trace left two elements, so this shows that the output is cleared even when no
    // trace is possible.
    EXPECT_TRUE(trace.empty());

    // Counter-clockwise the steps visit (2, 3) and then (3, 3), so the target needs two steps: a
    // limit of 3 is enough and a limit of 1 is not.
    EXPECT_TRUE(contour_reaches(island, {2, 2, 2, 1}, Sense::kCounterClockwise, 3, Pixel{3, 3}));
    EXPECT_FALSE(contour_reaches(island, {2, 2, 2, 1}, Sense::kCounterClockwise, 1, Pixel{3, 3}));
}

// The cases cover a longer x axis, a longer y axis, equal lengths and a single point. From (0, 0)
// to (1, 3), x grows by a third per row and rounds to 0, 1, 1.
TEST(DigitalLine, RunsFromEndToEndWithTheQuantisedSlope) {
    struct Case {
        Pixel from, to;
        std::vector<Pixel> expected;
    } cases[] = {
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{2, 5}, {2, 1}, {{2, 5}, {2, 4}, {2, 3}, {2, 2}, {2, 1}}},
        {{0, 0}, {-3, 3}, {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}}},
        {{4, 4}, {4, 4}, {{4, 4}}},
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(digital_line(c.from, c.to), c.expected);
}

TEST(FreePath, AllowsTwoTransitionsAtMost) {
    // From x = 0 the value changes at x = 2, 3 and 4, so a line ending at 3 has two changes and
    // one ending at 4 has three.
    const BinaryImage image = binary_from_rows({"..#.#.."});
    EXPECT_TRUE(has_free_path(image, {0, 0}, {3, 0}));   // . . # .
    EXPECT_FALSE(has_free_path(image, {0, 0}, {4, 0}));  // . . # . #
    EXPECT_TRUE(has_free_path(image, {2, 0}, {4, 0}));   // # . #
}

TEST(SearchAlong, FindsTheValueAndMakesADiagonalEdgeASide) {
    // The diagonal search passes (1, 1) and hits (2, 2). Their shared neighbour (2, 1) is
    // background and replaces (1, 1) as the edge.
    const BinaryImage image = binary_from_rows({".....", ".....", "..#..", ".....", "....."});
    // Diagonal approach: the edge becomes the side pixel of the other value.
    EXPECT_EQ(search_along(image, {0, 0}, 1.0, 1.0, 5, kRidge), (ContourPoint{2, 2, 2, 1}));
    // A straight approach already has a side pixel as its edge, so nothing is adjusted.
    EXPECT_EQ(search_along(image, {0, 2}, 1.0, 0.0, 5, kRidge), (ContourPoint{2, 2, 1, 2}));
    // One step only gets to (1, 2), one pixel short of the ridge.
    EXPECT_EQ(search_along(image, {0, 2}, 1.0, 0.0, 1, kRidge), std::nullopt);
    // The first step lands on x = -1, which ends the search with steps still left.
    EXPECT_EQ(search_along(image, {0, 0}, -1.0, 0.0, 5, kRidge), std::nullopt);
}

}  // namespace
}  // namespace nfiq
