// Realistic standard records for tests, benchmarks and fuzz seeds: 40 to 80 minutiae over the
// finger area of a 600 x 600 image (centre 300, 300), with directions that follow a smooth
// ridge flow, stored in descending x; and the distortions of a second capture of the same
// finger (shift, rotation, lost and spurious minutiae, small jitter).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "template/finger_template.h"

namespace match::testing {

inline constexpr int kImageCentre = 300;
// Minutiae lie inside this radius around the centre, so that every position fits an entry.
inline constexpr int kFingerRadius = 230;
inline constexpr int kMinSpacing = 14;

struct Distortion {
    int shift_x = 0;
    int shift_y = 0;
    double rotation_degrees = 0;  // about the image centre
    double drop_fraction = 0;     // share of minutiae lost (rounded down)
    int added = 0;                // spurious minutiae
    int jitter_px = 0;            // per-axis position noise, +-
    int jitter_direction = 0;     // direction noise in 1/128 turn, +-
};

// count minutiae, at least kMinSpacing apart, directions along a loop-shaped flow.
std::vector<tmpl::Minutia> random_minutiae(std::mt19937& rng, int count);

// The same finger seen again: minutiae moved by d, the ones that leave the image area dropped.
std::vector<tmpl::Minutia> distort(std::mt19937& rng, const std::vector<tmpl::Minutia>& in,
                                   const Distortion& d);

// A standard 400-byte record of at most 80 minutiae, sorted by descending x.
tmpl::FingerTemplate make_record(std::vector<tmpl::Minutia> minutiae,
                                 int centre_x = kImageCentre, int centre_y = kImageCentre);

// A random distortion within the limits: shift up to 60 px, rotation up to 30 degrees, 20 %
// dropped, 2 to 5 added, jitter of 2 px and 2 direction steps.
Distortion random_distortion(std::mt19937& rng);

}  // namespace match::testing
