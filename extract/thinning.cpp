// The list of ridge pixels is made with vector code for every instruction set that Highway
// compiles (foreach_target re-includes this file once per target); the rest is compiled once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/thinning.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Writes the byte offsets (y * stride + x) of the pixels equal to 0 in columns x0 .. x1 - 1 of
// rows y0 .. y1 - 1, in raster order, and returns their count; with `out` null it only counts
// them. `out` has room for one offset more than there are such pixels (the last one of a row's
// tail may be written and not counted).
std::size_t ListRidgePixels(const std::uint8_t* image, std::ptrdiff_t stride, int x0, int x1,
                            int y0, int y1, std::int32_t* out) {
    // A vector of pixels at a time: the ridge pixels as bits, then one store per set bit.
    const hn::ScalableTag<std::uint8_t> d8;
    const int lanes = static_cast<int>(hn::Lanes(d8));
    static_assert(HWY_MAX_BYTES <= 64, "one 64-bit word of mask bits");
    std::size_t count = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = image + y * stride;
        const auto row_start = static_cast<std::int32_t>(y * stride);
        int x = x0;
        if (out == nullptr) {
            for (; x + lanes <= x1; x += lanes) {
                count += hn::CountTrue(d8, hn::Eq(hn::LoadU(d8, row + x), hn::Zero(d8)));
            }
            for (; x < x1; ++x) count += row[x] == 0;
            continue;
        }
        for (; x + lanes <= x1; x += lanes) {
            std::uint8_t mask_bytes[8] = {};
            hn::StoreMaskBits(d8, hn::Eq(hn::LoadU(d8, row + x), hn::Zero(d8)), mask_bytes);
            std::uint64_t bits;
            std::memcpy(&bits, mask_bytes, sizeof bits);
            while (bits != 0) {
                out[count++] = row_start + x +
                               static_cast<std::int32_t>(hwy::Num0BitsBelowLS1Bit_Nonzero64(bits));
                bits &= bits - 1;
            }
        }
        for (; x < x1; ++x) {
            out[count] = row_start + x;
            count += row[x] == 0;
        }
    }
    return count;
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <memory>
#include <span>

#include "extract/thinning.h"

namespace extract {

HWY_EXPORT(ListRidgePixels);

namespace {

constexpr int kRidge = 0;
constexpr int kNotRidge = 200;
constexpr int kMargin = 8;  // the working rectangle leaves the outer 8 pixels alone
// Kept pixels are marked with their iteration n, peeled ones with 200 - n; the two families
// stay apart (and below / above the conversion threshold) only while n stays below 100.
constexpr int kConversionThreshold = 100;
constexpr int kIterationsPerEpoch = kConversionThreshold - 1;

// Standing of a pixel in iteration n: object (ridge, or kept in an earlier iteration), current
// (kept or peeled in this iteration) or outside (background, or peeled earlier).
struct Standing {
    int n;
    int limit;  // 200 - n
    bool object(int v) const { return v < n; }
    bool outside(int v) const { return v > limit; }
};

// Byte offsets of the eight neighbours under the names of the first pass. The second pass is
// the same rule with the neighbourhood turned a quarter turn, so both passes share one body.
struct Neighbours {
    std::ptrdiff_t l, r, u, d, ul, ur, dl, dr;
};

// Examines the listed pixels (the object pixels at the start of the iteration, in raster order)
// that are still object; only object pixels are ever examined, so walking this list is the
// raster pass over the working rectangle without visiting the background and peeled pixels.
//
// Writes the pixels still object after their examination, in order, to `survivors` when given
// (without a branch, as the outcome is not predictable): they are the only pixels the second
// pass of the iteration examines, since each examination changes only its own pixel.
int peel_pass(std::uint8_t* base, std::span<const std::int32_t> objects, const Neighbours& nb,
              Standing st, std::int32_t* survivors = nullptr,
              std::size_t* survivor_count = nullptr) {
    int peeled = 0;
    std::size_t kept_object = 0;
    const auto keep_value = static_cast<std::uint8_t>(st.n);
    const auto peel_value = static_cast<std::uint8_t>(st.limit);
    const auto examine = [&](std::uint8_t* q) {
        if (!st.object(*q)) return;
        auto obj = [&](std::ptrdiff_t off) { return st.object(q[off]); };
        auto out = [&](std::ptrdiff_t off) { return st.outside(q[off]); };
        if (out(nb.l)) {
            const bool keep = !obj(nb.r) ||
                              (!obj(nb.ur) && !obj(nb.u) && !obj(nb.d) && !obj(nb.dr)) ||
                              (!obj(nb.u) && !out(nb.ul)) || (!obj(nb.d) && !out(nb.dl));
            if (keep) {
                *q = keep_value;
            } else {
                *q = peel_value;
                ++peeled;
            }
        } else if (out(nb.r) && obj(nb.l)) {
            const bool has_side = obj(nb.dl) || obj(nb.d) || obj(nb.u) || obj(nb.ul);
            if (has_side && (obj(nb.d) || out(nb.dr)) && (obj(nb.u) || out(nb.ur))) {
                *q = peel_value;
                ++peeled;
            }
        }
    };
    for (const std::int32_t at : objects) {
        std::uint8_t* q = base + at;
        examine(q);
        if (survivors) {
            survivors[kept_object] = at;
            kept_object += st.object(*q);
        }
    }
    if (survivor_count) *survivor_count = kept_object;
    return peeled;
}

// Forgets the iteration numbers before the marks would reach the conversion threshold: at the
// start of an iteration only object (below n) and outside (above 200 - n) pixels exist, and the
// rules look at nothing but the standing, so mapping every mark back to 0 or 200 and counting
// again from 1 changes no decision. Without it a ridge needing 100 or more iterations would
// read the kept marks of iteration 100 on as peeled, and convert peeled pixels into skeleton.
void restart_marks(MutableByteView img) {
    for (int y = 0; y < img.height; ++y) {
        std::uint8_t* p = img.row(y);
        for (int x = 0; x < img.width; ++x) p[x] = p[x] < kConversionThreshold ? kRidge : kNotRidge;
    }
}

bool bit(const std::uint8_t* p) {
    return (*p & 1) != 0;
}

constexpr int kSkipSpan = 8;

// No pixel of p[0 .. 7] has its bit.
bool none_set(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x0101010101010101ULL) == 0;
}

}  // namespace

