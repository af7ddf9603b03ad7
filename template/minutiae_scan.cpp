#include "template/minutiae_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "template/geometry_tables.h"

namespace tmpl {

namespace {

constexpr int kHalfTurn = 64;
constexpr int kTurnMask = 127;

// East, north-east, north, north-west, west, south-west, south, south-east (y downwards).
// Every walk over neighbours uses this order; ties in the directions depend on it.
constexpr int kNeighbourDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kNeighbourDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// A trace stops after this many points (the start points included) ...
constexpr int kMaxTracePoints = 14;
// ... and one that leaves the image counts only when it got this far.
constexpr int kMinPointsAtImageEdge = 5;

// The scan stays this far from every side of the padded image.
constexpr int kScanBorder = 9;
// Half-size of the window that must not touch a background block.
constexpr int kBackgroundReach = 7;
// Direction classes (of 8 over a half turn) this far apart cross the ridge flow by 67.5 degrees
// or more.
constexpr int kFlowClassStep = 8;
constexpr int kMinCrossingClassGap = 3;
constexpr int kMaxCrossingClassGap = 5;

// Crowding windows against the minutiae accepted so far.
constexpr int kCrowdReach = 20;
constexpr int kNearDx = 8, kNearDy = 5;
constexpr int kTightReach = 10;
constexpr int kMaxTight = 1;
constexpr int kMaxClose = 2;

struct Point {
    int x = 0;
    int y = 0;
};

void mark(LabelledSkeleton s, Point p) { s.at(p.x, p.y) |= kVisitedMark; }
void unmark(LabelledSkeleton s, Point p) {
    s.at(p.x, p.y) = static_cast<std::uint8_t>(s.at(p.x, p.y) & kLabelBits);
}

// Follows the ridge from the last of the path's points (the others are already marked) and
// returns its last point, or nothing when the trace fails. The points it adds are marked while
// it runs and unmarked before it returns.
std::optional<Point> trace_ridge(LabelledSkeleton s, std::array<Point, kMaxTracePoints>& path,
                                 int start_points) {
    int length = start_points;
    bool succeeded = false;
    for (;;) {
        const Point current = path[length - 1];
        bool left_image = false;
        bool found = false;
        Point next;
        for (int n = 0; n < 8; ++n) {
            const int nx = current.x + kNeighbourDx[n];
            const int ny = current.y + kNeighbourDy[n];
            if (!s.contains(nx, ny)) {
                left_image = true;
                break;
            }
            const std::uint8_t v = s.at(nx, ny);
            if (v == 0 || (v & kVisitedMark)) continue;
            next = {nx, ny};
            found = true;
            break;
        }
        if (left_image) {
            succeeded = length >= kMinPointsAtImageEdge;
            break;
        }
        if (!found) break;
        mark(s, next);
        path[length++] = next;
        if (length >= kMaxTracePoints || (s.at(next.x, next.y) & kLabelBits) != kLabelContinuation) {
            succeeded = true;
            break;
        }
    }
    for (int i = start_points; i < length; ++i) unmark(s, path[i]);
    if (!succeeded) return std::nullopt;
    return path[length - 1];
}

int circular_difference(int a, int b) {
    const int d = std::abs(a - b);
    return d > kHalfTurn ? 2 * kHalfTurn - d : d;
}

// Gapped insertion sort (gaps n/2, n/4, ..., 1). An element moves in front of another only
// when `before` says so strictly; the tie order of the stored minutiae follows from exactly
// this sort, so it is not interchangeable with std::sort.
template <typename Before>
void shell_sort(FoundMinutiae& list, int n, Before before) {
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            const FoundMinutia item = list.items[i];
            const std::int32_t key = list.squared_distance[i];
            int j = i;
            while (j >= gap && before(item, key, list.items[j - gap], list.squared_distance[j - gap])) {
                list.items[j] = list.items[j - gap];
                list.squared_distance[j] = list.squared_distance[j - gap];
                j -= gap;
            }
            list.items[j] = item;
            list.squared_distance[j] = key;
        }
    }
}

int block_class(ClassedBlockMap blocks, int bx, int by) {
    if (bx < 0 || by < 0 || bx >= blocks.blocks_across || by >= blocks.blocks_down)
        return kBackgroundClass;  // a map that does not cover the pixel tells us nothing
    return blocks.classes[static_cast<long>(by) * blocks.blocks_across + bx];
}

bool touches_background(LabelledSkeleton s, ClassedBlockMap blocks, int x, int y) {
    const int bx0 = std::max(0, x - kBackgroundReach) / kBlockSize;
    const int bx1 = std::min(s.width - 1, x + kBackgroundReach) / kBlockSize;
    const int by0 = std::max(0, y - kBackgroundReach) / kBlockSize;
    const int by1 = std::min(s.height - 1, y + kBackgroundReach) / kBlockSize;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            if (block_class(blocks, bx, by) >= kBackgroundClass) return true;
    return false;
}

bool crosses_flow(int direction, int block_class_value) {
    int folded = direction > kHalfTurn ? direction - kHalfTurn : direction;
    if (folded == kHalfTurn) folded = 0;
    const int gap = std::abs(block_class_value - folded / kFlowClassStep);
    return gap >= kMinCrossingClassGap && gap <= kMaxCrossingClassGap;
}

// Whether any of the eight bytes at p is 3 or 5 (a byte equal to b leaves a zero byte in
// v ^ b...b, which the borrow trick finds).
bool holds_minutia_label(const std::uint8_t* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if (v == 0) return false;  // the common case: no skeleton at all
    const auto has_zero_byte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    return has_zero_byte(v ^ (kOnes * kLabelEnding)) || has_zero_byte(v ^ (kOnes * kLabelBifurcation));
}

