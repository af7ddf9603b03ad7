// High-curvature blocks of the final direction map: a block with a direction is high curvature
// when some valid neighbour differs from it by 5 or more steps (56.25 degrees or more); a block
// without a direction but with at least 7 valid neighbours is, when the directions around it
// turn consistently (vorticity 5 or more), i.e. it sits on a core or a delta.
#pragma once

#include "nfiq/block_maps.h"

namespace nfiq {

inline constexpr int kMinVorticityNeighbours = 7;
inline constexpr int kMinVorticity = 5;
inline constexpr int kMinCurvature = 5;

// Vorticity of the 8-neighbour ring of (bx, by): +1 or -1 per consecutive pair of differing
// valid directions, by which way the direction turns.
int vorticity(const BlockMap& directions, int bx, int by);

BlockMap high_curvature_map(const BlockMap& directions);

}  // namespace nfiq
