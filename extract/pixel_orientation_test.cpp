/*
 * Checks pixel_orientation on stripe patterns with a known answer, on images without usable
 * variation, on preserved background bits, and on random noise. The stripe tests compare interior
 * pixels with fixed codes, while the noise test compares every pixel with reference_at, which
 * recomputes each window from scratch. Because the half image is both input and output, the noise
 * test keeps an untouched original for the reference to read.
 */
#include "extract/pixel_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "extract/byte_image.h"
#include "extract/orientation_tables.h"

namespace extract {
namespace {

// Stripes of 3 pixels at 40 and 3 at 200, the grey value a function of one coordinate sum.
ByteImage stripes(int size, const std::function<int(int, int)>& coordinate) {
    ByteImage img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The second modulo keeps the phase in 0..5 for negative coordinates: x - y = -1 gives
            // -1, then 5, so the stripes continue unbroken across the diagonal.
            const int c = ((coordinate(x, y) % 6) + 6) % 6;
            img.at(x, y) = c < 3 ? 40 : 200;
        }
    }
    return img;
}

TEST(PixelOrientation, StripesGiveTheirOrientationWithFullContrast) {
    struct Case { const char* name; std::function<int(int, int)> coordinate; int code; };
    const Case cases[] = {
        {"vertical stripes (ridges down the rows)", [](int x, int) { return x; }, 60},
        {"horizontal stripes", [](int, int y) { return y; }, 0},
        {"along x + y = constant", [](int x, int y) { return x + y; }, 90},
        {"along x - y = constant", [](int x, int y) { return x - y; }, 30},
    };
    for (const Case& c : cases) {
        ByteImage half = stripes(48, c.coordinate);
        ByteImage orientation(48, 48, 0);
        pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
        // A window reaches 6 pixels and its neighbours one more, so starting at 8 keeps image
        // borders out of the sums.
        for (int y = 8; y < 40; ++y) {
            for (int x = 8; x < 40; ++x) {
                ASSERT_EQ(orientation.at(x, y), c.code) << c.name << " at " << x << "," << y;
                ASSERT_EQ(half.at(x, y), 0) << c.name << " contrast at " << x << "," << y;
            }
        }
    }
}

TEST(PixelOrientation, NoVariationGivesNoOrientationAndNoContrast) {
    // A uniform image, and stripes whose pixels are all brighter than 230 (they contribute
    // nothing, also to their own window).
    for (auto make : {std::function<ByteImage()>([] { return ByteImage(30, 20, 90); }),
                      std::function<ByteImage()>([] {
                          // 231 is the lowest excluded value. If these pixels counted, interior
                          // ones would get code 60, while their contrast would still be 255, so
                          // the code assertion is the one that notices.
                          ByteImage img(30, 20);
                          for (int y = 0; y < 20; ++y)
                              for (int x = 0; x < 30; ++x) img.at(x, y) = x % 6 < 3 ? 231 : 255;
                          return img;
                      })}) {
        ByteImage half = make();
        ByteImage orientation(30, 20, 0);
        pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
        for (std::size_t i = 0; i < half.size(); ++i) {
            ASSERT_EQ(orientation.data()[i], kNoOrientation) << i;
            ASSERT_EQ(half.data()[i], 255) << i;
        }
    }
}

TEST(PixelOrientation, KeepsTheBackgroundBit) {
    ByteImage half = stripes(40, [](int x, int) { return x; });
    ByteImage orientation(40, 40, 0);
    orientation.at(20, 20) = kBackgroundBit;
    // Stale low bits under the background bit; here only the survival of bit 7 is checked.
    orientation.at(0, 0) = kBackgroundBit | 5;
    pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
    EXPECT_EQ(orientation.at(20, 20), kBackgroundBit | 60);
    EXPECT_EQ(orientation.at(0, 0) & kBackgroundBit, kBackgroundBit);
    EXPECT_EQ(orientation.at(21, 20), 60);
}

