// Clean-up of the initial direction map: directions that disagree with their neighbourhood are
// removed, the map is smoothed towards the neighbours' average, gaps are interpolated, removal
// and smoothing run once more, and the outer ring of blocks loses its direction. Directions are
// averaged as doubled angles (unit vectors of 2 theta), so 0 and 15 count as neighbours.
#pragma once

#include <utility>
#include <vector>

#include "nfiq/block_maps.h"

namespace nfiq {

inline constexpr double kMinStrength = 0.2;  // of the neighbours' average orientation
inline constexpr int kMinKeepNeighbours = 3;
inline constexpr int kMaxDirectionDistance = 3;
inline constexpr int kMinFillNeighbours = 7;

struct NeighbourAverage {
    int direction = kInvalidDirection;  // invalid when no neighbour or too weak
    double strength = 0.0;              // quantised; 0 when invalid
    int valid_neighbours = 0;           // counted even when the average is invalid
};

// Average of the valid 8-neighbours' directions (the block itself excluded).
NeighbourAverage neighbour_average(const BlockMap& directions, int bx, int by);

// The visiting order of one removal pass: a square spiral out from the centre block, with the
// reference's two steps outside the current square, so some blocks come twice.
std::vector<std::pair<int, int>> spiral_order(int map_width, int map_height);

// Repeats spiral passes until one changes nothing; a change is seen by later tests at once.
void remove_inconsistent_directions(BlockMap& directions);

// One raster pass in place; low-contrast blocks are left alone.
void smooth_directions(BlockMap& directions, const BlockMap& low_contrast);

void invalidate_outer_ring(BlockMap& directions);

// The whole sequence, from the DFT's initial map to the final direction map.
BlockMap clean_directions(const BlockMap& initial, const BlockMap& low_contrast);

}  // namespace nfiq
