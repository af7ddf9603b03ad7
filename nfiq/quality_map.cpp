/*
 * Grades the blocks in one raster pass, reading just the four input maps and no grade already
 * written, so the visiting order has no effect. The maps must share the size of `direction`, which
 * sets the loop bounds.
 */
#include "nfiq/quality_map.h"

namespace nfiq {

BlockMap quality_map(const BlockMap& direction, const BlockMap& low_contrast,
                     const BlockMap& low_flow, const BlockMap& high_curve) {
    const int mw = direction.width;
    const int mh = direction.height;
    auto bad = [&](int x, int y) {
        return low_contrast.at(x, y) != 0 || direction.at(x, y) == kInvalidDirection;
    };
    auto warn = [&](int x, int y) { return low_flow.at(x, y) != 0 || high_curve.at(x, y) != 0; };
    BlockMap out(mw, mh, 0);
    for (int by = 0; by < mh; ++by) {
        for (int bx = 0; bx < mw; ++bx) {
            if (bad(bx, by)) continue;
            // Leaving here for edge blocks also keeps the 5 x 5 window below inside the maps.
            if (bx < kQualityEdge || by < kQualityEdge || bx > mw - 1 - kQualityEdge ||
                by > mh - 1 - kQualityEdge) {
                out.at(bx, by) = 1;
                continue;
            }
            const int base = warn(bx, by) ? 3 : 4;
            bool any_bad = false;
            bool any_warn = false;
            for (int y = by - kQualityEdge; y <= by + kQualityEdge; ++y) {
                for (int x = bx - kQualityEdge; x <= bx + kQualityEdge; ++x) {
                    any_bad = any_bad || bad(x, y);
                    any_warn = any_warn || warn(x, y);
                }
            }
            // The window includes the block itself, so a low-flow block ends at 3 - 1 = 2 among
            // good neighbours and at 3 - 2 = 1 near a 0 block.
            out.at(bx, by) = any_bad ? base - 2 : any_warn ? base - 1 : base;
        }
    }
    return out;
}

}  // namespace nfiq
