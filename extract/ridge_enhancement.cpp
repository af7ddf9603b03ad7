// The filter and the vote are compiled for every instruction set that Highway compiles
// (foreach_target re-includes this file once per target): their plain loops over consecutive
// pixels vectorise with the widest vectors the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/ridge_enhancement.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef EXTRACT_RIDGE_ENHANCEMENT_ONCE
#define EXTRACT_RIDGE_ENHANCEMENT_ONCE
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "extract/ridge_enhancement.h"
#include "extract/ridge_kernels.h"

namespace extract::enhancement_detail {
constexpr std::uint8_t kRidge = 0;
constexpr std::uint8_t kNotRidge = 200;
constexpr int kMargin = 8;
}  // namespace extract::enhancement_detail
#endif  // EXTRACT_RIDGE_ENHANCEMENT_ONCE

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
namespace {
using namespace enhancement_detail;
constexpr int kNoOrientationAbove = 120;  // background bit set, or 127 = no orientation
// The filter writes each output row back this many rows behind the row it computes, so that no
// response sees a filtered pixel: the tallest kernel reaches 4 rows up.
constexpr int kWriteBackLag = kMaxKernelRadius;
constexpr int kRowBuffers = kWriteBackLag + 1;
constexpr int kMajoritySum = 909;  // five of nine pixels at 200 reach it, four do not

// A kernel as a list of its non-zero taps, byte offsets for the image's stride; and as a list
// of tap pairs (dx, dx + 1) of one row, the two 16-bit weights packed into 32 bits, for the
// vector units' multiply-and-add of 16-bit pairs.
struct Taps {
    int count = 0;
    std::array<std::ptrdiff_t, kMaxKernelSide * kMaxKernelSide> offset{};
    std::array<int, kMaxKernelSide * kMaxKernelSide> weight{};
    int pair_count = 0;
    std::array<std::ptrdiff_t, kMaxKernelSide * kMaxKernelSide> pair_offset{};
    std::array<std::int32_t, kMaxKernelSide * kMaxKernelSide> pair_weights{};
    int threshold = 0;
};

constexpr int kNoKernel = -1;

namespace hn = hwy::HWY_NAMESPACE;

// The run is worked in whole vectors of pixels, each summed over all taps in a register; the
// few sums past the run are never stored. Their reads go at most kWidestChunk + 1 pixels past
// the run (a vector of outputs, the odd outputs' pixels one further, and the last tap pair's
// unused second pixel): runs end kMargin columns before the right edge and kernels reach
// kMaxKernelRadius columns, so a read past the end of a row lands in the first columns of the
// row below (an image narrower than 2 kMargin + 1 is not filtered), and that row exists since
// the lowest row read lies kMargin - kMaxKernelRadius rows above the bottom.
constexpr int kWidestChunk = 16;
static_assert(kMargin > kMaxKernelRadius, "a row below the lowest one read");
static_assert(kWidestChunk + 1 + kMaxKernelRadius - kMargin < 2 * kMargin + 1,
              "within the row below");

#if HWY_TARGET == HWY_SCALAR
// One pixel at a time, tap by tap.
void filter_run(const std::uint8_t* src, int n, const Taps& t, std::uint8_t* out) {
    for (int x = 0; x < n; ++x) {
        int sum = 0;
        for (int i = 0; i < t.count; ++i) sum += t.weight[i] * src[x + t.offset[i]];
        out[x] = sum < t.threshold ? kRidge : kNotRidge;
    }
}
#else
// Filters the run of pixels src[0 .. n - 1] that share one kernel. A chunk of outputs is summed
// as its even and its odd outputs: the 16-bit pixels x + dx, x + dx + 1 of a row, multiplied by
// a tap pair's weights and added in pairs, give the pair's share of output x.
void filter_run(const std::uint8_t* src, int n, const Taps& t, std::uint8_t* out) {
    static_assert(std::endian::native == std::endian::little, "even output in the low byte");
    const hn::CappedTag<std::int16_t, kWidestChunk> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Repartition<std::int32_t, decltype(d16)> d32;
    const hn::Rebind<std::uint16_t, decltype(d32)> dpair;
    const int chunk = static_cast<int>(hn::Lanes(d16));
    const auto threshold = hn::Set(d32, t.threshold);
    const auto not_ridge = hn::Set(d32, kNotRidge);
    for (int x = 0; x < n; x += chunk) {
        const std::uint8_t* q = src + x;
        auto even = hn::Zero(d32), even_odd_part = hn::Zero(d32);
        auto odd = hn::Zero(d32), odd_odd_part = hn::Zero(d32);
        for (int i = 0; i < t.pair_count; ++i) {
            const std::uint8_t* a = q + t.pair_offset[i];
            const auto weights = hn::BitCast(d16, hn::Set(d32, t.pair_weights[i]));
            even = hn::ReorderWidenMulAccumulate(d32, hn::PromoteTo(d16, hn::LoadU(d8, a)), weights,
                                                 even, even_odd_part);
            odd = hn::ReorderWidenMulAccumulate(d32, hn::PromoteTo(d16, hn::LoadU(d8, a + 1)),
                                                weights, odd, odd_odd_part);
        }
        even = hn::RearrangeToOddPlusEven(even, even_odd_part);
        odd = hn::RearrangeToOddPlusEven(odd, odd_odd_part);
        // Output x + 2i in the low byte of lane i, output x + 2i + 1 in the high byte.
        const auto binary_even = hn::IfThenZeroElse(hn::Lt(even, threshold), not_ridge);
        const auto binary_odd = hn::IfThenZeroElse(hn::Lt(odd, threshold), not_ridge);
        const auto pairs = hn::DemoteTo(dpair, hn::Or(binary_even, hn::ShiftLeft<8>(binary_odd)));
        std::uint16_t chunk_out[kWidestChunk / 2];
        hn::StoreU(pairs, dpair, chunk_out);
        std::memcpy(out + x, chunk_out, static_cast<std::size_t>(std::min(chunk, n - x)));
    }
}
#endif

void filter(MutableByteView img, ByteView orientation, ByteView period_map) {
    const int w = img.width;
    const int h = img.height;
    if (w < 2 * kMargin + 1 || h < 2 * kMargin + 1) return;

    Taps taps[kRidgeBanks][kDirectionClasses];
    for (int b = 0; b < kRidgeBanks; ++b)
        for (int c = 0; c < kDirectionClasses; ++c) {
            const RidgeKernel& k = ridge_kernel(b, c);
            Taps& t = taps[b][c];
            t.threshold = k.threshold;
            for (int dy = -k.radius; dy <= k.radius; ++dy)
                for (int dx = -k.radius; dx <= k.radius; ++dx)
                    if (k.at(dy, dx) != 0) {
                        t.offset[t.count] = static_cast<std::ptrdiff_t>(dy) * img.stride + dx;
                        t.weight[t.count] = static_cast<std::int16_t>(k.at(dy, dx));
                        ++t.count;
                    }
            for (int dy = -k.radius; dy <= k.radius; ++dy)
                for (int dx = -k.radius; dx <= k.radius; dx += 2) {
                    const int first = k.at(dy, dx);
                    const int second = dx + 1 <= k.radius ? k.at(dy, dx + 1) : 0;
                    if (first == 0 && second == 0) continue;
                    t.pair_offset[t.pair_count] = static_cast<std::ptrdiff_t>(dy) * img.stride + dx;
                    t.pair_weights[t.pair_count] = static_cast<std::int32_t>(
                        static_cast<std::uint32_t>(static_cast<std::uint16_t>(first)) |
                        static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16);
                    ++t.pair_count;
                }
        }

    // The kernel of every (bank, orientation byte) and the bank of every period byte, looked
    // up per pixel instead of worked out.
    constexpr int kByteValues = 256;
    std::array<std::array<int, kByteValues>, kRidgeBanks> kernel_for{};
    for (int b = 0; b < kRidgeBanks; ++b)
        for (int o = 0; o < kByteValues; ++o)
            kernel_for[b][o] = o > kNoOrientationAbove
                                   ? kNoKernel
                                   : b * kDirectionClasses + direction_class_of_orientation(o);
    std::array<std::uint8_t, kByteValues> bank_of_period{};
    for (int p = 0; p < kByteValues; ++p)
        bank_of_period[p] = static_cast<std::uint8_t>(ridge_bank_for_period(p));

    // Output rows start at 0, so the columns the filter does not reach end as 0.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kRowBuffers) * w, 0);
    auto out_row = [&](int y) {
        return rows.data() + static_cast<std::size_t>(y % kRowBuffers) * w;
    };
    auto write_back = [&](int y) {
        std::memcpy(img.row(y), out_row(y), static_cast<std::size_t>(w));
        std::fill_n(out_row(y), w, 0);
    };

    const int y_last = h - kMargin - 1;
    const int x_last = w - kMargin - 1;
    static_assert(kMargin % 2 == 0, "runs start on a pixel pair");
    const int u_first = kMargin / 2;
    const int u_last = x_last / 2;
    std::vector<int> kernel_of(static_cast<std::size_t>(u_last) + 1);
    for (int y = kMargin; y <= y_last; ++y) {
        std::uint8_t* out = out_row(y);
        const std::uint8_t* src = img.row(y);
        const std::uint8_t* orient_row = orientation.row(y / 2);
        const std::uint8_t* period_row = period_map.row(y / 8);
        // The kernel can change only where x / 2 does (period blocks are eight pixels wide), so
        // kernels and their runs are found per pixel pair, the last pair cut at x_last.
        for (int u = u_first; u <= u_last; ++u) {
            kernel_of[u] = kernel_for[bank_of_period[period_row[u / 4]]][orient_row[u]];
        }
        for (int u = u_first; u <= u_last;) {
            int end = u + 1;
            while (end <= u_last && kernel_of[end] == kernel_of[u]) ++end;
            const int x = 2 * u;
            const int x_stop = std::min(2 * end, x_last + 1);
            if (kernel_of[u] == kNoKernel) {
                std::fill(out + x, out + x_stop, kNotRidge);
            } else {
                const Taps& t =
                    taps[kernel_of[u] / kDirectionClasses][kernel_of[u] % kDirectionClasses];
                filter_run(src + x, x_stop - x, t, out + x);
            }
            u = end;
        }
        if (y - kWriteBackLag >= kMargin) write_back(y - kWriteBackLag);
    }
    for (int y = std::max(kMargin, y_last - kWriteBackLag + 1); y <= y_last; ++y) write_back(y);
}

// The whole filter, for each instruction set.
void FilterRidges(MutableByteView img, ByteView orientation, ByteView period_map) {
    filter(img, orientation, period_map);
}

}  // namespace

