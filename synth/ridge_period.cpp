#include "synth/ridge_period.h"

#include <algorithm>
#include <cmath>

#include "synth/random.h"

namespace synth {

void ridge_period_map(const FingerPattern& pattern, int width, int height,
                      std::vector<float>& period_px) {
    period_px.assign(static_cast<std::size_t>(width) * height, 0.0f);
    Random random(pattern.detail_seed ^ 0x5DEECE66Dull);
    constexpr int kWaves = 3;
    constexpr int kBumps = 60;
    double fx[kWaves], fy[kWaves], phase[kWaves];
    for (int i = 0; i < kWaves; ++i) {
        fx[i] = random.uniform(-0.015, 0.015);
        fy[i] = random.uniform(-0.015, 0.015);
        phase[i] = random.uniform(0, 2 * Random::kPi);
    }
    // Wider towards the base of the finger, by a finger's own amount.
    const double slope = random.uniform(0.3, 1.1);
    const double wave_amplitude = random.uniform(0.2, 0.45);
    const double cx = width / 2.0, cy = height / 2.0;
    // sin(a + b) = sin a cos b + cos a sin b: the waves from per-column and per-row tables.
    std::vector<double> sx(static_cast<std::size_t>(kWaves) * width), cxs(sx.size());
    std::vector<double> sy(static_cast<std::size_t>(kWaves) * height), cys(sy.size());
    for (int i = 0; i < kWaves; ++i) {
        for (int xi = 0; xi < width; ++xi) {
            sx[i * width + xi] = std::sin(fx[i] * (xi - cx) + phase[i]);
            cxs[i * width + xi] = std::cos(fx[i] * (xi - cx) + phase[i]);
        }
        for (int yi = 0; yi < height; ++yi) {
            sy[i * height + yi] = std::sin(fy[i] * (yi - cy));
            cys[i * height + yi] = std::cos(fy[i] * (yi - cy));
        }
    }
    // Bumps where the ridges lie a little closer or wider: where the period changes, ridges must
    // begin or end, and these places are the finger's own (the smooth parts of the map and
    // the flow are much alike among fingers of one class).
    struct Bump {
        double x, y, inv_r2, amplitude;
    };
    std::vector<Bump> bumps(kBumps);
    for (Bump& b : bumps) {
        const double r = random.uniform(18, 40);
        b = {random.uniform(-cx, cx), random.uniform(-cy, cy), 1.0 / (r * r),
             random.uniform(0.6, 1.4) * (random.uniform() < 0.5 ? -1 : 1)};
    }
    std::vector<double> bump_sum(static_cast<std::size_t>(width) * height, 0.0);
    for (const Bump& b : bumps) {
        const int r = static_cast<int>(std::sqrt(1.0 / b.inv_r2) * 3);
        for (int yi = std::max(0, static_cast<int>(b.y + cy) - r); yi < std::min(height, static_cast<int>(b.y + cy) + r); ++yi)
            for (int xi = std::max(0, static_cast<int>(b.x + cx) - r); xi < std::min(width, static_cast<int>(b.x + cx) + r); ++xi) {
                const double dx = xi - cx - b.x, dy = yi - cy - b.y;
                bump_sum[static_cast<std::size_t>(yi) * width + xi] +=
                    b.amplitude * std::exp(-(dx * dx + dy * dy) * b.inv_r2);
            }
    }

    for (int yi = 0; yi < height; ++yi) {
        const double y = yi - cy;
        const double base = pattern.mean_period_px + slope * std::clamp(y / 260.0, -0.4, 1.0);
        for (int xi = 0; xi < width; ++xi) {
            const double x = xi - cx;
            double wave = 0;
            for (int i = 0; i < kWaves; ++i)
                wave += sx[i * width + xi] * cys[i * height + yi] + cxs[i * width + xi] * sy[i * height + yi];
            const double period = base + wave_amplitude * wave + 0.5 * std::min(1.0, std::abs(x) / 300.0) +
                                  bump_sum[static_cast<std::size_t>(yi) * width + xi];
            period_px[static_cast<std::size_t>(yi) * width + xi] =
                static_cast<float>(std::clamp(period, double{kMinPeriodPx}, double{kMaxPeriodPx}));
        }
    }
}

}  // namespace synth
