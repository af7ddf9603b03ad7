/*
 * Labels the pixels of a thinned image in place by crossing number and removes doubtful endings
 * and junctions. The inner region is labelled first, because the repairs find their work by ending
 * and bifurcation labels. Blocks of 8 x 8 pixels then leave a queue, fewest features first; each
 * gets spur removal, gap bridging and junction cleaning, the first two once more, and a
 * relabelling that reaches into its neighbours. The repairs share one image, so each works on what
 * the earlier ones left, and the order of blocks affects the result. The outer frame is emptied
 * last.
 */
#include "extract/skeleton_labels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "extract/skeleton_trace.h"
#include "extract/thinning.h"

namespace extract {
namespace {

constexpr int kMargin = 8;
constexpr int kBlock = 8;

// Repair windows and reaches.
constexpr int kSpurTracePoints = 16;
constexpr int kSpurMaxPoints = 5;  // a spur of fewer than 6 points goes
constexpr int kJunctionSpurTracePoints = 11;
constexpr int kJunctionSpurMaxPoints = 9;  // fewer than 10
constexpr int kGapReach = 10;
constexpr int kMutualReach = 20;
constexpr int kMaxCandidates = 20;
// Equals 20 * 20 + 20 * 20, the squared distance to a corner of the kMutualReach square. The
// comparison is strict, so an ending exactly at such a corner is not accepted.
constexpr int kMutualMaxSquared = 800;
constexpr int kFacingTolerance = 45;
constexpr int kMutualAngleTolerance = 60;
constexpr int kLoopEndSquared = 100;
constexpr int kRelabelAfterBlock = 10;

// Neighbours of a bifurcation, counter-clockwise from the right: right, up-right, up, up-left,
// left, down-left, down, down-right.
constexpr int kRing[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The label a pixel takes when one of its branches is cut away: a crossing keeps three arms, a
// bifurcation two, and an ending has nothing left and disappears. A plain ridge pixel keeps its
// label.
std::uint8_t relabel_cut_end(std::uint8_t label) {
    switch (label) {
        case kLabelEnding:
            return kLabelNone;
        case kLabelBifurcation:
            return kLabelRidge;
        case kLabelCrossing:
            return kLabelBifurcation;
        default:
            return label;
    }
}

int squared(int v) {
    return v * v;
}
int squared_distance(Point a, Point b) {
    return squared(a.x - b.x) + squared(a.y - b.y);
}

class SkeletonRepair {
  public:
    SkeletonRepair(MutableByteView img, int blocks_across, int blocks_down)
        : sk_(img), bx_(blocks_across), by_(blocks_down) {}

    void run();

  private:
    // Labelling of the pixels of columns x0..x1 and rows y0..y1 (inclusive), clipped to the
    // labelling range 2 <= x <= W - 2, 8 <= y <= H - 2.
    void label(int x0, int y0, int x1, int y1);
    // Callers pass a reach wider than what they cleared, since removing a pixel changes the
    // crossing number of its neighbours too. Points near the border are fine because label() clips
    // the rectangle.
    void label_around(Point p, int reach) {
        label(p.x - reach, p.y - reach, p.x + reach, p.y + reach);
    }

    // The repairs, each over the window of columns x0 .. x1 - 1 and rows y0 .. y1 - 1.
    void remove_spurs(int x0, int y0, int x1, int y1, int trace_points, int max_removed);
    void bridge_gaps(int x0, int y0, int x1, int y1);
    void clean_junctions(int x0, int y0, int x1, int y1);

    bool bridge_ending(Point e);
    bool mutual(Point e, Point f, int f_direction);
    bool line_is_clear(Point e, Point f);
    void join(Point e, Point f);

    int branches(Point b, Point* first) const;
    void settle_bifurcation(Point b);
    void clear_square(Point c, int reach);

    // Endings other than `self` in the rectangle around c (clipped to the inner region), in
    // raster order, at most kMaxCandidates.
    int endings_around(Point c, int reach, Point self, Point* out) const;

    int block_count(int c, int r) const;

    // A view, so each repair writes straight into the caller's image.
    SkeletonView sk_;
    // Image size in whole 8-pixel blocks. Up to 7 leftover columns or rows belong to no block, but
    // they lie within the 8-pixel margin, so the grid still covers the inner region.
    int bx_, by_;
};

constexpr int kEmptySpan = 8;

// p[0 .. 7] are all kLabelNone.
bool all_empty(const std::uint8_t* p) {
    static_assert(kLabelNone == 0, "a zero word is eight empty pixels");
    std::uint64_t word;
    // Copying into a word works at any alignment. The caller must guarantee that eight bytes from
    // p belong to the row.
    std::memcpy(&word, p, sizeof word);
    return word == 0;
}

void SkeletonRepair::label(int x0, int y0, int x1, int y1) {
    // The clipping keeps the ring of eight neighbours inside the image: at x = W - 2 the furthest
    // column read is W - 1.
    x0 = std::max(x0, 2);
    y0 = std::max(y0, kMargin);
    x1 = std::min(x1, sk_.w - 2);
    y1 = std::min(y1, sk_.h - 2);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Most pixels are empty: eight empty ones in a row are passed at once (only the pixel
            // being labelled is ever written, so none of them can change meanwhile).
            const std::uint8_t* row = sk_.view.row(y);
            while (x + kEmptySpan - 1 <= x1 && all_empty(row + x)) x += kEmptySpan;
            // The skip above can carry x past the right end of the range, where nothing may be
            // labelled.
            if (x > x1) break;
            if (sk_.at(x, y) == kLabelNone) continue;
            // Counts the changes between skeleton and empty on one turn around the pixel. The ring
            // is closed, so the count is even, and each arm contributes two: a line's inner pixel
            // gives 4, a T junction 6. Every label except kLabelNone is odd, so the & 1 treats
            // labelled and unlabelled neighbours alike and the method can be run again over its
            // own output.
            int s = 0;
            for (int k = 0; k < 8; ++k) {
                const int a = sk_.at(x + kRing[k][0], y + kRing[k][1]) & 1;
                const int b = sk_.at(x + kRing[(k + 1) % 8][0], y + kRing[(k + 1) % 8][1]) & 1;
                s += a != b;
            }
            switch (s) {
                // No change around the ring means an isolated pixel or one with eight skeleton
                // neighbours; both are erased, and pixels visited later see the gap.
                case 0:
                    sk_.at(x, y) = kLabelNone;
                    break;
                case 2:
                    sk_.at(x, y) = kLabelEnding;
                    break;
                case 4:
                    sk_.at(x, y) = kLabelRidge;
                    break;
                case 6:
                    sk_.at(x, y) = kLabelBifurcation;
                    break;
                case 8:
                    sk_.at(x, y) = kLabelCrossing;
                    break;
                default:
                    break;
            }
        }
}

void SkeletonRepair::remove_spurs(int x0, int y0, int x1, int y1, int trace_points,
                                  int max_removed) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The window limits where a spur may start; its trace may run on outside it.
            if (sk_.at(x, y) != kLabelEnding) continue;
            const Trace t = trace_ridge(sk_, {x, y}, trace_points);
            // The trace limit is larger than max_removed, so a longer ridge shows up as a count
            // above it and is kept.
            if (t.n > max_removed) continue;
            const Point last = t.p[t.n - 1];
            // The last point may belong to another ridge, so it loses one branch instead of being
            // erased. A 4-pixel branch on a ridge traces as 5 points: four are cleared and the
            // bifurcation becomes ridge. A short fragment with an ending at both ends vanishes
            // entirely.
            sk_.at(last.x, last.y) = relabel_cut_end(sk_.at(last.x, last.y));
            for (int i = 0; i + 1 < t.n; ++i) sk_.at(t.p[i].x, t.p[i].y) = kLabelNone;
        }
}

int SkeletonRepair::endings_around(Point c, int reach, Point self, Point* out) const {
    const int ya = std::max(c.y - reach, kMargin), yb = std::min(c.y + reach, sk_.h - kMargin - 1);
    const int xa = std::max(c.x - reach, kMargin), xb = std::min(c.x + reach, sk_.w - kMargin - 1);
    int n = 0;
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            if (sk_.at(x, y) != kLabelEnding || (x == self.x && y == self.y)) continue;
            out[n++] = {x, y};
            // The caller's array holds kMaxCandidates points. In a crowded area the cut keeps the
            // first ones in raster order, not the nearest.
            if (n == kMaxCandidates) return n;
        }
    return n;
}

