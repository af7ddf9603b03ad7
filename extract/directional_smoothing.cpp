#include "extract/directional_smoothing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/line_kernels.h"
#include "extract/orientation_tables.h"

namespace extract {

namespace {

constexpr int kReach = 4;                  // kernel taps reach four pixels
constexpr int kWindowRows = 2 * kReach + 1; // rows y - 4 .. y + 4
constexpr int kBoxDivisor = 9;

int orientation_at(const std::uint8_t* orientation_row, int x) {
    const int f = orientation_row[x / 2] & kOrientationMask;
    return f < kOrientationSteps ? f : kNoOrientation;
}

// A kernel as offsets into the row window, every kernel padded to nine taps (zero weights at
// offset 0) so that the interior loop has a fixed length.
struct FlatKernel {
    int centre = 0;
    std::array<int, kMaxLineKernelTaps> weight{};
    std::array<std::ptrdiff_t, kMaxLineKernelTaps> offset{};
};

}  // namespace

void smooth_along_ridges(MutableByteView padded, ByteView orientation) {
    const int w = padded.width;
    const int h = padded.height;
    if (w <= 0 || h <= 0) return;
    const LineKernelTable& kernels = line_kernels();

    // Unsmoothed copies of the rows around the one being written. Each row is kept twice, in
    // slot s and s + 9, so that rows y - 4 .. y + 4 always stand one after the other and a tap
    // is a fixed offset from the centre pixel.
    const std::ptrdiff_t stride = w;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(2 * kWindowRows) * w);
    // equal_above[i]: how many rows in a row, up to the newest one kept, hold the value of the
    // row above them in column i (at most 8, all a 9-row column needs).
    std::vector<std::uint8_t> equal_above(static_cast<std::size_t>(w), 0);
    auto keep_row = [&](int r) {
        const int s = r % kWindowRows;
        std::uint8_t* kept = window.data() + s * stride;
        std::memcpy(kept, padded.row(r), w);
        std::memcpy(window.data() + (s + kWindowRows) * stride, padded.row(r), w);
        if (r == 0) return;
        const std::uint8_t* above = window.data() + ((r - 1) % kWindowRows) * stride;
        for (int i = 0; i < w; ++i) {
            const std::uint8_t run = std::min<std::uint8_t>(equal_above[i] + 1, kWindowRows - 1);
            equal_above[i] = kept[i] == above[i] ? run : 0;
        }
    };
    std::array<FlatKernel, kOrientationSteps> flat_kernels{};
    for (int f = 0; f < kOrientationSteps; ++f) {
        const LineKernel& k = kernels[f];
        flat_kernels[f].centre = k.centre;
        for (int i = 0; i < k.tap_count; ++i) {
            flat_kernels[f].weight[i] = k.taps[i].weight;
            flat_kernels[f].offset[i] = k.taps[i].dy * stride + k.taps[i].dx;
        }
    }
    for (int r = 0; r < kReach && r < h; ++r) keep_row(r);

    std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> same_column(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> joins(static_cast<std::size_t>(w), 0);
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        if (y + kReach < h) keep_row(y + kReach);
        const std::uint8_t* orow = orientation.row(y / 2);
        // Row y - 4 + j of the image is window row `first + j`; rows outside the image are
        // never read.
        const int first = (y - kReach + kWindowRows) % kWindowRows;
        const std::uint8_t* centre_row = window.data() + (first + kReach) * stride;
        const bool interior_row = y >= kReach && y <= h - 1 - kReach;
        const int x_begin = interior_row ? kReach : w;
        const int x_end = interior_row ? w - kReach : w;  // interior columns [x_begin, x_end)

        auto border_pixel = [&](int x) {
            const int f = orientation_at(orow, x);
            auto pixel = [&](int dx, int dy, int& value) {
                if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) return false;
                value = centre_row[dy * stride + x + dx];
                return true;
            };
            int sum = 0;
            int divisor = 0;
            int v = 0;
            if (f == kNoOrientation) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (pixel(dx, dy, v)) sum += v, ++divisor;
                    }
                }
            } else {
                const LineKernel& k = kernels[f];
                sum = k.centre * centre_row[x];
                divisor = k.centre;
                for (int i = 0; i < k.tap_count; ++i) {
                    const LineKernelTap& t = k.taps[i];
                    if (pixel(t.dx, t.dy, v)) sum += t.weight * v, divisor += t.weight;
                    if (pixel(-t.dx, -t.dy, v)) sum += t.weight * v, divisor += t.weight;
                }
            }
            return static_cast<std::uint8_t>(sum / divisor);
        };

        for (int x = 0; x < std::min(x_begin, w); ++x) out[x] = border_pixel(x);
        // Where all 9 x 9 pixels around one are equal (the white around a finger) every rule
        // gives that value back exactly, so such pixels are copied. Byte masks, so that the
        // compiler can test sixteen columns at a time: same_column[i] says column i of the nine
        // rows holds one value, joins[i] that columns i and i + 1 both do and agree, flat[x]
        // that the eight joins across the 9 x 9 square around x hold.
        if (interior_row) {
            const std::uint8_t* r0 = centre_row - kReach * stride;
            // The newest row kept is y + 4, so eight equal steps down span rows y - 4 .. y + 4.
            for (int i = 0; i < w; ++i) same_column[i] = equal_above[i] == kWindowRows - 1;
            for (int i = 0; i + 1 < w; ++i) {
                joins[i] = same_column[i] & same_column[i + 1] & (r0[i] == r0[i + 1]);
            }
            for (int i = x_begin; i < x_end; ++i) {
                std::uint8_t all = 1;
                for (int d = -kReach; d < kReach; ++d) all &= joins[i + d];
                flat[i] = all;
            }
        }
        int x = x_begin;
        while (x < x_end) {
            if (flat[x]) {
                const void* stop = std::memchr(flat.data() + x, 0, static_cast<std::size_t>(x_end - x));
                const int end = stop ? static_cast<int>(static_cast<const std::uint8_t*>(stop) -
                                                        flat.data())
                                     : x_end;
                std::memcpy(out.data() + x, centre_row + x, static_cast<std::size_t>(end - x));
                x = end;
                continue;
            }
            const std::uint8_t* p = centre_row + x;
            const int f = orientation_at(orow, x);
            if (f == kNoOrientation) {
                const int sum = p[-stride - 1] + p[-stride] + p[-stride + 1] + p[-1] + p[0] +
                                p[1] + p[stride - 1] + p[stride] + p[stride + 1];
                out[x] = static_cast<std::uint8_t>(sum / kBoxDivisor);
            } else {
                // Nine taps always (the missing ones weigh 0 at offset 0): a fixed, unrolled
                // loop without branches that depend on the orientation.
                const FlatKernel& k = flat_kernels[f];
                int sum = k.centre * p[0];
                for (int t = 0; t < kMaxLineKernelTaps; ++t) {
                    sum += k.weight[t] * (p[k.offset[t]] + p[-k.offset[t]]);
                }
                out[x] = static_cast<std::uint8_t>(sum / kLineKernelTotal);
            }
            ++x;
        }
        for (int x = std::max(x_end, x_begin); x < w; ++x) out[x] = border_pixel(x);
        std::memcpy(padded.row(y), out.data(), w);
    }
}

}  // namespace extract
