#include "synth/orientation_field.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <vector>

#include "synth/random.h"

namespace synth {
namespace {

constexpr double kMidBendRad = 0.11;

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
    // Bends of the flow, different in every finger: two fingers of one class do not have quite
    // the same flow (the matcher pairs minutiae of like flows too readily), yet the flow stays
    // as smooth as a real finger's. Waves in three bands: long ones turn the flow by a few
    // degrees over the finger, middle ones by several over a few ridges' lengths, short ones
    // by a few degrees more; much stronger bends make ridges wander without a pattern, and
    // every bend of the flow forces ridges to begin or end, so that large prints of strongly
    // bent flows reach the extractor's cap of minutiae.
    struct Band {
        int waves;
        double amplitude_rad, wavelength_px;
    };
    const Band bands[] = {{3, 0.055, 375}, {3, kMidBendRad, 160}, {6, 0.04, 60}};
    const double cx = width / 2.0, cy = height / 2.0;
    std::vector<double> bend(static_cast<std::size_t>(width) * height, 0.0);
    for (const Band& band : bands)
    for (int w = 0; w < band.waves; ++w) {
        const double amplitude = band.amplitude_rad * random.uniform(0.6, 1.4);
        const double wavelength = band.wavelength_px * random.uniform(0.7, 1.4);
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

    // The finger's own proportions: the field is computed on coordinates turned to the
    // pattern's axis, stretched and sheared a little. Singular points stay where they were
    // placed: the pixel and the points are mapped alike, and the bend and the turn are smooth
    // additions to the angle, which change no winding number.
    // Up to a quarter wider or narrower, taller or shorter, and sheared: fingers of one class
    // whose flows are too much alike pass the matcher's middle levels.
    constexpr double kStretch = 0.25;
    const double stretch_x = random.uniform(1 - kStretch, 1 + kStretch), stretch_y = random.uniform(1 - kStretch, 1 + kStretch);
    const double shear = random.uniform(-kStretch, kStretch);
    const double axis_cos = std::cos(pattern.axis_rad), axis_sin = std::sin(pattern.axis_rad);
    auto shaped_point = [&](Point p) {
        const double ux = axis_cos * p.x + axis_sin * p.y, uy = -axis_sin * p.x + axis_cos * p.y;
        return Point{(ux + shear * uy) * stretch_x, uy * stretch_y};
    };
    // Each singular point winds its angle through a correction of its own: a piecewise linear
    // map of the angle towards it, a turn in all but with its eight nodes moved a little, so
    // that the ridges about it bend as one finger's do and not as a textbook's.
    constexpr int kNodes = 8;
    constexpr double kNodeShiftRad = 0.5;
    struct Singular {
        Point at;
        double sign;  // +1 core, -1 delta
        std::array<double, kNodes + 1> node;  // g at -pi + 2 pi k / kNodes
    };
    std::vector<Singular> singular;
    auto add_singular = [&](Point p, double sign) {
        Singular s{shaped_point(p), sign, {}};
        for (int k = 0; k <= kNodes; ++k) {
            const double alpha = -kPi + 2 * kPi * k / kNodes;
            s.node[k] = alpha + (k == 0 || k == kNodes ? 0.0 : random.uniform(-kNodeShiftRad, kNodeShiftRad));
        }
        singular.push_back(s);
    };
    for (const Point& c : pattern.cores) add_singular(c, 1.0);
    for (const Point& d : pattern.deltas) add_singular(d, -1.0);
    const double arch_height = random.uniform(0.6, 1.5), arch_spread = random.uniform(0.8, 1.3);

    for (int yi = 0; yi < height; ++yi) {
        for (int xi = 0; xi < width; ++xi) {
            const Point z = shaped_point(Point{xi - cx, yi - cy});
            double theta;
            if (singular.empty()) {
                theta = arch_height * arch_direction(z.x / arch_spread, z.y) / arch_spread;
            } else {
                // Half the sum of the (corrected) angles towards the cores less those towards
                // the deltas. With y down every angle is measured clockwise, and so is the
                // ridge direction: the sense is kept.
                double sum = 0;
                for (const Singular& s : singular) {
                    const double alpha = std::atan2(z.y - s.at.y, z.x - s.at.x);
                    const double t = (alpha + kPi) / (2 * kPi) * kNodes;
                    const int k = std::clamp(static_cast<int>(t), 0, kNodes - 1);
                    sum += s.sign * (s.node[k] + (t - k) * (s.node[k + 1] - s.node[k]));
                }
                theta = 0.5 * sum;
            }
            theta += pattern.axis_rad + bend[static_cast<std::size_t>(yi) * width + xi];
            theta = std::fmod(theta, kPi);
            if (theta < 0) theta += kPi;
            direction_rad[static_cast<std::size_t>(yi) * width + xi] = static_cast<float>(theta);
        }
    }
}

}  // namespace synth
