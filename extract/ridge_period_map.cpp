#include "extract/ridge_period_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "extract/ridge_profile_samples.h"

namespace extract {
namespace {

constexpr int kBackgroundClass = 8;
constexpr int kBlock = 8;
// The profile reaches 13 pixels left of / above its centre and 12 right of / below it; the
// centre of an edge block is pulled one pixel inwards, so 4 blocks are the least that fit.
constexpr int kMinMeasuredSide = 32;

constexpr int kMaxExtrema = 10;
constexpr int kMinimum = 1;
constexpr int kMaximum = 2;
constexpr int kMinimumAbove = 230;  // a minimum brighter than this is not a ridge
constexpr int kMaximumBelow = 20;   // a maximum darker than this is not a valley
constexpr int kMinExtremumGap = 3;  // positions between two recorded extrema of one kind
constexpr int kMinPeriod = 40;
constexpr int kMaxPeriod = 200;
constexpr int kNeighbourTolerance = 20;

constexpr double kMeanPeriod = 84.2;
constexpr double kPeriodSpread = 9.6;
constexpr double kNoPeriodMean = 255.0;

// Weights of the 7 x 7 filling mean, rows dy = -3..3, columns dx = -3..3.
constexpr int kFillWeights[7][7] = {
    {0, 0, 1, 2, 1, 0, 0},       {0, 3, 13, 22, 13, 3, 0},   {1, 13, 59, 97, 59, 13, 1},
    {2, 22, 97, 159, 97, 22, 2}, {1, 13, 59, 97, 59, 13, 1}, {0, 3, 13, 22, 13, 3, 0},
    {0, 0, 1, 2, 1, 0, 0},
};

struct Extremum {
    int pos;
    int kind;
};

// Block values, BX x BY.
struct Grid {
    int bx = 0, by = 0;
    std::vector<int> v;
    int& at(int c, int r) { return v[static_cast<std::size_t>(r) * bx + c]; }
    int at(int c, int r) const { return v[static_cast<std::size_t>(r) * bx + c]; }
};

int spacing_tolerance(int period) {
    if (period > 110) return 4;
    if (period > 90) return 3;
    return 2;
}

int contrast_limit(int period) {
    return period > 90 ? 25 : 15;
}

void smooth_profile(const std::uint8_t* raw, int* p) {
    p[0] = (raw[0] + raw[1]) / 2;
    for (int s = 1; s < kProfileSamples - 1; ++s) p[s] = (raw[s - 1] + raw[s] + raw[s + 1]) / 3;
    p[kProfileSamples - 1] = (raw[kProfileSamples - 2] + raw[kProfileSamples - 1]) / 2;
}

// An extremum of a kind is not recorded when one of the last two recorded is of the same kind
// and fewer than 3 positions back.
bool too_close(const Extremum* e, int n, int m, int kind) {
    for (int i = std::max(0, n - 2); i < n; ++i)
        if (e[i].kind == kind && m - e[i].pos < kMinExtremumGap) return true;
    return false;
}

int find_extrema(const int* p, Extremum* e) {
    int n = 0;
    for (int m = 1; m < kProfileSamples - 1 && n < kMaxExtrema; ++m) {
        const int l = p[m - 1], c = p[m], r = p[m + 1];
        if (c <= l && c <= r && (c < l || c < r)) {
            if (c <= kMinimumAbove && !too_close(e, n, m, kMinimum)) e[n++] = {m, kMinimum};
        } else if (c >= l && c >= r && (c > l || c > r)) {
            if (c >= kMaximumBelow && !too_close(e, n, m, kMaximum)) e[n++] = {m, kMaximum};
        }
    }
    return n;
}

int period_of_extrema(const Extremum* e, int n) {
    int first[3] = {-1, -1, -1}, last[3] = {-1, -1, -1}, count[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        if (i > 0 && e[i].kind == e[i - 1].kind) return kPeriodNoPattern;
        const int k = e[i].kind;
        if (count[k]++ == 0) first[k] = e[i].pos;
        last[k] = e[i].pos;
    }
    int period;
    if (count[kMinimum] >= 2)
        period = (last[kMinimum] - first[kMinimum]) * 10 / (count[kMinimum] - 1);
    else if (count[kMaximum] >= 2)
        period = (last[kMaximum] - first[kMaximum]) * 10 / (count[kMaximum] - 1);
    else if (n >= 2)
        period = 20 * (e[1].pos - e[0].pos);
    else
        return kPeriodNoPattern;
    return period < kMinPeriod || period > kMaxPeriod ? kPeriodNoPattern : period;
}

int check_regularity(const int* p, const Extremum* e, int n, int period) {
    const int tolerance = spacing_tolerance(period);
    const int contrast = contrast_limit(period);
    for (int i = 1; i < n; ++i) {
        if (i >= 2) {
            const int d = e[i].pos - e[i - 1].pos;
            const int d_before = e[i - 1].pos - e[i - 2].pos;
            if (std::abs(d - d_before) > tolerance) return kPeriodIrregular;
        }
        if (std::abs(p[e[i].pos] - p[e[i - 1].pos]) < contrast) return kPeriodLowContrast;
    }
    return period;
}

void sample_profile(ByteView img, const ProfileSample* samples, int x, int y, std::uint8_t* out) {
    for (int s = 0; s < kProfileSamples; ++s) {
        int sum = 0;
        for (const SampleOffset& o : samples[s]) sum += img.at(x + o.dx, y + o.dy);
        out[s] = static_cast<std::uint8_t>(sum >> 3);
    }
}

// The profile centre of a block: its middle pixel, pulled one pixel inwards in the first and
// last measured block column and row.
int profile_centre(int index, int blocks) {
    if (index == 1) return kBlock * index + 5;
    if (index == blocks - 2) return kBlock * index + 3;
    return kBlock * index + 4;
}

// Rejects measured blocks that differ by more than 20 from the mean of the positive blocks in
// their 5 x 5 neighbourhood, in place and in raster order. Row and column 0 (and anything
// beyond the map) are not consulted.
void reject_outliers(Grid& g, ByteView classes) {
    for (int r = 1; r <= g.by - 2; ++r)
        for (int c = 1; c <= g.bx - 2; ++c) {
            if (classes.at(c, r) >= kBackgroundClass || g.at(c, r) < 0) continue;
            int sum = 0, n = 0;
            for (int rr = std::max(1, r - 2); rr <= std::min(g.by - 1, r + 2); ++rr)
                for (int cc = std::max(1, c - 2); cc <= std::min(g.bx - 1, c + 2); ++cc) {
                    if ((rr == r && cc == c) || g.at(cc, rr) <= 0) continue;
                    sum += g.at(cc, rr);
                    ++n;
                }
            if (n > 0 && std::abs(sum / n - g.at(c, r)) > kNeighbourTolerance)
                g.at(c, r) = kPeriodFarFromNeighbours;
        }
}

// Each negative block takes the weighted mean of the positive blocks around it. Positions of
// weight 0 do not count as neighbours: a block whose only positive neighbours sit there would
// otherwise divide by a weight sum of 0.
void fill_from_weighted_neighbours(Grid& g) {
    const Grid in = g;
    for (int r = 1; r <= g.by - 2; ++r)
        for (int c = 1; c <= g.bx - 2; ++c) {
            if (in.at(c, r) >= 0) continue;
            long sum = 0, weights = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int rr = r + dy, cc = c + dx;
                    if (rr < 1 || cc < 1 || rr >= g.by || cc >= g.bx) continue;
                    const int w = kFillWeights[dy + 3][dx + 3];
                    if (w == 0 || in.at(cc, rr) <= 0) continue;
                    sum += static_cast<long>(w) * in.at(cc, rr);
                    weights += w;
                }
            if (weights > 0) g.at(c, r) = static_cast<int>(sum / weights);
        }
}

// Bridges the runs of non-positive values along one line of cells (a block row or column of
// the interior): between two positive cells by linear steps from the right (or lower) end, at
// either end of the line with the nearest positive value. Only non-zero cells are written, so
// background stays 0.
void bridge_line(std::vector<int*>& cells) {
    const int n = static_cast<int>(cells.size());
    int i = 0;
    while (i < n) {
        if (*cells[i] > 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && *cells[j] <= 0) ++j;  // run [i, j)
        const bool has_left = i > 0, has_right = j < n;
        if (has_left && has_right) {
            const int left = *cells[i - 1], right = *cells[j];
            const int step = (left - right) / (j - i + 1);
            for (int k = j - 1, m = 1; k >= i; --k, ++m)
                if (*cells[k] != 0) *cells[k] = right + m * step;
        } else if (has_left || has_right) {
            const int value = has_right ? *cells[j] : *cells[i - 1];
            for (int k = i; k < j; ++k)
                if (*cells[k] != 0) *cells[k] = value;
        }
        i = j;
    }
}

void bridge_rows(Grid& g) {
    std::vector<int*> cells;
    for (int r = 1; r <= g.by - 2; ++r) {
        cells.clear();
        for (int c = 1; c <= g.bx - 2; ++c) cells.push_back(&g.at(c, r));
        bridge_line(cells);
    }
}

void bridge_columns(Grid& g) {
    std::vector<int*> cells;
    for (int c = 1; c <= g.bx - 2; ++c) {
        cells.clear();
        for (int r = 1; r <= g.by - 2; ++r) cells.push_back(&g.at(c, r));
        bridge_line(cells);
    }
}

void smooth_nonzero(Grid& g) {
    const Grid in = g;
    for (int r = 1; r <= g.by - 2; ++r)
        for (int c = 1; c <= g.bx - 2; ++c) {
            if (in.at(c, r) == 0) continue;
            int sum = 0, n = 0;
            for (int rr = r - 1; rr <= r + 1; ++rr)
                for (int cc = c - 1; cc <= c + 1; ++cc)
                    if (in.at(cc, rr) > 0) {
                        sum += in.at(cc, rr);
                        ++n;
                    }
            if (n > 0) g.at(c, r) = sum / n;
        }
}

}  // namespace

