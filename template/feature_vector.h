// The feature vector: 48 sign-magnitude bytes that summarise the geometry of every minutia
// pair. The pairs fill a 512-bin histogram (distance class x where each lies as seen from the
// other), which is normalised to zero mean and unit spread (x 1024), lifted so its smallest
// bin is 0, and projected onto the 48 rows of the feature projection table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "template/descriptor_tables.h"
#include "template/finger_template.h"

namespace tmpl {

using PairHistogram = std::array<std::int32_t, kPairHistogramBins>;

// Bin index of distance class d (0..7) and angle sectors p, q (0..7).
constexpr int pair_bin(int d, int p, int q) { return d * 64 + p * 8 + q; }

// The pair histogram of the minutiae, each pair counted in both sector orders, x 32.
PairHistogram pair_histogram(std::span<const Minutia> minutiae);
// Zero mean, spread 1024, smallest bin lifted to 0; left alone when all bins are equal.
void normalise_histogram(PairHistogram& bins);
// The 48 feature bytes of a normalised histogram.
std::array<std::uint8_t, kFeatureBytes> project_histogram(const PairHistogram& bins);

}  // namespace tmpl
