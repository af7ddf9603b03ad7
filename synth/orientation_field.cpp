#include "synth/orientation_field.h"

#include <cmath>
#include <complex>
#include <vector>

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
    // A smooth bend of a few waves, different in every finger, keeps two fingers of one class
    // from having the same flow (and so the same places where the flow forces minutiae).
    constexpr int kWaves = 6;  // three long, three shorter
    const double cx = width / 2.0, cy = height / 2.0;
    std::vector<double> bend(static_cast<std::size_t>(width) * height, 0.0);
    for (int w = 0; w < kWaves; ++w) {
        const bool long_wave = w < kWaves / 2;
        const double amplitude = long_wave ? random.uniform(0.06, 0.18) : random.uniform(0.05, 0.12);
        const double wavelength = long_wave ? random.uniform(180, 450) : random.uniform(90, 180);
        const double angle = random.uniform(0, kPi);
        const double kx = 2 * kPi / wavelength * std::cos(angle), ky = 2 * kPi / wavelength * std::sin(angle);
        const double phase = random.uniform(0, 2 * kPi);
        // sin(kx x + ky y + phase) from a column table and a row table.
        std::vector<double> sx(width), cxw(width), sy(height), cyw(height);
        for (int xi = 0; xi < width; ++xi) {
            sx[xi] = std::sin(kx * (xi - cx) + phase);
            cxw[xi] = std::cos(kx * (xi - cx) + phase);
        }
        for (int yi = 0; yi < height; ++yi) {
            sy[yi] = std::sin(ky * (yi - cy));
            cyw[yi] = std::cos(ky * (yi - cy));
        }
        for (int yi = 0; yi < height; ++yi)
            for (int xi = 0; xi < width; ++xi)
                bend[static_cast<std::size_t>(yi) * width + xi] +=
                    amplitude * (sx[xi] * cyw[yi] + cxw[xi] * sy[yi]);
    }

    // The finger's own proportions: the field is computed on coordinates stretched and
    // sheared a little, and turned against the line of its singular points.
    const double stretch_x = random.uniform(0.85, 1.2), stretch_y = random.uniform(0.85, 1.2);
    const double shear = random.uniform(-0.15, 0.15);
    const double turn = random.uniform(-0.2, 0.2);
    auto stretched = [&](Point p) { return Point{(p.x + shear * p.y) * stretch_x, p.y * stretch_y}; };
    FingerPattern shaped = pattern;
    for (Point& c : shaped.cores) c = stretched(c);
    for (Point& d : shaped.deltas) d = stretched(d);

    for (int yi = 0; yi < height; ++yi) {
        for (int xi = 0; xi < width; ++xi) {
            const Point z = stretched(Point{xi - cx, yi - cy});
            const double x = z.x, y = z.y;
            double theta;
            if (pattern.cores.empty()) {
                theta = arch_direction(x, y);
            } else {
                // Half the sum of the angles towards the cores less those towards the deltas,
                // as the angle of one complex quotient (one arctangent a pixel). With y down
                // every angle is measured clockwise, and so is the ridge direction: the sense
                // is kept.
                std::complex<double> q(1.0, 0.0);
                for (const Point& c : shaped.cores) q *= std::complex<double>(x - c.x, y - c.y);
                for (const Point& d : shaped.deltas) q *= std::conj(std::complex<double>(x - d.x, y - d.y));
                theta = 0.5 * std::arg(q) + turn;
            }
            theta += bend[static_cast<std::size_t>(yi) * width + xi];
            theta = std::fmod(theta, kPi);
            if (theta < 0) theta += kPi;
            direction_rad[static_cast<std::size_t>(yi) * width + xi] = static_cast<float>(theta);
        }
    }
}

}  // namespace synth
