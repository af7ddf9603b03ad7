// Walking a labelled skeleton: traces along a ridge or a branch, the whole-degree angle from one
// point to another, and digital straight lines. Shared by the repairs of skeleton_labels.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "extract/byte_image.h"

namespace extract {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// The labelled skeleton; pixels of the outermost row and column never count as skeleton, so a
// trace cannot step off the image.
struct SkeletonView {
    MutableByteView view;
    int w, h;
    explicit SkeletonView(MutableByteView v) : view(v), w(v.width), h(v.height) {}
    std::uint8_t& at(int x, int y) const { return view.at(x, y); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool skeleton(int x, int y) const {
        return x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2 && view.at(x, y) != 0;
    }
};

inline constexpr int kMaxTracePoints = 16;

struct Trace {
    Point p[kMaxTracePoints];
    int n = 0;
    bool dead_end = false;  // a step found no next pixel
};

// From `start` (taken whatever its label), each step to the first skeleton neighbour right, up,
// left, down, up-right, up-left, down-left, down-right that is not the point before the current
// one; stops after a pixel labelled above 1, with no next pixel, or at max_points points.
Trace trace_ridge(const SkeletonView& sk, Point start, int max_points);

// A branch from bifurcation b through its neighbour `first`, up to 13 points, stopping after a
// pixel labelled above 1; a step may not land on the point two back or one of its direct
// neighbours (so the branch does not cut back round a corner).
Trace trace_branch(const SkeletonView& sk, Point b, Point first);

// Angle from a to b in whole degrees, -180..180, through the shared angle table (1/128 turn
// steps, truncated); 0 when a == b.
int angle_between(Point a, Point b);

// The direction in which an ending's ridge leaves it: from a 13-point trace, the angles to its
// middle and last points combined. False when the trace runs dead or comes back to the start.
bool ending_direction(const SkeletonView& sk, Point e, int* direction);

// The pixels of the digital straight line from a to b, both ends included, in order.
template <typename Fn>
void for_each_line_point(Point a, Point b, Fn fn) {
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (Point p = a;;) {
        fn(p);
        if (p == b) return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.y += sy;
        }
    }
}

}  // namespace extract
