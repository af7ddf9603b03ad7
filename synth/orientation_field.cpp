#include "synth/orientation_field.h"

#include <cmath>
#include <complex>

#include "synth/random.h"

namespace synth {
namespace {

constexpr double kPi = Random::kPi;

// Ridges of an arch: curves y = c - h(c) exp(-x^2 / 2 s^2) (y down), higher humps near the top.
double arch_direction(double x, double y) {
    constexpr double kSpread = 120.0;
    const double height = 45.0 * std::exp(-std::max(0.0, y + 60.0) / 260.0);
    const double slope = height * x / (kSpread * kSpread) * std::exp(-x * x / (2 * kSpread * kSpread));
    return std::atan(slope);
}

}  // namespace

void orientation_field(const FingerPattern& pattern, int width, int height,
                       std::vector<float>& direction_rad) {
    direction_rad.assign(static_cast<std::size_t>(width) * height, 0.0f);
    Random random(pattern.detail_seed ^ 0x0123456789ABCDEFull);
    // A slight smooth wobble keeps two fingers of one class from having the same field.
    const double wobble_amp = random.uniform(0.03, 0.08);
    const double wobble_fx = random.uniform(0.004, 0.012), wobble_fy = random.uniform(0.004, 0.012);
    const double wobble_phase = random.uniform(0, 2 * kPi);

    const double cx = width / 2.0, cy = height / 2.0;
    std::vector<double> wobble_x(width), wobble_y(height);
    for (int xi = 0; xi < width; ++xi) wobble_x[xi] = wobble_amp * std::sin(wobble_fx * (xi - cx) + wobble_phase);
    for (int yi = 0; yi < height; ++yi) wobble_y[yi] = std::cos(wobble_fy * (yi - cy));

    for (int yi = 0; yi < height; ++yi) {
        for (int xi = 0; xi < width; ++xi) {
            const double x = xi - cx, y = yi - cy;
            double theta;
            if (pattern.cores.empty()) {
                theta = arch_direction(x, y);
            } else {
                // Half the sum of the angles towards the cores less those towards the deltas,
                // as the angle of one complex quotient (one arctangent a pixel). With y down
                // every angle is measured clockwise, and so is the ridge direction: the sense
                // is kept.
                std::complex<double> q(1.0, 0.0);
                for (const Point& c : pattern.cores) q *= std::complex<double>(x - c.x, y - c.y);
                for (const Point& d : pattern.deltas) q *= std::conj(std::complex<double>(x - d.x, y - d.y));
                theta = 0.5 * std::arg(q);
            }
            theta += wobble_x[xi] * wobble_y[yi];
            theta = std::fmod(theta, kPi);
            if (theta < 0) theta += kPi;
            direction_rad[static_cast<std::size_t>(yi) * width + xi] = static_cast<float>(theta);
        }
    }
}

}  // namespace synth