// Reference: window sums by brute force over an untouched copy, then the orientation rule.
struct Reference {
    int code, contrast;
};
Reference reference_at(const ByteImage& img, int x0, int y0, int a) {
    const int n = img.width(), m = img.height();
    long sh = 0, sd1 = 0, sv = 0, sd2 = 0;
    // Clamped so that all eight neighbours exist. An image one row high leaves the loop empty, and
    // all sums stay 0.
    for (int y = std::max(y0 - a, 1); y <= std::min(y0 + a, m - 2); ++y) {
        for (int x = std::max(x0 - a, 1); x <= std::min(x0 + a, n - 2); ++x) {
            const int p = img.at(x, y);
            // Skips the pixel only as a centre; a darker neighbour still counts its difference to
            // it.
            if (p > 230) continue;
            sh += std::abs(p - img.at(x - 1, y)) + std::abs(p - img.at(x + 1, y));
            sd1 += std::abs(p - img.at(x - 1, y - 1)) + std::abs(p - img.at(x + 1, y + 1));
            sv += std::abs(p - img.at(x, y - 1)) + std::abs(p - img.at(x, y + 1));
            sd2 += std::abs(p - img.at(x + 1, y - 1)) + std::abs(p - img.at(x - 1, y + 1));
        }
    }
    const long d1 = sd1 * 85 / 100, d2 = sd2 * 85 / 100;
    const long w = std::max({sh, d1, sv, d2});
    // Candidates 45, 75, 105, 15 with their (P, M, PP, MM).
    const long cand[4][5] = {{45, sv, d1, d2, sh}, {75, d2, sv, sh, d1},
                             {105, sh, d2, d1, sv}, {15, d1, sh, sv, d2}};
    // The smallest sum of two adjacent directions selects the sector; a tie keeps the earlier
    // candidate.
    const long pair[4] = {sv + d1, sv + d2, sh + d2, sh + d1};
    int best = 0;
    for (int i = 1; i < 4; ++i) {
        if (pair[i] < pair[best]) best = i;
    }
    const long c = cand[best][0], p = cand[best][1], mm_ = cand[best][4];
    const long mv = cand[best][2], pp = cand[best][3];
    const long f = pp + mm_ + p + mv - 4 * w;
    // No sum exceeds w, so f is at most 0 and reaches it only when all four are equal.
    if (f == 0) return {127, 255};
    // Vertical stripes with sh = 16640, both diagonals 14144 and sv = 0 pick candidate 45;
    // numerator factor and f are both -21632, so d = 15 and the code is 60.
    const long d = 15 * (3 * (pp - mm_) + p - mv) / f;
    // Horizontal stripes reach 105 + 15 = 120, which wraps to 0.
    const int code = static_cast<int>((c + d) % 120);
    long lo = p >= mv ? mv : p, hi = p >= mv ? pp : mm_;
    // Widens the gap more the closer d is to 0: lo = 3000, hi = 5000, d = 5 give e = 666, then
    // 2334 and 5666, contrast 105.
    const long e = (hi - lo) * (15 - std::labs(d)) / 30;
    lo = e > lo ? 0 : lo - e;
    hi += e;
    int contrast = hi == 0 ? 255 : static_cast<int>(255 * lo / hi);
    const int b = 2 * a + 1;
    // For a = 6 the limit is 30 * 169 = 5070; weaker variation loses its contrast but keeps its
    // code.
    if (w <= 30L * b * b) contrast = 255;
    return {code, contrast};
}

TEST(PixelOrientation, SlidingSumsAndInPlaceOutputMatchABruteForceReference) {
    std::mt19937 rng(5);
    // Besides an ordinary size, one image has a single column with neighbours on both sides and
    // one has no such pixel.
    for (const auto& [w, h] : {std::pair{37, 29}, std::pair{3, 40}, std::pair{20, 1}}) {
        ByteImage original(w, h);
        for (std::size_t i = 0; i < original.size(); ++i) {
            original.data()[i] = static_cast<std::uint8_t>(rng() % 256);
        }
        ByteImage half = original;
        ByteImage orientation(w, h, 0);
        pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Reference r = reference_at(original, x, y, kPixelOrientationHalfSize);
                ASSERT_EQ(orientation.at(x, y), r.code) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(half.at(x, y), r.contrast) << w << "x" << h << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace extract