int measure_profile_period(const std::uint8_t* raw_profile) {
    int p[kProfileSamples];
    smooth_profile(raw_profile, p);
    Extremum e[kMaxExtrema];
    const int n = find_extrema(p, e);
    const int period = period_of_extrema(e, n);
    if (period <= 0) return period;
    return check_regularity(p, e, n, period);
}

double compute_ridge_period_map(ByteView padded, ByteView block_classes,
                                MutableByteView period_map) {
    const int bx = period_map.width;
    const int by = period_map.height;
    Grid g{bx, by, std::vector<int>(static_cast<std::size_t>(bx) * by, 0)};

    if (padded.width >= kMinMeasuredSide && padded.height >= kMinMeasuredSide) {
        std::uint8_t raw[kProfileSamples];
        for (int r = 1; r <= by - 2; ++r)
            for (int c = 1; c <= bx - 2; ++c) {
                const int cls = block_classes.at(c, r);
                if (cls >= kBackgroundClass) continue;
                sample_profile(padded, profile_samples(cls), profile_centre(c, bx),
                               profile_centre(r, by), raw);
                g.at(c, r) = measure_profile_period(raw);
            }
        reject_outliers(g, block_classes);
        fill_from_weighted_neighbours(g);
        bridge_rows(g);
        bridge_columns(g);
        smooth_nonzero(g);
    }

    double sum = 0.0;
    int count = 0;
    for (int r = 0; r < by; ++r)
        for (int c = 0; c < bx; ++c) {
            const auto byte = static_cast<std::uint8_t>(g.at(c, r) & 0xff);
            period_map.at(c, r) = byte;
            if (byte != 0) {
                sum += byte;
                ++count;
            }
        }
    const double mean = count > 0 ? sum / count : kNoPeriodMean;
    return std::fabs(mean - kMeanPeriod) / kPeriodSpread;
}

}  // namespace extract