void SkeletonRepair::bridge_gaps(int x0, int y0, int x1, int y1) {
    // A successful bridge turns both endings into ridge, so the scan does not try the partner
    // again when it reaches it.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (sk_.at(x, y) == kLabelEnding) bridge_ending({x, y});
}

bool SkeletonRepair::bridge_ending(Point e) {
    Point cand[kMaxCandidates];
    int dist[kMaxCandidates];
    const int n = endings_around(e, kGapReach, e, cand);
    for (int i = 0; i < n; ++i) dist[i] = squared_distance(e, cand[i]);
    // The exchange sort keeps the order of the original (not stable on ties).
    for (int l = 0; l < n; ++l)
        for (int m = l + 1; m < n; ++m)
            if (dist[m] < dist[l]) {
                std::swap(dist[l], dist[m]);
                std::swap(cand[l], cand[m]);
            }

    int a = 0;
    // Without a direction for E no candidate can be judged, so E stays an ending.
    if (!ending_direction(sk_, e, &a)) return false;
    for (int i = 0; i < n; ++i) {
        const Point f = cand[i];
        int b = 0;
        if (!ending_direction(sk_, f, &b)) continue;
        // Facing endings have directions about 180 degrees apart. No wrap-around is needed: 170
        // and -170 differ by 340, which gives 160 here, the same as their true difference of 20
        // would, and the pair is rejected.
        if (std::abs(180 - std::abs(a - b)) >= kFacingTolerance) continue;
        if (!mutual(e, f, b)) continue;
        if (!line_is_clear(e, f)) continue;
        // Candidates are sorted by distance, so the nearest one that passes every test is joined,
        // and E takes one bridge at most.
        join(e, f);
        return true;
    }
    return false;
}

