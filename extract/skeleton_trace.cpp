/*
 * Steps from pixel to pixel over a labelled skeleton and turns the points passed into a direction.
 * Both walkers append to a Trace, look back over its last two points and take the first neighbour
 * that qualifies in kTraceOrder, so that order decides the path at a fork. ending_direction runs
 * trace_ridge and then measures two of its points with angle_between.
 */
#include "extract/skeleton_trace.h"

#include <cstdlib>

#include "template/geometry_tables.h"

namespace extract {
namespace {

constexpr std::uint8_t kRidgeLabel = 1;
constexpr int kBranchTracePoints = 13;
constexpr int kEndingTracePoints = 13;

// Right, up, left, down, then up-right, up-left, down-left, down-right.
constexpr int kTraceOrder[8][2] = {{1, 0},  {0, -1},  {-1, 0}, {0, 1},
                                   {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

// False for equal points (distance 0), which is why trace_branch also tests q == back.
bool direct_neighbours(Point a, Point b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
}

}  // namespace

// max_points must not exceed kMaxTracePoints, since the array is filled without a further check.
Trace trace_ridge(const SkeletonView& sk, Point start, int max_points) {
    Trace t;
    t.p[t.n++] = start;
    while (t.n < max_points) {
        const Point cur = t.p[t.n - 1];
        bool found = false;
        for (const auto& d : kTraceOrder) {
            const Point q{cur.x + d[0], cur.y + d[1]};
            if (!sk.skeleton(q.x, q.y) || (t.n >= 2 && q == t.p[t.n - 2])) continue;
            t.p[t.n++] = q;
            found = true;
            break;
        }
        if (!found) {
            t.dead_end = true;
            break;
        }
        // Tested after the append, so the pixel labelled above 1 is the last point and dead_end
        // stays false.
        if (sk.at(t.p[t.n - 1].x, t.p[t.n - 1].y) > kRidgeLabel) break;
    }
    return t;
}

Trace trace_branch(const SkeletonView& sk, Point b, Point first) {
    Trace t;
    t.p[t.n++] = b;
    t.p[t.n++] = first;
    if (sk.at(first.x, first.y) > kRidgeLabel) return t;
    while (t.n < kBranchTracePoints) {
        const Point cur = t.p[t.n - 1];
        const Point back = t.p[t.n - 2];
        bool found = false;
        for (const auto& d : kTraceOrder) {
            const Point q{cur.x + d[0], cur.y + d[1]};
            // After a step from (5,5) to (6,5), the pixels (5,4) and (5,6) are refused but (6,4)
            // is allowed.
            if (!sk.skeleton(q.x, q.y) || q == back || direct_neighbours(q, back)) continue;
            t.p[t.n++] = q;
            found = true;
            break;
        }
        if (!found) {
            t.dead_end = true;
            break;
        }
        if (sk.at(t.p[t.n - 1].x, t.p[t.n - 1].y) > kRidgeLabel) break;
    }
    return t;
}

int angle_between(Point a, Point b) {
    int dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return 0;
    int ax = std::abs(dx), ay = std::abs(dy);
    while (ax > tmpl::kGeometryTableMax || ay > tmpl::kGeometryTableMax) {
        ax >>= 1;
        ay >>= 1;
    }
    int t = tmpl::geometry_tables().angle[ax][ay];
    // The lookup ignores signs, so they are restored here: a table value of 0 with dx < 0 becomes
    // 64, that is 180 degrees.
    if (dx < 0) t = 64 - t;
    if (dy < 0) t = -t;
    return t * 28125 / 10000;  // 1/128 turn = 2.8125 degrees
}

bool ending_direction(const SkeletonView& sk, Point e, int* direction) {
    const Trace t = trace_ridge(sk, e, kEndingTracePoints);
    if (t.dead_end || t.p[t.n - 1] == e) return false;
    // A two-point trace has middle index 0, the start itself, so first is 0 and last alone
    // decides.
    const int first = angle_between(e, t.p[(t.n - 1) / 2]);
    const int last = angle_between(e, t.p[t.n - 1]);
    if (first == 0) {
        *direction = last;
    } else if (last == 0) {
        *direction = first;
    } else {
        const int half_gap = std::abs(std::abs(first) - std::abs(last)) / 2;
        const bool both_negative = first < 0 && last < 0;
        *direction = both_negative ? first + half_gap : first - half_gap;
    }
    return true;
}

}  // namespace extract
