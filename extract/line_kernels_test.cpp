/*
 * Checks the kernel table from line_kernels() and the count behind counted_line_kernel() against
 * literal rows, against rules that hold at every orientation, and against a brute-force recount.
 * The literal rows pin exact weights at six orientations, while the shape, tap-count and symmetry
 * tests sweep all 120 codes of the table. The last two tests turn to the count itself, comparing
 * it first with rows of the table and then with a slow test of every sub-pixel cell.
 */
#include "extract/line_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace extract {
namespace {

// Fills taps from the front and leaves the other slots at zero. The defaulted equality compares
// the whole array, so an expected row matches only if the tap order agrees and the unused slots of
// the table's row are zero too. At most kMaxLineKernelTaps entries fit.
LineKernel kernel(int centre, std::vector<LineKernelTap> taps) {
    LineKernel k;
    k.centre = centre;
    for (const LineKernelTap& t : taps) k.taps[k.tap_count++] = t;
    return k;
}

TEST(LineKernels, EstablishedRowsComeOutExactly) {
    struct Row { int f; LineKernel expected; };
    const Row rows[] = {
        {0, kernel(10201, {{0, -3, 10201}, {0, -2, 10201}, {0, -1, 10201}})},
        {1, kernel(10139, {{-1, -3, 794}, {-1, -2, 533}, {-1, -1, 270}, {-1, 0, 32},
                           {0, -4, 27}, {0, -3, 9373}, {0, -2, 9671}, {0, -1, 9934}})},
        {15, kernel(9523, {{-2, -3, 1237}, {-2, -2, 72}, {-1, -3, 6862}, {-1, -2, 8800},
                           {-1, -1, 4645}, {-1, 0, 759}, {0, -2, 2171}, {0, -1, 6396}})},
        {30, kernel(9343, {{-3, -2, 1081}, {-2, -3, 1081}, {-2, -2, 9327}, {-2, -1, 2550},
                           {-1, -2, 2550}, {-1, -1, 9343}, {-1, 0, 2550}, {0, -1, 2550}})},
        {60, kernel(10201, {{-3, 0, 10201}, {-2, 0, 10201}, {-1, 0, 10201}})},
        {90, kernel(9343, {{-3, 2, 1081}, {-2, 1, 2550}, {-2, 2, 9327}, {-2, 3, 1081},
                           {-1, 0, 2550}, {-1, 1, 9343}, {-1, 2, 2550}, {0, -1, 2550}})},
    };
    for (const Row& r : rows) EXPECT_EQ(line_kernels()[r.f], r.expected) << "f = " << r.f;
}

TEST(LineKernels, EveryKernelKeepsTheShapeRules) {
    for (int f = 0; f < kOrientationSteps; ++f) {
        const LineKernel& k = line_kernels()[f];
        int total = k.centre;
        for (int i = 0; i < k.tap_count; ++i) {
            const LineKernelTap& t = k.taps[i];
            EXPECT_GE(t.dy, -4) << f;
            EXPECT_LE(t.dy, 0) << f;
            // The rectangle's corners lie sqrt(3.5^2 + 0.5^2), about 3.54, from the centre. Pixels
            // at offset 4 start at 3.5 and can just be touched; those at offset 5 start at 4.5 and
            // cannot.
            EXPECT_LE(std::abs(t.dx), 4) << f;
            // In the centre row the right-hand pixels are the partners of the left-hand ones, so a
            // tap with dx >= 0 would count a pair twice or repeat the centre.
            if (t.dy == 0) {
                EXPECT_LT(t.dx, 0) << f;
            }
            EXPECT_GT(t.weight, 0) << f;
            // Each tap stands for two pixels, the centre for one. At f = 30 the taps add up to
            // 31032, and 9343 + 2 * 31032 = 71407.
            total += 2 * t.weight;
        }
        EXPECT_EQ(total, kLineKernelTotal) << f;
    }
}

// The exceptions come in sets closed under f -> 60 - f and f -> 120 - f: 11 gives 49 and 109, and
// 49 gives 71. A change to one range therefore has to be carried over to its images.
TEST(LineKernels, TapCountsByOrientation) {
    for (int f = 0; f < kOrientationSteps; ++f) {
        int expected = 8;
        if (f == 0 || f == 60) expected = 3;
        if (f == 11 || f == 49 || f == 71 || f == 109) expected = 7;
        if ((f >= 22 && f <= 27) || (f >= 33 && f <= 38) || (f >= 82 && f <= 87) ||
            (f >= 93 && f <= 98)) {
            expected = 9;
        }
        EXPECT_EQ(line_kernels()[f].tap_count, expected) << "f = " << f;
    }
}

// The kernel of 120 - f is the kernel of f mirrored left to right; that of 60 - f is the kernel
// of f with dx and dy exchanged. Compared as weight maps, so the tap order does not matter.
TEST(LineKernels, MirrorAndTransposeSymmetries) {
    using Map = std::array<std::array<int, 9>, 9>;
    // Spreads a kernel over a 9 x 9 grid with the centre at [4][4], writing both pixels of each
    // pair. Uncovered pixels stay 0, so a tap missing from one kernel shows up as a difference.
    auto weight_map = [](const LineKernel& k) {
        Map m{};
        m[4][4] = k.centre;
        for (int i = 0; i < k.tap_count; ++i) {
            const LineKernelTap& t = k.taps[i];
            m[4 + t.dy][4 + t.dx] = t.weight;
            m[4 - t.dy][4 - t.dx] = t.weight;
        }
        return m;
    };
    for (int f = 0; f < kOrientationSteps; ++f) {
        const Map m = weight_map(line_kernels()[f]);
        const Map mirror = weight_map(line_kernels()[(kOrientationSteps - f) % kOrientationSteps]);
        // The remainder of a negative number is negative in C++, hence the second wrap: f = 90
        // gives -30, then 90, so that kernel is its own transpose.
        const int g = ((60 - f) % kOrientationSteps + kOrientationSteps) % kOrientationSteps;
        const Map transpose = weight_map(line_kernels()[g]);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                ASSERT_EQ(mirror[y][8 - x], m[y][x]) << "mirror of f = " << f;
                ASSERT_EQ(transpose[x][y], m[y][x]) << "transpose of f = " << f;
            }
        }
    }
}

