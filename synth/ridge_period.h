// The ridge-period map of a finger pattern: pixels per ridge at 500 ppi, near the pattern's
// mean period (about 9 px), a little wider towards the base of the finger and varying slowly.
#pragma once

#include <vector>

#include "synth/finger_pattern.h"

namespace synth {

inline constexpr float kMinPeriodPx = 7.0f;
inline constexpr float kMaxPeriodPx = 11.5f;

void ridge_period_map(const FingerPattern& pattern, int width, int height,
                      std::vector<float>& period_px);

}  // namespace synth