void clean_skeleton_corners(MutableByteView skeleton, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 1);
    y0 = std::max(y0, 1);
    x1 = std::min(x1, skeleton.width - 2);
    y1 = std::min(y1, skeleton.height - 2);
    const std::ptrdiff_t s = skeleton.stride;
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = skeleton.row(y);
        for (int x = x0; x <= x1; ++x) {
            std::uint8_t* p = row + x;
            // Most of the rectangle is empty: eight pixels without their bit are passed at once
            // (the rule only ever clears bits, so none of them can gain one meanwhile).
            while (x + kSkipSpan - 1 <= x1 && none_set(p)) {
                x += kSkipSpan;
                p += kSkipSpan;
            }
            if (x > x1) break;
            if (!bit(p)) continue;
            const bool l = bit(p - 1), r = bit(p + 1), u = bit(p - s), d = bit(p + s);
            const bool ul = bit(p - s - 1), ur = bit(p - s + 1);
            const bool dl = bit(p + s - 1), dr = bit(p + s + 1);
            const bool corner = (l && u && !dr) || (l && d && !ur) || (r && d && !ul) ||
                                (r && u && !dl) || (l + r + u + d >= 3);
            if (corner) *p = 0;
        }
    }
}

void thin_ridges(MutableByteView img) {
    const std::ptrdiff_t s = img.stride;
    const Neighbours first{-1, 1, -s, s, -s - 1, -s + 1, s - 1, s + 1};
    // A quarter turn clockwise: L -> U, U -> R, R -> D, D -> L, UL -> UR, UR -> DR, DR -> DL,
    // DL -> UL.
    const Neighbours second{-s, s, 1, -1, -s + 1, s + 1, -s - 1, s - 1};

    // The object pixels of the working rectangle, in raster order; peeled ones leave the list
    // after each iteration, kept ones stay (they are object again in the next).
    const int x_end = img.width - kMargin;
    const int y_end = img.height - kMargin;
    // Counted first, so that the list (and the second pass's list) take no more room than
    // they need.
    const std::size_t ridge_pixels =
        HWY_DYNAMIC_DISPATCH(ListRidgePixels)(img.data, s, kMargin, x_end, kMargin, y_end, nullptr);
    const std::unique_ptr<std::int32_t[]> list(new std::int32_t[ridge_pixels + 1]);
    std::span<std::int32_t> objects(
        list.get(), HWY_DYNAMIC_DISPATCH(ListRidgePixels)(img.data, s, kMargin, x_end, kMargin,
                                                          y_end, list.get()));
    const std::unique_ptr<std::int32_t[]> survivors(new std::int32_t[ridge_pixels]);
    int n = 1;
    for (;;) {
        if (n > kIterationsPerEpoch) {
            restart_marks(img);
            n = 1;
        }
        const Standing st{n, kNotRidge - n};
        std::size_t survivor_count = 0;
        int peeled = peel_pass(img.data, objects, first, st, survivors.get(), &survivor_count);
        peeled += peel_pass(img.data, {survivors.get(), survivor_count}, second, st);
        if (peeled == 0) break;
        // Without a branch per pixel: which pixels were peeled is not predictable.
        std::size_t kept = 0;
        for (const std::int32_t at : objects) {
            objects[kept] = at;
            kept += img.data[at] <= n;
        }
        objects = objects.first(kept);
        ++n;
    }

    for (int y = 0; y < img.height; ++y) {
        std::uint8_t* p = img.row(y);
        const int w = img.width;
        for (int x = 0; x < w; ++x) p[x] = static_cast<std::uint8_t>(p[x] < kConversionThreshold);
    }
    clean_skeleton_corners(img, kMargin, kMargin, img.width - kMargin - 1,
                           img.height - kMargin - 1);
}

}  // namespace extract
#endif  // HWY_ONCE
