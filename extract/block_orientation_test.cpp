#include "extract/block_orientation.h"

#include <gtest/gtest.h>

#include "extract/byte_image.h"
#include "extract/orientation_tables.h"

namespace extract {
namespace {

TEST(OrientationTables, DoubledAngleTablesUseTheTruncatedPi) {
    const DoubledAngleTables& t = doubled_angle_tables();
    EXPECT_EQ(t.cosine[0], 10000);
    EXPECT_EQ(t.sine[0], 0);
    EXPECT_EQ(t.sine[30], 9999);  // sin 90 degrees with pi = 3.14159
    EXPECT_EQ(t.cosine[60], -9999);
    EXPECT_EQ(t.sine[60], 0);
    EXPECT_EQ(t.sine[10], 4999);  // sin 30 degrees falls just short of 5000
}

TEST(OrientationTables, ArctangentInSteps) {
    const ArctangentTable& t = arctangent_table();
    struct Case { int dy, dx, steps; };
    for (const Case c : {Case{0, 0, 0}, Case{0, 100, 0}, Case{100, 0, 60}, Case{1, 1, 30},
                         Case{127, 127, 30}, Case{1, 2, 17}, Case{2, 1, 42}, Case{127, 1, 59}}) {
        EXPECT_EQ(t[c.dy][c.dx], c.steps) << c.dy << "," << c.dx;
    }
}

// A 6 x 6 block map over a 24 x 24 half-resolution map of one value everywhere.
ByteImage blocks_of(std::uint8_t value) {
    const ByteImage orientation(24, 24, value);
    ByteImage blocks(6, 6, 0);
    block_orientation(orientation.view(), blocks.view());
    return blocks;
}

TEST(BlockOrientation, UniformFieldsGiveTheirMeanCode) {
    // The mirrored quadrants use 119 and 239, so codes on the negative cosine axis or below the
    // sine axis come out half a step low.
    struct Case { std::uint8_t pixel; std::uint8_t block; };
    for (const Case c : {Case{0, 0}, Case{15, 15}, Case{30, 30}, Case{45, 44}, Case{60, 59},
                         Case{90, 89}, Case{kNoOrientation, 0}}) {
        const ByteImage blocks = blocks_of(c.pixel);
        EXPECT_EQ(blocks.at(2, 3), c.block) << "pixel code " << int(c.pixel);
    }
}

TEST(BlockOrientation, BorderBlocksAndAllBackgroundHaveNoData) {
    const ByteImage blocks = blocks_of(30);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(blocks.at(i, 0), kNoBlockData);
        EXPECT_EQ(blocks.at(i, 5), kNoBlockData);
        EXPECT_EQ(blocks.at(0, i), kNoBlockData);
        EXPECT_EQ(blocks.at(5, i), kNoBlockData);
    }
    EXPECT_EQ(blocks_of(kBackgroundBit | 30).at(2, 2), kNoBlockData);
}

TEST(BlockOrientation, MostlyBackgroundWindowSetsTheBit) {
    // The window of block (2, 2) is half-resolution columns and rows 6..13: 64 pixels, of which
    // G background and K = 64 - G not; the bit is set when G > K / 2.
    struct Case { int background; bool flagged; };
    for (const Case c : {Case{21, false}, Case{22, true}}) {
        ByteImage orientation(24, 24, 30);
        for (int i = 0; i < c.background; ++i) {
            orientation.at(6 + i % 8, 6 + i / 8) = kBackgroundBit | 30;
        }
        ByteImage blocks(6, 6, 0);
        block_orientation(orientation.view(), blocks.view());
        EXPECT_EQ(blocks.at(2, 2), c.flagged ? (kBackgroundBit | 30) : 30) << c.background;
    }
}

}  // namespace
}  // namespace extract
