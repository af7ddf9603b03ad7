// Minutia detection: scans the binary image for the ten ridge-ending and bifurcation patterns,
// a horizontal pass over row pairs and then a vertical pass over column pairs, gives each
// candidate a direction from the block direction map (or re-locates it along its contour in
// high-curvature blocks) and keeps one candidate per feature. Small loops met on the way are
// filled in the binary image.
#pragma once

#include <optional>

#include "nfiq/binary_image.h"
#include "nfiq/block_maps.h"
#include "nfiq/candidate_list.h"
#include "nfiq/contour.h"
#include "nfiq/minutia.h"

namespace nfiq {

enum class ScanPass { kHorizontal, kVertical };

// Direction of a candidate in a block of normal curvature from the block direction (0..15).
int low_curvature_direction(int block_direction, ScanPass pass, bool appearing);

struct CurvatureResult {
    ContourPoint element;
    int direction = 0;
};

// Re-locates a candidate in a high-curvature block to the sharpest point of its contour, or
// rejects it (nothing). A small counter-clockwise loop found on the way is filled.
std::optional<CurvatureResult> adjust_high_curvature(BinaryImage& image, const ContourPoint& start);

// Adds a scan candidate to the list unless an earlier close candidate on the same contour wins;
// block_direction is the block direction at the candidate's scan position.
void insert_scan_candidate(const BinaryImage& image, CandidateList& list, const Minutia& candidate,
                           ScanPass pass, int block_direction);

// The candidate list in detection order. `image` is modified by loop fills.
MinutiaList detect_minutiae(BinaryImage& image, const BlockMap& direction,
                            const BlockMap& high_curve);

}  // namespace nfiq
