#include "extract/pixel_orientation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extract/orientation_tables.h"

namespace extract {

namespace {

constexpr int kBrightestContributing = 230;
constexpr int kDiagonalWeightPercent = 85;  // a diagonal step is longer: scale its sums down
constexpr int kWeakStructurePerPixel = 30;  // w <= 30 * b^2 means too little variation
constexpr int kMaxContrast = 255;
constexpr int kInterpolationSteps = 15;  // codes between a candidate and its neighbours

enum Term { kHorizontal, kDiagonal1, kVertical, kDiagonal2, kTerms };

struct Sums {
    int h, d1, v, d2;
};

struct OrientationResult {
    int code;
    int contrast;
};

// Orientation and contrast from the four window sums (diagonals already scaled).
OrientationResult orient(const Sums& s, int window_side) {
    const int w = std::max({s.h, s.d1, s.v, s.d2});
    int best = s.v + s.d1;
    int c = 45;
    int p = s.v, m = s.d1, pp = s.d2, mm = s.h;
    if (s.v + s.d2 < best) {
        best = s.v + s.d2;
        c = 75;
        p = s.d2, m = s.v, pp = s.h, mm = s.d1;
    }
    if (s.h + s.d2 < best) {
        best = s.h + s.d2;
        c = 105;
        p = s.h, m = s.d2, pp = s.d1, mm = s.v;
    }
    if (s.h + s.d1 < best) {
        c = 15;
        p = s.d1, m = s.h, pp = s.v, mm = s.d2;
    }
    const int f = pp + mm + p + m - 4 * w;
    if (f == 0) return {kNoOrientation, kMaxContrast};
    const int d = kInterpolationSteps * (3 * (pp - mm) + p - m) / f;
    int code = c + d;
    if (code == kOrientationSteps) code = 0;

    int lo = p >= m ? m : p;
    int hi = p >= m ? pp : mm;
    const int e = (hi - lo) * (kInterpolationSteps - std::abs(d)) / (2 * kInterpolationSteps);
    lo = e > lo ? 0 : lo - e;
    hi += e;
    int contrast = hi == 0 ? kMaxContrast : std::min(kMaxContrast, kMaxContrast * lo / hi);
    if (w <= kWeakStructurePerPixel * window_side * window_side) contrast = kMaxContrast;
    return {code, contrast};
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

void pixel_orientation(MutableByteView half_image, MutableByteView orientation, int half_size) {
    const int n = half_image.width;
    const int m = half_image.height;
    const int a = std::max(half_size, 0);
    const int side = 2 * a + 1;
    if (n <= 0 || m <= 0) return;

    // Term rows of the window, kept in a ring; column sums of each term over the window rows.
    const int ring_rows = side;
    std::vector<std::uint16_t> ring(static_cast<std::size_t>(ring_rows) * kTerms * n, 0);
    // Column sums of each term, with a + 1 zero columns on either side so that the window can
    // slide along a row without tests at its ends.
    const int pad = a + 1;
    const int column_stride = n + 2 * pad;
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

    std::vector<std::uint8_t> contrast_row(static_cast<std::size_t>(n), 0);
    for (int y = 0; y < m; ++y) {
        const int* ch = column.data() + pad;
        const int* cd1 = ch + column_stride;
        const int* cv = ch + 2 * column_stride;
        const int* cd2 = ch + 3 * column_stride;
        int sh = 0, sd1 = 0, sv = 0, sd2 = 0;
        for (int x = 0; x <= a; ++x) sh += ch[x], sd1 += cd1[x], sv += cv[x], sd2 += cd2[x];
        std::uint8_t* orow = orientation.row(y);
        for (int x = 0; x < n; ++x) {
            // No contributing pixel in the window (the white around a finger): F = 0.
            const OrientationResult r = (sh | sd1 | sv | sd2) == 0
                                            ? OrientationResult{kNoOrientation, kMaxContrast}
                                            : orient({sh, sd1 * kDiagonalWeightPercent / 100, sv,
                                                      sd2 * kDiagonalWeightPercent / 100},
                                                     side);
            orow[x] = static_cast<std::uint8_t>((orow[x] & kBackgroundBit) | r.code);
            contrast_row[x] = static_cast<std::uint8_t>(r.contrast);
            const int in = x + a + 1;  // at most n + a: a zero column beyond n - 1
            const int out = x - a;     // at least -a: a zero column before 0
            sh += ch[in] - ch[out];
            sd1 += cd1[in] - cd1[out];
            sv += cv[in] - cv[out];
            sd2 += cd2[in] - cd2[out];
        }
        std::memcpy(overwritten.data(), half_image.row(y), n);
        overwritten_row = y;
        std::memcpy(half_image.row(y), contrast_row.data(), n);
        // Slide the window down: drop row y - a, take in row y + a + 1 (same ring slot).
        add_row(y - a, -1);
        if (y + a + 1 < m) add_row(y + a + 1, +1);
    }
}

}  // namespace extract
