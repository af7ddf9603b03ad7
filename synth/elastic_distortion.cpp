/*
 * Moves points of a finger by a drag that fades in around the contact centre plus two gentle
 * waves, and draws random parameters for it. displace and bound_px must change together, since the
 * bound adds up the largest value of each term.
 */
#include "synth/elastic_distortion.h"

#include <algorithm>
#include <cmath>

namespace synth {

Point ElasticDistortion::displace(Point p) const {
    const double rx = p.x - centre.x, ry = p.y - centre.y;
    const double r = std::sqrt(rx * rx + ry * ry);
    // 0 inside the held disc, 1 beyond the ring, smooth (zero slope) at both edges.
    const double t = std::clamp((r - hold_radius_px) / transition_px, 0.0, 1.0);
    // With the default radii, a point 90 px out has t = 0.25 and takes 0.156 of the drag; at 120
    // px it takes half.
    const double drag = t * t * (3 - 2 * t);
    // The turn moves a point by turn * distance; beyond the reach it moves as at the reach.
    const double lever = r > turn_reach_px ? turn_reach_px / r : 1.0;
    double dx = drag * (shift_x_px - turn_rad * ry * lever);
    double dy = drag * (shift_y_px + turn_rad * rx * lever);
    for (const SkinWave& w : waves) {
        // The waves are read at the original point and are not scaled by drag.
        dx += w.amplitude_px * std::sin(w.kx * p.x + w.ky * p.y + w.phase);
        dy += w.amplitude_px * std::cos(w.ky * p.x - w.kx * p.y + w.phase);
    }
    return Point{p.x + dx, p.y + dy};
}

double ElasticDistortion::bound_px() const {
    double waves_px = 0;
    // Sine and cosine can both peak at one point, hence the factor sqrt(2).
    for (const SkinWave& w : waves) waves_px += std::abs(w.amplitude_px) * std::sqrt(2.0);
    return std::hypot(shift_x_px, shift_y_px) + std::abs(turn_rad) * turn_reach_px + waves_px;
}

ElasticDistortion random_elastic_distortion(Random& random, Point centre, double strength) {
    ElasticDistortion d;
    d.centre = centre;
    d.hold_radius_px = random.uniform(30, 90);
    d.transition_px = random.uniform(90, 180);
    const double shift = strength * random.uniform(0, 12);
    const double angle = random.uniform(0, 2 * Random::kPi);
    d.shift_x_px = shift * std::cos(angle);
    d.shift_y_px = shift * std::sin(angle);
    d.turn_rad = strength * random.uniform(-5.0, 5.0) * Random::kPi / 180;
    d.turn_reach_px = 180;
    // The waves do not depend on strength, so they remain at strength 0.
    for (SkinWave& w : d.waves) {
        const double wavelength = random.uniform(200, 450);
        const double a = random.uniform(0, 2 * Random::kPi);
        w.kx = 2 * Random::kPi / wavelength * std::cos(a);
        w.ky = 2 * Random::kPi / wavelength * std::sin(a);
        w.phase = random.uniform(0, 2 * Random::kPi);
        w.amplitude_px = random.uniform(-1.5, 1.5);
    }
    return d;
}

}  // namespace synth
