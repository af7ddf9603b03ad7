/*
 * Composes one-step growing and shrinking passes into a closing; each pass reads one map and
 * returns a new one.
 */
#include "nfiq/low_flow_map.h"

namespace nfiq {
namespace {

// Value of a 4-neighbour of (bx, by), or `outside` beyond the map.
int neighbour(const BlockMap& m, int bx, int by, int outside) {
    if (bx < 0 || by < 0 || bx >= m.width || by >= m.height) return outside;
    return m.at(bx, by);
}

bool any_neighbour_is(const BlockMap& m, int bx, int by, int value, int outside) {
    return neighbour(m, bx, by - 1, outside) == value ||
           neighbour(m, bx, by + 1, outside) == value ||
           neighbour(m, bx - 1, by, outside) == value || neighbour(m, bx + 1, by, outside) == value;
}

}  // namespace

BlockMap dilate_blocks(const BlockMap& in) {
    // Tests read `in` while writes go to `out`; done in place, a newly set block would flag its
    // right and lower neighbours within the same pass.
    BlockMap out = in;
    for (int by = 0; by < in.height; ++by)
        for (int bx = 0; bx < in.width; ++bx)
            if (in.at(bx, by) == 0 && any_neighbour_is(in, bx, by, 1, 0)) out.at(bx, by) = 1;
    return out;
}

BlockMap erode_blocks(const BlockMap& in) {
    BlockMap out = in;
    for (int by = 0; by < in.height; ++by)
        for (int bx = 0; bx < in.width; ++bx)
            if (in.at(bx, by) == 1 && any_neighbour_is(in, bx, by, 0, 1)) out.at(bx, by) = 0;
    return out;
}

BlockMap low_flow_map(const BlockMap& initial_flags) {
    // The innermost call runs first. Away from the border a lone flag grows to 5 and then 13
    // blocks, and shrinks back to 5 and then 1.
    return erode_blocks(erode_blocks(dilate_blocks(dilate_blocks(initial_flags))));
}

}  // namespace nfiq
