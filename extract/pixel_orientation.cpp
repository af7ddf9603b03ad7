// Vector code for every instruction set that Highway compiles (foreach_target re-includes this
// file once per target); the plain parts are compiled once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extract/pixel_orientation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef EXTRACT_PIXEL_ORIENTATION_ONCE
#define EXTRACT_PIXEL_ORIENTATION_ONCE
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extract/orientation_tables.h"
#include "extract/pixel_orientation.h"

namespace extract::orientation_detail {

constexpr int kBrightestContributing = 230;
constexpr int kDiagonalWeightPercent = 85;  // a diagonal step is longer: scale its sums down
constexpr int kWeakStructurePerPixel = 30;  // w <= 30 * b^2 means too little variation
constexpr int kMaxContrast = 255;
constexpr int kInterpolationSteps = 15;  // codes between a candidate and its neighbours

enum Term { kHorizontal, kDiagonal1, kVertical, kDiagonal2, kTerms };

}  // namespace extract::orientation_detail
#endif  // EXTRACT_PIXEL_ORIENTATION_ONCE

HWY_BEFORE_NAMESPACE();
namespace extract::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using namespace orientation_detail;

namespace {

// The per-pixel values of one row between the passes of orient_row, a whole number of
// vectors long.
struct OrientScratch {
    explicit OrientScratch(int length)
        : numerator(length),
          denominator(length),
          base(length),
          strength(length),
          lo(length),
          hi(length),
          step(length),
          structured(length) {}
    std::vector<std::int32_t> numerator, denominator, base, strength, lo, hi, step;
    // At the first pixel of each vector: whether any of its pixels has a window sum.
    std::vector<std::uint8_t> structured;
};

// Orientation code and contrast of `count` pixels (a whole number of full-width vectors) from
// their four window sums, diagonals not yet scaled (scaled in place here); both written as the
// low byte of the rule's integers. The rule is a chain of divisions; worked as one pass per
// division over the row, the pixels of a pass do not wait for each other.
//
// Every quotient truncates towards zero like the integer division it stands for. Window sums
// are at most 13 * 13 * 510, so the scaled diagonals, the interpolation step (|d| <= 60, since
// |3 (pp - mm) + p - m| <= 4 |F|) and the widening need only small quotients of operands below
// 2^31 with divisors below 2^24: a float estimate of those is off by at most one, and one step
// on the exact integer remainder corrects it. The contrast quotient can be large and negative,
// so it is a double quotient, exact for any two 32-bit integers.
void orient_row(const std::int32_t* sum_h, std::int32_t* sum_d1, const std::int32_t* sum_v,
                std::int32_t* sum_d2, int count, int window_side, OrientScratch& s,
                std::uint8_t* code_out, std::uint8_t* contrast_out) {
    const hn::ScalableTag<std::int32_t> dw;
    const hn::Rebind<float, decltype(dw)> df;
    const hn::Rebind<std::uint8_t, decltype(dw)> dw8;
    const int lanes = static_cast<int>(hn::Lanes(dw));
    const auto one = hn::Set(dw, 1);
    const auto low_byte = hn::Set(dw, 0xff);
    const auto small_quotient = [&](auto num, auto den) {
        const auto a = hn::Abs(num);
        const auto b = hn::Abs(den);
        auto q = hn::ConvertTo(dw, hn::Div(hn::ConvertTo(df, a), hn::ConvertTo(df, b)));
        const auto r = hn::Sub(a, hn::Mul(q, b));
        q = hn::Add(q, hn::IfThenElseZero(hn::Gt(r, hn::Sub(b, one)), one));
        q = hn::Sub(q, hn::IfThenElseZero(hn::Lt(r, hn::Zero(dw)), one));
        const auto negative = hn::Lt(hn::Xor(num, den), hn::Zero(dw));
        return hn::IfThenElse(negative, hn::Neg(q), q);
    };
    // A non-negative numerator over a positive constant: the float estimate by the reciprocal,
    // then the same correction.
    const auto constant_quotient = [&](auto num, int den) {
        const auto b = hn::Set(dw, den);
        auto q = hn::ConvertTo(
            dw, hn::Mul(hn::ConvertTo(df, num), hn::Set(df, 1.0f / static_cast<float>(den))));
        const auto r = hn::Sub(num, hn::Mul(q, b));
        q = hn::Add(q, hn::IfThenElseZero(hn::Gt(r, hn::Set(dw, den - 1)), one));
        return hn::Sub(q, hn::IfThenElseZero(hn::Lt(r, hn::Zero(dw)), one));
    };
    const auto scale_diagonal = [&](auto v) {
        return constant_quotient(hn::Mul(v, hn::Set(dw, kDiagonalWeightPercent)), 100);
    };

    // The candidate pair of least variation and the fraction to interpolate by.
    // A vector of pixels without a contributing pixel in any window (the white around a
    // finger) has F = 0 throughout: no orientation, contrast 255, and nothing more to work out.
    for (int x = 0; x < count; x += lanes) {
        const auto h = hn::LoadU(dw, sum_h + x);
        const auto raw_d1 = hn::LoadU(dw, sum_d1 + x);
        const auto v = hn::LoadU(dw, sum_v + x);
        const auto raw_d2 = hn::LoadU(dw, sum_d2 + x);
        const bool structured =
            !hn::AllTrue(dw, hn::Eq(hn::Or(hn::Or(h, raw_d1), hn::Or(v, raw_d2)), hn::Zero(dw)));
        s.structured[x] = structured;
        if (!structured) {
            hn::StoreU(hn::Set(dw8, kNoOrientation), dw8, code_out + x);
            hn::StoreU(hn::Set(dw8, kMaxContrast), dw8, contrast_out + x);
            continue;
        }
        const auto d1 = scale_diagonal(raw_d1);
        const auto d2 = scale_diagonal(raw_d2);
        const auto w = hn::Max(hn::Max(h, d1), hn::Max(v, d2));
        auto best = hn::Add(v, d1);
        auto c = hn::Set(dw, 45);
        auto p = v, m = d1, pp = d2, mm = h;
        // The first pair wins a tie.
        const auto take = [&](auto sum, int code, auto np, auto nm, auto npp, auto nmm) {
            const auto better = hn::Lt(sum, best);
            best = hn::IfThenElse(better, sum, best);
            c = hn::IfThenElse(better, hn::Set(dw, code), c);
            p = hn::IfThenElse(better, np, p);
            m = hn::IfThenElse(better, nm, m);
            pp = hn::IfThenElse(better, npp, pp);
            mm = hn::IfThenElse(better, nmm, mm);
        };
        take(hn::Add(v, d2), 75, d2, v, h, d1);
        take(hn::Add(h, d2), 105, h, d2, d1, v);
        take(hn::Add(h, d1), 15, d1, h, v, d2);
        const auto f = hn::Sub(hn::Add(hn::Add(pp, mm), hn::Add(p, m)), hn::ShiftLeft<2>(w));
        hn::StoreU(hn::Mul(hn::Set(dw, kInterpolationSteps),
                           hn::Add(hn::Mul(hn::Set(dw, 3), hn::Sub(pp, mm)), hn::Sub(p, m))),
                   dw, s.numerator.data() + x);
        hn::StoreU(f, dw, s.denominator.data() + x);
        hn::StoreU(c, dw, s.base.data() + x);
        hn::StoreU(w, dw, s.strength.data() + x);
        const auto p_below = hn::Lt(p, m);
        hn::StoreU(hn::IfThenElse(p_below, p, m), dw, s.lo.data() + x);
        hn::StoreU(hn::IfThenElse(p_below, mm, pp), dw, s.hi.data() + x);
    }
    // The interpolation step and the code.
    for (int x = 0; x < count; x += lanes) {
        if (!s.structured[x]) continue;
        const auto f = hn::LoadU(dw, s.denominator.data() + x);
        const auto none = hn::Eq(f, hn::Zero(dw));
        const auto d =
            small_quotient(hn::LoadU(dw, s.numerator.data() + x), hn::IfThenElse(none, one, f));
        hn::StoreU(d, dw, s.step.data() + x);
        auto code = hn::Add(hn::LoadU(dw, s.base.data() + x), d);
        code = hn::IfThenElseZero(hn::Ne(code, hn::Set(dw, kOrientationSteps)), code);
        code = hn::IfThenElse(none, hn::Set(dw, kNoOrientation), code);
        hn::StoreU(hn::DemoteTo(dw8, hn::And(code, low_byte)), dw8, code_out + x);
    }
    // The spread of the pair, widened by how far the code lies from the candidate.
    for (int x = 0; x < count; x += lanes) {
        if (!s.structured[x]) continue;
        const auto lo = hn::LoadU(dw, s.lo.data() + x);
        const auto hi = hn::LoadU(dw, s.hi.data() + x);
        const auto d = hn::LoadU(dw, s.step.data() + x);
        const auto e = small_quotient(
            hn::Mul(hn::Sub(hi, lo), hn::Sub(hn::Set(dw, kInterpolationSteps), hn::Abs(d))),
            hn::Set(dw, 2 * kInterpolationSteps));
        hn::StoreU(hn::IfThenZeroElse(hn::Gt(e, lo), hn::Sub(lo, e)), dw, s.lo.data() + x);
        hn::StoreU(hn::Add(hi, e), dw, s.hi.data() + x);
    }
    // The contrast. Lo is never negative; while hi is positive the quotient is too, and where
    // it is large the result is 255 anyway, so the float estimate serves. Hi stays at least lo
    // as long as the step |d| stays within 15, as it has on every image tried; a vector with a
    // negative hi would take the rule's integers pixel by pixel.
    const auto max_contrast = hn::Set(dw, kMaxContrast);
    const int weak_limit = kWeakStructurePerPixel * window_side * window_side;
    const auto weak = hn::Set(dw, weak_limit);
    for (int x = 0; x < count; x += lanes) {
        if (!s.structured[x]) continue;
        const auto lo = hn::LoadU(dw, s.lo.data() + x);
        const auto hi = hn::LoadU(dw, s.hi.data() + x);
        if (!hn::AllFalse(dw, hn::Lt(hi, hn::Zero(dw)))) {
            for (int i = x; i < x + lanes; ++i) {
                int contrast = s.hi[i] == 0
                                   ? kMaxContrast
                                   : std::min(kMaxContrast, kMaxContrast * s.lo[i] / s.hi[i]);
                if (s.strength[i] <= weak_limit || s.denominator[i] == 0) contrast = kMaxContrast;
                contrast_out[i] = static_cast<std::uint8_t>(contrast);
            }
            continue;
        }
        const auto hi_zero = hn::Eq(hi, hn::Zero(dw));
        const auto b = hn::IfThenElse(hi_zero, one, hi);
        const auto a = hn::Mul(max_contrast, lo);
        auto q = hn::ConvertTo(dw, hn::Div(hn::ConvertTo(df, a), hn::ConvertTo(df, b)));
        const auto r = hn::Sub(a, hn::Mul(q, b));
        q = hn::Add(q, hn::IfThenElseZero(hn::Gt(r, hn::Sub(b, one)), one));
        q = hn::Sub(q, hn::IfThenElseZero(hn::Lt(r, hn::Zero(dw)), one));
        auto contrast = hn::IfThenElse(hi_zero, max_contrast, hn::Min(max_contrast, q));
        const auto strong = hn::Gt(hn::LoadU(dw, s.strength.data() + x), weak);
        const auto none = hn::Eq(hn::LoadU(dw, s.denominator.data() + x), hn::Zero(dw));
        contrast = hn::IfThenElse(hn::AndNot(none, strong), contrast, max_contrast);
        hn::StoreU(hn::DemoteTo(dw8, hn::And(contrast, low_byte)), dw8, contrast_out + x);
    }
}

// In 16-bit lanes: the widths the vector units take maxima and minima in.
std::int16_t byte_difference(std::int16_t u, std::int16_t v) {
    return static_cast<std::int16_t>(std::max(u, v) - std::min(u, v));
}

// Terms of columns 1 .. width - 2. The rows never overlap (restrict), and the bright pixels are
// masked instead of skipped, so that the loop vectorises.
void compute_inner_terms(const std::uint8_t* __restrict up, const std::uint8_t* __restrict mid,
                         const std::uint8_t* __restrict down, int width,
                         std::uint16_t* __restrict th, std::uint16_t* __restrict td1,
                         std::uint16_t* __restrict tv, std::uint16_t* __restrict td2) {
    for (int x = 1; x <= width - 2; ++x) {
        const std::int16_t p = mid[x];
        const std::int16_t keep = p > kBrightestContributing ? 0 : -1;
        th[x] = static_cast<std::uint16_t>(
            (byte_difference(p, mid[x - 1]) + byte_difference(p, mid[x + 1])) & keep);
        td1[x] = static_cast<std::uint16_t>(
            (byte_difference(p, up[x - 1]) + byte_difference(p, down[x + 1])) & keep);
        tv[x] = static_cast<std::uint16_t>(
            (byte_difference(p, up[x]) + byte_difference(p, down[x])) & keep);
        td2[x] = static_cast<std::uint16_t>(
            (byte_difference(p, up[x + 1]) + byte_difference(p, down[x - 1])) & keep);
    }
}

// The four variation terms of one image row (zero where a pixel does not contribute).
void compute_terms(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                   int width, std::uint16_t* out /* kTerms rows of width */) {
    std::uint16_t* th = out;
    std::uint16_t* td1 = out + width;
    std::uint16_t* tv = out + 2 * width;
    std::uint16_t* td2 = out + 3 * width;
    // The end columns have no terms.
    for (std::uint16_t* t : {th, td1, tv, td2}) {
        t[0] = 0;
        t[width - 1] = 0;
    }
    compute_inner_terms(up, mid, down, width, th, td1, tv, td2);
}

}  // namespace

