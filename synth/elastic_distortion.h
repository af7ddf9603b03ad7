// The elastic distortion of skin pressed on a platen: where the finger presses hardest, around
// the contact centre, the skin holds to the glass and keeps its shape; farther out it is
// dragged a little (a shift and a turn the finger made while it came down) and the drag grows
// smoothly across a transition ring until it is whole. On top, a gentle unevenness of the
// skin of a pixel or two. Coordinates are finger (master) pixels.
#pragma once

#include <array>

#include "synth/finger_pattern.h"
#include "synth/random.h"

namespace synth {

struct SkinWave {
    double kx = 0, ky = 0, phase = 0, amplitude_px = 0;
};

struct ElasticDistortion {
    Point centre;                    // the contact centre, where nothing moves
    double hold_radius_px = 60;      // the skin within this distance holds fast
    double transition_px = 120;      // and the drag grows to its whole over this ring
    double shift_x_px = 0, shift_y_px = 0;  // the drag outside: a shift ...
    double turn_rad = 0;                    // ... and a turn about the centre,
    double turn_reach_px = 180;             // which moves no point more than at this distance
    std::array<SkinWave, 2> waves{};

    // Where the skin at finger point p has been moved to.
    Point displace(Point p) const;
    // No point is moved farther than this.
    double bound_px() const;
};

// A distortion about centre, of the sizes seen between two flat impressions of one finger;
// strength 0..1 scales the drag.
ElasticDistortion random_elastic_distortion(Random& random, Point centre, double strength);

}  // namespace synth