// The rows kept as given lie within a few units of the plain count: the count and the
// established table describe the same rectangle.
TEST(LineKernels, CountedRowsLieCloseToTheEstablishedOnes) {
    for (int f : {1, 15, 30}) {
        const LineKernel counted = counted_line_kernel(f);
        const LineKernel& given = line_kernels()[f];
        ASSERT_EQ(counted.tap_count, given.tap_count) << f;
        // The centre also carries the total correction of the count (22 units at f = 30).
        EXPECT_LE(std::abs(counted.centre - given.centre), 40) << f;
        // Indexing both kernels by i relies on the equal tap counts asserted above.
        for (int i = 0; i < given.tap_count; ++i) {
            EXPECT_EQ(counted.taps[i].dy, given.taps[i].dy) << f;
            EXPECT_EQ(counted.taps[i].dx, given.taps[i].dx) << f;
            EXPECT_LE(std::abs(counted.taps[i].weight - given.taps[i].weight), 12) << f;
        }
    }
}

// The count takes the run of inside cell centres row by row from the rectangle's edges; testing
// every one of the 101 x 101 centres of every pixel within reach must give the same weights.
TEST(LineKernels, RowwiseCountMatchesTestingEveryCellCentre) {
    // Counts the cells of pixel (dx, dy) whose centres fall in the rectangle. Centres run from
    // -100/202 to 100/202 around the pixel's own centre, and each is rotated into the rectangle's
    // axes, where the half-lengths are 3.5 and 0.5.
    auto every_centre = [](int dx, int dy, double c, double s) {
        int n = 0;
        for (int l = 0; l < 101; ++l) {
            const double py = dy + (2.0 * l + 1.0 - 101) / 202.0;
            for (int k = 0; k < 101; ++k) {
                const double px = dx + (2.0 * k + 1.0 - 101) / 202.0;
                if (std::abs(px * c + py * s) <= 3.5 && std::abs(-px * s + py * c) <= 0.5) ++n;
            }
        }
        return n;
    };
    for (int f = 1; f <= 30; ++f) {
        const double theta = 1.5 * f * M_PI / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        const LineKernel k = counted_line_kernel(f);
        int tap = 0;
        int tap_sum = 0;
        for (int dy = -4; dy <= 0; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                if (dy == 0 && dx >= 0) continue;
                const int n = every_centre(dx, dy, c, s);
                // A pixel without inside cells has no tap, so the tap index moves only on a
                // non-zero count and the scan by dy, then dx, must meet the taps in their stored
                // order.
                if (n == 0) continue;
                ASSERT_LT(tap, k.tap_count) << "f = " << f;
                EXPECT_EQ(k.taps[tap].dy, dy) << "f = " << f;
                EXPECT_EQ(k.taps[tap].dx, dx) << "f = " << f;
                EXPECT_EQ(k.taps[tap].weight, n) << "f = " << f << " at " << dy << "," << dx;
                tap_sum += n;
                ++tap;
            }
        }
        // Catches surplus taps at the end of the kernel, which the scan never reaches.
        EXPECT_EQ(tap, k.tap_count) << "f = " << f;
        // The centre is not counted here: it must hold whatever the pairs leave of the total.
        EXPECT_EQ(k.centre, kLineKernelTotal - 2 * tap_sum) << "f = " << f;
    }
}

}  // namespace
}  // namespace extract