// F's nearest facing ending, among those within reach of F, must be E.
bool SkeletonRepair::mutual(Point e, Point f, int c) {
    // The line from E to F has to run roughly the way F's own direction does, otherwise the bridge
    // would meet F's ridge at a sharp bend.
    const int d = angle_between(e, f);
    if (std::abs(d - c) > kMutualAngleTolerance) return false;
    Point cand[kMaxCandidates];
    const int n = endings_around(f, kMutualReach, f, cand);
    int best = -1;
    int best_dist = kMutualMaxSquared;
    for (int i = 0; i < n; ++i) {
        const Point g = cand[i];
        int r = 0;
        if (!ending_direction(sk_, g, &r)) continue;
        const int q = angle_between(f, g);
        if (std::abs(180 - std::abs(r - c)) >= kMutualAngleTolerance) continue;
        if (std::abs(std::abs(q) - std::abs(r)) >= kMutualAngleTolerance) continue;
        const int dist = squared_distance(f, g);
        // On equal distances the first in raster order stays. With F at (38, 40), an ending at
        // (34, 43) has 25 and beats E at (30, 40) with 64, so E is refused.
        if (dist < best_dist) {
            best_dist = dist;
            best = i;
        }
    }
    // best stays -1 when no ending around F qualifies, which also refuses the bridge.
    return best >= 0 && cand[best].x == e.x && cand[best].y == e.y;
}

