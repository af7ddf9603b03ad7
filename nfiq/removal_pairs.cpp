// Removal steps that compare pairs of minutiae: islands and lakes, hooks, overlaps.
#include <cstdlib>
#include <vector>

#include "nfiq/contour.h"
#include "nfiq/false_minutia_removal.h"
#include "nfiq/loops.h"
#include "nfiq/minutia_math.h"

namespace nfiq {
namespace {

constexpr int kPairRadius = 16;
constexpr int kOverlapRadius = 8;
constexpr double kOverlapJoinDistance = 6.0;
constexpr int kOverlapDirection = 8;
// Directions run 0..31 over the full circle, 11.25 degrees a step. The test is strict, so a pair
// needs a difference of at least 12 steps, or 135 degrees.
constexpr int kOpposedDirection = 11;
constexpr int kLoopHalfSteps = 30;
constexpr int kHookSteps = 30;

// What a pair test tells the scan: go on with the next partner of the same first record, or give
// up on that first record.
enum class Visit { kNext, kStop };

ContourPoint element_of(const Minutia& m) {
    return {m.x, m.y, m.edge_x, m.edge_y};
}

// Visits every pair (f, s > f) of roughly opposed minutiae within `radius`, flagging records; the
// flagged ones are removed at the end. Records whose pixel an earlier fill changed are flagged.
template <class PairTest>
void pair_scan(const BinaryImage& image, MinutiaList& list, int radius, bool same_type_only,
               PairTest&& test) {
    const std::size_t n = list.size();
    // Removal waits until the scan is over, so the indices f and s handed to the test stay valid
    // throughout.
    std::vector<char> flagged(n, 0);
    for (std::size_t f = 0; f + 1 < n; ++f) {
        if (flagged[f]) continue;
        const Minutia& first = list[f];
        for (std::size_t s = f + 1; s < n; ++s) {
            const Minutia& second = list[s];
            if (same_type_only && second.type != first.type) continue;
            // Read again for each partner, because a fill made for an earlier partner may have
            // recoloured this pixel; the first record then gets no further pairs.
            if (image.at(first.x, first.y) != first.type) break;
            if (image.at(second.x, second.y) != second.type) flagged[s] = 1;
            if (flagged[s]) continue;
            // This early exit relies on the list being in ascending y order; otherwise partners
            // further on would be missed.
            if (second.y - first.y > radius) break;
            if (std::abs(second.x - first.x) <= radius &&
                distance(first.x, first.y, second.x, second.y) <= radius &&
                direction_distance32(first.direction, second.direction) > kOpposedDirection) {
                if (test(f, s, flagged) == Visit::kStop) break;
            }
        }
    }
    // Compacts in place and keeps the order of the survivors. `kept` never passes i, so no unread
    // record is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!flagged[i]) list[kept++] = list[i];
    }
    list.resize(kept);
}

}  // namespace

// A pair of one type lies on a common island or lake when a clockwise trace from a meets b and
// another from b meets a, each within 30 steps. The two halves then form a closed contour, which
// is filled in the image before both records are dropped.
void remove_islands_and_lakes(BinaryImage& image, MinutiaList& list) {
    Contour there, back;
    pair_scan(image, list, kPairRadius, true,
              [&](std::size_t f, std::size_t s, std::vector<char>& flagged) {
                  const Minutia& a = list[f];
                  const Minutia& b = list[s];
                  TraceStatus status = trace_contour(image, element_of(a), Sense::kClockwise,
                                                     kLoopHalfSteps, Pixel{b.x, b.y}, there);
                  // A trace that is not possible, from a here or from b below, drops a and ends
                  // its scan, while b stays available to other pairs.
                  if (status == TraceStatus::kNotPossible) {
                      flagged[f] = 1;
                      return Visit::kStop;
                  }
                  // The other minutia was not met within the step limit, so the pair does not
                  // share a small loop and is kept.
                  if (status == TraceStatus::kNormal) return Visit::kNext;
                  status = trace_contour(image, element_of(b), Sense::kClockwise, kLoopHalfSteps,
                                         Pixel{a.x, a.y}, back);
                  if (status == TraceStatus::kNotPossible) {
                      flagged[f] = 1;
                      return Visit::kStop;
                  }
                  if (status == TraceStatus::kNormal) return Visit::kNext;
                  // The points go in walking order, a, there, b, back, so that they form one
                  // closed ring for the fill.
                  Contour loop;
                  loop.reserve(there.size() + back.size() + 2);
                  loop.push_back(element_of(a));
                  loop.insert(loop.end(), there.begin(), there.end());
                  loop.push_back(element_of(b));
                  loop.insert(loop.end(), back.begin(), back.end());
                  fill_loop(image, loop);
                  flagged[f] = 1;
                  flagged[s] = 1;
                  // The scan goes on with the same a although it is now flagged, so it can still
                  // pair with further records unless the fill changed its pixel.
                  return Visit::kNext;
              });
}

// Pairs of opposite types are joined by a short stretch of contour when they are the two ends of a
// hook. Both are dropped if a trace of at most 30 steps in either sense leads from one to the
// other.
void remove_hooks(const BinaryImage& image, MinutiaList& list) {
    Contour trace;
    pair_scan(image, list, kPairRadius, false,
              [&](std::size_t f, std::size_t s, std::vector<char>& flagged) {
                  const Minutia& a = list[f];
                  const Minutia& b = list[s];
                  if (a.type == b.type) return Visit::kNext;
                  // Follow the contour of the other colour: start on the edge pixel.
                  const ContourPoint start{a.edge_x, a.edge_y, a.x, a.y};
                  // The second sense is tried only when the first ends normally without meeting b.
                  for (const Sense sense : {Sense::kClockwise, Sense::kCounterClockwise}) {
                      const TraceStatus status =
                          trace_contour(image, start, sense, kHookSteps, Pixel{b.x, b.y}, trace);
                      if (status == TraceStatus::kNotPossible) {
                          flagged[f] = 1;
                          return Visit::kStop;
                      }
                      if (status == TraceStatus::kLoop) {
                          flagged[f] = 1;
                          flagged[s] = 1;
                          return Visit::kNext;
                      }
                  }
                  return Visit::kNext;
              });
}

// Drops two minutiae of one type that face each other across a break, or nearly touch, when
// nothing blocks the path between them.
void remove_overlaps(const BinaryImage& image, MinutiaList& list) {
    pair_scan(image, list, kOverlapRadius, false,
              [&](std::size_t f, std::size_t s, std::vector<char>& flagged) {
                  const Minutia& a = list[f];
                  const Minutia& b = list[s];
                  if (a.type != b.type) return Visit::kNext;
                  const int joining = line_direction(a.x, a.y, b.x, b.y);
                  // With a.direction 20 the opposite is (20 + 16) % 32 = 4, and joining directions
                  // from 28 through 0 to 12 count as facing: 8 steps, or 90 degrees, to either
                  // side.
                  const int opposite = (a.direction + 16) % 32;
                  const bool facing = direction_distance32(opposite, joining) <= kOverlapDirection;
                  // Within 6 pixels the facing test is waived, but the free path is still
                  // required.
                  if ((facing || distance(a.x, a.y, b.x, b.y) <= kOverlapJoinDistance) &&
                      has_free_path(image, Pixel{a.x, a.y}, Pixel{b.x, b.y})) {
                      flagged[f] = 1;
                      flagged[s] = 1;
                  }
                  return Visit::kNext;
              });
}

}  // namespace nfiq
