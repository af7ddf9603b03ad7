/*
 * Scans adjacent row pairs and then adjacent column pairs for pattern matches and sends each match
 * down one path: look up its block, give it a direction or move it along its contour, then test it
 * against the candidates already listed. The row pass finishes first, so column candidates compete
 * with what it left in the list. Both passes share one mutable image, so a loop filled for one
 * candidate changes what later scan lines and contour traces see.
 */
#include "nfiq/minutia_detection.h"

#include <algorithm>
#include <cstdlib>

#include "nfiq/loops.h"
#include "nfiq/minutia_math.h"
#include "nfiq/pixel_blocks.h"
#include "nfiq/scan_patterns.h"

namespace nfiq {
namespace {

constexpr int kCurveHalfLength = 14;
// With 14 contour points on each side of the start there are 29 in all, and an arm of 7 leaves
// indices 7 to 21 as possible tips.
constexpr int kCurveArm = 7;
constexpr double kMaxCurveAngle = kPi / 3.0;
constexpr int kCloseBox = 10;
constexpr int kCloseDirection = 4;
constexpr int kSameContourSteps = 10;

// Both comparisons with the box are strict, so offsets up to 9 pixels pass. Four direction steps
// are 45 degrees, measured round the circle: 31 and 2 are 3 apart.
bool close_to(const Minutia& a, const Minutia& b) {
    return std::abs(a.x - b.x) < kCloseBox && std::abs(a.y - b.y) < kCloseBox && a.type == b.type &&
           direction_distance32(a.direction, b.direction) <= kCloseDirection;
}

// The candidate may lie on either side of the listed point, so the contour is followed up to 10
// steps in both senses.
bool on_contour_of(const BinaryImage& image, const Minutia& list_entry, const Minutia& candidate) {
    const ContourPoint from{list_entry.x, list_entry.y, list_entry.edge_x, list_entry.edge_y};
    const Pixel target{candidate.x, candidate.y};
    return contour_reaches(image, from, Sense::kClockwise, kSameContourSteps, target) ||
           contour_reaches(image, from, Sense::kCounterClockwise, kSameContourSteps, target);
}

// Directions 5 to 12 lie around the horizontal (8). Ridges running that way end between two
// columns, which the vertical pass compares; the steeper ones end between two rows.
ScanPass preferred_pass(int block_direction) {
    return (block_direction <= 4 || block_direction > 12) ? ScanPass::kHorizontal
                                                          : ScanPass::kVertical;
}

}  // namespace

// A block direction is an axis with two senses; adding 16 turns it by 180 degrees so that the
// result points into the feature. Block 8 in the vertical pass, not appearing, becomes 24: the
// ridge or valley lies to the left of its end.
int low_curvature_direction(int block_direction, ScanPass pass, bool appearing) {
    const bool upper_half = block_direction <= 8;
    bool turn;
    if (upper_half && pass == ScanPass::kHorizontal) {
        turn = appearing;
    } else {
        turn = !appearing;
    }
    return turn ? block_direction + 16 : block_direction;
}

std::optional<CurvatureResult> adjust_high_curvature(BinaryImage& image,
                                                     const ContourPoint& start) {
    const int feature = image.at(start.x, start.y);
    Contour forward, backward;
    // The start pixel is also the target of this trace, so a contour that closes within 14 steps
    // is reported as a loop instead of being measured as a tip.
    const TraceStatus first = trace_contour(image, start, Sense::kClockwise, kCurveHalfLength,
                                            Pixel{start.x, start.y}, forward);
    if (first == TraceStatus::kNotPossible) return {};
    if (first == TraceStatus::kLoop) {
        Contour loop;
        loop.reserve(forward.size() + 1);
        loop.push_back(start);
        // Reversing the clockwise trace after the start lists the loop's points in the opposite
        // order, which is the order the orientation test sees.
        loop.insert(loop.end(), forward.rbegin(), forward.rend());
        if (loop_orientation(loop) == LoopOrientation::kCounterClockwise) fill_loop(image, loop);
        return {};
    }
    if (static_cast<int>(forward.size()) < kCurveHalfLength) return {};
    const Pixel far_end{forward.back().x, forward.back().y};
    // The second trace takes the far end of the first as its target, so that on a closed contour
    // the two halves meet there rather than overlap.
    const TraceStatus second =
        trace_contour(image, start, Sense::kCounterClockwise, kCurveHalfLength, far_end, backward);
    if (second == TraceStatus::kNotPossible) return {};
    // A loop closed by the second trace is not treated as a loop: the shorter open contour is used.
    if (second == TraceStatus::kNormal && static_cast<int>(backward.size()) < kCurveHalfLength)
        return {};

    Contour p;
    p.reserve(forward.size() + 1 + backward.size());
    // The forward half goes in reversed, so neighbouring indices are neighbouring contour points
    // and the start sits between the halves. The forward half has at least 14 points, so n is at
    // least 15 and the search below has at least one index.
    p.insert(p.end(), forward.rbegin(), forward.rend());
    p.push_back(start);
    p.insert(p.end(), backward.begin(), backward.end());
    const int n = static_cast<int>(p.size());

    double best = quantise(kPi);
    int best_index = -1;
    for (int c = kCurveArm; c <= n - kCurveArm - 1; ++c) {
        const double a1 = segment_angle(p[c].x, p[c].y, p[c - kCurveArm].x, p[c - kCurveArm].y);
        const double a2 = segment_angle(p[c].x, p[c].y, p[c + kCurveArm].x, p[c + kCurveArm].y);
        double t = std::fabs(a2 - a1);
        // Folds the difference into 0 to 180 degrees: arms at 170 and -170 degrees differ by 340,
        // which becomes 20.
        t = std::min(t, 2.0 * kPi - t);
        t = quantise(t);
        // The strict test keeps the earliest of equally sharp points.
        if (t < best) {
            best = t;
            best_index = c;
        }
    }
    if (best_index < 0) best_index = n >> 1;
    // The angle between the arms is near 180 degrees on a straight flank and small at a tip; 60
    // degrees or more is rejected as too blunt.
    if (best >= kMaxCurveAngle) return {};
    const int c = best_index;
    // Round a tip the midpoint of the arm ends falls inside the feature: ends (14, 19) and (14,
    // 21) give (14, 20). If it has the other binary value, the contour bends the wrong way and the
    // candidate is dropped.
    const Pixel mid{(p[c - kCurveArm].x + p[c + kCurveArm].x) >> 1,
                    (p[c - kCurveArm].y + p[c + kCurveArm].y) >> 1};
    if (image.at(mid.x, mid.y) != feature) return {};
    return CurvatureResult{p[c], line_direction(p[c].x, p[c].y, mid.x, mid.y)};
}

void insert_scan_candidate(const BinaryImage& image, CandidateList& list, const Minutia& candidate,
                           ScanPass pass, int block_direction) {
    // Only close entries matter, and what happens to one does not change the test of another,
    // so walking the close ones latest first is walking the whole list from its end.
    for (const int id : list.near(candidate.x, candidate.y, kCloseBox)) {
        const Minutia& entry = list.entry(id);
        // Nearness alone is not enough: an entry of another type or a clearly different direction
        // is a separate feature and stays.
        if (!close_to(entry, candidate)) continue;
        // An equal position rejects the candidate whichever pass found it, before any contour is
        // traced.
        if (entry.x == candidate.x && entry.y == candidate.y) return;
        if (on_contour_of(image, entry, candidate)) {
            // Without a block direction no pass is preferred and the listed entry stays; testing
            // that first keeps the invalid value out of preferred_pass.
            if (block_direction == kInvalidDirection || preferred_pass(block_direction) != pass)
                return;
            // Removal does not end the walk, so further entries on the same contour are replaced
            // as well.
            list.remove(id);
        }
    }
    list.append(candidate);
}

namespace {

void process_candidate(BinaryImage& image, const BlockMap& direction, const BlockMap& high_curve,
                       CandidateList& list, int pattern_id, ScanPass pass, Minutia candidate) {
    const ScanPattern& pattern = kScanPatterns[static_cast<std::size_t>(pattern_id)];
    candidate.type = pattern.type;
    candidate.appearing = pattern.appearing;
    candidate.feature_id = pattern_id;
    const int block_direction =
        painted_value(direction, candidate.x, candidate.y, image.width, image.height);
    // Leaving here, before any contour work, also means that no loop is filled for a candidate in
    // such a block.
    if (block_direction == kInvalidDirection) return;
    if (painted_value(high_curve, candidate.x, candidate.y, image.width, image.height) == 1) {
        const auto adjusted = adjust_high_curvature(
            image, ContourPoint{candidate.x, candidate.y, candidate.edge_x, candidate.edge_y});
        if (!adjusted) return;
        candidate.x = adjusted->element.x;
        candidate.y = adjusted->element.y;
        candidate.edge_x = adjusted->element.edge_x;
        candidate.edge_y = adjusted->element.edge_y;
        candidate.direction = adjusted->direction;
    } else {
        candidate.direction = low_curvature_direction(block_direction, pass, pattern.appearing);
    }
    // block_direction was read before any re-location, so the preferred pass follows the scan
    // position even when the candidate has moved into another block.
    insert_scan_candidate(image, list, candidate, pass, block_direction);
}

}  // namespace

MinutiaList detect_minutiae(BinaryImage& image, const BlockMap& direction,
                            const BlockMap& high_curve) {
    CandidateList list(image.width, image.height);
    const int w = image.width, h = image.height;
    for (int y = 0; y + 1 < h; ++y) {
        // Rows are read through pointers: loop fills change pixels, never the buffer.
        const std::uint8_t* upper = &image.pixels[static_cast<std::size_t>(y) * w];
        const std::uint8_t* lower = upper + w;
        const auto pair_at = [upper, lower](int x) { return pair_code(upper[x], lower[x]); };
        scan_line(w, pair_at, [&](int pattern, int t2, int t3) {
            // Midpoint of the two reported positions, rounded down: 19 and 22 give 20.
            const int x = (t2 + t3) >> 1;
            Minutia m;
            const bool appearing = kScanPatterns[static_cast<std::size_t>(pattern)].appearing;
            m.x = x;
            // An appearing feature begins in the second row of the pair and a disappearing one
            // ends in the first; the edge pixel is the one across the pair.
            m.y = appearing ? y + 1 : y;
            m.edge_x = x;
            m.edge_y = appearing ? y : y + 1;
            process_candidate(image, direction, high_curve, list, pattern, ScanPass::kHorizontal,
                              m);
        });
    }
    // Same scan with the axes swapped: the line runs down y, and stopping at w - 1 keeps the
    // right-hand pixel p[1] in the same row.
    for (int x = 0; x + 1 < w; ++x) {
        const std::uint8_t* left = &image.pixels[static_cast<std::size_t>(x)];
        const auto pair_at = [left, w](int y) {
            const std::uint8_t* p = left + static_cast<std::ptrdiff_t>(y) * w;
            return pair_code(p[0], p[1]);
        };
        scan_line(h, pair_at, [&](int pattern, int t2, int t3) {
            const int y = (t2 + t3) >> 1;
            Minutia m;
            const bool appearing = kScanPatterns[static_cast<std::size_t>(pattern)].appearing;
            m.x = appearing ? x + 1 : x;
            m.y = y;
            m.edge_x = appearing ? x : x + 1;
            m.edge_y = y;
            process_candidate(image, direction, high_curve, list, pattern, ScanPass::kVertical, m);
        });
    }
    return list.take();
}

}  // namespace nfiq
