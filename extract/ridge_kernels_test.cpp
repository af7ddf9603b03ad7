/*
 * Checks the kernel table from three sides: literal rows and thresholds, the symmetry relations
 * between classes, and the response to a synthetic dark line. The literal values catch a changed
 * number, the relations catch a wrong derivation, and the line test ties class numbers to real
 * angles without relying on either. A last test walks the limits of the period bands and
 * orientation classes.
 */
#include "extract/ridge_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace extract {
namespace {

// Rows that the tables list, as (bank, class, dy, the row from dx = -radius).
struct ListedRow {
    // The length of row doubles as the expected side of the kernel.
    int bank, cls, dy;
    std::vector<int> row;
};

// Most of the chosen rows are not left-right symmetric, so a reversed dx shows up. Rows 3 and -3
// of the long class 4 differ only in 50 against 49, which tells top from bottom.
TEST(RidgeKernels, ListedRowsAndThresholdsComeOut) {
    const ListedRow rows[] = {
        {kShortBank, 0, -2, {-60, -104, -120, -104, -60}},
        {kShortBank, 1, 1, {-57, 11, 69, 63, 36}},
        {kShortBank, 2, -2, {8, 34, -9, -141, -30}},
        {kMediumBank, 0, -1, {35, 54, 66, 70, 66, 54, 35}},
        {kMediumBank, 1, -3, {1, 0, -47, -115, -136, -72, -10}},
        {kMediumBank, 2, 2, {-81, -152, -21, 35, 58, 54, 18}},
        {kLongBank, 0, -2, {35, 49, 61, 68, 70, 68, 61, 50, 35}},
        {kLongBank, 1, 3, {-168, -258, -162, -47, 15, 36, 49, 40, 6}},
        {kLongBank, 2, -4, {0, 2, 31, 37, 8, -160, -248, -17, 0}},
        {kLongBank, 4, 3, {-150, 0, 50, 65, 70, 65, 50, 0, -150}},
        {kLongBank, 4, -3, {-150, 0, 49, 65, 70, 65, 49, 0, -150}},
    };
    for (const ListedRow& r : rows) {
        const RidgeKernel& k = ridge_kernel(r.bank, r.cls);
        // An ASSERT rather than an EXPECT, because the loop below indexes r.row by the kernel's
        // radius and would run past its end if the sizes differed.
        ASSERT_EQ(static_cast<int>(r.row.size()), k.side());
        for (int dx = -k.radius; dx <= k.radius; ++dx)
            EXPECT_EQ(k.at(r.dy, dx), r.row[dx + k.radius])
                << "bank " << r.bank << " class " << r.cls << " dy " << r.dy << " dx " << dx;
    }
    // Written out again as literals, so that an edit to the table in the source has to be repeated
    // here on purpose.
    const int thresholds[kRidgeBanks][kDirectionClasses] = {
        {-49, 1, -149, 1, -24, 1, -149, 1},
        {-195, 99, -489, 99, -195, 99, -489, 99},
        {-485, -1457, -1133, -1457, -323, -1457, -1133, -1457},
    };
    for (int b = 0; b < kRidgeBanks; ++b) {
        EXPECT_EQ(ridge_kernel(b, 0).radius, 2 + b);
        for (int c = 0; c < kDirectionClasses; ++c)
            EXPECT_EQ(ridge_kernel(b, c).threshold, thresholds[b][c]) << b << "," << c;
    }
}

TEST(RidgeKernels, DerivedClassesAreTheTransposedAndMirroredImages) {
    for (int b = 0; b < kRidgeBanks; ++b) {
        const int r = ridge_kernel(b, 0).radius;
        // Takes dy before dx, like at(); the swapped arguments in the checks below are therefore
        // the transposition itself.
        auto k = [&](int c, int dy, int dx) { return ridge_kernel(b, c).at(dy, dx); };
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // The long class 4 has its own table: it holds 49 at dy -3, dx 2, where
                // transposing class 0 would give 50.
                if (b != kLongBank) {
                    EXPECT_EQ(k(4, dy, dx), k(0, dx, dy));
                }
                EXPECT_EQ(k(3, dy, dx), k(1, dx, dy));
                EXPECT_EQ(k(7, dy, dx), k(1, dy, -dx));
                EXPECT_EQ(k(5, dy, dx), k(3, dy, -dx));
                EXPECT_EQ(k(6, dy, dx), k(2, dy, -dx));
                // Class 2 lies at 45 degrees and is its own transpose, so mirroring is the one
                // step needed to get class 6 from it.
                EXPECT_EQ(k(2, dy, dx), k(2, dx, dy));
                // All are point-symmetric but the given long class 4, which is mirror-symmetric
                // instead (its rows 3 and -3 differ).
                for (int c = 0; c < kDirectionClasses; ++c) {
                    if (b == kLongBank && c == 4) {
                        // At dy -3, dx -2 this kernel has 49 and at dy 3, dx 2 it has 50, so the
                        // point-symmetry check would fail here.
                        EXPECT_EQ(k(c, dy, dx), k(c, dy, -dx));
                    } else {
                        EXPECT_EQ(k(c, dy, dx), k(c, -dy, -dx));
                    }
                }
            }
    }
}

