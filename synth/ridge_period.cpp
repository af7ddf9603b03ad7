#include "synth/ridge_period.h"

#include <algorithm>
#include <cmath>

#include "synth/random.h"

namespace synth {

void ridge_period_map(const FingerPattern& pattern, int width, int height,
                      std::vector<float>& period_px) {
    period_px.assign(static_cast<std::size_t>(width) * height, 0.0f);
    Random random(pattern.detail_seed ^ 0x5DEECE66Dull);
    // Two long waves (a few hundred pixels) of a few tenths of a pixel.
    constexpr int kWaves = 2;
    double fx[kWaves], fy[kWaves], phase[kWaves], amplitude[kWaves];
    for (int i = 0; i < kWaves; ++i) {
        const double wavelength = random.uniform(300, 700), angle = random.uniform(0, Random::kPi);
        fx[i] = 2 * Random::kPi / wavelength * std::cos(angle);
        fy[i] = 2 * Random::kPi / wavelength * std::sin(angle);
        phase[i] = random.uniform(0, 2 * Random::kPi);
        amplitude[i] = random.uniform(0.1, 0.3);
    }
    // Wider towards the base of the finger and towards its sides, by a finger's own amounts.
    const double base_slope = random.uniform(0.4, 1.0);
    const double side_slope = random.uniform(0.3, 0.7);
    const double cx = width / 2.0, cy = height / 2.0;
    // sin(a + b) = sin a cos b + cos a sin b: the waves from per-column and per-row tables.
    std::vector<double> sx(static_cast<std::size_t>(kWaves) * width), cxs(sx.size());
    std::vector<double> sy(static_cast<std::size_t>(kWaves) * height), cys(sy.size());
    for (int i = 0; i < kWaves; ++i) {
        for (int xi = 0; xi < width; ++xi) {
            sx[i * width + xi] = amplitude[i] * std::sin(fx[i] * (xi - cx) + phase[i]);
            cxs[i * width + xi] = amplitude[i] * std::cos(fx[i] * (xi - cx) + phase[i]);
        }
        for (int yi = 0; yi < height; ++yi) {
            sy[i * height + yi] = std::sin(fy[i] * (yi - cy));
            cys[i * height + yi] = std::cos(fy[i] * (yi - cy));
        }
    }
    // Places where the ridges lie a little closer or wider, a few dozen over the finger: where
    // the period changes, ridges must begin or end, and these places are the finger's own (the
    // smooth parts of the map and the flow are much alike among fingers of one class).
    struct Bump {
        double x, y, inv_r2, amplitude;
    };
    constexpr int kBumps = 40;
    constexpr double kBumpPx = 0.6;
    std::vector<double> bump_sum(static_cast<std::size_t>(width) * height, 0.0);
    for (int i = 0; i < kBumps; ++i) {
        const double r = random.uniform(20, 45);
        const Bump b{random.uniform(-cx, cx), random.uniform(-cy, cy), 1.0 / (r * r),
                     kBumpPx * random.uniform(0.5, 1.0) * (random.uniform() < 0.5 ? -1 : 1)};
        const int reach = static_cast<int>(r * 3);
        const int x0 = std::max(0, static_cast<int>(b.x + cx) - reach), x1 = std::min(width, static_cast<int>(b.x + cx) + reach);
        const int y0 = std::max(0, static_cast<int>(b.y + cy) - reach), y1 = std::min(height, static_cast<int>(b.y + cy) + reach);
        for (int yi = y0; yi < y1; ++yi)
            for (int xi = x0; xi < x1; ++xi) {
                const double dx = xi - cx - b.x, dy = yi - cy - b.y;
                bump_sum[static_cast<std::size_t>(yi) * width + xi] += b.amplitude * std::exp(-(dx * dx + dy * dy) * b.inv_r2);
            }
    }
    for (int yi = 0; yi < height; ++yi) {
        const double y = yi - cy;
        const double base = pattern.mean_period_px - 0.3 * base_slope +
                            base_slope * std::clamp((y + 80.0) / 300.0, 0.0, 1.0);
        for (int xi = 0; xi < width; ++xi) {
            const double x = (xi - cx) / 220.0;
            double period = base + side_slope * std::min(1.0, x * x) + bump_sum[static_cast<std::size_t>(yi) * width + xi];
            for (int i = 0; i < kWaves; ++i)
                period += sx[i * width + xi] * cys[i * height + yi] + cxs[i * width + xi] * sy[i * height + yi];
            period_px[static_cast<std::size_t>(yi) * width + xi] =
                static_cast<float>(std::clamp(period, double{kMinPeriodPx}, double{kMaxPeriodPx}));
        }
    }
}

}  // namespace synth