bool SkeletonRepair::line_is_clear(Point e, Point f) {
    // On a horizontal or vertical line just the pixels strictly between the two ends are tested;
    // ridges running alongside do not block it.
    if (e.x == f.x || e.y == f.y) {
        const int sx = (f.x > e.x) - (f.x < e.x), sy = (f.y > e.y) - (f.y < e.y);
        for (Point p{e.x + sx, e.y + sy}; !(p.x == f.x && p.y == f.y); p.x += sx, p.y += sy)
            if (sk_.at(p.x, p.y) != kLabelNone) return false;
        return true;
    }
    auto touches = [](Point p, Point q) {
        return std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1;
    };
    bool clear = true;
    for_each_line_point(e, f, [&](Point p) {
        // The callback cannot stop the walk along the line, so once the line is blocked the
        // remaining points are passed over.
        if (!clear || (p.x == e.x && p.y == e.y) || (p.x == f.x && p.y == f.y)) return;
        if (sk_.at(p.x, p.y) != kLabelNone) {
            clear = false;
            return;
        }
        bool touches_other = false;
        for (int dy = -1; dy <= 1 && !touches_other; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Point q{p.x + dx, p.y + dy};
                if ((dx == 0 && dy == 0) || (q.x == e.x && q.y == e.y) ||
                    (q.x == f.x && q.y == f.y))
                    continue;
                if (sk_.at(q.x, q.y) != kLabelNone) {
                    touches_other = true;
                    break;
                }
            }
        // Next to E or F a neighbour is usually part of their own ridges, so contact counts as an
        // obstacle only for points further along.
        if (touches_other && !touches(p, e) && !touches(p, f)) clear = false;
    });
    return clear;
}

void SkeletonRepair::join(Point e, Point f) {
    for_each_line_point(e, f, [&](Point p) { sk_.at(p.x, p.y) = kLabelRidge; });
    const int xa = std::min(e.x, f.x), xb = std::max(e.x, f.x);
    const int ya = std::min(e.y, f.y), yb = std::max(e.y, f.y);
    // The drawn line can form corners with the two ridges. They are thinned before labelling,
    // because the crossing number depends on the final shape.
    clean_skeleton_corners(sk_.view, xa, ya, xb, yb);
    // The rectangle includes E and F, whose ending labels no longer hold once they are connected.
    label(xa, ya, xb, yb);
}

// The branches leaving a bifurcation: its skeleton neighbours counter-clockwise from the right,
// where a neighbour found hides the next one (they belong to one branch); at most three.
int SkeletonRepair::branches(Point b, Point* first) const {
    int n = 0;
    for (int k = 0; k < 8 && n < 3; ++k) {
        const Point q{b.x + kRing[k][0], b.y + kRing[k][1]};
        if (sk_.at(q.x, q.y) == kLabelNone) continue;
        first[n++] = q;
        // Together with the loop's own step this passes over the next position: neighbours at
        // right and up-right count as one branch, right and up as two.
        ++k;
    }
    return n;
}

void SkeletonRepair::clear_square(Point c, int reach) {
    for (int y = c.y - reach; y <= c.y + reach; ++y)
        for (int x = c.x - reach; x <= c.x + reach; ++x)
            if (sk_.inside(x, y)) sk_.at(x, y) = kLabelNone;
}

struct Scored {
    Point p;
    int score;
};

