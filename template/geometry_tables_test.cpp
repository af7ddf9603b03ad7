/*
 * Checks the shared distance and angle tables and the direction lookup built on them. Listed
 * entries pin the special cases, a full sweep compares the rest with floating-point formulas, and
 * the last test follows vectors through halving and mirroring into the four quadrants.
 */
#include "template/geometry_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tmpl {
namespace {

TEST(GeometryTables, ListedEntries) {
    const GeometryTables& t = geometry_tables();
    struct Case {
        int i, j, distance, angle;
    };
    // For (3, 4) the angle is atan(4 / 3) * 64 / pi = 18.89, rounded down to 18.
    const Case cases[] = {
        {0, 0, 0, 16},    {0, 1, 1, 31},     {0, 30, 30, 31},   {0, 31, 31, 32},
        {0, 149, 149, 32}, {1, 0, 1, 0},     {149, 0, 149, 0},  {3, 4, 5, 18},
        {1, 1, 1, 16},    {149, 149, 211, 16}, {10, 1, 10, 2},  {1, 10, 10, 29},
        {100, 57, 115, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.distance[c.i][c.j], c.distance) << c.i << "," << c.j;
        EXPECT_EQ(t.angle[c.i][c.j], c.angle) << c.i << "," << c.j;
    }
    for (int k = 0; k < kGeometryTableSize; ++k) EXPECT_EQ(t.angle[k][k], 16) << k;
}

// The integer table against a plain double reference everywhere: the diagonal and the i = 0
// column aside, no entry may differ, and the distance rounds half up.
TEST(GeometryTables, AgreeWithFloatingReference) {
    const GeometryTables& t = geometry_tables();
    int largest = 0;
    for (int i = 0; i < kGeometryTableSize; ++i) {
        for (int j = 0; j < kGeometryTableSize; ++j) {
            const double r = std::sqrt(double(i * i + j * j));
            ASSERT_EQ(t.distance[i][j], int(std::floor(r + 0.5))) << i << "," << j;
            largest = std::max<int>(largest, t.distance[i][j]);
            // These angles are set by rule: (0, 10) holds 31 where the formula gives 32, and on
            // the diagonal floating error could drop 16 to 15.
            if (i == 0 || i == j) continue;
            ASSERT_EQ(t.angle[i][j], int(std::floor(std::atan2(double(j), double(i)) * 64 / std::numbers::pi)))
                << i << "," << j;
        }
    }
    EXPECT_EQ(largest, 211);
}

TEST(GeometryTables, VectorDirection) {
    struct Case {
        int dx, dy, direction;
    };
    // The upward vector (0, -10) gives 128 - 31 = 97, not 96, because the table holds 31 for short
    // vertical vectors. For (-5, -5) the angle 16 is mirrored to 48 and then to 80.
    const Case cases[] = {
        {20, 0, 0},     {-20, 0, 64},   {0, 10, 31},    {0, -10, 97},  {0, 40, 32},
        {0, -40, 96},   {5, 5, 16},     {-5, 5, 48},    {-5, -5, 80},  {5, -5, 112},
        {1, -1, 112},   {400, 0, 0},    {-400, 0, 64},  {300, 300, 16}, {0, 0, 16},
        {20, -1, 127},  {30, -1, 0},    {300, -1, 0},  // angle 0 below the axis: 128 -> 0
    };
    for (const Case& c : cases) EXPECT_EQ(vector_direction(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

}  // namespace
}  // namespace tmpl
