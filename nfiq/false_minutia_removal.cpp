/*
 * Drives the removal tests over one shared candidate list and binary image. Sorting comes first
 * because later pair scans need increasing rows, and loops filled by the island and lake test are
 * seen by the tests after it.
 */
#include "nfiq/false_minutia_removal.h"

#include <algorithm>

namespace nfiq {

void sort_by_rows(MinutiaList& list, int width) {
    std::stable_sort(list.begin(), list.end(), [width](const Minutia& a, const Minutia& b) {
        // Widened before multiplying so that the row offset cannot overflow int.
        return static_cast<long long>(a.y) * width + a.x <
               static_cast<long long>(b.y) * width + b.x;
    });
}

void remove_false_minutiae(BinaryImage& image, MinutiaList& list, const BlockMaps& maps,
                           std::array<int, kRemovalSteps>* lengths) {
    int step = 0;
    // Must run exactly once per step: the counter picks the slot, and the array has kRemovalSteps
    // of them.
    const auto record = [&] {
        if (lengths) (*lengths)[static_cast<std::size_t>(step)] = static_cast<int>(list.size());
        ++step;
    };
    sort_by_rows(list, image.width);
    record();
    remove_islands_and_lakes(image, list);
    record();
    remove_holes(image, list);
    record();
    remove_pointing_into_invalid(list, maps.direction);
    record();
    remove_near_invalid(list, maps.direction);
    record();
    relocate_or_remove_on_flank(image, list, maps.direction);
    record();
    remove_hooks(image, list);
    record();
    remove_overlaps(image, list);
    record();
    remove_malformations(image, list, maps.low_flow);
    record();
    remove_pores(image, list, maps);
    record();
}

}  // namespace nfiq
