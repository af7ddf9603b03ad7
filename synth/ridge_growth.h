// Grows a ridge pattern by iterated space-variant Gabor-like filtering: starting from random
// seeds on a blank field, each pass filters the field with a kernel tuned to the local ridge
// direction and period (smoothing along the ridge, a band-pass across it) and clips the result,
// so ridges spread from the seeds and settle where the growing fronts meet, leaving ridge
// endings and bifurcations there. Output: ridges in -1..1, +1 the middle of a ridge.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

struct RidgeGrowthParams {
    int low_iterations = 12;          // passes at half resolution
    int full_iterations = 3;          // passes at full resolution
    double seed_density = 1.0 / 200;  // share of the half-resolution pixels that get a seed
    double gain = 1.8;                // amplification before clipping, > 1 so ridges grow
};

// direction_rad and period_px are width x height maps (see orientation_field, ridge_period_map).
void grow_ridges(const std::vector<float>& direction_rad, const std::vector<float>& period_px,
                 int width, int height, std::uint64_t seed, const RidgeGrowthParams& params,
                 std::vector<float>& ridges);

}  // namespace synth
