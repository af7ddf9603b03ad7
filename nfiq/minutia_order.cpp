/*
 * Sorts the list by one integer key, then thins runs of equal positions.
 */
#include "nfiq/minutia_order.h"

#include <algorithm>

namespace nfiq {

void order_and_remove_duplicates(MinutiaList& list, int width) {
    std::stable_sort(list.begin(), list.end(), [width](const Minutia& a, const Minutia& b) {
        return static_cast<long long>(a.x) * width + a.y <
               static_cast<long long>(b.x) * width + b.y;
    });
    // Walking backwards keeps the indices still to be visited valid after an erase; the later
    // record moves down and meets the next one.
    for (std::size_t i = list.size(); i-- > 1;) {
        if (list[i].x == list[i - 1].x && list[i].y == list[i - 1].y) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
}

}  // namespace nfiq
