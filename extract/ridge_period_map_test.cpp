#include "extract/ridge_period_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "extract/ridge_profile_samples.h"

namespace extract {
namespace {

using Offsets = std::vector<std::pair<int, int>>;

Offsets sorted_sample(int cls, int s) {
    Offsets out;
    for (const SampleOffset& o : profile_samples(cls)[s]) out.push_back({o.dx, o.dy});
    std::sort(out.begin(), out.end());
    return out;
}

Offsets sorted(Offsets o) {
    std::sort(o.begin(), o.end());
    return o;
}

TEST(RidgeProfileSamples, FixedRowsComeOut) {
    for (int s = 0; s < kProfileSamples; ++s) {
        Offsets row;
        for (int dx = -4; dx <= 3; ++dx) row.push_back({dx, 12 - s});
        EXPECT_EQ(sorted_sample(0, s), sorted(row)) << "class 0 sample " << s;
    }
    struct Row {
        int cls, sample;
        Offsets pixels;
    };
    const Row rows[] = {
        {1, 0, {{-9, 9}, {-8, 9}, {-7, 10}, {-6, 10}, {-5, 11}, {-4, 11}, {-3, 11}, {-2, 12}}},
        {1, 1, {{-8, 8}, {-7, 9}, {-7, 9}, {-6, 9}, {-5, 10}, {-4, 10}, {-3, 10}, {-2, 11}}},
        {2, 0, {{-12, 5}, {-11, 6}, {-10, 7}, {-10, 7}, {-9, 8}, {-8, 9}, {-8, 9}, {-7, 10}}},
        {2, 1, {{-11, 4}, {-10, 5}, {-10, 6}, {-9, 7}, {-8, 7}, {-8, 8}, {-7, 9}, {-6, 9}}},
        {4,
         0,
         {{-13, -4}, {-13, -3}, {-13, -2}, {-12, -1}, {-12, 0}, {-12, 1}, {-12, 2}, {-12, 3}}},
        {4,
         1,
         {{-12, -4}, {-12, -3}, {-12, -2}, {-11, -1}, {-11, 0}, {-11, 1}, {-11, 2}, {-11, 3}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sorted_sample(r.cls, r.sample), sorted(r.pixels))
            << "class " << r.cls << " sample " << r.sample;
}

std::pair<double, double> centre(int cls, int s) {
    double x = 0, y = 0;
    for (const SampleOffset& o : profile_samples(cls)[s]) {
        x += o.dx;
        y += o.dy;
    }
    return {x / kPixelsPerSample, y / kPixelsPerSample};
}

// Every class runs between the first and last sample centres it is known by, one pixel per
// sample across its ridges, with each sample's pixels on a line along the ridge, and stays
// within the 13 pixels that the profile centre's placement allows for.
TEST(RidgeProfileSamples, EveryClassRunsAcrossItsRidgesBetweenItsKnownCentres) {
    const double known[8][4] = {
        {-0.5, 12, -0.5, -11},   {-5.5, 10.4, 3.4, -10.9},  {-9.4, 7.6, 6.9, -8.6},
        {-11.8, 3.5, 9.5, -5.3}, {-12.4, -0.5, 10.6, -1.5}, {-11.4, -5.5, 9.9, 3.3},
        {-8.6, -9.4, 7.6, 6.9},  {-4.5, -11.8, 4.3, 9.5},
    };
    for (int k = 0; k < 8; ++k) {
        const auto [x0, y0] = centre(k, 0);
        const auto [x1, y1] = centre(k, kProfileSamples - 1);
        EXPECT_NEAR(x0, known[k][0], 0.08) << "class " << k;
        EXPECT_NEAR(y0, known[k][1], 0.08) << "class " << k;
        EXPECT_NEAR(x1, known[k][2], 0.08) << "class " << k;
        EXPECT_NEAR(y1, known[k][3], 0.08) << "class " << k;
        const double a = (22.5 * k - 90.0) * M_PI / 180.0;
        const double ux = std::cos(a), uy = std::sin(a);
        for (int s = 0; s < kProfileSamples; ++s) {
            const auto [cx, cy] = centre(k, s);
            // Position across the ridges: one pixel per sample.
            const double across = (cx - x0) * ux + (cy - y0) * uy;
            EXPECT_NEAR(across, s, 0.75) << "class " << k << " sample " << s;
            for (const SampleOffset& o : profile_samples(k)[s]) {
                EXPECT_GE(o.dx, -13);
                EXPECT_LE(o.dx, 12);
                EXPECT_GE(o.dy, -13);
                EXPECT_LE(o.dy, 12);
                // Off the sample's ridge line by at most the rounding.
                EXPECT_LE(std::fabs((o.dx - cx) * ux + (o.dy - cy) * uy), 0.75)
                    << "class " << k << " sample " << s;
            }
        }
    }
}

std::vector<std::uint8_t> wave(double period, double phase = 0.0, int mid = 128, int amp = 100) {
    std::vector<std::uint8_t> p(kProfileSamples);
    for (int s = 0; s < kProfileSamples; ++s)
        p[s] = static_cast<std::uint8_t>(
            std::lround(mid + amp * std::cos(2 * M_PI * (s - phase) / period)));
    return p;
}

TEST(RidgePeriodMap, ProfileMeasurement) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> profile;
        int period;
    };
    // Straight segments between the given (position, grey) corners: no extrema but the corners.
    auto polyline = [](std::initializer_list<std::pair<int, int>> corners) {
        std::vector<std::uint8_t> p(kProfileSamples);
        const std::vector<std::pair<int, int>> c(corners);
        for (std::size_t i = 0; i + 1 < c.size(); ++i)
            for (int s = c[i].first; s <= c[i + 1].first; ++s)
                p[s] = static_cast<std::uint8_t>(c[i].second + (c[i + 1].second - c[i].second) *
                                                                   (s - c[i].first) /
                                                                   (c[i + 1].first - c[i].first));
        return p;
    };
    // Equal slopes either side of each corner, so that smoothing leaves them in place.
    const auto one_each = polyline({{0, 210}, {2, 200}, {7, 40}, {12, 200}, {17, 40}, {23, 22}});
    // Minima at 2, 8 and 20: the spacing grows from 3 to 6.
    const auto irregular =
        polyline({{0, 200}, {2, 40}, {5, 200}, {8, 40}, {14, 200}, {20, 40}, {23, 200}});
    std::vector<std::uint8_t> dark_valleys(kProfileSamples);
    for (int s = 0; s < kProfileSamples; ++s) dark_valleys[s] = (s % 8 < 4) ? 0 : 15;
    const Case cases[] = {
        {"stripes of period 8", wave(8), 80},
        {"stripes of period 10", wave(10, 1), 100},
        {"stripes of period 5", wave(5), 50},
        {"minima 2 apart: every other one is recorded", wave(2, 0, 128, 60), 40},
        {"one minimum and one maximum 5 apart", one_each, 100},
        {"flat", std::vector<std::uint8_t>(kProfileSamples, 128), kPeriodNoPattern},
        {"maxima too dark to count: two minima in a row", dark_valleys, kPeriodNoPattern},
        {"period 3.5 is below 40", wave(3.5), kPeriodNoPattern},
        {"spacing 6 then 10", irregular, kPeriodIrregular},
        {"too little contrast", wave(8, 0, 128, 8), kPeriodLowContrast},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measure_profile_period(c.profile.data()), c.period) << c.name;
}

// A padded image with its classed block map and the period map to fill.
struct Scene {
    ByteImage image, classes, period;
    Scene(int w, int h, int cls)
        : image(w, h, 128), classes(w / 8, h / 8, cls), period(w / 8, h / 8, 0) {}
    double run() { return compute_ridge_period_map(image.view(), classes.view(), period.view()); }
    void stripes(double period_px, double angle_deg) {
        const double a = angle_deg * M_PI / 180.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double d = -x * std::sin(a) + y * std::cos(a);
                image.at(x, y) = static_cast<std::uint8_t>(
                    std::lround(128 + 100 * std::cos(2 * M_PI * d / period_px)));
            }
    }
};

double deviation_of(double mean) {
    return std::fabs(mean - 84.2) / 9.6;
}

TEST(RidgePeriodMap, StripesGiveTheirPeriodInEveryInnerBlock) {
    struct Case {
        int cls;
        double period_px;
        int lo, hi;  // accepted period bytes (diagonal profiles round their steps)
    };
    const Case cases[] = {
        {0, 8, 80, 80}, {0, 6, 60, 60},   {4, 10, 100, 100}, {4, 12, 120, 120},
        {2, 8, 75, 90}, {6, 10, 95, 110}, {1, 8, 75, 90},    {5, 9, 85, 100},
    };
    for (const Case& c : cases) {
        Scene s(128, 128, c.cls);
        s.stripes(c.period_px, 22.5 * c.cls);
        const double deviation = s.run();
        double sum = 0;
        int n = 0;
        for (int r = 0; r < 16; ++r)
            for (int b = 0; b < 16; ++b) {
                const int v = s.period.at(b, r);
                if (r == 0 || b == 0 || r == 15 || b == 15) {
                    EXPECT_EQ(v, 0) << "border block " << b << "," << r;
                    continue;
                }
                EXPECT_GE(v, c.lo) << "class " << c.cls << " block " << b << "," << r;
                EXPECT_LE(v, c.hi) << "class " << c.cls << " block " << b << "," << r;
                sum += v;
                ++n;
            }
        EXPECT_DOUBLE_EQ(deviation, deviation_of(sum / n)) << "class " << c.cls;
    }
}

TEST(RidgePeriodMap, RejectedBlocksAreFilledAndBackgroundStaysEmpty) {
    // Horizontal stripes of period 8. Block (5, 5) is classed vertical, so its profile runs
    // along a stripe and finds nothing: it is filled from its neighbours. Block (9, 9) is
    // background and stays 0 through every pass.
    Scene s(128, 128, 0);
    s.stripes(8, 0);
    s.classes.at(5, 5) = 4;
    s.classes.at(9, 9) = 8;
    s.run();
    EXPECT_EQ(s.period.at(5, 5), 80);
    EXPECT_EQ(s.period.at(9, 9), 0);
    EXPECT_EQ(s.period.at(8, 9), 80);
}

TEST(RidgePeriodMap, ANeighbourOfWeightZeroDoesNotFillARejectedBlock) {
    // Block (5, 5) sees a flat image (-1); its only positive neighbour, block (8, 8) with
    // stripes under its profile, sits in a corner of the 7 x 7 filling window where the weight
    // is 0. With no weight to divide by, (5, 5) stays unfilled (byte 255).
    Scene s(128, 128, 8);
    s.classes.at(5, 5) = 0;
    s.classes.at(8, 8) = 0;
    for (int y = 68 - 13; y <= 68 + 13; ++y)
        for (int x = 68 - 6; x <= 68 + 6; ++x)
            s.image.at(x, y) =
                static_cast<std::uint8_t>(std::lround(128 + 100 * std::cos(2 * M_PI * y / 8)));
    s.run();
    EXPECT_EQ(s.period.at(5, 5), 255);
    EXPECT_EQ(s.period.at(8, 8), 80);
}

TEST(RidgePeriodMap, NothingMeasurableGivesTheEmptyMean) {
    // All background: nothing is measured, the mean is taken as 255.
    Scene all_background(64, 64, 8);
    EXPECT_NEAR(all_background.run(), 17.7916, 1e-3);
    for (std::size_t i = 0; i < all_background.period.size(); ++i)
        EXPECT_EQ(all_background.period.data()[i], 0);

    // One measured block on a flat image among background: -1, never filled, byte 255.
    Scene lone(64, 64, 8);
    lone.classes.at(3, 3) = 0;
    EXPECT_NEAR(lone.run(), (255 - 84.2) / 9.6, 1e-9);
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) EXPECT_EQ(lone.period.at(b, r), (b == 3 && r == 3) ? 255 : 0);
}

TEST(RidgePeriodMap, EverySmallPaddedSizeStaysInsideItsBuffers) {
    // The profile of an edge block reaches 13 pixels out: the smallest images must not read
    // outside (the sanitizers watch), and images under 32 pixels are not measured at all.
    std::mt19937 rng(3);
    for (int w = 16; w <= 48; w += 8)
        for (int h = 16; h <= 48; h += 8) {
            Scene s(w, h, 0);
            for (std::size_t i = 0; i < s.classes.size(); ++i) s.classes.data()[i] = rng() % 9;
            s.stripes(7, 0);
            const double deviation = s.run();
            EXPECT_TRUE(std::isfinite(deviation));
            if (w < 32 || h < 32) {
                EXPECT_NEAR(deviation, (255 - 84.2) / 9.6, 1e-9) << w << "x" << h;
            }
        }
}

}  // namespace
}  // namespace extract
