/*
 * Marks blocks where the direction field bends sharply or turns around a block that has no
 * direction. Both tests work on the same ring of eight neighbours, with positions outside the map
 * treated as invalid, so border blocks need no separate handling. The map reads only its input and
 * writes a new map, so the order in which blocks are visited does not matter.
 */
#include "nfiq/high_curvature_map.h"

#include <algorithm>
#include <array>

#include "nfiq/numeric.h"

namespace nfiq {
namespace {

// Pairs of dx and dy. Consecutive entries must stay adjacent blocks, because vorticity compares
// each one with the next and the last with the first.
constexpr int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

// Directions of the 8 neighbours, NW first, clockwise; invalid outside the map.
std::array<int, 8> ring_directions(const BlockMap& d, int bx, int by) {
    std::array<int, 8> ring;
    for (int i = 0; i < 8; ++i) {
        const int x = bx + kRing[i][0];
        const int y = by + kRing[i][1];
        ring[i] =
            (x < 0 || y < 0 || x >= d.width || y >= d.height) ? kInvalidDirection : d.at(x, y);
    }
    return ring;
}

}  // namespace

int vorticity(const BlockMap& directions, int bx, int by) {
    const std::array<int, 8> ring = ring_directions(directions, bx, by);
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int d1 = ring[i];
        const int d2 = ring[(i + 1) % 8];
        if (d1 == kInvalidDirection || d2 == kInvalidDirection || d1 == d2) continue;
        int turn = d2 - d1;
        // Differences wrap modulo 16: from 15 to 1 is -14 + 16 = 2 and counts +1, from 1 to 15 is
        // 14 and counts -1. A turn of exactly 8 counts +1.
        if (turn < 0) turn += 16;
        sum += turn > 8 ? -1 : 1;
    }
    return sum;
}

BlockMap high_curvature_map(const BlockMap& directions) {
    BlockMap out(directions.width, directions.height, 0);
    for (int by = 0; by < directions.height; ++by) {
        for (int bx = 0; bx < directions.width; ++bx) {
            const std::array<int, 8> ring = ring_directions(directions, bx, by);
            const int valid = static_cast<int>(std::count_if(
                ring.begin(), ring.end(), [](int d) { return d != kInvalidDirection; }));
            if (valid == 0) continue;
            const int d = directions.at(bx, by);
            if (d == kInvalidDirection) {
                // One invalid neighbour removes two of the eight pairs, and the remaining six can
                // still reach a sum of 5.
                if (valid >= kMinVorticityNeighbours &&
                    vorticity(directions, bx, by) >= kMinVorticity)
                    out.at(bx, by) = 1;
                continue;
            }
            int curvature = 0;
            for (int nb : ring)
                if (nb != kInvalidDirection)
                    curvature = std::max(curvature, direction_distance16(d, nb));
            if (curvature >= kMinCurvature) out.at(bx, by) = 1;
        }
    }
    return out;
}

}  // namespace nfiq