bool crowded(const FoundMinutiae& list, int x, int y) {
    int near = 0, close = 0, tight = 0;
    for (int i = 0; i < list.count; ++i) {
        const int dx = std::abs(list.items[i].x - x);
        if (dx >= kCrowdReach) continue;
        const int dy = std::abs(list.items[i].y - y);
        if (dx < kNearDx && dy < kNearDy) ++near;
        if (dy < kCrowdReach) ++close;
        if (dx < kTightReach && dy < kTightReach) ++tight;
    }
    return near > 0 || tight > kMaxTight || close > kMaxClose;
}

}  // namespace

std::optional<int> ridge_ending_direction(LabelledSkeleton s, int x, int y) {
    std::array<Point, kMaxTracePoints> path{};
    path[0] = {x, y};
    mark(s, path[0]);
    const std::optional<Point> last = trace_ridge(s, path, 1);
    unmark(s, path[0]);
    if (!last) return std::nullopt;
    // Measured from the trace's end back to the ending and turned half round, so that it
    // points from the ending along its ridge.
    return (vector_direction(x - last->x, y - last->y) + kHalfTurn) & kTurnMask;
}

int bisect_closest_branches(int a, int b, int d) {
    const int c = circular_difference(a, b);
    const int e = circular_difference(b, d);
    const int f = circular_difference(a, d);
    int g = a, h = b;
    if (e <= c && e <= f) g = b, h = d;
    if (f <= c && f <= e) g = d, h = a;  // the later test wins ties
    const int spread = std::abs(g - h);
    if (spread < kHalfTurn) return (g + h) >> 1;
    return ((2 * kHalfTurn - spread) / 2 + (g >= kHalfTurn ? g : h)) & kTurnMask;
}

std::optional<int> bifurcation_direction(LabelledSkeleton s, int x, int y) {
    constexpr int kBranches = 3;
    const Point centre{x, y};
    mark(s, centre);
    std::array<Point, kBranches> starts{};
    // A start may already carry bit 7 in a damaged skeleton; its byte is put back as it was.
    std::array<std::uint8_t, kBranches> start_bytes{};
    int found = 0;
    for (int n = 0; n < 8 && found < kBranches; ++n) {
        const Point p{x + kNeighbourDx[n], y + kNeighbourDy[n]};
        if (!s.contains(p.x, p.y) || s.at(p.x, p.y) == 0) continue;
        start_bytes[found] = s.at(p.x, p.y);
        mark(s, p);
        starts[found++] = p;
    }
    std::array<int, kBranches> branch{};
    bool measured = found == kBranches;
    for (int i = 0; measured && i < kBranches; ++i) {
        std::array<Point, kMaxTracePoints> path{};
        path[0] = centre;
        path[1] = starts[i];
        const std::optional<Point> last = trace_ridge(s, path, 2);
        if (!last) {
            measured = false;
            break;
        }
        branch[i] = vector_direction(last->x - x, last->y - y);
    }
    for (int i = found - 1; i >= 0; --i) s.at(starts[i].x, starts[i].y) = start_bytes[i];
    unmark(s, centre);
    if (!measured) return std::nullopt;
    return bisect_closest_branches(branch[0], branch[1], branch[2]);
}

void find_minutiae(LabelledSkeleton s, ClassedBlockMap blocks, ImagePlacement placement,
                   FoundMinutiae& out) {
    const int origin_x = placement.margin_x + placement.image_width / 2;
    const int origin_y = placement.margin_y + placement.image_height / 2;
    const int last_col = s.width - 1 - kScanBorder;
    for (int row = kScanBorder; row <= s.height - 1 - kScanBorder; ++row) {
        const std::uint8_t* pixels = &s.at(0, row);
        for (int col = kScanBorder; col <= last_col; ++col) {
            // Most of a skeleton is empty or ridge: skip eight pixels at a time when none of
            // them is an ending or a bifurcation.
            if (col + 8 <= last_col + 1 && !holds_minutia_label(pixels + col)) {
                col += 7;
                continue;
            }
            const std::uint8_t label = pixels[col];
            if (label != kLabelEnding && label != kLabelBifurcation) continue;
            if (touches_background(s, blocks, col, row)) continue;
            if (out.count >= kMaxFoundMinutiae) continue;
            const std::optional<int> direction = label == kLabelEnding
                                                     ? ridge_ending_direction(s, col, row)
                                                     : bifurcation_direction(s, col, row);
            if (!direction) continue;
            const int x = col - origin_x;
            const int y = row - origin_y;
            if (crosses_flow(*direction, block_class(blocks, col / kBlockSize, row / kBlockSize)))
                continue;
            if (crowded(out, x, y)) continue;
            out.items[out.count] = {x, y, *direction, label == kLabelEnding ? 1 : 0};
            out.squared_distance[out.count] = x * x + y * y;
            ++out.count;
        }
    }
}

int select_minutiae(FoundMinutiae& list, int max_kept) {
    shell_sort(list, list.count,
               [](const FoundMinutia&, std::int32_t a, const FoundMinutia&, std::int32_t b) {
                   return a < b;
               });
    const int kept = std::clamp(max_kept, 0, list.count);
    shell_sort(list, kept, [](const FoundMinutia& a, std::int32_t, const FoundMinutia& b, std::int32_t) {
        return a.x > b.x;
    });
    list.count = kept;
    return kept;
}

}  // namespace tmpl
