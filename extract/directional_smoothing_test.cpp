/*
 * Checks the in-place smoother from two sides: small images whose results can be worked out by
 * hand, and random images compared with a slow reference written out in the last test. Each test
 * fills a padded image and an orientation map of half its size, calls smooth_along_ridges on views
 * of both and reads the result from the same image, because the smoother overwrites its input. The
 * reference therefore needs a second copy that stays unsmoothed. All means are integer divisions
 * that drop the remainder, so the comparisons are exact and a change in rounding fails them.
 */
#include "extract/directional_smoothing.h"

#include <gtest/gtest.h>

#include <random>

#include "extract/byte_image.h"
#include "extract/line_kernels.h"
#include "extract/orientation_tables.h"

namespace extract {
namespace {

TEST(DirectionalSmoothing, UniformImageStaysUnchangedAlsoAtTheBorder) {
    // Covers three line orientations, the box mean, and orientation 93 with the background bit
    // set, which must smooth just as plain 93 does.
    for (std::uint8_t f : {std::uint8_t{0}, std::uint8_t{17}, std::uint8_t{45},
                           std::uint8_t{kNoOrientation}, std::uint8_t{kBackgroundBit | 93}}) {
        // A weighted mean of equal values is that value whatever the weights, provided the divisor
        // is the sum of the weights used. Dividing by the full kernel sum near an edge would give
        // less than 77 there.
        ByteImage padded(24, 16, 77);
        const ByteImage orientation(12, 8, f);
        smooth_along_ridges(padded.view(), orientation.view());
        for (std::size_t i = 0; i < padded.size(); ++i) {
            ASSERT_EQ(padded.data()[i], 77) << "orientation " << int(f) << " pixel " << i;
        }
    }
}

TEST(DirectionalSmoothing, IsolatedPixelBecomesAStreakAlongTheOrientation) {
    // The step is the direction in which the streak is expected: orientation 0 runs along x and 60
    // along y.
    struct Case { std::uint8_t f; int step_x, step_y; };
    for (const Case c : {Case{0, 1, 0}, Case{60, 0, 1}}) {
        ByteImage padded(24, 24, 255);
        padded.at(12, 12) = 10;
        const ByteImage orientation(12, 12, c.f);
        smooth_along_ridges(padded.view(), orientation.view());
        // (10 + 1530) / 7 = 220. Each of the seven pixels on the line has the dark pixel exactly
        // once among its equally weighted samples, so the whole streak has one value.
        const int streak = (10 + 6 * 255) / 7;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Signed distance from the dark pixel along the streak; a line of seven reaches
                // three pixels to either side.
                const int along = c.step_x ? x - 12 : y - 12;
                const bool on_line = (c.step_x ? y == 12 : x == 12) && along >= -3 && along <= 3;
                ASSERT_EQ(padded.at(x, y), on_line ? streak : 255) << int(c.f) << ": " << x << "," << y;
            }
        }
    }
}

TEST(DirectionalSmoothing, NoOrientationTakesThePlainBoxMean) {
    ByteImage padded(16, 16, 255);
    padded.at(8, 8) = 30;
    const ByteImage orientation(8, 8, kNoOrientation);
    smooth_along_ridges(padded.view(), orientation.view());
    // (30 + 2040) / 9 = 230, the same at the diagonal neighbour as at the dark pixel, since both
    // windows contain it once.
    EXPECT_EQ(padded.at(7, 7), (30 + 8 * 255) / 9);
    EXPECT_EQ(padded.at(8, 8), (30 + 8 * 255) / 9);
    // The window here spans columns 9 to 11 and so misses the dark pixel in column 8.
    EXPECT_EQ(padded.at(10, 8), 255);
    EXPECT_EQ(padded.at(1, 1), 255);  // nine white pixels stay white
}