void SkeletonRepair::clean_junctions(int x0, int y0, int x1, int y1) {
    // Side branches go first, so that the junctions they made are no longer bifurcations when the
    // scan below scores them.
    remove_spurs(x0, y0, x1, y1, kJunctionSpurTracePoints, kJunctionSpurMaxPoints);

    std::vector<Scored> scored;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (sk_.at(x, y) != kLabelBifurcation) continue;
            const Point b{x, y};
            Point first[3];
            const int nb = branches(b, first);
            // Fewer than three separate branches means a clump of pixels, not a real fork. It is
            // cut out and the surroundings relabelled, which can leave new endings there.
            if (nb < 3) {
                clear_square(b, 2);
                label_around(b, 5);
                continue;
            }
            bool next_to_bifurcation = false;
            for (int i = 0; i < 3; ++i)
                next_to_bifurcation |= sk_.at(first[i].x, first[i].y) == kLabelBifurcation;
            if (next_to_bifurcation) {
                clear_square(b, 2);
                label_around(b, 5);
                continue;
            }
            Point ends[3];
            int m = 0;
            for (int i = 0; i < 3; ++i) {
                const Trace t = trace_branch(sk_, b, first[i]);
                const Point last = t.p[t.n - 1];
                if (sk_.at(last.x, last.y) == kLabelBifurcation) ends[m++] = last;
            }
            int close_pairs = 0;
            for (int i = 0; i < m; ++i)
                for (int j = i + 1; j < m; ++j)
                    close_pairs += squared_distance(ends[i], ends[j]) < kLoopEndSquared;
            // m counts the branches that reach another bifurcation. One gives 1; two give 3, or 2
            // if their far ends lie less than 10 pixels apart; three give 2 to 5. With none the
            // score is -1, and the loop below passes the junction over.
            const int score = 2 * m - close_pairs - 1;
            if (score != 0) scored.push_back({b, score});
        }

    // Low scores are settled first. Settling one junction can alter or erase others on the list,
    // so the label is checked again before each call; the scores are not recomputed.
    for (int s = 1; s <= 5; ++s)
        for (const Scored& sc : scored)
            if (sc.score == s && sk_.at(sc.p.x, sc.p.y) == kLabelBifurcation)
                settle_bifurcation(sc.p);
}

// Brings the difference into 0..180 for directions between -180 and 180: 170 and -170 give 340,
// and so 20.
int branch_difference(int a, int b) {
    const int d = std::abs(a - b);
    return d > 180 ? 360 - d : d;
}

bool perpendicular(int d1, int d2) {
    return d1 >= 45 && d1 <= 135 && d2 >= 45 && d2 <= 135;
}

