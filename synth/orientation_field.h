// The ridge orientation field of a finger pattern: for every pixel of a width x height grid
// centred on the pattern's origin, the ridge direction in radians, 0..pi, measured in image
// coordinates (x right, y down). Loops, whorls and tented arches follow the zero-pole model
// (half the sum of the core angles less half the sum of the delta angles); the plain arch has
// no singular point and is a hump that flattens towards the base of the finger.
#pragma once

#include <vector>

#include "synth/finger_pattern.h"

namespace synth {

void orientation_field(const FingerPattern& pattern, int width, int height,
                       std::vector<float>& direction_rad);

}  // namespace synth
