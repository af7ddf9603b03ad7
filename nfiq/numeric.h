// The rounding helpers every stage of the quality engine shares. Results must equal the
// reference tool bit for bit, so doubles are quantised to multiples of 1/16384 before they are
// compared or rounded: that keeps the outcome independent of the last bits of sin, cos and atan2.
#pragma once

namespace nfiq {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kQuantum = 16384.0;

// Round half away from zero, then truncate to int.
inline int round_half_away(double v) {
    return v >= 0.0 ? static_cast<int>(v + 0.5) : static_cast<int>(v - 0.5);
}

// v quantised to a multiple of 1/16384 (the rounded count is a 32-bit int).
inline double quantise(double v) {
    return round_half_away(v * kQuantum) / kQuantum;
}

inline int quantised_round(double v) {
    return round_half_away(quantise(v));
}

// Distance of two block directions (0..15) on the half circle.
inline int direction_distance16(int a, int b) {
    const int d = a > b ? a - b : b - a;
    return d < 16 - d ? d : 16 - d;
}

}  // namespace nfiq