// Each kernel sees a dark line along its own class's angle as ridge, and responds more weakly
// to it (a higher sum) than the kernel of the perpendicular class: this catches a class
// mirrored or transposed the wrong way.
TEST(RidgeKernels, EachClassDetectsALineAtItsOwnAngle) {
    for (int b = 0; b < kRidgeBanks; ++b)
        for (int c = 0; c < kDirectionClasses; ++c) {
            const double a = c * 22.5 * M_PI / 180.0;
            // Grey of a dark line through the centre at angle a, with dy counted downwards. At
            // class 0 the distance is |dy|, so just the middle row is dark; at 45 degrees the
            // direct neighbours lie 0.71 away and are dark too.
            auto grey = [&](int dy, int dx) {
                const double d = std::fabs(-dx * std::sin(a) + dy * std::cos(a));
                return d < 0.8 ? 40 : 200;
            };
            // The picture stays fixed by c while cls picks the kernel, so two kernels can be
            // compared on the same line.
            auto response = [&](int cls) {
                const RidgeKernel& k = ridge_kernel(b, cls);
                int s = 0;
                for (int dy = -k.radius; dy <= k.radius; ++dy)
                    for (int dx = -k.radius; dx <= k.radius; ++dx) s += k.at(dy, dx) * grey(dy, dx);
                return s;
            };
            const RidgeKernel& own = ridge_kernel(b, c);
            // For short class 0 the weights sum to -2 and the middle row to 370, giving 200 * -2 -
            // 160 * 370 = -59600, far below -49.
            EXPECT_LT(response(c), own.threshold) << "bank " << b << " class " << c;
            // Four classes on is 90 degrees away, wrapping from 6 to 2. Short class 4 gives -400
            // on the class 0 line, because its middle row sums to 0.
            EXPECT_LT(response(c), response((c + 4) % kDirectionClasses))
                << "bank " << b << " class " << c;
        }
}

TEST(RidgeKernels, PeriodBandsAndOrientationClasses) {
    struct Band {
        int period, bank;
    };
    // Both sides of each limit, plus 0 for a block without a period.
    const Band bands[] = {{0, kMediumBank}, {35, kMediumBank}, {36, kShortBank},
                          {65, kShortBank}, {66, kMediumBank}, {104, kMediumBank},
                          {105, kLongBank}, {255, kLongBank}};
    for (const Band& b : bands) EXPECT_EQ(ridge_bank_for_period(b.period), b.bank) << b.period;
    struct Code {
        int code, cls;
    };
    // The first and last code of each class; class 0 appears twice because it is split between 0
    // to 7 and 113 to 120.
    const Code codes[] = {{0, 0},  {7, 0},  {8, 1},  {22, 1},  {23, 2},  {37, 2},
                          {38, 3}, {52, 3}, {53, 4}, {67, 4},  {68, 5},  {82, 5},
                          {83, 6}, {97, 6}, {98, 7}, {112, 7}, {113, 0}, {120, 0}};
    for (const Code& c : codes) EXPECT_EQ(direction_class_of_orientation(c.code), c.cls) << c.code;
}

}  // namespace
}  // namespace extract
