/*
 * Determines which way a closed contour runs and overwrites small loops in the binary image.
 * Orientation sums the wrapped changes between successive chain codes; filling works row by row
 * between the contour points found on each row.
 */
#include "nfiq/loops.h"

#include <algorithm>
#include <vector>

namespace nfiq {
namespace {

// Chain code of a move between neighbouring points, counter-clockwise from +x with y up.
int chain_code(int dx, int dy) {
    // Image y grows downwards, so dy = -1 is up: (1, 0) gives 0 and (0, -1) gives 2.
    static constexpr int kCodes[3][3] = {
        // dy = -1, 0, 1 by dx = -1, 0, 1
        {3, 4, 5},
        {2, -1, 6},
        {1, 0, 7},
    };
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return -1;
    return kCodes[dx + 1][dy + 1];
}

}  // namespace

LoopOrientation loop_orientation(const Contour& loop) {
    const std::size_t n = loop.size();
    if (n <= 3) return LoopOrientation::kUndecided;
    std::vector<int> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ContourPoint& a = loop[i];
        const ContourPoint& b = loop[(i + 1) % n];
        codes[i] = chain_code(b.x - a.x, b.y - a.y);
    }
    int turning = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int d = codes[(i + 1) % n] - codes[i];
        // Takes the shorter way round the eight codes. A clockwise square has codes 0, 6, 4, 2:
        // the step from 0 to 6 becomes -2, and the total is -8.
        if (d >= 4) {
            d -= 8;
        } else if (d <= -4) {
            d += 8;
        }
        turning += d;
    }
    if (turning == 0) return LoopOrientation::kUndecided;
    return turning > 0 ? LoopOrientation::kCounterClockwise : LoopOrientation::kClockwise;
}

void fill_loop(BinaryImage& image, const Contour& loop) {
    if (loop.empty()) return;
    // Taken before any pixel is written, since the first point itself gets overwritten.
    const std::uint8_t fill = image.at(loop[0].x, loop[0].y) != 0 ? 0 : 1;
    int top = loop[0].y, bottom = loop[0].y;
    for (const ContourPoint& p : loop) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<int> xs;
    for (int y = top; y <= bottom; ++y) {
        xs.clear();
        for (const ContourPoint& p : loop) {
            if (p.y == y) xs.push_back(p.x);
        }
        if (xs.empty()) return;
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        image.at(xs[0], y) = fill;
        int u = xs[0];
        std::size_t j = 0;
        while (j + 1 < xs.size()) {
            // u is not moved to the end of a run. With points 0, 3 and 6 on an empty row, u = 1
            // fills 1 to 3; then u = 2 is already filled, so u jumps to 6 and sets only that
            // pixel.
            ++u;
            if (image.at(u, y) == fill) {
                ++j;
                u = xs[j];
                image.at(u, y) = fill;
            } else {
                ++j;
                for (int x = u; x <= xs[j]; ++x) image.at(x, y) = fill;
            }
        }
    }
}

}  // namespace nfiq
