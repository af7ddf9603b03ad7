// The ridge-period map of a finger pattern: pixels per ridge at 500 ppi, near the pattern's
// mean period (about 9 px), a little wider towards the base and the sides of the finger, and
// varying slowly, with a few dozen gentle bumps of its own.
#pragma once

#include <vector>

#include "synth/finger_pattern.h"

namespace synth {

inline constexpr float kMinPeriodPx = 8.0f;
inline constexpr float kMaxPeriodPx = 11.0f;

void ridge_period_map(const FingerPattern& pattern, int width, int height,
                      std::vector<float>& period_px);

}  // namespace synth