// Tries the repairs in a fixed order and returns after the first that applies. The early cases
// also guarantee three branches, none starting on another junction, before any trace is taken.
void SkeletonRepair::settle_bifurcation(Point b) {
    Point first[3];
    const int nb = branches(b, first);
    for (int i = 0; i < nb; ++i)
        if (sk_.at(first[i].x, first[i].y) == kLabelEnding) {
            sk_.at(first[i].x, first[i].y) = kLabelNone;  // a one-pixel spur
            sk_.at(b.x, b.y) = kLabelRidge;
            return;
        }
    if (nb < 3) {
        sk_.at(b.x, b.y) = kLabelRidge;
        return;
    }
    bool junction_branch = false;
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t l = sk_.at(first[i].x, first[i].y);
        junction_branch |= l == kLabelBifurcation || l == kLabelCrossing;
    }
    if (junction_branch) {
        // The squares around the branch pixels reach two pixels from b, so relabelling within 5
        // covers the cut ends.
        clear_square(b, 1);
        for (int i = 0; i < 3; ++i) clear_square(first[i], 1);
        label_around(b, 5);
        return;
    }

    Trace t[3];
    for (int i = 0; i < 3; ++i) t[i] = trace_branch(sk_, b, first[i]);
    auto last = [&](int i) { return t[i].p[t[i].n - 1]; };

    // Two branches meeting again close a small loop: the longer one goes.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs) {
        const Point a = last(pr[0]), c = last(pr[1]);
        if (a.x != c.x || a.y != c.y) continue;
        // On equal lengths the later branch in ring order goes.
        const int gone = t[pr[0]].n > t[pr[1]].n ? pr[0] : pr[1];
        const Trace& g = t[gone];
        // The interior is erased but both junctions stay as ridge, so the remaining side of the
        // loop still connects them.
        for (int i = 1; i + 1 < g.n; ++i) sk_.at(g.p[i].x, g.p[i].y) = kLabelNone;
        sk_.at(g.p[0].x, g.p[0].y) = kLabelRidge;
        sk_.at(g.p[g.n - 1].x, g.p[g.n - 1].y) = kLabelRidge;
        label_around(b, 10);
        return;
    }

    int dir[3];
    for (int i = 0; i < 3; ++i) {
        // The direction is measured from the point after the junction to the ninth, or to the last
        // of a shorter branch.
        const Point from = t[i].p[std::min(1, t[i].n - 1)];
        const Point to = t[i].p[std::min(t[i].n - 1, 8)];
        dir[i] = angle_between(from, to);
    }
    const int d01 = branch_difference(dir[0], dir[1]);
    const int d12 = branch_difference(dir[1], dir[2]);
    const int d20 = branch_difference(dir[2], dir[0]);
    // The branch whose differences to both others lie within 45..135. Later tests override earlier
    // ones: a Y with 120 degrees all round passes all three and ends with branch 0.
    int perp = -1;
    if (perpendicular(d01, d12)) perp = 1;
    if (perpendicular(d12, d20)) perp = 2;
    if (perpendicular(d20, d01)) perp = 0;
    auto ends_at_bifurcation = [&](int i) {
        return sk_.at(last(i).x, last(i).y) == kLabelBifurcation;
    };
    if (perp >= 0 && ends_at_bifurcation(perp)) {
        // A bridge between neighbouring ridges.
        const Trace& g = t[perp];
        sk_.at(g.p[0].x, g.p[0].y) = kLabelRidge;
        for (int i = 1; i + 1 < g.n; ++i) sk_.at(g.p[i].x, g.p[i].y) = kLabelNone;
        const Point e = g.p[g.n - 1];
        sk_.at(e.x, e.y) = relabel_cut_end(sk_.at(e.x, e.y));
        label_around(b, 10);
        return;
    }
    int at_bifurcation = 0, which = -1;
    for (int i = 0; i < 3; ++i)
        if (ends_at_bifurcation(i)) {
            ++at_bifurcation;
            which = i;
        }
    if (at_bifurcation != 1) return;
    // Entry i adds up branch i's differences to the other two. A slanted bridge leaving a straight
    // ridge at 40 degrees has 40 + 140 = 180 and qualifies, although it failed the perpendicular
    // test. A branch that continues the ridge, at 90 and 180 to the others, gives 270 and stays.
    const int sums[3] = {d01 + d20, d01 + d12, d12 + d20};
    const Trace& g = t[which];
    if (g.n <= 16 && sums[which] > 150 && sums[which] < 210) {
        for (int i = 1; i <= g.n - 3; ++i) sk_.at(g.p[i].x, g.p[i].y) = kLabelNone;
        sk_.at(g.p[0].x, g.p[0].y) = kLabelRidge;
        sk_.at(g.p[g.n - 1].x, g.p[g.n - 1].y) = kLabelRidge;
    }
    label_around(b, 10);
}

int SkeletonRepair::block_count(int c, int r) const {
    const int xa = std::max(c * kBlock, kMargin),
              xb = std::min(c * kBlock + kBlock, sk_.w - kMargin);
    const int ya = std::max(r * kBlock, kMargin),
              yb = std::min(r * kBlock + kBlock, sk_.h - kMargin);
    int n = 0;
    for (int y = ya; y < yb; ++y) {
        const std::uint8_t* row = sk_.view.row(y);
        // The word test is valid only for a full block; on a clipped one it would read pixels
        // beyond the counted range.
        if (xb - xa == kEmptySpan && all_empty(row + xa)) continue;
        // Endings, bifurcations and crossings have labels above kLabelRidge.
        for (int x = xa; x < xb; ++x) n += row[x] > kLabelRidge;
    }
    return n;
}

