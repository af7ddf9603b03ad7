// Minutia reliability: the quality-map value of the minutia's block, refined by how well exposed
// the grey levels around it are (their spread and how close their mean is to mid-grey).
#pragma once

#include <cstdint>

#include "nfiq/block_maps.h"
#include "nfiq/minutia.h"

namespace nfiq {

inline constexpr int kDefaultPpi = 500;

// Radius in pixels of the grey-level window at the given resolution (11 at 500 ppi).
int reliability_radius(int ppi);

// Grey-level factor in [.., 1] of the window centred on (x, y); 0 when the window leaves the image.
double grey_reliability(const std::uint8_t* pixels, int width, int height, int x, int y,
                        int radius);

// Sets the reliability of every minutia. `pixels` is the original 8-bit image.
void assign_reliabilities(MinutiaList& list, const std::uint8_t* pixels, int width, int height,
                          int ppi, const BlockMap& quality);

}  // namespace nfiq
