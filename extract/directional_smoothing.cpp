// Vector code for every instruction set that Highway compiles (foreach_target re-includes this
// file once per target); the plain parts below are compiled once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/directional_smoothing.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef EXTRACT_DIRECTIONAL_SMOOTHING_ONCE
#define EXTRACT_DIRECTIONAL_SMOOTHING_ONCE
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "extract/directional_smoothing.h"
#include "extract/line_kernels.h"
#include "extract/orientation_tables.h"

namespace extract {
namespace smoothing_detail {

constexpr int kReach = 4;                    // kernel taps reach four pixels
constexpr int kWindowRows = 2 * kReach + 1;  // rows y - 4 .. y + 4
constexpr int kBoxDivisor = 9;
// Kernel index of a pixel without orientation: the plain 3 x 3 mean, after the 120 line kernels.
constexpr int kBoxKernel = kOrientationSteps;
constexpr int kRowKernels = kOrientationSteps + 1;

// A kernel as offsets into the row window: the centre weight, the tap pairs (p[offset] and
// p[-offset] share a weight) and the divisor. The box mean is one of them, with four unit pairs.
struct RowKernel {
    int centre = 0;
    int taps = 0;
    std::array<int, kMaxLineKernelTaps> weight{};
    std::array<std::ptrdiff_t, kMaxLineKernelTaps> offset{};
    int divisor = 1;
    float reciprocal = 1.0f;  // 1 / divisor, for a quotient estimate that is then made exact
};

inline int orientation_at(const std::uint8_t* orientation_row, int x) {
    const int f = orientation_row[x / 2] & kOrientationMask;
    return f < kOrientationSteps ? f : kNoOrientation;
}

inline std::array<RowKernel, kRowKernels> row_kernels(const LineKernelTable& kernels,
                                                      std::ptrdiff_t stride) {
    std::array<RowKernel, kRowKernels> row{};
    for (int f = 0; f < kOrientationSteps; ++f) {
        const LineKernel& k = kernels[f];
        RowKernel& r = row[f];
        r.centre = k.centre;
        r.taps = k.tap_count;
        for (int i = 0; i < k.tap_count; ++i) {
            r.weight[i] = k.taps[i].weight;
            r.offset[i] = k.taps[i].dy * stride + k.taps[i].dx;
        }
        r.divisor = kLineKernelTotal;
    }
    RowKernel& box = row[kBoxKernel];
    box.centre = 1;
    box.taps = 4;
    const std::ptrdiff_t box_offsets[] = {-stride - 1, -stride, -stride + 1, -1};
    for (int i = 0; i < box.taps; ++i) {
        box.weight[i] = 1;
        box.offset[i] = box_offsets[i];
    }
    box.divisor = kBoxDivisor;
    for (RowKernel& r : row) r.reciprocal = 1.0f / static_cast<float>(r.divisor);
    return row;
}

}  // namespace smoothing_detail
}  // namespace extract
#endif  // EXTRACT_DIRECTIONAL_SMOOTHING_ONCE

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using namespace smoothing_detail;

