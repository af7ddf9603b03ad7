/*
 * Exercises the four preparation steps separately: cross smoothing, half-strength equalisation,
 * padding and decimation. Small inputs have results worked out by hand; random or patterned ones
 * are compared with a plain restatement of the rule. Smoothing and equalisation work in place, so
 * those comparisons keep a copy of the input or its counts from before the call.
 */
#include "extract/image_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "extract/byte_image.h"
#include "extract/extractor_geometry.h"

namespace extract {
namespace {

// Fills the image with the low 8 bits of successive draws; the fixed seed gives the same pixels on
// every run, so a failure can be repeated.
ByteImage random_image(int w, int h, unsigned seed) {
    ByteImage img(w, h);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < img.size(); ++i) img.data()[i] = static_cast<std::uint8_t>(rng());
    return img;
}

TEST(CrossSmooth, UniformImageStaysUniformButSmoothedRowsGetWhiteEnds) {
    ByteImage img(7, 5, 90);
    cross_smooth(img.view());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // The interior gives 6 * 90 / 6 = 90. The ends of rows 1 to 3 turn white because whole
            // rows are copied back from buffers that start at 255 and whose end columns are never
            // computed.
            const bool white_end = y >= 1 && y <= 3 && (x == 0 || x == 6);
            EXPECT_EQ(img.at(x, y), white_end ? 255 : 90) << x << "," << y;
        }
    }
}

TEST(CrossSmooth, DarkPixelSpreadsIntoACross) {
    ByteImage img(7, 7, 240);
    img.at(3, 3) = 0;
    cross_smooth(img.view());
    EXPECT_EQ(img.at(3, 3), (2 * 0 + 4 * 240) / 6);
    for (const auto& [x, y] : {std::pair{2, 3}, std::pair{4, 3}, std::pair{3, 2}, std::pair{3, 4}})
        EXPECT_EQ(img.at(x, y), (0 + 5 * 240) / 6) << x << "," << y;
    // These pixels touch the cross but not the dark pixel, so they must stay at 240. Reading an
    // already smoothed neighbour of 200 would give (200 + 5 * 240) / 6 = 233.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{4, 4}, std::pair{2, 4}, std::pair{5, 3}})
        EXPECT_EQ(img.at(x, y), 240) << x << "," << y;
}

TEST(CrossSmooth, EveryOutputComesFromUnsmoothedValues) {
    const ByteImage original = random_image(9, 8, 7);
    ByteImage img = original;
    cross_smooth(img.view());
    for (int y = 1; y <= 6; ++y) {
        for (int x = 1; x <= 7; ++x) {
            const int expected = (original.at(x, y - 1) + original.at(x - 1, y) +
                                  2 * original.at(x, y) + original.at(x + 1, y) +
                                  original.at(x, y + 1)) / 6;
            EXPECT_EQ(img.at(x, y), expected) << x << "," << y;
        }
    }
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(img.at(x, 0), original.at(x, 0));
        EXPECT_EQ(img.at(x, 7), original.at(x, 7));
    }
}

TEST(CrossSmooth, ImagesWithoutAWholeCrossAreLeftAlone) {
    struct Case { int w, h; };
    // Without the early return, the 9 x 2 image would have its row 0 overwritten with white, and
    // the 2 x 9 image would lose rows 1 to 7.
    for (const Case c : {Case{1, 1}, Case{2, 9}, Case{9, 2}, Case{1, 40}, Case{40, 1}}) {
        const ByteImage original = random_image(c.w, c.h, 3);
        ByteImage img = original;
        cross_smooth(img.view());
        EXPECT_EQ(std::vector(img.data(), img.data() + img.size()),
                  std::vector(original.data(), original.data() + original.size()))
            << c.w << "x" << c.h;
    }
}

