// Minutiae of the labelled skeleton: the scan with its filters (background window, ridge-flow
// agreement, crowding), the direction of each ending and bifurcation measured by tracing its
// ridges, and the selection of those nearest the image centre in the stored order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "template/assembly_inputs.h"

namespace tmpl {

// The scan keeps at most this many candidates; later ones are ignored.
inline constexpr int kMaxFoundMinutiae = 200;

struct FoundMinutia {
    int x = 0;  // relative to the image centre, y downwards
    int y = 0;
    int direction = 0;  // 0..127, 1/128 of a turn
    int type = 0;       // 1 = ridge ending, 0 = bifurcation
};

struct FoundMinutiae {
    std::array<FoundMinutia, kMaxFoundMinutiae> items{};
    std::array<std::int32_t, kMaxFoundMinutiae> squared_distance{};  // x^2 + y^2, parallel
    int count = 0;
};

// Direction of the ending at (x, y): from the ending along its own ridge. None when the trace
// dies before it reaches another minutia or 14 points.
std::optional<int> ridge_ending_direction(LabelledSkeleton skeleton, int x, int y);
// Direction of the bifurcation at (x, y): the bisector of its two closest branches. None with
// fewer than three branches or when a branch trace dies.
std::optional<int> bifurcation_direction(LabelledSkeleton skeleton, int x, int y);
// The bisector rule on three branch directions, in the order the branches were found.
int bisect_closest_branches(int a, int b, int d);

// Scans the skeleton (leaving it as it was) and appends every accepted candidate to out.
void find_minutiae(LabelledSkeleton skeleton, ClassedBlockMap blocks, ImagePlacement placement,
                   FoundMinutiae& out);

// Keeps the max_kept candidates nearest the centre and orders them by descending x; returns
// the kept count, which also becomes list.count.
int select_minutiae(FoundMinutiae& list, int max_kept);

}  // namespace tmpl
