#include "extract/singular_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "extract/block_orientation.h"
#include "extract/byte_image.h"
#include "extract/core_direction.h"

namespace extract {
namespace {

// Orientation code of the field theta = turns * phi / 2 around (cx, cy), phi the angle of the
// position seen from the centre (y down): turns = 1 is a loop's core, -1 a delta; offset turns
// the whole field.
int field_code(double x, double y, double cx, double cy, double turns, double offset = 0) {
    const double phi = std::atan2(y - cy, x - cx) * 180.0 / M_PI;
    double theta = std::fmod(turns * phi / 2.0 + offset, 180.0);
    if (theta < 0) theta += 180.0;
    return static_cast<int>(theta / 1.5) % 120;
}

// A loop whose ridges come down on both sides of the core: the orientation runs radially
// straight below it (phi = 90 degrees, y down).
constexpr double kOpenDownwards = 45.0;

// Half-resolution map of a singular field centred at (hx, hy).
ByteImage half_field(int w, int h, double hx, double hy, double turns,
                     double offset = kOpenDownwards) {
    ByteImage map(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.at(x, y) = static_cast<std::uint8_t>(field_code(x, y, hx, hy, turns, offset));
    return map;
}

// Block map of the same field directly (block centres at 4c + 1.5 half-resolution pixels), with
// the border blocks at 128 as block orientation leaves them.
ByteImage block_field(int bw, int bh, double hx, double hy, double turns,
                      double offset = kOpenDownwards) {
    ByteImage blocks(bw, bh, kNoBlockData);
    for (int r = 1; r < bh - 1; ++r)
        for (int c = 1; c < bw - 1; ++c)
            blocks.at(c, r) =
                static_cast<std::uint8_t>(field_code(4 * c + 1.5, 4 * r + 1.5, hx, hy, turns, offset));
    return blocks;
}

TEST(RingIndex, CountsHalfTurnsOfTheOrientation) {
    struct Case { std::vector<int> codes; int index; };
    const Case cases[] = {
        {{30, 30, 30, 30, 30, 30, 30, 30}, 0},
        {{0, 15, 30, 45, 60, 75, 90, 105}, 1},
        {{105, 90, 75, 60, 45, 30, 15, 0}, -1},
        {{0, 30, 60, 90, 0, 30, 60, 90}, 2},
        {{0, 60, 0, 60}, 0},  // a step of exactly a quarter turn is ambiguous: index 0
    };
    for (const Case& c : cases) EXPECT_EQ(ring_index(c.codes), c.index);
}

TEST(SingularPoints, ScanFindsALoopCoreAndADelta) {
    struct Case { double turns; int type; };
    for (const Case c : {Case{1, kCoreType}, Case{-1, kDeltaType}}) {
        const ByteImage blocks = block_field(13, 13, 4 * 6 + 1.8, 4 * 6 + 1.1, c.turns);
        const std::vector<SingularPoint> points = scan_singular_points(blocks.view());
        ASSERT_FALSE(points.empty()) << c.turns;
        for (const SingularPoint& p : points) {
            EXPECT_EQ(p.type, c.type);
            EXPECT_LE(std::abs(p.x - 6) + std::abs(p.y - 6), 2) << p.x << "," << p.y;
        }
    }
    // A field without a singular point has none.
    ByteImage plain(13, 13, 40);
    EXPECT_TRUE(scan_singular_points(plain.view()).empty());
}

TEST(SingularPoints, ClosedGateMeansNoCoreEvenWithAClearLoop) {
    ByteImage blocks = block_field(9, 9, 4 * 4 + 1.8, 4 * 4 + 1.1, 1);
    const ByteImage orientation = half_field(36, 36, 4 * 4 + 1.8, 4 * 4 + 1.1, 1);
    EXPECT_TRUE(singular_gate_opens(blocks.view()));
    EXPECT_TRUE(locate_core(orientation.view(), blocks.view()).found());
    // Without data in the corners of the core's 5 x 5 square, every block that could open the
    // gate sees a block without orientation; the ring index itself does not use the corners.
    for (const auto& [c, r] : {std::pair{2, 2}, std::pair{6, 2}, std::pair{2, 6}, std::pair{6, 6}})
        blocks.at(c, r) = kNoBlockData;
    EXPECT_FALSE(singular_gate_opens(blocks.view()));
    EXPECT_FALSE(scan_singular_points(blocks.view()).empty());
    EXPECT_EQ(locate_core(orientation.view(), blocks.view()), CorePoint{});
}

TEST(SingularPoints, LoopFieldGivesAnUpperCoreAtTheSingularity) {
    const double hx = 26.3, hy = 25.6;
    const ByteImage orientation = half_field(52, 52, hx, hy, 1);
    ByteImage blocks(13, 13);
    block_orientation(orientation.view(), blocks.view());
    const CorePoint core = locate_core(orientation.view(), blocks.view());
    ASSERT_TRUE(core.found());
    EXPECT_NEAR(core.x / 2.0, hx, 3.0);
    EXPECT_NEAR(core.y / 2.0, hy, 3.0);
    EXPECT_EQ(core.x % 2, 0);  // refined positions are padded pixels of a half-resolution pixel
    EXPECT_EQ(core.second_x, 0);
    EXPECT_EQ(core.second_y, 0);
}

TEST(SingularPoints, NeighbouringPointsOfOneTypeMergeIntoOneGroup) {
    const ByteImage orientation = half_field(48, 48, 20, 20, 1);
    struct Case { const char* name; std::vector<SingularPoint> points; std::size_t groups; };
    const Case cases[] = {
        {"side by side", {{4, 4, 1}, {5, 4, 1}}, 1},
        {"diagonal", {{4, 4, 1}, {5, 5, 1}}, 1},
        {"two apart in a line", {{4, 4, 1}, {6, 4, 1}}, 2},
        {"other type", {{4, 4, 1}, {5, 4, 2}}, 2},
        {"chain in order", {{4, 4, 1}, {5, 4, 1}, {6, 4, 1}}, 1},
        {"chain out of order: one pass only", {{4, 4, 1}, {6, 4, 1}, {5, 4, 1}}, 2},
    };
    for (const Case& c : cases) {
        const std::vector<SingularPoint> refined = refine_singular_points(orientation.view(), c.points);
        ASSERT_EQ(refined.size(), c.groups) << c.name;
        for (const SingularPoint& p : refined) {
            // Within the group's blocks and the 9 x 9 search around the best pixel.
            EXPECT_GE(p.x / 2, 4 * 4 - 4) << c.name;
            EXPECT_LE(p.x / 2, 4 * 6 + 3 + 4) << c.name;
        }
    }
}

TEST(PatternClass, FromTheCountsOfCoresAndDeltas) {
    const SingularPoint core{10, 10, kCoreType}, delta{20, 20, kDeltaType};
    struct Case { std::vector<SingularPoint> list; int pattern; };
    const Case cases[] = {
        {{}, 0},
        {{core}, 1},
        {{delta, core}, 2},
        {{core, delta, delta}, 2},  // one core with several deltas keeps the one-core rule
        {{core, core}, 3},
        {{core, delta, core}, 4},
        {{core, delta, core, delta}, 5},
        {{delta}, -1},
        {{core, core, core}, -1},
        {{core, core, core, core, core, delta}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pattern_class(c.list), c.pattern) << c.list.size();
}

// Sets the nine blocks round block (c, r) to codes giving the quadrant classes of `ring`
// (left, up-left, up, up-right, right, down-right, down, down-left).
void set_ring(ByteImage& blocks, int c, int r, const std::array<int, 8>& classes) {
    const int offsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i) {
        blocks.at(c + offsets[i][0], r + offsets[i][1]) =
            static_cast<std::uint8_t>((classes[i] / 50 - 1) * 30 + 5);
    }
}

SingularPoint core_in_block(int c, int r) { return {8 * c + 4, 8 * r + 4, kCoreType}; }

TEST(CoreChoice, OpeningDecidesTheSlot) {
    const std::array<int, 8> upper = {150, 150, 200, 200, 50, 50, 100, 100};  // opening 4
    const std::array<int, 8> lower = {50, 50, 50, 50, 50, 150, 150, 50};      // opening 7
    const std::array<int, 8> all_low = {50, 100, 50, 100, 50, 100, 50, 100};
    const std::array<int, 8> all_high = {150, 200, 150, 200, 150, 200, 150, 200};

    ByteImage blocks(20, 12, 5);
    set_ring(blocks, 4, 5, upper);
    set_ring(blocks, 12, 3, upper);
    set_ring(blocks, 16, 5, upper);
    set_ring(blocks, 8, 8, lower);
    const SingularPoint a = core_in_block(4, 5), b = core_in_block(12, 3),
                        same_row = core_in_block(16, 5), low = core_in_block(8, 8);

    const CorePoint one = choose_core(blocks.view(), std::vector{a}, 1);
    EXPECT_EQ(one.x, a.x);
    EXPECT_EQ(one.y, a.y);
    const CorePoint only_lower = choose_core(blocks.view(), std::vector{low}, 1);
    EXPECT_FALSE(only_lower.found());
    EXPECT_EQ(only_lower.second_x, low.x);

    // Two upper cores: the nearer the top; on equal rows the second in list order.
    EXPECT_EQ(choose_core(blocks.view(), std::vector{a, b}, 3).y, b.y);
    EXPECT_EQ(choose_core(blocks.view(), std::vector{a, same_row}, 3).x, same_row.x);
    // One of each side: each to its own slot.
    const CorePoint both = choose_core(blocks.view(), std::vector{low, a}, 3);
    EXPECT_EQ(both.x, a.x);
    EXPECT_EQ(both.second_x, low.x);

    for (const auto& ring : {all_low, all_high}) {
        ByteImage flat(20, 12, 5);
        set_ring(flat, 4, 5, ring);
        EXPECT_FALSE(choose_core(flat.view(), std::vector{a}, 1).found());
        EXPECT_EQ(choose_core(flat.view(), std::vector{a}, 1), CorePoint{});
    }
}

TEST(CoreDirection, PointsAlongTheRadialRidgesOfALoop) {
    // The field runs radially at one angle only: the loop's opening.
    struct Case { double offset; int direction; };
    for (const Case c : {Case{kOpenDownwards, 60}, Case{0.0, 0}, Case{-45.0, 180}}) {
        const ByteImage orientation = half_field(80, 80, 40, 40, 1, c.offset);
        const int direction = core_direction(orientation.view(), 40, 40);
        ASSERT_GE(direction, 0) << c.offset;
        const int distance = std::abs(direction - c.direction);
        EXPECT_LE(std::min(distance, 240 - distance), 12) << c.offset << " gave " << direction;
    }
}

TEST(CoreDirection, CircularRidgesHaveNoDirection) {
    // Ridges round the centre run across every radial line: no pixel within 30 codes of it.
    // Near the map's corner and edge the ring is clipped to the map.
    for (const auto& [cx, cy] : {std::pair{40, 40}, std::pair{0, 0}, std::pair{79, 5}}) {
        const ByteImage orientation = half_field(80, 80, cx, cy, 2, 90);
        EXPECT_EQ(core_direction(orientation.view(), cx, cy), -1) << cx << "," << cy;
    }
}

}  // namespace
}  // namespace extract
