// Minutia reliability from the quality map and the grey levels around the minutia.
#include "nfiq/reliability.h"

#include <gtest/gtest.h>

#include <vector>

namespace nfiq {
namespace {

TEST(ReliabilityRadius, ElevenMillimetreTwentiethsAtEachResolution) {
    const std::pair<int, int> cases[] = {{500, 11}, {600, 13}, {1000, 22},
                                         {250, 5},  {-1, 11},  {0, 11}};
    for (const auto& [ppi, radius] : cases) EXPECT_EQ(reliability_radius(ppi), radius) << ppi;
}

struct Frame {
    int width = 64, height = 64;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64 * 64, 127);
};

// Columns alternate between 0 and 255 so that the spread is high.
Frame striped() {
    Frame f;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) f.pixels[y * f.width + x] = x % 2 ? 255 : 0;
    return f;
}

TEST(GreyReliability, SpreadAndMeanAndTheBorder) {
    const Frame flat;
    EXPECT_EQ(grey_reliability(flat.pixels.data(), 64, 64, 32, 32, 11), 0.0);  // no spread
    const Frame stripes = striped();
    // Columns 21..43: 12 white, 11 black, so the spread is above 64 and the mean 133.04.
    const double mean = 12 * 255.0 / 23.0;
    EXPECT_DOUBLE_EQ(grey_reliability(stripes.pixels.data(), 64, 64, 32, 32, 11),
                     1.0 - (mean - 127.0) / 127.0);
    // A window reaching off the image counts as no information.
    EXPECT_EQ(grey_reliability(stripes.pixels.data(), 64, 64, 10, 32, 11), 0.0);
    EXPECT_EQ(grey_reliability(stripes.pixels.data(), 64, 64, 53, 32, 11), 0.0);
    EXPECT_EQ(grey_reliability(stripes.pixels.data(), 64, 64, 32, 53, 11), 0.0);
    // The last windows that fit touch the image edges.
    EXPECT_NE(grey_reliability(stripes.pixels.data(), 64, 64, 11, 52, 11), 0.0);
    EXPECT_NE(grey_reliability(stripes.pixels.data(), 64, 64, 52, 11, 11), 0.0);
    // A window brighter than 254 on average gives a slightly negative factor.
    Frame white;
    white.pixels.assign(64 * 64, 255);
    white.pixels[32 * 64 + 32] = 254;
    EXPECT_LT(grey_reliability(white.pixels.data(), 64, 64, 32, 32, 11), 0.0);
}

TEST(AssignReliabilities, ScaledByTheQualityOfTheBlock) {
    const Frame stripes = striped();
    const double g = grey_reliability(stripes.pixels.data(), 64, 64, 32, 32, 11);
    BlockMap quality(8, 8, 0);
    MinutiaList list;
    const double expected[5] = {0.01, 0.05 + 0.04 * g, 0.10 + 0.14 * g, 0.25 + 0.24 * g,
                                0.50 + 0.49 * g};
    for (int q = 0; q <= 4; ++q) {
        quality.at(4, 4) = q;
        list.assign(1, Minutia{});
        list[0].x = list[0].y = 32;
        assign_reliabilities(list, stripes.pixels.data(), 64, 64, 500, quality);
        EXPECT_EQ(list[0].reliability, expected[q]) << "quality " << q;
    }
}

TEST(AssignReliabilities, TheOverlappingLastBlockColumnAndRowCount) {
    // 61 x 61: the last block column and row start at 53 and overlap the seventh. Pixel 54
    // belongs to the last one, pixel 52 to the seventh.
    std::vector<std::uint8_t> pixels(61 * 61, 127);
    BlockMap quality(8, 8, 1);
    for (int i = 0; i < 8; ++i) {
        quality.at(7, i) = 0;
        quality.at(i, 7) = 0;
    }
    MinutiaList list(3);
    list[0].x = 54, list[0].y = 30;
    list[1].x = 52, list[1].y = 30;
    list[2].x = 30, list[2].y = 54;
    assign_reliabilities(list, pixels.data(), 61, 61, 500, quality);
    EXPECT_EQ(list[0].reliability, 0.01);
    EXPECT_EQ(list[1].reliability, 0.05);
    EXPECT_EQ(list[2].reliability, 0.01);
}

}  // namespace
}  // namespace nfiq
