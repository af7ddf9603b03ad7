#include "extract/foreground_mask.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "extract/orientation_tables.h"

namespace extract {

namespace {
constexpr int kWellOrientedBelow = 196;
constexpr int kNoForegroundContrast = 255;
}  // namespace

int mark_background(ByteView contrast, MutableByteView orientation, int half_size) {
    const int n = contrast.width;
    const int m = contrast.height;
    const int a = std::max(half_size, 0);
    const int needed = (2 * a + 1) * (2 * a + 1) / 2;  // foreground needs more than this
    // Column counts with a + 1 zero columns on either side, so that the window slides along a
    // row without tests at its ends.
    const int pad = a + 1;
    std::vector<int> padded_column(static_cast<std::size_t>(std::max(n, 0) + 2 * pad), 0);
    int* const column = padded_column.data() + pad;
    auto add_row = [&](int r, int sign) {
        if (r < 0 || r >= m) return;
        const std::uint8_t* row = contrast.row(r);
        for (int x = 0; x < n; ++x) column[x] += sign * (row[x] < kWellOrientedBelow ? 1 : 0);
    };
    for (int r = 0; r <= a; ++r) add_row(r, +1);

    long long foreground_sum = 0;
    long long foreground_count = 0;
    for (int y = 0; y < m; ++y) {
        int count = 0;
        for (int x = 0; x <= a && x < n; ++x) count += column[x];
        const std::uint8_t* crow = contrast.row(y);
        std::uint8_t* orow = orientation.row(y);
        for (int x = 0; x < n; ++x) {
            if (count > needed) {
                foreground_sum += crow[x];
                ++foreground_count;
            } else {
                orow[x] |= kBackgroundBit;
            }
            count += column[x + a + 1] - column[x - a];  // zero columns beyond the ends
        }
        add_row(y - a, -1);
        add_row(y + a + 1, +1);
    }
    if (foreground_count == 0) return kNoForegroundContrast;
    return static_cast<int>(foreground_sum / foreground_count);
}

}  // namespace extract
