// Removal steps that look at the direction map around a minutia: pointing into, or lying near, a
// block without a ridge direction.
#include <algorithm>
#include <cmath>

#include "nfiq/false_minutia_removal.h"
#include "nfiq/minutia_math.h"
#include "nfiq/pixel_blocks.h"

namespace nfiq {
namespace {

constexpr double kLookBehind = 4.0;
constexpr int kBlockMargin = 4;
constexpr int kMinValidNeighbours = 7;

// Neighbours off the map are not counted, so a block on the map border has at most 5 and stays
// below kMinValidNeighbours.
int valid_neighbours(const BlockMap& direction, int bx, int by) {
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int x = bx + dx, y = by + dy;
            if (x < 0 || y < 0 || x >= direction.width || y >= direction.height) continue;
            if (direction.at(x, y) != kInvalidDirection) ++count;
        }
    }
    return count;
}

struct Offset {
    int dx, dy;
};

// Checks the three blocks that touch the corner of the block nearest to the minutia; its own block
// is not tested. For a minutia at (18, 21), in block (2, 2), the offsets 2 and 5 select left and
// bottom, hence blocks (2, 3), (1, 3) and (1, 2).
bool near_invalid_block(const Minutia& m, const BlockMap& direction) {
    const int bx = m.x / kBlockSize, by = m.y / kBlockSize;
    const bool left = m.x % kBlockSize < kBlockMargin;
    const bool top = m.y % kBlockSize < kBlockMargin;
    static constexpr Offset kLeftTop[3] = {{-1, 0}, {-1, -1}, {0, -1}};
    static constexpr Offset kRightTop[3] = {{0, -1}, {1, -1}, {1, 0}};
    static constexpr Offset kLeftBottom[3] = {{0, 1}, {-1, 1}, {-1, 0}};
    static constexpr Offset kRightBottom[3] = {{1, 0}, {1, 1}, {0, 1}};
    const Offset* order = top ? (left ? kLeftTop : kRightTop) : (left ? kLeftBottom : kRightBottom);
    for (int i = 0; i < 3; ++i) {
        const int x = bx + order[i].dx, y = by + order[i].dy;
        // Off the map counts as invalid, so a minutia in the outer half of a border block is
        // removed.
        if (x < 0 || y < 0 || x >= direction.width || y >= direction.height) return true;
        // A lone gap is tolerated: a block without a direction counts only if fewer than 7 of its
        // own neighbours have one.
        if (direction.at(x, y) == kInvalidDirection &&
            valid_neighbours(direction, x, y) < kMinValidNeighbours) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Tests the block of one pixel about 4 pixels away, at (x - 4 sin, y + 4 cos) of the direction
// angle. An angle of 0 gives (x, y + 4); 45 degrees gives 2.83 on both axes, rounded to (x - 3, y
// + 3).
void remove_pointing_into_invalid(MinutiaList& list, const BlockMap& direction) {
    std::erase_if(list, [&](const Minutia& m) {
        const double th = direction_radians(m.direction);
        const int mx = quantised_round(std::sin(th) * kLookBehind);
        const int my = quantised_round(std::cos(th) * kLookBehind);
        const int tx = m.x - mx, ty = m.y + my;
        // C division truncates toward zero; the clamp then takes care of pixels off the image.
        const int bx = std::clamp(tx / kBlockSize, 0, direction.width - 1);
        const int by = std::clamp(ty / kBlockSize, 0, direction.height - 1);
        return direction.at(bx, by) == kInvalidDirection;
    });
}

void remove_near_invalid(MinutiaList& list, const BlockMap& direction) {
    std::erase_if(list, [&](const Minutia& m) { return near_invalid_block(m, direction); });
}

}  // namespace nfiq
