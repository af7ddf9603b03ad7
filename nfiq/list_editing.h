// Removal in place for the minutia list: visits the records in order, lets the test change the
// record it looks at (the flank step moves minutiae), and keeps the order of the survivors.
#pragma once

#include <cstddef>

#include "nfiq/minutia.h"

namespace nfiq {

template <class Remove>
void remove_where(MinutiaList& list, Remove&& remove) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (remove(list[i])) continue;
        if (kept != i) list[kept] = list[i];
        ++kept;
    }
    list.resize(kept);
}

}  // namespace nfiq
