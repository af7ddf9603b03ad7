#include "extract/directional_smoothing.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/line_kernels.h"
#include "extract/orientation_tables.h"

namespace extract {

namespace {

constexpr int kReach = 4;                 // kernel taps reach four pixels
constexpr int kRingRows = 2 * kReach + 1; // rows y - 4 .. y + 4
constexpr int kBoxDivisor = 9;

int orientation_at(ByteView orientation, int x, int y) {
    const int f = orientation.at(x / 2, y / 2) & kOrientationMask;
    return f < kOrientationSteps ? f : kNoOrientation;
}

}  // namespace

void smooth_along_ridges(MutableByteView padded, ByteView orientation) {
    const int w = padded.width;
    const int h = padded.height;
    if (w <= 0 || h <= 0) return;
    const LineKernelTable& kernels = line_kernels();

    // Unsmoothed copies of the rows around the one being written.
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(kRingRows) * w);
    auto slot = [&](int r) { return ring.data() + static_cast<std::size_t>(r % kRingRows) * w; };
    for (int r = 0; r < kReach && r < h; ++r) std::memcpy(slot(r), padded.row(r), w);

    std::array<const std::uint8_t*, kRingRows> rows{};  // rows[kReach + dy], null outside
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        if (y + kReach < h) std::memcpy(slot(y + kReach), padded.row(y + kReach), w);
        for (int dy = -kReach; dy <= kReach; ++dy) {
            const int r = y + dy;
            rows[kReach + dy] = (r >= 0 && r < h) ? slot(r) : nullptr;
        }
        const std::uint8_t* centre_row = rows[kReach];
        const bool interior_row = y >= kReach && y <= h - 1 - kReach;
        for (int x = 0; x < w; ++x) {
            const int f = orientation_at(orientation, x, y);
            const bool interior = interior_row && x >= kReach && x <= w - 1 - kReach;
            if (f == kNoOrientation) {
                int sum = 0;
                int used = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const std::uint8_t* row = rows[kReach + dy];
                    if (!row) continue;
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (x + dx < 0 || x + dx >= w) continue;
                        sum += row[x + dx];
                        ++used;
                    }
                }
                out[x] = static_cast<std::uint8_t>(interior ? sum / kBoxDivisor : sum / used);
                continue;
            }
            const LineKernel& k = kernels[f];
            int sum = k.centre * centre_row[x];
            if (interior) {
                for (int i = 0; i < k.tap_count; ++i) {
                    const LineKernelTap& t = k.taps[i];
                    sum += t.weight * (rows[kReach + t.dy][x + t.dx] + rows[kReach - t.dy][x - t.dx]);
                }
                out[x] = static_cast<std::uint8_t>(sum / kLineKernelTotal);
                continue;
            }
            int weight = k.centre;
            for (int i = 0; i < k.tap_count; ++i) {
                const LineKernelTap& t = k.taps[i];
                for (int side = -1; side <= 1; side += 2) {
                    const int px = x + side * t.dx;
                    const std::uint8_t* row = rows[kReach + side * t.dy];
                    if (!row || px < 0 || px >= w) continue;
                    sum += t.weight * row[px];
                    weight += t.weight;
                }
            }
            out[x] = static_cast<std::uint8_t>(sum / weight);
        }
        std::memcpy(padded.row(y), out.data(), w);
    }
}

}  // namespace extract
