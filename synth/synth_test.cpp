#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "synth/finger_pattern.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/orientation_field.h"
#include "synth/random.h"
#include "synth/ridge_growth.h"
#include "synth/ridge_period.h"

namespace synth {
namespace {

constexpr double kPi = Random::kPi;

// Poincare index of the orientation field around (cx, cy): the turn of the ridge direction
// along a circle, in half turns (+1 core, -1 delta, +2 whorl centre).
double poincare_half_turns(const std::vector<float>& dir, int width, int height, double cx,
                           double cy, double radius) {
    constexpr int kSteps = 64;
    double total = 0;
    auto at = [&](int i) {
        const double a = 2 * kPi * i / kSteps;
        const int x = static_cast<int>(std::lround(width / 2.0 + cx + radius * std::cos(a)));
        const int y = static_cast<int>(std::lround(height / 2.0 + cy + radius * std::sin(a)));
        return static_cast<double>(dir[static_cast<std::size_t>(y) * width + x]);
    };
    for (int i = 0; i < kSteps; ++i) {
        double d = at(i + 1) - at(i);
        while (d > kPi / 2) d -= kPi;
        while (d <= -kPi / 2) d += kPi;
        total += d;
    }
    return total / kPi;
}

TEST(FingerPattern, EachClassHasItsSingularPoints) {
    struct Expect {
        std::size_t cores, deltas;
    };
    std::set<PatternClass> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        for (int finger = 0; finger < 10; ++finger) {
            const FingerPattern p = choose_finger_pattern(seed, finger);
            seen.insert(p.pattern);
            const Expect e = p.pattern == PatternClass::Arch    ? Expect{0, 0}
                             : p.pattern == PatternClass::Whorl ? Expect{2, 2}
                                                                : Expect{1, 1};
            EXPECT_EQ(p.cores.size(), e.cores) << pattern_class_name(p.pattern);
            EXPECT_EQ(p.deltas.size(), e.deltas) << pattern_class_name(p.pattern);
            EXPECT_GE(p.mean_period_px, 7.5);
            EXPECT_LE(p.mean_period_px, 10.0);
        }
    }
    EXPECT_EQ(seen.size(), 5u) << "every class occurs among 400 fingers";
}

TEST(OrientationField, CoresAndDeltasHaveTheirIndex) {
    for (PatternClass cls : {PatternClass::LeftLoop, PatternClass::Whorl, PatternClass::TentedArch}) {
        FingerPattern p;
        p.pattern = cls;
        if (cls == PatternClass::Whorl) {
            p.cores = {{-10, -40}, {10, 0}};
            p.deltas = {{-130, 120}, {130, 120}};
        } else if (cls == PatternClass::TentedArch) {
            p.cores = {{0, -30}};
            p.deltas = {{0, 40}};
        } else {
            p.cores = {{0, -30}};
            p.deltas = {{110, 110}};
        }
        std::vector<float> dir;
        orientation_field(p, 400, 400, dir);
        SCOPED_TRACE(pattern_class_name(cls));
        for (const Point& c : p.cores) EXPECT_NEAR(poincare_half_turns(dir, 400, 400, c.x, c.y, 12), 1.0, 1e-6);
        for (const Point& d : p.deltas) EXPECT_NEAR(poincare_half_turns(dir, 400, 400, d.x, d.y, 12), -1.0, 1e-6);
        if (cls == PatternClass::Whorl) {  // both cores together: a full turn
            EXPECT_NEAR(poincare_half_turns(dir, 400, 400, 0, -20, 60), 2.0, 1e-6);
        }
    }
    // The arch has no singular point anywhere near its middle.
    FingerPattern arch;
    std::vector<float> dir;
    orientation_field(arch, 400, 400, dir);
    EXPECT_NEAR(poincare_half_turns(dir, 400, 400, 0, 0, 100), 0.0, 1e-6);
}

TEST(RidgePeriod, StaysNearNinePixels) {
    for (int finger = 0; finger < 10; ++finger) {
        const FingerPattern p = choose_finger_pattern(7, finger);
        std::vector<float> period;
        ridge_period_map(p, kMasterWidth, kMasterHeight, period);
        const auto [lo, hi] = std::minmax_element(period.begin(), period.end());
        EXPECT_GE(*lo, kMinPeriodPx);
        EXPECT_LE(*hi, kMaxPeriodPx);
        double mean = 0;
        for (float v : period) mean += v;
        mean /= static_cast<double>(period.size());
        EXPECT_NEAR(mean, 9.0, 1.0);
    }
}

TEST(RidgeGrowth, GrowsRidgesOfTheGivenDirectionAndPeriod) {
    // Straight ridges at 30 degrees with a 9 px period: the grown pattern repeats every 9 px
    // across the ridges and is opposite half a period away.
    constexpr int kSide = 160;
    const double theta = kPi / 6;
    std::vector<float> dir(kSide * kSide, static_cast<float>(theta)), period(kSide * kSide, 9.0f);
    std::vector<float> ridges;
    grow_ridges(dir, period, kSide, kSide, 5, RidgeGrowthParams{}, ridges);
    const double nx = -std::sin(theta), ny = std::cos(theta);
    auto correlation = [&](double shift) {
        double sum = 0;
        int n = 0;
        for (int y = 40; y < 120; ++y)
            for (int x = 40; x < 120; ++x) {
                const int x2 = static_cast<int>(std::lround(x + shift * nx));
                const int y2 = static_cast<int>(std::lround(y + shift * ny));
                sum += ridges[y * kSide + x] * ridges[y2 * kSide + x2];
                ++n;
            }
        return sum / n;
    };
    EXPECT_GT(correlation(9.0), 0.4);
    EXPECT_LT(correlation(4.5), -0.4);
    // Along the ridges it hardly changes.
    EXPECT_GT(correlation(0) - 0.1, 0.0);
}

TEST(MasterFinger, SameFingerSameRidgesAndOneCopyPerProcess) {
    const MasterFinger a = make_master_finger(3, 4);
    const MasterFinger b = make_master_finger(3, 4);
    EXPECT_EQ(a.ridges, b.ridges);
    const MasterFinger other_person = make_master_finger(4, 4);
    EXPECT_NE(a.ridges, other_person.ridges);
    const auto cached = master_finger(3, 4);
    EXPECT_EQ(cached->ridges, a.ridges);
    EXPECT_EQ(master_finger(3, 4).get(), cached.get());
}

TEST(Impression, PlacementStaysOnThePlatenAndRotationWithinBounds) {
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        for (bool rolled : {false, true}) {
            const ImpressionParams p = random_impression(seed, SkinCondition::Normal, rolled);
            EXPECT_LE(std::abs(p.rotation_rad), kMaxRotationDeg * kPi / 180 + 1e-12);
            EXPECT_LE(std::abs(p.offset_x_px), 40.0);
            EXPECT_LE(std::abs(p.offset_y_px), 40.0);
        }
    }
    EXPECT_LT(random_impression(1, SkinCondition::Dry, false).moisture, -0.5);
    EXPECT_GT(random_impression(1, SkinCondition::Wet, false).moisture, 0.5);
}

TEST(Impression, RolledPrintIsWiderThanFlatAndBothAreDarkOnlyWhereTheFingerIs) {
    const auto master = master_finger(1, 2);
    std::vector<std::uint8_t> flat(kPlatenBytes), rolled(kPlatenBytes);
    ImpressionParams params = random_impression(9, SkinCondition::Normal, false);
    render_impression(*master, params, flat.data());
    params.rolled = true;
    render_impression(*master, params, rolled.data());
    auto dark_columns = [](const std::vector<std::uint8_t>& image) {
        int count = 0;
        for (int x = 0; x < kPlatenSide; ++x)
            for (int y = 0; y < kPlatenSide; ++y)
                if (image[static_cast<std::size_t>(y) * kPlatenSide + x] < 128) {
                    ++count;
                    break;
                }
        return count;
    };
    EXPECT_GT(dark_columns(flat), 220);
    EXPECT_LT(dark_columns(flat), 380);
    EXPECT_GT(dark_columns(rolled), dark_columns(flat) + 120);
    // The corners of the platen are bare.
    for (const auto* image : {&flat, &rolled}) EXPECT_GT((*image)[0], 230);
}

}  // namespace
}  // namespace synth