void SkeletonRepair::run() {
    const int w = sk_.w, h = sk_.h;
    label(kMargin, kMargin, w - kMargin - 1, h - kMargin - 1);

    // Blocks waiting for repair, by (count, raster index): the first is the one with the
    // smallest non-zero count, the first in raster order on ties.
    std::vector<int> count(static_cast<std::size_t>(bx_) * by_, 0);
    std::vector<bool> done(count.size(), false);
    std::set<std::pair<int, int>> waiting;
    // The outermost ring of blocks is never repaired itself, though repairs in neighbouring blocks
    // can reach into it.
    auto eligible = [&](int c, int r) { return c >= 1 && r >= 1 && c <= bx_ - 2 && r <= by_ - 2; };
    for (int r = 0; r < by_; ++r)
        for (int c = 0; c < bx_; ++c) {
            const int i = r * bx_ + c;
            count[i] = block_count(c, r);
            if (eligible(c, r) && count[i] > 0) waiting.insert({count[i], i});
        }

    while (!waiting.empty()) {
        const int i = waiting.begin()->second;
        waiting.erase(waiting.begin());
        const int c = i % bx_, r = i / bx_;
        const int x0 = kBlock * c, y0 = kBlock * r;
        const int x1 = std::min(w - kMargin, x0 + kBlock), y1 = std::min(h - kMargin, y0 + kBlock);
        remove_spurs(x0, y0, x1, y1, kSpurTracePoints, kSpurMaxPoints);
        bridge_gaps(x0, y0, x1, y1);
        clean_junctions(x0, y0, x1, y1);
        remove_spurs(x0, y0, x1, y1, kSpurTracePoints, kSpurMaxPoints);
        bridge_gaps(x0, y0, x1, y1);
        label(x0 - kRelabelAfterBlock, y0 - kRelabelAfterBlock, x1 - 1 + kRelabelAfterBlock,
              y1 - 1 + kRelabelAfterBlock);
        // A finished block never returns to the queue, even if later repairs give it new features,
        // so the loop ends after at most one visit per block.
        done[i] = true;
        for (int rr = std::max(0, r - 1); rr <= std::min(by_ - 1, r + 1); ++rr)
            for (int cc = std::max(0, c - 1); cc <= std::min(bx_ - 1, c + 1); ++cc) {
                const int j = rr * bx_ + cc;
                // The queue is keyed by count, so the entry has to be removed under the old count
                // before that is overwritten. A block that falls to zero drops out; one that gains
                // features enters.
                if (!done[j] && eligible(cc, rr) && count[j] > 0) waiting.erase({count[j], j});
                count[j] = block_count(cc, rr);
                if (!done[j] && eligible(cc, rr) && count[j] > 0) waiting.insert({count[j], j});
            }
    }
}

}  // namespace

void repair_and_label_skeleton(MutableByteView skeleton, ByteView) {
    // Below 17 pixels in either direction there is no inner pixel, and the frame clearing empties
    // the whole image.
    if (skeleton.width >= 2 * kMargin + 1 && skeleton.height >= 2 * kMargin + 1) {
        // The block grid is the image's own; the classes themselves are not needed here.
        SkeletonRepair(skeleton, skeleton.width / kBlock, skeleton.height / kBlock).run();
    }
    // The hand-over promises an empty frame of 8 pixels whatever came in: whole rows at the top
    // and bottom, the two side strips between (they may overlap on a narrow image).
    const int side = std::min(kMargin, skeleton.width);
    // This comes after the repair because label() also works inside the frame, from column 2 on.
    // Inner labels are not recomputed afterwards, so a ridge that ran into the frame keeps the
    // label it had.
    for (int y = 0; y < skeleton.height; ++y) {
        std::uint8_t* row = skeleton.row(y);
        if (y < kMargin || y >= skeleton.height - kMargin) {
            std::fill_n(row, skeleton.width, kLabelNone);
        } else {
            std::fill_n(row, side, kLabelNone);
            std::fill_n(row + skeleton.width - side, side, kLabelNone);
        }
    }
}

}  // namespace extract
