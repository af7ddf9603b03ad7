// How the table is made.
//
// Counting: a pixel's weight is the number of the 101 x 101 sub-pixel cell centres of that pixel
// that fall inside the 7 x 1 rectangle (|along| <= 3.5, |across| <= 0.5 pixel). This reproduces
// the tap counts of every orientation, but its totals miss 71407 by a few units (for example
// +8 at f = 1, -2 at f = 15, +22 at f = 30).
//
// Total: the centre weight takes up the whole difference, centre = 71407 - 2 * (sum of the
// taps). The taps stay the plain counts, the kernel stays point-symmetric (a tap pair moves the
// total by an even amount, which could not absorb an odd difference), and the centre is by far
// the largest weight, so a change of a few units there is the smallest relative change.
//
// Kept as given: the established rows f = 0, 1, 15 and 30, whose weights differ from the count
// by a few units, and through the symmetries their images 59, 61, 119 (from 1), 45, 75, 105
// (from 15), 60 (from 0) and 90 (from 30).
//
// Symmetry: only f = 0..30 are made directly; f = 31..60 are the kernels of 60 - f with dx and
// dy exchanged, f = 61..119 the kernels of 120 - f mirrored left to right. This makes the two
// symmetries exact, independent of rounding in the count.
#include "extract/line_kernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace extract {

namespace {

constexpr int kGrid = 101;           // sub-pixel cell centres per pixel side
constexpr int kReach = 4;            // taps lie within 4 pixels
constexpr double kHalfLength = 3.5;  // the rectangle is 7 pixels long ...
constexpr double kHalfWidth = 0.5;   // ... and 1 pixel wide
constexpr int kQuarterTurn = 60;
constexpr int kHalfTurn = 120;

LineKernel make(int centre, std::initializer_list<LineKernelTap> taps) {
    LineKernel k;
    k.centre = centre;
    for (const LineKernelTap& t : taps) k.taps[k.tap_count++] = t;
    return k;
}

// The established rows, exactly as they have always been.
const LineKernel kGivenRow0 = make(10201, {{0, -3, 10201}, {0, -2, 10201}, {0, -1, 10201}});
const LineKernel kGivenRow1 =
    make(10139, {{-1, -3, 794}, {-1, -2, 533}, {-1, -1, 270}, {-1, 0, 32}, {0, -4, 27},
                 {0, -3, 9373}, {0, -2, 9671}, {0, -1, 9934}});
const LineKernel kGivenRow15 =
    make(9523, {{-2, -3, 1237}, {-2, -2, 72}, {-1, -3, 6862}, {-1, -2, 8800}, {-1, -1, 4645},
                {-1, 0, 759}, {0, -2, 2171}, {0, -1, 6396}});
const LineKernel kGivenRow30 =
    make(9343, {{-3, -2, 1081}, {-2, -3, 1081}, {-2, -2, 9327}, {-2, -1, 2550}, {-1, -2, 2550},
                {-1, -1, 9343}, {-1, 0, 2550}, {0, -1, 2550}});

// Brings every tap to its canonical half (dy < 0, or dy == 0 and dx < 0) and orders them.
void normalise(LineKernel& k) {
    for (int i = 0; i < k.tap_count; ++i) {
        LineKernelTap& t = k.taps[i];
        if (t.dy > 0 || (t.dy == 0 && t.dx > 0)) t.dy = -t.dy, t.dx = -t.dx;
    }
    std::sort(k.taps.begin(), k.taps.begin() + k.tap_count,
              [](const LineKernelTap& a, const LineKernelTap& b) {
                  return a.dy != b.dy ? a.dy < b.dy : a.dx < b.dx;
              });
}

LineKernel transposed(LineKernel k) {
    for (int i = 0; i < k.tap_count; ++i) std::swap(k.taps[i].dx, k.taps[i].dy);
    normalise(k);
    return k;
}

LineKernel mirrored(LineKernel k) {
    for (int i = 0; i < k.tap_count; ++i) k.taps[i].dx = -k.taps[i].dx;
    normalise(k);
    return k;
}

// Cell centres of pixel (dx, dy) inside the rectangle, for 0 <= theta <= 45 degrees (c > 0,
// s >= 0). Along one row of cell centres the inside points form one run (the rectangle is
// convex): the run's ends come from the two pairs of edges, so a row costs a few divisions
// instead of 101 point tests.
int count_cells(int dx, int dy, double c, double s) {
    int n = 0;
    for (int l = 0; l < kGrid; ++l) {
        const double py = dy + (2.0 * l + 1.0 - kGrid) / (2.0 * kGrid);
        // |px c + py s| <= 3.5
        double lo = (-kHalfLength - py * s) / c;
        double hi = (kHalfLength - py * s) / c;
        // |-px s + py c| <= 0.5
        if (s > 0) {
            lo = std::max(lo, (py * c - kHalfWidth) / s);
            hi = std::min(hi, (py * c + kHalfWidth) / s);
        } else if (std::abs(py * c) > kHalfWidth) {
            continue;
        }
        // Cell centre k lies at px = dx + (2k + 1 - 101) / 202.
        const double k_lo = std::ceil(((lo - dx) * 2.0 * kGrid + kGrid - 1.0) / 2.0);
        const double k_hi = std::floor(((hi - dx) * 2.0 * kGrid + kGrid - 1.0) / 2.0);
        const int first = static_cast<int>(std::max(k_lo, 0.0));
        const int last = static_cast<int>(std::min(k_hi, kGrid - 1.0));
        if (last >= first) n += last - first + 1;
    }
    return n;
}

LineKernelTable build_table() {
    LineKernelTable table{};
    for (int f = 0; f <= kQuarterTurn / 2; ++f) {
        switch (f) {
            case 0: table[f] = kGivenRow0; break;
            case 1: table[f] = kGivenRow1; break;
            case 15: table[f] = kGivenRow15; break;
            case 30: table[f] = kGivenRow30; break;
            default: table[f] = counted_line_kernel(f); break;
        }
    }
    for (int f = kQuarterTurn / 2 + 1; f <= kQuarterTurn; ++f) {
        table[f] = transposed(table[kQuarterTurn - f]);
    }
    for (int f = kQuarterTurn + 1; f < kHalfTurn; ++f) table[f] = mirrored(table[kHalfTurn - f]);
    return table;
}

}  // namespace

LineKernel counted_line_kernel(int f) {
    const double theta = 1.5 * f * M_PI / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    LineKernel k;
    int tap_sum = 0;
    for (int dy = -kReach; dy <= 0; ++dy) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
            if (dy == 0 && dx >= 0) continue;  // the centre and the other half of each pair
            const int n = count_cells(dx, dy, c, s);
            if (n == 0) continue;
            if (k.tap_count == kMaxLineKernelTaps) continue;  // never happens for a 7 x 1 line
            k.taps[k.tap_count++] = {dy, dx, n};
            tap_sum += n;
        }
    }
    k.centre = kLineKernelTotal - 2 * tap_sum;
    normalise(k);
    return k;
}

const LineKernelTable& line_kernels() {
    static std::once_flag once;
    static LineKernelTable table;
    std::call_once(once, [] { table = build_table(); });
    return table;
}

}  // namespace extract