// The whole stage, compiled for each instruction set (the plain loops vectorise with it).
void PixelOrientation(MutableByteView half_image, MutableByteView orientation, int half_size) {
    const int n = half_image.width;
    const int m = half_image.height;
    const int a = std::max(half_size, 0);
    const int side = 2 * a + 1;
    if (n <= 0 || m <= 0) return;

    // Term rows of the window, kept in a ring; column sums of each term over the window rows.
    const int ring_rows = side;
    std::vector<std::uint16_t> ring(static_cast<std::size_t>(ring_rows) * kTerms * n, 0);
    // Column sums of each term, with a + 1 zero columns on either side so that the window can
    // slide along a row without tests at its ends, and room for the last vector's reads.
    const int lanes = static_cast<int>(hn::Lanes(hn::ScalableTag<std::int32_t>()));
    const int pad = a + 1;
    const int column_stride = n + 2 * pad + lanes;
    std::vector<int> column(static_cast<std::size_t>(kTerms) * column_stride, 0);
    // The original of the row most recently overwritten with contrast: term rows are computed
    // ahead of the output row, so only a window of half-size 0 could still need it.
    std::vector<std::uint8_t> overwritten(static_cast<std::size_t>(n), 0);
    int overwritten_row = -1;
    auto source_row = [&](int r) -> const std::uint8_t* {
        return r == overwritten_row ? overwritten.data() : half_image.row(r);
    };
    auto term_slot = [&](int r) {
        return ring.data() + static_cast<std::size_t>(r % ring_rows) * kTerms * n;
    };
    auto add_row = [&](int r, int sign) {
        if (r < 1 || r > m - 2) return;  // border rows have no terms
        std::uint16_t* t = term_slot(r);
        if (sign > 0) compute_terms(source_row(r - 1), source_row(r), source_row(r + 1), n, t);
        for (int k = 0; k < kTerms; ++k) {
            int* c = column.data() + k * column_stride + pad;
            const std::uint16_t* tk = t + k * n;
            if (sign > 0) {
                for (int i = 0; i < n; ++i) c[i] += tk[i];
            } else {
                for (int i = 0; i < n; ++i) c[i] -= tk[i];
            }
        }
    };
    for (int r = 0; r <= a && r < m; ++r) add_row(r, +1);

    // The window sums of one row, and its codes and contrasts, in whole vectors (the sums past
    // the row stay zero).
    const int row_vectors = (n + lanes - 1) / lanes * lanes;
    std::vector<std::int32_t> window(static_cast<std::size_t>(kTerms) * row_vectors, 0);
    std::int32_t* window_h = window.data();
    std::int32_t* window_d1 = window_h + row_vectors;
    std::int32_t* window_v = window_d1 + row_vectors;
    std::int32_t* window_d2 = window_v + row_vectors;
    std::vector<std::uint8_t> code_row(static_cast<std::size_t>(row_vectors), 0);
    OrientScratch scratch(row_vectors);
    // Running sums of the four terms' columns, one more than a row of window sums reaches.
    const int running_length = row_vectors + side;
    std::vector<std::int32_t> running(static_cast<std::size_t>(kTerms) * running_length, 0);
    std::int32_t* running_h = running.data();
    std::int32_t* running_d1 = running_h + running_length;
    std::int32_t* running_v = running_d1 + running_length;
    std::int32_t* running_d2 = running_v + running_length;
    std::vector<std::uint8_t> contrast_row(static_cast<std::size_t>(row_vectors), 0);
    for (int y = 0; y < m; ++y) {
        const int* ch = column.data() + pad;
        const int* cd1 = ch + column_stride;
        const int* cv = ch + 2 * column_stride;
        const int* cd2 = ch + 3 * column_stride;
        // Each window sum as the difference of two running sums of the columns: running[i] is
        // the sum of the columns before i - a, so the window of x is running[x + 2a + 1] -
        // running[x]; the sums themselves a vector at a time.
        {
            std::int32_t th = 0, td1 = 0, tv = 0, td2 = 0;
            for (int i = 0; i < running_length; ++i) {
                running_h[i] = th;
                running_d1[i] = td1;
                running_v[i] = tv;
                running_d2[i] = td2;
                th += ch[i - a];
                td1 += cd1[i - a];
                tv += cv[i - a];
                td2 += cd2[i - a];
            }
        }
        const hn::ScalableTag<std::int32_t> d;
        for (const auto& [running, sums] :
             {std::pair{running_h, window_h}, std::pair{running_d1, window_d1},
              std::pair{running_v, window_v}, std::pair{running_d2, window_d2}}) {
            for (int x = 0; x < row_vectors; x += lanes) {
                hn::StoreU(hn::Sub(hn::LoadU(d, running + x + side), hn::LoadU(d, running + x)), d,
                           sums + x);
            }
        }
        orient_row(window_h, window_d1, window_v, window_d2, row_vectors, side, scratch,
                   code_row.data(), contrast_row.data());
        std::uint8_t* orow = orientation.row(y);
        for (int x = 0; x < n; ++x) {
            orow[x] = static_cast<std::uint8_t>((orow[x] & kBackgroundBit) | code_row[x]);
        }
        std::memcpy(overwritten.data(), half_image.row(y), n);
        overwritten_row = y;
        std::memcpy(half_image.row(y), contrast_row.data(), n);
        // Slide the window down: drop row y - a, take in row y + a + 1 (same ring slot).
        add_row(y - a, -1);
        if (y + a + 1 < m) add_row(y + a + 1, +1);
    }
}

}  // namespace extract::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace extract {

HWY_EXPORT(PixelOrientation);

void pixel_orientation(MutableByteView half_image, MutableByteView orientation, int half_size) {
    HWY_DYNAMIC_DISPATCH(PixelOrientation)(half_image, orientation, half_size);
}

}  // namespace extract
#endif  // HWY_ONCE