TEST(HalfStrengthEqualisation, MovesHalfWayToTheEqualisedValue) {
    // Uniform v: m[v] = 256, so v becomes v + (256 - v) / 2.
    struct Case { std::uint8_t value, expected; };
    // 254 moves by (256 - 254) / 2 = 1, while 255 stays because (256 - 255) / 2 truncates to 0.
    for (const Case c : {Case{100, 178}, Case{0, 128}, Case{255, 255}, Case{254, 255}}) {
        ByteImage img(5, 3, c.value);
        equalise_half_strength(img.view());
        for (std::size_t i = 0; i < img.size(); ++i) ASSERT_EQ(img.data()[i], c.expected);
    }
    // Half black, half white: m[0] = 128, so 0 becomes 64; m[255] = 256 keeps 255.
    ByteImage img(4, 2, 0);
    for (int x = 0; x < 4; ++x) img.at(x, 1) = 255;
    equalise_half_strength(img.view());
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(img.at(x, 0), 64);
        EXPECT_EQ(img.at(x, 1), 255);
    }
}

// Every grey value in rows wide enough for whole vectors and a tail: each pixel becomes
// v + (m[v] - v) / 2 with m[v] = 255 * (pixels up to v) / n + 1.
TEST(HalfStrengthEqualisation, EveryGreyValueFollowsTheRuleInWideRows) {
    // 263 is 256 + 7: vectors of 16, 32 or 64 bytes cover the first 256 pixels and the scalar loop
    // the last 7. Since 7 is odd, any 256 neighbouring pixels of a row hold every grey value once.
    const int w = 263, h = 5;
    ByteImage img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) img.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 31) % 256);
    }
    std::array<long, 256> cumulative{};
    for (std::size_t i = 0; i < img.size(); ++i) ++cumulative[img.data()[i]];
    // Turns the counts into running totals; this must go upwards, as each entry adds the finished
    // total below it.
    for (int v = 1; v < 256; ++v) cumulative[v] += cumulative[v - 1];
    const ByteImage original = img;
    equalise_half_strength(img.view());
    for (std::size_t i = 0; i < img.size(); ++i) {
        const int v = original.data()[i];
        const int m = static_cast<int>(255 * cumulative[v] / (w * h)) + 1;
        ASSERT_EQ(img.data()[i], std::clamp(v + (m - v) / 2, 0, 255)) << "pixel " << i;
    }
}

TEST(Padding, PlacesTheImageAtTheMarginsOnWhite) {
    struct Case { int w, h, mx, my, pw, ph; };
    // The margins are those on the left and top; the rest of the padded size falls to the right
    // and bottom. For width 601, 7 + 601 = 608 leaves 8 white columns on the right.
    for (const Case c : {Case{600, 600, 8, 8, 616, 616}, Case{601, 600, 7, 8, 616, 616},
                         Case{605, 3, 5, 6, 616, 16}, Case{1, 8, 7, 8, 16, 24}}) {
        const ExtractorGeometry g = make_geometry(c.w, c.h);
        ASSERT_EQ(g.margin_x, c.mx);
        ASSERT_EQ(g.margin_y, c.my);
        ASSERT_EQ(g.padded_width, c.pw);
        ASSERT_EQ(g.padded_height, c.ph);
        const ByteImage img(c.w, c.h, 17);
        // Starting from 0, which is neither 17 nor 255, exposes any pixel that pad_image fails to
        // write.
        ByteImage padded(g.padded_width, g.padded_height, 0);
        pad_image(img.view(), g.margin_x, g.margin_y, padded.view());
        // Counts every pixel that differs from its expected value, too light as well as too dark,
        // so a misplaced image gives one failure per case instead of one per pixel.
        int dark = 0;
        for (int y = 0; y < g.padded_height; ++y) {
            for (int x = 0; x < g.padded_width; ++x) {
                const bool inside = x >= c.mx && x < c.mx + c.w && y >= c.my && y < c.my + c.h;
                if (padded.at(x, y) != (inside ? 17 : 255)) ++dark;
            }
        }
        EXPECT_EQ(dark, 0) << c.w << "x" << c.h;
    }
}

TEST(Decimation, KeepsTheEvenRowsAndColumnsWithoutAveraging) {
    // Random neighbours differ, so averaging or an offset of one pixel would show. The last half
    // pixel (7, 11) comes from (14, 22); column 15 and row 23 are not used.
    const ByteImage padded = random_image(16, 24, 11);
    ByteImage half(8, 12);
    decimate(padded.view(), half.view());
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(half.at(x, y), padded.at(2 * x, 2 * y));
    }
}

}  // namespace
}  // namespace extract