// Interior pixels [x_begin, x_end) of one row, centre_row pointing at the row in the window:
// out[x] = kernel[kernel_of[x]] applied at x. A group of lanes often shares one kernel, and a
// kernel works on consecutive pixels with plain vector loads, so each distinct kernel of a
// group is applied to the whole group and its lanes picked out.
// flat[x] says that the 9 x 9 pixels round x are all equal: every kernel gives that value back
// exactly, so a group of such pixels is copied.
void SmoothInteriorRow(const std::uint8_t* centre_row, const std::uint8_t* kernel_of,
                       const std::uint8_t* flat, const RowKernel* kernels, int x_begin, int x_end,
                       std::uint8_t* out) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));

    // The weighted sum over one kernel.
    const auto weighted_sum = [&](const RowKernel& k, const std::uint8_t* p) {
        auto sum = hn::Mul(hn::Set(d, k.centre), hn::PromoteTo(d, hn::LoadU(d8, p)));
        for (int t = 0; t < k.taps; ++t) {
            const auto pair = hn::Add(hn::PromoteTo(d, hn::LoadU(d8, p + k.offset[t])),
                                      hn::PromoteTo(d, hn::LoadU(d8, p - k.offset[t])));
            sum = hn::Add(sum, hn::Mul(hn::Set(d, k.weight[t]), pair));
        }
        return sum;
    };
    // Every line kernel has one total and the box mean another.
    const RowKernel& line = kernels[0];
    const RowKernel& box = kernels[kBoxKernel];

    int x = x_begin;
    for (; x + lanes <= x_end; x += lanes) {
        const std::uint8_t* p = centre_row + x;
        if (hn::AllTrue(d8, hn::Ne(hn::LoadU(d8, flat + x), hn::Zero(d8)))) {
            hn::StoreU(hn::LoadU(d8, p), d8, out + x);
            continue;
        }
        const std::uint8_t* f = kernel_of + x;
        const auto which = hn::PromoteTo(d, hn::LoadU(d8, f));
        auto sum = weighted_sum(kernels[f[0]], p);
        // Lanes not yet given their kernel's sum; the first lane's kernel is done.
        std::uint64_t pending = 0;
        for (int j = 1; j < lanes; ++j) pending |= std::uint64_t{f[j] != f[0]} << j;
        while (pending != 0) {
            const int j = static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero64(pending));
            const int k = f[j];
            sum = hn::IfThenElse(hn::Eq(which, hn::Set(d, k)), weighted_sum(kernels[k], p), sum);
            for (int i = j; i < lanes; ++i) {
                if (f[i] == k) pending &= ~(std::uint64_t{1} << i);
            }
        }
        // The sum divided by its kernel's total, truncated: sums are at most 255 * 71407, so
        // the float estimate is off by at most one and one correction makes it exact.
        const auto boxed = hn::Eq(which, hn::Set(d, kBoxKernel));
        const auto divisor =
            hn::IfThenElse(boxed, hn::Set(d, box.divisor), hn::Set(d, line.divisor));
        const auto reciprocal = hn::IfThenElse(
            hn::RebindMask(df, boxed), hn::Set(df, box.reciprocal), hn::Set(df, line.reciprocal));
        auto q = hn::ConvertTo(d, hn::Mul(hn::ConvertTo(df, sum), reciprocal));
        const auto r = hn::Sub(sum, hn::Mul(q, divisor));
        q = hn::Add(q,
                    hn::IfThenElseZero(hn::Gt(r, hn::Sub(divisor, hn::Set(d, 1))), hn::Set(d, 1)));
        q = hn::Sub(q, hn::IfThenElseZero(hn::Lt(r, hn::Zero(d)), hn::Set(d, 1)));
        hn::StoreU(hn::DemoteTo(d8, q), d8, out + x);
    }
    for (; x < x_end; ++x) {
        const std::uint8_t* p = centre_row + x;
        const RowKernel& k = kernels[kernel_of[x]];
        int sum = k.centre * p[0];
        for (int t = 0; t < k.taps; ++t) sum += k.weight[t] * (p[k.offset[t]] + p[-k.offset[t]]);
        out[x] = static_cast<std::uint8_t>(sum / k.divisor);
    }
}