void VoteRidgeMajority(MutableByteView img) {
    const int w = img.width;
    const int h = img.height;
    if (w < 3 || h < 3) return;
    std::vector<std::uint8_t> above(img.row(0), img.row(0) + w);
    std::vector<std::uint8_t> here(img.row(1), img.row(1) + w);
    std::vector<std::uint8_t> below(static_cast<std::size_t>(w));
    std::vector<int> column(static_cast<std::size_t>(w));
    for (int y = 1; y <= h - 2; ++y) {
        std::memcpy(below.data(), img.row(y + 1), static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x) column[x] = above[x] + here[x] + below[x];
        std::uint8_t* out = img.row(y);
        for (int x = 1; x <= w - 2; ++x)
            out[x] = column[x - 1] + column[x] + column[x + 1] < kMajoritySum ? kRidge : kNotRidge;
        out[0] = kNotRidge;
        out[w - 1] = kNotRidge;
        above.swap(here);
        here.swap(below);
    }
    std::fill_n(img.row(0), w, kNotRidge);
    std::fill_n(img.row(h - 1), w, kNotRidge);
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace extract {

HWY_EXPORT(FilterRidges);
HWY_EXPORT(VoteRidgeMajority);
using namespace enhancement_detail;

void vote_ridge_majority(MutableByteView img) {
    HWY_DYNAMIC_DISPATCH(VoteRidgeMajority)(img);
}

namespace {

// Whole rows in the top and bottom frame, the two side strips elsewhere (the strips may overlap
// on a narrow image).
void close_frame(MutableByteView img) {
    const int side = std::min(kMargin, img.width);
    for (int y = 0; y < img.height; ++y) {
        std::uint8_t* p = img.row(y);
        if (y < kMargin || y >= img.height - kMargin) {
            std::fill_n(p, img.width, kNotRidge);
        } else {
            std::fill_n(p, side, kNotRidge);
            std::fill_n(p + img.width - side, side, kNotRidge);
        }
    }
}

}  // namespace

void enhance_and_binarise_ridges(MutableByteView padded, ByteView orientation,
                                 ByteView period_map) {
    HWY_DYNAMIC_DISPATCH(FilterRidges)(padded, orientation, period_map);
    vote_ridge_majority(padded);
    close_frame(padded);
}

}  // namespace extract
#endif  // HWY_ONCE
