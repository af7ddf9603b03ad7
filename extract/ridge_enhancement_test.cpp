#include "extract/ridge_enhancement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "extract/ridge_kernels.h"

namespace extract {
namespace {

constexpr std::uint8_t kRidge = 0;
constexpr std::uint8_t kNotRidge = 200;

// The three maps of one padded image of w x h: grey image, orientation (one code everywhere)
// and period map (one period everywhere).
struct Scene {
    ByteImage image, orientation, period;
    Scene(int w, int h, int orientation_code, int period_tenths, std::uint8_t grey = 200)
        : image(w, h, grey),
          orientation(w / 2, h / 2, static_cast<std::uint8_t>(orientation_code)),
          period(w / 8, h / 8, static_cast<std::uint8_t>(period_tenths)) {}
    void run() { enhance_and_binarise_ridges(image.view(), orientation.view(), period.view()); }
};

void expect_frame_not_ridge(const ByteImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (x < 8 || y < 8 || x >= img.width() - 8 || y >= img.height() - 8) {
                ASSERT_EQ(img.at(x, y), kNotRidge) << x << "," << y;
            }
}

TEST(RidgeEnhancement, HorizontalStripesOfPeriodEight) {
    // Grey 40 on rows 0 and 1 of every 8, orientation class 0, period 80: the medium kernel
    // widens each ridge to rows 7, 0, 1 and 2, and the majority vote keeps it so.
    Scene s(64, 64, 0, 80);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) s.image.at(x, y) = (y % 8 == 0 || y % 8 == 1) ? 40 : 200;
    s.run();
    // Row 8 and column 8 see the unfiltered margin in their vote, so the check starts at 9.
    for (int y = 9; y < 55; ++y)
        for (int x = 9; x < 55; ++x) {
            const int phase = y % 8;
            const bool ridge = phase == 7 || phase <= 2;
            ASSERT_EQ(s.image.at(x, y), ridge ? kRidge : kNotRidge) << x << "," << y;
        }
    expect_frame_not_ridge(s.image);
}

// Stripes along the angle of every class, at a period inside each bank: the centre line of
// every ridge is ridge and the middle of every valley is not.
TEST(RidgeEnhancement, StripesOfEveryClassAndBandComeOutAsRidgesAndValleys) {
    struct Band {
        int period_tenths;
        double period_px;
    };
    const Band bands[] = {{50, 5.0}, {80, 8.0}, {120, 12.0}};
    for (const Band& band : bands)
        for (int c = 0; c < kDirectionClasses; ++c) {
            Scene s(80, 80, 15 * c, band.period_tenths);
            const double a = c * 22.5 * M_PI / 180.0;
            auto phase = [&](int x, int y) {  // 0 on a ridge centre line, 0.5 mid-valley
                const double d = (-x * std::sin(a) + y * std::cos(a)) / band.period_px;
                return d - std::floor(d);
            };
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x) {
                    const double p = phase(x, y);
                    s.image.at(x, y) = (p < 0.25 || p >= 0.75) ? 40 : 200;
                }
            s.run();
            int checked = 0;
            for (int y = 16; y < 64; ++y)
                for (int x = 16; x < 64; ++x) {
                    const double p = phase(x, y);
                    const double off = std::fabs(band.period_px * (p < 0.5 ? p : p - 1.0));
                    if (off < 0.3) {
                        EXPECT_EQ(s.image.at(x, y), kRidge)
                            << "class " << c << " period " << band.period_tenths << " ridge at "
                            << x << "," << y;
                        ++checked;
                    } else if (std::fabs(band.period_px * (p - 0.5)) < 0.3) {
                        EXPECT_EQ(s.image.at(x, y), kNotRidge)
                            << "class " << c << " period " << band.period_tenths << " valley at "
                            << x << "," << y;
                        ++checked;
                    }
                }
            EXPECT_GT(checked, 100);
        }
}

TEST(RidgeEnhancement, PixelsWithoutAnOrientationAreNotRidge) {
    // A black image: where the orientation byte is 121 or more (no orientation, or the
    // background bit) the filter gives 200 whatever the grey; with 120 the image is ridge.
    // Rows and columns 8 and H - 9 also vote with the margin the filter leaves at 0 (columns)
    // or grey (rows), which can turn them to ridge: that is the stage's own rule.
    for (int code : {121, 127, 128, 128 + 30, 255}) {
        Scene s(48, 48, code, 80, 0);
        s.run();
        for (int y = 9; y < 39; ++y)
            for (int x = 9; x < 39; ++x) ASSERT_EQ(s.image.at(x, y), kNotRidge) << code;
        EXPECT_EQ(s.image.at(8, 8), kRidge) << "corner votes with five margin pixels at 0";
    }
    Scene s(48, 48, 120, 80, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) s.image.at(x, y) = (y % 8 < 2) ? 0 : 200;
    s.run();
    EXPECT_EQ(s.image.at(24, 24), kRidge);
}

