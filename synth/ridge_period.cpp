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
    double fx[kWaves], fy[kWaves], phase[kWaves];
    for (int i = 0; i < kWaves; ++i) {
        fx[i] = random.uniform(-0.015, 0.015);
        fy[i] = random.uniform(-0.015, 0.015);
        phase[i] = random.uniform(0, 2 * Random::kPi);
    }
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
    for (int yi = 0; yi < height; ++yi) {
        const double y = yi - cy;
        const double base = pattern.mean_period_px + 0.7 * std::clamp(y / 260.0, -0.4, 1.0);
        for (int xi = 0; xi < width; ++xi) {
            const double x = xi - cx;
            double wave = 0;
            for (int i = 0; i < kWaves; ++i)
                wave += sx[i * width + xi] * cys[i * height + yi] + cxs[i * width + xi] * sy[i * height + yi];
            const double period = base + 0.25 * wave + 0.5 * std::min(1.0, std::abs(x) / 300.0);
            period_px[static_cast<std::size_t>(yi) * width + xi] =
                static_cast<float>(std::clamp(period, double{kMinPeriodPx}, double{kMaxPeriodPx}));
        }
    }
}

}  // namespace synth
