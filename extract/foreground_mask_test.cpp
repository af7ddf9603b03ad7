/*
 * Runs mark_background on small contrast maps whose window counts can be worked out by hand, then
 * reads the background bit back from the orientation map. The cases pin the all-background result,
 * the effect of the border and both strict limits, the pixel count and the contrast value. Two of
 * the tests also check the returned mean.
 */
#include "extract/foreground_mask.h"

#include <gtest/gtest.h>

#include "extract/byte_image.h"
#include "extract/orientation_tables.h"

namespace extract {
namespace {

bool background(const ByteImage& orientation, int x, int y) {
    return (orientation.at(x, y) & kBackgroundBit) != 0;
}

TEST(ForegroundMask, NoStructureMeansAllBackground) {
    const ByteImage contrast(40, 30, 255);
    // The 17 must survive in the low bits, because the mask ORs its bit into the orientation
    // instead of replacing the byte.
    ByteImage orientation(40, 30, 17);
    EXPECT_EQ(mark_background(contrast.view(), orientation.view(), kForegroundMaskHalfSize), 255);
    for (std::size_t i = 0; i < orientation.size(); ++i) {
        ASSERT_EQ(orientation.data()[i], kBackgroundBit | 17) << i;
    }
}

TEST(ForegroundMask, WindowsCutByTheBorderHoldFewerPixels) {
    // All strongly oriented: a corner window holds 13 x 13 = 169 pixels (background), an edge
    // window 13 x 25 = 325 (foreground, more than 312).
    const ByteImage contrast(60, 60, 10);
    ByteImage orientation(60, 60, 0);
    EXPECT_EQ(mark_background(contrast.view(), orientation.view(), kForegroundMaskHalfSize), 10);
    EXPECT_TRUE(background(orientation, 0, 0));
    EXPECT_TRUE(background(orientation, 59, 59));
    EXPECT_FALSE(background(orientation, 0, 30));
    EXPECT_FALSE(background(orientation, 30, 59));
    EXPECT_FALSE(background(orientation, 30, 30));
}

TEST(ForegroundMask, NeedsMoreThanHalfTheWindowBelow196) {
    // A 25 x 25 map: the centre's window is the whole map.
    struct Case { int good_pixels; std::uint8_t good_value; bool foreground; };
    // 625 / 2 truncates to 312, so 312 good pixels fail and 313 pass. A contrast of 195 still
    // counts, while 196 does not even when it fills the map.
    for (const Case c : {Case{312, 0, false}, Case{313, 0, true}, Case{313, 195, true},
                         Case{625, 196, false}}) {
        ByteImage contrast(25, 25, 255);
        for (int i = 0; i < c.good_pixels; ++i) contrast.data()[i] = c.good_value;
        ByteImage orientation(25, 25, 0);
        mark_background(contrast.view(), orientation.view(), kForegroundMaskHalfSize);
        EXPECT_EQ(!background(orientation, 12, 12), c.foreground)
            << c.good_pixels << " pixels at " << int(c.good_value);
    }
}

}  // namespace
}  // namespace extract
