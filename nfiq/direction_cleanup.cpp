/*
 * Turns a raw direction map into the final one by testing blocks against their neighbours. One
 * neighbour average serves two steps: removal asks whether a block agrees with it, smoothing
 * writes it into the block. Both edit the map in place, so later blocks see earlier changes and
 * the spiral and raster visiting orders are part of the result.
 */
#include "nfiq/direction_cleanup.h"

#include <algorithm>
#include <cmath>

#include "nfiq/direction_interpolation.h"
#include "nfiq/fixed_tables.h"
#include "nfiq/numeric.h"

namespace nfiq {

// The mean of the neighbours' unit vectors gives both answers: its angle is the direction, its
// squared length (0 to 1) the strength. Directions 0 and 8 point opposite ways once doubled, so
// their mean has length 0 and no direction results.
NeighbourAverage neighbour_average(const BlockMap& directions, int bx, int by) {
    // NW, N, NE, E, SE, S, SW, W: the order of the sums matters for the last bits.
    constexpr int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                 {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
    const FixedTables& t = fixed_tables();
    double c = 0.0;
    double s = 0.0;
    NeighbourAverage out;
    for (const auto& d : kRing) {
        const int x = bx + d[0];
        const int y = by + d[1];
        if (x < 0 || y < 0 || x >= directions.width || y >= directions.height) continue;
        const int dir = directions.at(x, y);
        if (dir == kInvalidDirection) continue;
        c += t.unit_cos[dir];
        s += t.unit_sin[dir];
        ++out.valid_neighbours;
    }
    if (out.valid_neighbours == 0) return out;
    c /= out.valid_neighbours;
    s /= out.valid_neighbours;
    const double strength = quantise(c * c + s * s);
    if (strength < kMinStrength) return out;
    out.strength = strength;
    // atan2 may be negative; the shift and fmod bring the angle into one positive turn. Rounding
    // can still lift an angle just below 2 pi to kDirections, which the modulo folds back to 0.
    const double angle = std::fmod(std::atan2(s, c) + 2.0 * kPi, 2.0 * kPi);
    out.direction = quantised_round(angle / (2.0 * kPi / kDirections)) % kDirections;
    return out;
}

std::vector<std::pair<int, int>> spiral_order(int mw, int mh) {
    std::vector<std::pair<int, int>> order;
    if (mw <= 0 || mh <= 0) return order;
    const int cx = mw / 2;
    const int cy = mh / 2;
    order.emplace_back(cx, cy);
    // Runs while at least one side of the square is inside the map, since the sides leave it at
    // different radii. In a 4 x 3 map, centre (2, 1), only the left column remains at r = 2.
    for (int r = 1; cx - r >= 0 || cx + r < mw || cy - r >= 0 || cy + r < mh; ++r) {
        const int left = cx - r, right = cx + r, top = cy - r, bottom = cy + r;
        if (top >= 0)
            for (int x = std::max(left, 0); x <= std::min(right - 1, mw - 1); ++x)
                order.emplace_back(x, top);
        if (right < mw)
            for (int y = std::max(top, 0); y <= std::min(bottom - 1, mh - 1); ++y)
                order.emplace_back(right, y);
        // Going on to left - 1 passes the corner: at r = 1 in a 4 x 3 map this adds (0, 2), which
        // r = 2 visits again.
        if (bottom < mh)
            for (int x = std::min(right, mw - 1); x >= std::max(left - 1, 0); --x)
                order.emplace_back(x, bottom);
        if (left >= 0)
            for (int y = std::min(bottom, mh - 1); y >= std::max(top - 1, 0); --y)
                order.emplace_back(left, y);
    }
    return order;
}

void remove_inconsistent_directions(BlockMap& directions) {
    const std::vector<std::pair<int, int>> order =
        spiral_order(directions.width, directions.height);
    bool changed = true;
    // Terminates because a pass only turns valid blocks invalid, never back.
    while (changed) {
        changed = false;
        for (const auto& [bx, by] : order) {
            const int d = directions.at(bx, by);
            if (d == kInvalidDirection) continue;
            const NeighbourAverage avg = neighbour_average(directions, bx, by);
            // With enough neighbours but a weak average the block stays, as there is no direction
            // to compare it with.
            if (avg.valid_neighbours < kMinKeepNeighbours ||
                (avg.strength >= kMinStrength &&
                 direction_distance16(avg.direction, d) > kMaxDirectionDistance)) {
                directions.at(bx, by) = kInvalidDirection;
                changed = true;
            }
        }
    }
}

void smooth_directions(BlockMap& directions, const BlockMap& low_contrast) {
    for (int by = 0; by < directions.height; ++by) {
        for (int bx = 0; bx < directions.width; ++bx) {
            if (low_contrast.at(bx, by) != 0) continue;
            const NeighbourAverage avg = neighbour_average(directions, bx, by);
            if (avg.strength < kMinStrength) continue;
            const int needed = directions.at(bx, by) != kInvalidDirection ? kMinKeepNeighbours
                                                                          : kMinFillNeighbours;
            if (avg.valid_neighbours >= needed) directions.at(bx, by) = avg.direction;
        }
    }
}

void invalidate_outer_ring(BlockMap& directions) {
    for (int bx = 0; bx < directions.width; ++bx) {
        directions.at(bx, 0) = kInvalidDirection;
        directions.at(bx, directions.height - 1) = kInvalidDirection;
    }
    for (int by = 0; by < directions.height; ++by) {
        directions.at(0, by) = kInvalidDirection;
        directions.at(directions.width - 1, by) = kInvalidDirection;
    }
}

// The ring is cleared last so that edge directions still count as neighbours in the earlier steps.
// The work is done on a copy, leaving the initial map unchanged.
BlockMap clean_directions(const BlockMap& initial, const BlockMap& low_contrast) {
    BlockMap d = initial;
    remove_inconsistent_directions(d);
    smooth_directions(d, low_contrast);
    interpolate_directions(d, low_contrast);
    remove_inconsistent_directions(d);
    smooth_directions(d, low_contrast);
    invalidate_outer_ring(d);
    return d;
}

}  // namespace nfiq