TEST(RidgeEnhancement, MajorityNeedsFiveOfNine) {
    // Row 5 of a 0-image gets k pixels at 200 in the neighbourhood of (5, 5).
    for (int k = 0; k <= 9; ++k) {
        ByteImage img(11, 11, kRidge);
        for (int i = 0; i < k; ++i) img.at(4 + i % 3, 4 + i / 3) = kNotRidge;
        vote_ridge_majority(img.view());
        EXPECT_EQ(img.at(5, 5), k >= 5 ? kNotRidge : kRidge) << k << " of nine at 200";
        EXPECT_EQ(img.at(0, 5), kNotRidge);
        EXPECT_EQ(img.at(10, 5), kNotRidge);
        EXPECT_EQ(img.at(5, 0), kNotRidge);
        EXPECT_EQ(img.at(5, 10), kNotRidge);
    }
}

// The whole stage against a plain reference that filters from an untouched copy: catches a
// response computed from already filtered rows, a wrong bank or class, or a margin that is
// not what the vote sees (columns 0..7 at 0, rows 0..7 still grey).
TEST(RidgeEnhancement, MatchesAPlainReferenceOnNoise) {
    constexpr int kW = 64, kH = 56;
    std::mt19937 rng(11);
    Scene s(kW, kH, 0, 0);
    for (std::size_t i = 0; i < s.image.size(); ++i) s.image.data()[i] = 100 + rng() % 100;
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x)
            s.orientation.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) % 124);
    const int periods[] = {0, 35, 36, 65, 66, 104, 105, 200};
    for (int y = 0; y < kH / 8; ++y)
        for (int x = 0; x < kW / 8; ++x)
            s.period.at(x, y) = static_cast<std::uint8_t>(periods[(x + y) % 8]);
    const ByteImage grey = s.image;
    s.run();

    ByteImage filtered = grey;
    for (int y = 8; y < kH - 8; ++y)
        for (int x = 0; x < kW; ++x) {
            if (x < 8 || x >= kW - 8) {
                filtered.at(x, y) = kRidge;
                continue;
            }
            const int o = s.orientation.at(x / 2, y / 2);
            if (o > 120) {
                filtered.at(x, y) = kNotRidge;
                continue;
            }
            const RidgeKernel& k = ridge_kernel(ridge_bank_for_period(s.period.at(x / 8, y / 8)),
                                                direction_class_of_orientation(o));
            long sum = 0;
            for (int dy = -k.radius; dy <= k.radius; ++dy)
                for (int dx = -k.radius; dx <= k.radius; ++dx)
                    sum += k.at(dy, dx) * grey.at(x + dx, y + dy);
            filtered.at(x, y) = sum < k.threshold ? kRidge : kNotRidge;
        }
    int mismatches = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t want = kNotRidge;
            if (x >= 8 && y >= 8 && x < kW - 8 && y < kH - 8) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sum += filtered.at(x + dx, y + dy);
                want = sum < 909 ? kRidge : kNotRidge;
            }
            mismatches += s.image.at(x, y) != want;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(RidgeEnhancement, EverySmallPaddedSizeStaysInsideItsBuffers) {
    // Random grey, orientation and period bytes over the smallest padded sizes the frame
    // makes (the sanitizers watch the bounds); the result is binary with a white frame.
    std::mt19937 rng(7);
    for (int w = 16; w <= 48; w += 8)
        for (int h = 16; h <= 48; h += 8) {
            Scene s(w, h, 0, 0);
            for (std::size_t i = 0; i < s.image.size(); ++i) s.image.data()[i] = rng() & 255;
            for (std::size_t i = 0; i < s.orientation.size(); ++i)
                s.orientation.data()[i] = rng() % 130;
            for (std::size_t i = 0; i < s.period.size(); ++i) s.period.data()[i] = rng() & 255;
            s.run();
            for (std::size_t i = 0; i < s.image.size(); ++i) {
                const std::uint8_t v = s.image.data()[i];
                ASSERT_TRUE(v == kRidge || v == kNotRidge);
            }
            expect_frame_not_ridge(s.image);
        }
}

}  // namespace
}  // namespace extract
