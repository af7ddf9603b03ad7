// The eleven quality features: the foreground size, the minutia count, the counts of minutiae
// above five reliability levels, and the shares of quality-map values 1..4 in the foreground.
#pragma once

#include "nfiq/block_maps.h"
#include "nfiq/minutia.h"
#include "nfiq/network.h"

namespace nfiq {

// Blocks of the quality map with a value other than 0.
int foreground_blocks(const BlockMap& quality);

// The features in network order; all zero when the foreground is empty.
FeatureVector quality_features(const MinutiaList& minutiae, const BlockMap& quality);

}  // namespace nfiq
