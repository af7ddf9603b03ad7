// Angle and distance helpers of the minutia stages (the rounding helpers are in numeric.h).
#pragma once

#include <cmath>
#include <cstdlib>

#include "nfiq/numeric.h"

namespace nfiq {

// Minutia direction (0..31, 0 up, clockwise on screen) of the vector from (fx, fy) to (tx, ty).
inline int line_direction(int fx, int fy, int tx, int ty) {
    double a = 0.0;
    if (tx != fx || fy != ty)
        a = std::atan2(static_cast<double>(tx - fx), static_cast<double>(fy - ty));
    a = std::fmod(a + 2.0 * kPi, 2.0 * kPi);
    const double steps_per_radian = 32.0 / (2.0 * kPi);
    return quantised_round(a * steps_per_radian) % 32;
}

// Mathematical angle (y up) of the vector from (cx, cy) to (px, py).
inline double segment_angle(int cx, int cy, int px, int py) {
    if (cx == px && cy == py) return 0.0;
    return std::atan2(static_cast<double>(cy - py), static_cast<double>(px - cx));
}

inline int direction_distance32(int a, int b) {
    const int d = std::abs(a - b);
    return d < 32 - d ? d : 32 - d;
}

inline double distance(int x1, int y1, int x2, int y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

inline double squared_distance(int x1, int y1, int x2, int y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx * dx + dy * dy;
}

// Angle in radians of minutia direction d.
inline double direction_radians(int d) {
    return static_cast<double>(d) * (kPi / 16.0);
}

}  // namespace nfiq