TEST(DirectionalSmoothing, CornerUsesOnlyPixelsInsideTheImage) {
    ByteImage padded(16, 16, 200);
    padded.at(0, 0) = 0;
    padded.at(1, 0) = 40;
    padded.at(2, 0) = 80;
    padded.at(3, 0) = 120;
    const ByteImage orientation(8, 8, 0);
    smooth_along_ridges(padded.view(), orientation.view());
    // The three samples left of column 0 drop out, leaving four equal weights: 240 / 4 = 60.
    EXPECT_EQ(padded.at(0, 0), (0 + 40 + 80 + 120) / 4);
    // The box mean in the corner divides by the four pixels it has.
    ByteImage box(16, 16, 200);
    box.at(0, 0) = 0;
    const ByteImage none(8, 8, kNoOrientation);
    smooth_along_ridges(box.view(), none.view());
    // 600 / 4 = 150.
    EXPECT_EQ(box.at(0, 0), (0 + 3 * 200) / 4);
}

// The ring of unsmoothed rows, the split into a fast interior and a checked border and the
// copies where a rule reads only one value give the same result as the general rule applied
// everywhere to an untouched copy: random pixels, random pixels inside a white frame as wide as
// the padding round a print (the copied border rows and columns), and images narrower or lower
// than a kernel's reach.
TEST(DirectionalSmoothing, InPlaceResultMatchesTheRuleOnAnUntouchedCopy) {
    // `frame` is the width of the white border in pixels; 0 gives noise right up to the edges.
    struct Case {
        int w, h, frame;
    };
    // The 41 x 37 image needs a map of 21 x 19, rounded up. In the 7-wide and the 5-high image
    // every pixel lies within four of an edge, so no interior is left.
    for (const Case c : {Case{26, 22, 0}, Case{40, 36, 8}, Case{40, 36, 9}, Case{41, 37, 5},
                         Case{7, 22, 0}, Case{26, 5, 2}}) {
        // Seeded anew for each case, so a failing case gives the same pixels whether or not the
        // others run.
        std::mt19937 rng(9);
        const int w = c.w, h = c.h;
        ByteImage original(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool in_frame =
                    x < c.frame || y < c.frame || x >= w - c.frame || y >= h - c.frame;
                original.at(x, y) = in_frame ? 255 : static_cast<std::uint8_t>(rng());
            }
        }
        ByteImage orientation((w + 1) / 2, (h + 1) / 2);
        for (std::size_t i = 0; i < orientation.size(); ++i) {
            // Values 120 to 129 become "no orientation", so about one map pixel in thirteen takes
            // the box mean. The background bit is set on about half of them, independently of the
            // orientation.
            const int v = static_cast<int>(rng() % 130);
            orientation.data()[i] = static_cast<std::uint8_t>(v >= 120 ? kNoOrientation : v) |
                                    (rng() % 2 ? kBackgroundBit : 0);
        }
        ByteImage padded = original;
        smooth_along_ridges(padded.view(), orientation.view());
        auto inside = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // One map pixel serves a 2 x 2 square of image pixels. Masking off the background
                // bit leaves 0 to 119 or kNoOrientation, and only the former may index the kernel
                // table.
                const int f = orientation.at(x / 2, y / 2) & kOrientationMask;
                long sum = 0, divisor = 0;
                if (f == kNoOrientation) {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (inside(x + dx, y + dy))
                                sum += original.at(x + dx, y + dy), ++divisor;
                } else {
                    // A kernel stores its centre weight and one half of the line; the other half
                    // is the same taps mirrored through the centre, hence the loop over both
                    // signs.
                    const LineKernel& k = line_kernels()[f];
                    sum = static_cast<long>(k.centre) * original.at(x, y);
                    divisor = k.centre;
                    for (int i = 0; i < k.tap_count; ++i) {
                        for (int s : {-1, 1}) {
                            const int px = x + s * k.taps[i].dx, py = y + s * k.taps[i].dy;
                            // A tap outside the image is left out of both the sum and the divisor,
                            // which keeps the result a true mean.
                            if (!inside(px, py)) continue;
                            sum += static_cast<long>(k.taps[i].weight) * original.at(px, py);
                            divisor += k.taps[i].weight;
                        }
                    }
                }
                ASSERT_EQ(padded.at(x, y), sum / divisor) << w << "x" << h << " frame " << c.frame
                                                          << " at " << x << "," << y << " f " << f;
            }
        }
    }
}

}  // namespace
}  // namespace extract
