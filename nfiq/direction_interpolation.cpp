/*
 * Fills gaps in the direction map by searching four straight lines from each gap and blending what
 * they hit. Searches read a snapshot while results go to the live map, so a filled block never
 * becomes a source for another in the same pass.
 */
#include "nfiq/direction_interpolation.h"

#include "nfiq/numeric.h"

namespace nfiq {

void interpolate_directions(BlockMap& directions, const BlockMap& low_contrast) {
    const BlockMap before = directions;
    constexpr int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // N, E, S, W
    for (int by = 0; by < before.height; ++by) {
        for (int bx = 0; bx < before.width; ++bx) {
            if (low_contrast.at(bx, by) != 0 || before.at(bx, by) != kInvalidDirection) continue;
            int found_direction[4];
            int found_distance[4];
            int found = 0;
            for (const auto& step : kSteps) {
                int x = bx + step[0];
                int y = by + step[1];
                for (int distance = 1; x >= 0 && y >= 0 && x < before.width && y < before.height;
                     ++distance, x += step[0], y += step[1]) {
                    // Tested before the direction, so a low-contrast block ends the search even
                    // when it holds a direction.
                    if (low_contrast.at(x, y) != 0) break;
                    if (before.at(x, y) != kInvalidDirection) {
                        found_direction[found] = before.at(x, y);
                        found_distance[found] = distance;
                        ++found;
                        break;
                    }
                }
            }
            // A single source would have weight total - distance = 0 and the division below would
            // be 0 / 0.
            if (found < kMinInterpolationSources) continue;
            int total_distance = 0;
            for (int i = 0; i < found; ++i) total_distance += found_distance[i];
            int total_weight = 0;
            // Nearer sources weigh more: distances 1, 2 and 3 total 6 and give weights 5, 4 and 3,
            // divided by their sum 12.
            for (int i = 0; i < found; ++i) total_weight += total_distance - found_distance[i];
            double value = 0.0;
            for (int i = 0; i < found; ++i)
                value += found_direction[i] *
                         ((total_distance - found_distance[i]) / static_cast<double>(total_weight));
            directions.at(bx, by) = quantised_round(value);
        }
    }
}

}  // namespace nfiq
