#include "extract/thinning.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace extract {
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
int peel_pass(std::uint8_t* base, const std::vector<std::int32_t>& objects, const Neighbours& nb,
              Standing st) {
    int peeled = 0;
    const auto keep_value = static_cast<std::uint8_t>(st.n);
    const auto peel_value = static_cast<std::uint8_t>(st.limit);
    for (const std::int32_t at : objects) {
        std::uint8_t* q = base + at;
        if (!st.object(*q)) continue;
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
    }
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
    std::size_t ridge_pixels = 0;
    for (int y = kMargin; y < y_end; ++y) {
        const std::uint8_t* row = img.row(y);
        for (int x = kMargin; x < x_end; ++x) ridge_pixels += row[x] == kRidge;
    }
    std::vector<std::int32_t> objects(ridge_pixels);
    std::int32_t* next = objects.data();
    for (int y = kMargin; y < y_end; ++y) {
        const std::uint8_t* row = img.row(y);
        for (int x = kMargin; x < x_end; ++x)
            if (row[x] == kRidge) *next++ = y * static_cast<std::int32_t>(s) + x;
    }

    int n = 1;
    for (;;) {
        if (n > kIterationsPerEpoch) {
            restart_marks(img);
            n = 1;
        }
        const Standing st{n, kNotRidge - n};
        int peeled = peel_pass(img.data, objects, first, st);
        peeled += peel_pass(img.data, objects, second, st);
        if (peeled == 0) break;
        std::erase_if(objects, [&](std::int32_t at) { return img.data[at] > n; });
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
