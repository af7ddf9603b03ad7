// False-minutia removal: ten tests run once each, in a fixed order, over the candidate list of
// detection. Each removes records in place and keeps the order of the others; the island and lake
// test also fills the offending loops in the binary image, the flank test moves minutiae.
#pragma once

#include <array>
#include <vector>

#include "nfiq/binary_image.h"
#include "nfiq/block_maps.h"
#include "nfiq/minutia.h"

namespace nfiq {

inline constexpr int kRemovalSteps = 10;

// Step 1: stable sort by y * width + x (the pair scans below rely on rows increasing).
void sort_by_rows(MinutiaList& list, int width);
// Step 2: pairs of the same type joined by one short closed contour (islands and lakes).
void remove_islands_and_lakes(BinaryImage& image, MinutiaList& list);
// Step 3: bifurcations on a short closed contour (holes).
void remove_holes(const BinaryImage& image, MinutiaList& list);
// Step 4: minutiae whose look-behind pixel lies in a block without a direction.
void remove_pointing_into_invalid(MinutiaList& list, const BlockMap& direction);
// Step 5: minutiae near a block without a direction and with few valid neighbours.
void remove_near_invalid(MinutiaList& list, const BlockMap& direction);
// Step 6: moves each minutia to the bottom of its contour bowl, or removes it when the contour
// is not a bowl (a minutia on the flank of a ridge or valley).
void relocate_or_remove_on_flank(const BinaryImage& image, MinutiaList& list,
                                 const BlockMap& direction);
// Step 7: an ending and a bifurcation on one short contour of the other colour (hooks).
void remove_hooks(const BinaryImage& image, MinutiaList& list);
// Step 8: close, opposed minutiae of one type joined by a free path (overlaps).
void remove_overlaps(const BinaryImage& image, MinutiaList& list);
// Step 9: minutiae whose contour widens too much (malformations).
void remove_malformations(const BinaryImage& image, MinutiaList& list, const BlockMap& low_flow);
// Step 10: minutiae in low-flow or high-curvature blocks that sit on a pore.
void remove_pores(const BinaryImage& image, MinutiaList& list, const BlockMaps& maps);

// Runs steps 1..10. When lengths is given it receives the list length after each step.
void remove_false_minutiae(BinaryImage& image, MinutiaList& list, const BlockMaps& maps,
                           std::array<int, kRemovalSteps>* lengths = nullptr);

enum class ExtremumKind { kMinimum, kMaximum };
struct Extremum {
    int index = 0;
    int value = 0;
    ExtremumKind kind = ExtremumKind::kMinimum;
    friend bool operator==(const Extremum&, const Extremum&) = default;
};

// Local extrema of a sequence of at least 3 values. The index of an extremum is the midpoint of
// the run between the start of the last step in the old direction and the turn (one before a
// sharp extremum), as the reference tool records it.
std::vector<Extremum> local_extrema(const std::vector<int>& values);

}  // namespace nfiq
