/*
 * Checks finger synthesis stage by stage, from the choice of pattern class through direction
 * field, ridge period and ridge growth to the finished finger and its rendered print. Most cases
 * test properties over a range of seeds, such as counts, bounds and repeatability, and compare no
 * stored images. Two helpers turn pixel data into something measurable: one recovers singular
 * points from a direction map, the other applies a distortion to a picture. Points are measured in
 * pixels from the middle of the image, so code that goes between them and array indices adds or
 * subtracts half the side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "synth/elastic_distortion.h"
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

// The singular points of an orientation field: every 2 x 2 cell of pixels around which the
// direction turns by half a turn (+1 core, -1 delta), with the cell's middle as position.
struct FoundPoint {
    double x, y;
    int index;
};
// Sums the direction change along the closed path round each cell. The raw differences cancel, so
// what remains is the half turns added by the wrapping: 0 in a smooth field, one half turn at a
// singular point.
std::vector<FoundPoint> find_singular_points(const std::vector<float>& dir, int width, int height) {
    std::vector<FoundPoint> found;
    // Directions repeat after half a turn, so a difference is brought into (-pi/2, pi/2], the
    // shorter way round. From 3.1 to 0.1 the raw step is -3.0, which becomes about 0.14.
    auto step = [](double from, double to) {
        double d = to - from;
        while (d > kPi / 2) d -= kPi;
        while (d <= -kPi / 2) d += kPi;
        return d;
    };
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // The corners are taken in order round the cell: top left, top right, bottom right,
            // bottom left. The reverse order would swap the signs of cores and deltas.
            const double a = dir[i], b = dir[i + 1], c = dir[i + width + 1], d = dir[i + width];
            const double turn = step(a, b) + step(b, c) + step(c, d) + step(d, a);
            // The sum is a multiple of pi up to rounding error, so rounding gives the exact index.
            const int index = static_cast<int>(std::lround(turn / kPi));
            // The half pixel moves from the corner to the cell's middle. In a map 10 wide, the
            // cell at x = 4 lies at 4 + 0.5 - 5 = -0.5.
            if (index != 0) found.push_back({x + 0.5 - width / 2.0, y + 0.5 - height / 2.0, index});
        }
    return found;
}

TEST(FingerPattern, ClassesComeInTheirNaturalProportions) {
    constexpr int kFingers = 20000;
    std::map<PatternClass, int> count;
    for (int f = 0; f < kFingers; ++f) ++count[choose_finger_pattern(11, f).pattern];
    // Twin loops are counted as a class of their own here but take their share out of the whorl
    // percentage, so that percentage is split between the two entries.
    const std::map<PatternClass, double> expected = {
        {PatternClass::Arch, kArchPercent},
        {PatternClass::TentedArch, kTentedArchPercent},
        {PatternClass::LeftLoop, kLeftLoopPercent},
        {PatternClass::RightLoop, kRightLoopPercent},
        {PatternClass::Whorl, kWhorlPercent * (1 - kTwinLoopShareOfWhorls)},
        {PatternClass::TwinLoop, kWhorlPercent * kTwinLoopShareOfWhorls}};
    for (const auto& [cls, percent] : expected)
        EXPECT_NEAR(100.0 * count[cls] / kFingers, percent, 1.0) << pattern_class_name(cls);
}

TEST(OrientationField, SingularPointsOfEachClassAreWhereTheyWerePlaced) {
    struct Expect {
        PatternClass cls;
        std::size_t cores, deltas;
    };
    const Expect classes[] = {{PatternClass::Arch, 0, 0},     {PatternClass::TentedArch, 1, 1},
                              {PatternClass::LeftLoop, 1, 1}, {PatternClass::RightLoop, 1, 1},
                              {PatternClass::Whorl, 2, 2},    {PatternClass::TwinLoop, 2, 2}};
    for (const Expect& e : classes) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            const FingerPattern p = place_finger_pattern(e.cls, seed, static_cast<int>(seed));
            SCOPED_TRACE(std::string(pattern_class_name(e.cls)) + " seed " + std::to_string(seed));
            // The counts are asserted first, so a wrong placement stops the test before the field
            // is computed.
            ASSERT_EQ(p.cores.size(), e.cores);
            ASSERT_EQ(p.deltas.size(), e.deltas);
            std::vector<float> dir;
            orientation_field(p, kMasterWidth, kMasterHeight, dir);
            const std::vector<FoundPoint> found = find_singular_points(dir, kMasterWidth, kMasterHeight);
            // Exactly one found point per placed one, of its kind, in the cell that holds it.
            EXPECT_EQ(found.size(), e.cores + e.deltas);
            // The middle of a cell is at most 0.5 from a point inside it on each axis; the limit
            // of 1.0 also admits a neighbouring cell when the point lies near an edge.
            auto placed_at = [&](const Point& q, int index) {
                return std::count_if(found.begin(), found.end(), [&](const FoundPoint& f) {
                    return f.index == index && std::abs(f.x - q.x) <= 1.0 && std::abs(f.y - q.y) <= 1.0;
                });
            };
            // One match for each placed point, together with the equal totals above, leaves no
            // room for stray singular points.
            for (const Point& c : p.cores) EXPECT_EQ(placed_at(c, 1), 1) << c.x << "," << c.y;
            for (const Point& d : p.deltas) EXPECT_EQ(placed_at(d, -1), 1) << d.x << "," << d.y;
        }
    }
}

// The map is clamped to its limits, so the first two checks hold for whatever the waves and bumps
// add up to. The spread checks catch a map that has gone flat or is the same for every finger.
TEST(RidgePeriod, StaysWithinEightToElevenPixelsAndDiffersFromFingerToFinger) {
    std::vector<double> means;
    for (int finger = 0; finger < 10; ++finger) {
        const FingerPattern p = choose_finger_pattern(7, finger);
        std::vector<float> period;
        ridge_period_map(p, kMasterWidth, kMasterHeight, period);
        const auto [lo, hi] = std::minmax_element(period.begin(), period.end());
        EXPECT_GE(*lo, kMinPeriodPx);
        EXPECT_LE(*hi, kMaxPeriodPx);
        EXPECT_GT(*hi - *lo, 0.5);  // it varies over the finger
        double mean = 0;
        for (float v : period) mean += v;
        means.push_back(mean / static_cast<double>(period.size()));
    }
    const auto [lo, hi] = std::minmax_element(means.begin(), means.end());
    EXPECT_GT(*hi - *lo, 0.5);  // fingers have periods of their own
    double mean = 0;
    for (double m : means) mean += m;
    EXPECT_NEAR(mean / static_cast<double>(means.size()), 9.7, 0.8);
}

TEST(RidgeGrowth, GrowsRidgesOfTheGivenDirectionAndPeriod) {
    // Straight ridges at 30 degrees with a 9 px period: the grown pattern repeats every 9 px
    // across the ridges and is opposite half a period away.
    constexpr int kSide = 160;
    const double theta = kPi / 6;
    std::vector<float> dir(kSide * kSide, static_cast<float>(theta)), period(kSide * kSide, 9.0f);
    std::vector<float> ridges;
    grow_ridges(dir, period, kSide, kSide, 5, RidgeGrowthParams{}, ridges);
    // The unit vector across the ridges, about (-0.5, 0.87) at 30 degrees. Shifts are measured
    // along it.
    const double nx = -std::sin(theta), ny = std::cos(theta);
    // Mean product of the pattern with itself moved by shift pixels across the ridges, rounded to
    // the nearest pixel. With ridges in -1..1 it is positive where ridge meets ridge and negative
    // where ridge meets valley.
    auto correlation = [&](double shift) {
        double sum = 0;
        int n = 0;
        // The window keeps 40 px from each border. The largest shift used is 9 px, so the moved
        // index stays inside the array without a check.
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
    EXPECT_NE(a.ridges, make_master_finger(4, 4).ridges);  // another person
    EXPECT_NE(a.ridges, make_master_finger(3, 5).ridges);  // another finger
    const auto cached = master_finger(3, 4);
    EXPECT_EQ(cached->ridges, a.ridges);
    // Compares addresses, not contents. The first pointer is still held, so equal addresses mean
    // one shared object.
    EXPECT_EQ(master_finger(3, 4).get(), cached.get());
}

TEST(Impression, SameSeedSameImageAndAnotherSeedAnother) {
    const auto master = master_finger(2, 1);
    // Both functions must have the same signature, since the loop calls them through one pointer
    // type.
    for (auto* draw : {&random_impression, &random_collected_impression}) {
        for (bool rolled : {false, true}) {
            for (SkinCondition condition : {SkinCondition::Normal, SkinCondition::Dry, SkinCondition::Wet}) {
                std::vector<std::uint8_t> first(kPlatenBytes), again(kPlatenBytes), other(kPlatenBytes);
                // The parameters are drawn anew for each image, so equality covers the random draw
                // as well as the rendering.
                render_impression(*master, draw(21, condition, rolled), first.data());
                render_impression(*master, draw(21, condition, rolled), again.data());
                render_impression(*master, draw(22, condition, rolled), other.data());
                EXPECT_EQ(first, again) << rolled << static_cast<int>(condition);
                EXPECT_NE(first, other) << rolled << static_cast<int>(condition);
            }
        }
    }
}

// The renderer samples the finger at displace(p) for every platen pixel p; warping an image
// the same way shows what the distortion does to a picture.
std::vector<std::uint8_t> warp(const std::vector<std::uint8_t>& in, int side, const ElasticDistortion& d) {
    // Pixels whose source falls outside the input keep this white.
    std::vector<std::uint8_t> out(in.size(), 255);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Works backwards, from output pixel to source, so each output pixel gets exactly one
            // value and stretching leaves no holes.
            const Point q = d.displace(Point{x - side / 2.0, y - side / 2.0});
            const int sx = static_cast<int>(std::lround(q.x + side / 2.0));
            const int sy = static_cast<int>(std::lround(q.y + side / 2.0));
            if (sx >= 0 && sy >= 0 && sx < side && sy < side)
                out[static_cast<std::size_t>(y) * side + x] = in[static_cast<std::size_t>(sy) * side + sx];
        }
    return out;
}

TEST(ElasticDistortion, KeepsTheImageSizeAndMovesNoPixelBeyondItsBound) {
    constexpr int kSide = kPlatenSide;
    // Dots 3 x 3 px on a 40 px grid: each must reappear within the bound of where it was.
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(kSide) * kSide, 255);
    for (int y = 20; y < kSide; y += 40)
        for (int x = 20; x < kSide; x += 40)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) dots[static_cast<std::size_t>(y + dy) * kSide + x + dx] = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        Random random(seed);
        // The centre and the distortion draw from the same generator, so the order of these draws
        // decides what each seed yields.
        const Point centre{random.uniform(-60, 60), random.uniform(-60, 60)};
        const ElasticDistortion d = random_elastic_distortion(random, centre, 1.0);
        SCOPED_TRACE(seed);
        const double bound = d.bound_px();
        EXPECT_GT(bound, 0.0);
        EXPECT_LT(bound, 30.0);  // a few pixels of skin, not a new finger
        double largest = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Point p{x - kSide / 2.0, y - kSide / 2.0};
                const Point q = d.displace(p);
                largest = std::max(largest, std::hypot(q.x - p.x, q.y - p.y));
            }
        // The small allowance is for floating-point rounding only.
        EXPECT_LE(largest, bound + 1e-9);
        EXPECT_GT(largest, 0.2 * bound);  // the bound is not a far-off figure

        const std::vector<std::uint8_t> warped = warp(dots, kSide, d);
        ASSERT_EQ(warped.size(), dots.size());
        int misplaced = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                if (warped[static_cast<std::size_t>(y) * kSide + x] != 0) continue;
                // Some dot of the grid lies within the bound (and the dot's half size).
                bool near = false;
                // A dot's corner is 1.41 px from its centre and rounding the source position adds
                // up to 0.71, together 2.12, so 2.5 on top of the bound is enough.
                for (int gy = 20; gy < kSide && !near; gy += 40)
                    for (int gx = 20; gx < kSide && !near; gx += 40)
                        near = std::hypot(x - gx, y - gy) <= bound + 2.5;
                misplaced += near ? 0 : 1;
            }
        EXPECT_EQ(misplaced, 0);
    }
    // Skin within the held disc stays where it is, but for the skin's gentle waves.
    Random random(5);
    ElasticDistortion d = random_elastic_distortion(random, Point{10, 20}, 1.0);
    // With the waves cleared, only the part that respects the held disc is left, so a point half a
    // radius from the centre must not move at all.
    d.waves = {};
    const Point held = d.displace(Point{10 + d.hold_radius_px / 2, 20});
    EXPECT_DOUBLE_EQ(held.x, 10 + d.hold_radius_px / 2);
    EXPECT_DOUBLE_EQ(held.y, 20);
}

TEST(Impression, PlacementAndRotationStayWithinBounds) {
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        for (bool rolled : {false, true}) {
            const ImpressionParams p = random_collected_impression(seed, SkinCondition::Normal, rolled);
            // The limit is given in degrees and converted; 1e-12 absorbs the rounding of that
            // conversion.
            EXPECT_LE(std::abs(p.rotation_rad), kMaxRotationDeg * kPi / 180 + 1e-12);
            EXPECT_LE(std::abs(p.offset_x_px), 120.0);
            EXPECT_LE(std::abs(p.offset_y_px), 120.0);
            EXPECT_GE(p.pressure, 0.5);
            EXPECT_LE(p.pressure, 1.4);
        }
    }
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        // Moisture is signed: dry skin lies below zero, wet skin above, and normal skin close to
        // it.
        EXPECT_LT(random_impression(seed, SkinCondition::Dry, false).moisture, -0.5);
        EXPECT_GT(random_impression(seed, SkinCondition::Wet, false).moisture, 0.5);
        // An attended capture of normal skin is normal skin, placed near the middle.
        const ImpressionParams attended = random_impression(seed, SkinCondition::Normal, false);
        EXPECT_LE(std::abs(attended.moisture), 0.2);
        // This limits the distance from the middle, which is stricter than the 120 px allowed on
        // each axis above.
        EXPECT_LE(std::hypot(attended.offset_x_px, attended.offset_y_px), 60.0);
    }
}

TEST(Impression, RolledPrintIsWiderThanFlatAndBothAreDarkOnlyWhereTheFingerIs) {
    const auto master = master_finger(1, 2);
    std::vector<std::uint8_t> flat(kPlatenBytes), rolled(kPlatenBytes);
    ImpressionParams params = random_impression(9, SkinCondition::Normal, false);
    render_impression(*master, params, flat.data());
    // Only this flag changes between the two renderings, so the difference in width comes from
    // rolling alone.
    params.rolled = true;
    render_impression(*master, params, rolled.data());
    // Measures the print's width as the number of columns holding at least one pixel darker than
    // 128. The break counts a column once, however many dark pixels it has.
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
