// The final order of the minutiae (by column, then row) and the removal of exact duplicates.
#pragma once

#include "nfiq/minutia.h"

namespace nfiq {

// Stable sort by x * width + y (width, not height: the order the reference tool writes), then
// of each run of equal positions only the last record stays.
void order_and_remove_duplicates(MinutiaList& list, int width);

}  // namespace nfiq