// The whole pass, compiled for each instruction set (the plain loops vectorise with it).
void SmoothAlongRidges(MutableByteView padded, ByteView orientation) {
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
    // uniform_value[r]: the one value of row r when all its pixels hold it, else -1.
    std::vector<int> uniform_value(static_cast<std::size_t>(h), -1);
    auto keep_row = [&](int r) {
        const int s = r % kWindowRows;
        std::uint8_t* kept = window.data() + s * stride;
        std::memcpy(kept, padded.row(r), w);
        std::memcpy(window.data() + (s + kWindowRows) * stride, padded.row(r), w);
        std::uint8_t differs = 0;
        for (int i = 0; i < w; ++i) differs |= kept[i] ^ kept[0];
        if (differs == 0) uniform_value[r] = kept[0];
        if (r == 0) return;
        const std::uint8_t* above = window.data() + ((r - 1) % kWindowRows) * stride;
        for (int i = 0; i < w; ++i) {
            const std::uint8_t run = std::min<std::uint8_t>(equal_above[i] + 1, kWindowRows - 1);
            equal_above[i] = kept[i] == above[i] ? run : 0;
        }
    };
    const std::array<RowKernel, kRowKernels> row_kernel = row_kernels(kernels, stride);
    for (int r = 0; r < kReach && r < h; ++r) keep_row(r);

    std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> kernel_of(static_cast<std::size_t>(w));
    int kernel_row = -1;  // the orientation row kernel_of was made from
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

        // Where every pixel that a border pixel's rule reads holds one value, the rule gives
        // that value back exactly: whole rows at the top and bottom, the four columns at either
        // side of an interior row.
        if (!interior_row) {
            const int v = uniform_value[y];
            bool uniform = v >= 0;
            for (int r = std::max(y - kReach, 0); uniform && r <= std::min(y + kReach, h - 1);
                 ++r) {
                uniform = uniform_value[r] == v;
            }
            if (uniform) {
                std::memset(padded.row(y), v, static_cast<std::size_t>(w));
                continue;
            }
            for (int x = 0; x < w; ++x) out[x] = border_pixel(x);
        } else {
            // Where all 9 x 9 pixels around one are equal (the white around a finger) the
            // pixel is copied. Byte masks, so that the compiler can test sixteen columns at a
            // time: same_column[i] says column i of the nine rows holds one value, joins[i] that
            // columns i and i + 1 both do and agree, flat[x] that the eight joins across the
            // 9 x 9 square around x hold.
            const std::uint8_t* r0 = centre_row - kReach * stride;
            // The newest row kept is y + 4, so eight equal steps down span rows y - 4 .. y + 4.
            for (int i = 0; i < w; ++i) same_column[i] = equal_above[i] == kWindowRows - 1;
            for (int i = 0; i + 1 < w; ++i) {
                joins[i] = same_column[i] & same_column[i + 1] & (r0[i] == r0[i + 1]);
            }
            // Columns 0 .. 8, and the last nine: one value each side.
            const auto all_join = [&](int from) {
                std::uint8_t all = 1;
                for (int i = from; i < from + 2 * kReach; ++i) all &= joins[i];
                return all != 0;
            };
            const bool wide = w >= kWindowRows;
            if (wide && all_join(0)) {
                std::memcpy(out.data(), centre_row, kReach);
            } else {
                for (int x = 0; x < std::min(x_begin, w); ++x) out[x] = border_pixel(x);
            }
            if (wide && all_join(w - kWindowRows)) {
                std::memcpy(out.data() + x_end, centre_row + x_end, kReach);
            } else {
                for (int x = std::max(x_end, x_begin); x < w; ++x) out[x] = border_pixel(x);
            }
            for (int i = x_begin; i < x_end; ++i) {
                std::uint8_t all = 1;
                for (int d = -kReach; d < kReach; ++d) all &= joins[i + d];
                flat[i] = all;
            }
            // Two rows share one orientation row, two columns one orientation byte: the kernel
            // is min(code, 120) with the background bit dropped (120..127 mean no orientation),
            // stored for both columns at once.
            if (y / 2 != kernel_row) {
                kernel_row = y / 2;
                for (int u = 0; u < w / 2; ++u) {
                    const auto k = static_cast<std::uint16_t>(
                        std::min<int>(orow[u] & kOrientationMask, kBoxKernel));
                    const auto both = static_cast<std::uint16_t>(k * 0x0101);
                    std::memcpy(kernel_of.data() + 2 * u, &both, sizeof both);
                }
                if (w % 2 != 0) {
                    kernel_of[w - 1] = static_cast<std::uint8_t>(
                        std::min<int>(orow[w / 2] & kOrientationMask, kBoxKernel));
                }
            }
            SmoothInteriorRow(centre_row, kernel_of.data(), flat.data(), row_kernel.data(), x_begin,
                              x_end, out.data());
        }
        std::memcpy(padded.row(y), out.data(), w);
    }
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace extract {

HWY_EXPORT(SmoothAlongRidges);

void smooth_along_ridges(MutableByteView padded, ByteView orientation) {
    HWY_DYNAMIC_DISPATCH(SmoothAlongRidges)(padded, orientation);
}

}  // namespace extract
#endif  // HWY_ONCE
