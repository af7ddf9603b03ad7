/*
 * Looks for points round which the ridge orientation makes half turns, and picks from them the
 * core position handed to the caller. locate_core runs the stages in order: a gate on the block
 * map, a scan of the same map, a refinement on the half-resolution map, then a count of types and
 * a choice that reads the block map again. Positions are block columns and rows up to the
 * refinement and padded pixels after it, so the stages cannot be reordered. Nothing is kept
 * between calls, and a stage that finds nothing leads to an all-zero CorePoint.
 */
#include "extract/singular_points.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "extract/extractor_geometry.h"
#include "extract/orientation_tables.h"

namespace extract {

namespace {

struct Offset {
    int dx, dy;
};

// Gate rings, clockwise: the eight neighbours from up-right, the 5 x 5 border from top centre.
constexpr std::array<Offset, 8> kGateInner = {
    {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};
constexpr std::array<Offset, 16> kGateOuter = {
    {{0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {-1, 2},
     {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}}};
// Ring-index rings, clockwise: eight neighbours from up-left, the 5 x 5 border without its
// corners from (-1, -2).
constexpr std::array<Offset, 8> kIndexInner = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
// The clockwise order gives the index its sign: walked the other way round, a core would read as
// -1 and a delta as +1.
constexpr std::array<Offset, 12> kIndexOuter = {
    {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 2}, {-2, 1},
     {-2, 0}, {-2, -1}}};
// The nine blocks round a core for its opening, clockwise from the left and back to it.
constexpr std::array<Offset, 9> kOpeningRing = {
    {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};

// The gate and the scan keep their centre block this far from the edges, which is what lets the
// scan read its rings without a bounds check. A ring with longer offsets needs a larger reach.
constexpr int kRingReach = 2;           // rings reach two blocks from the centre block
constexpr int kGroupDistanceSquared = 4; // a point joins a group when nearer than this
constexpr int kScoreWindowReach = 2;     // the 5 x 5 pixels of a score
constexpr int kSecondSearchReach = 4;    // the 9 x 9 pixels around the best one
constexpr int kMaxCoresCounted = 5;
constexpr int kOpeningLimit = 100;       // classes 50, 100 are below 90 degrees

// A place outside the map gives 255, the same as a block without orientation, so callers see no
// difference between the two.
int class_at(ByteView blocks, int c, int r) {
    if (c < 0 || r < 0 || c >= blocks.width || r >= blocks.height) return 255;
    return quadrant_class(blocks.at(c, r));
}

// Sums how far the orientations in the window differ from the one at (x, y), taken the short way
// round the half turn: codes 5 and 115 are 110 apart, which counts as 120 - 110 = 10. The window
// is cut at the map's edges, so a pixel there sums fewer terms.
int orientation_score(ByteView orientation, int x, int y) {
    const int v = orientation.at(x, y);
    if (v == 255) return 0;
    int score = 0;
    for (int yy = std::max(y - kScoreWindowReach, 0);
         yy <= std::min(y + kScoreWindowReach, orientation.height - 1); ++yy) {
        for (int xx = std::max(x - kScoreWindowReach, 0);
             xx <= std::min(x + kScoreWindowReach, orientation.width - 1); ++xx) {
            const int u = orientation.at(xx, yy);
            if (u == 255) continue;
            const int d = std::abs(v - u);
            score += d <= 60 ? d : kOrientationSteps - d;
        }
    }
    return score;
}

// Opening index 1..8 of a core, 0 when it has none; s receives the nine classes.
int opening_of(ByteView blocks, const SingularPoint& core, std::array<int, 9>& s) {
    // The ring is taken round the block that holds the refined position, which need not be a block
    // the scan marked.
    const int bc = core.x / kBlockSize;
    const int br = core.y / kBlockSize;
    for (std::size_t i = 0; i < kOpeningRing.size(); ++i) {
        s[i] = class_at(blocks, bc + kOpeningRing[i].dx, br + kOpeningRing[i].dy);
    }
    // Takes the first step, going clockwise, from a class above the limit to one at or below it.
    // Classes 150, 150, 200, 200, 50 give 4, since s[3] is 200 and s[4] is 50. The ring closes on
    // itself, so 0 means that all nine lie on one side of the limit; a 255 counts as above it.
    for (int j = 1; j <= 8; ++j) {
        if (s[j - 1] > kOpeningLimit && s[j] <= kOpeningLimit) return j;
    }
    return 0;
}

// Six openings settle the side alone. For 1 and 5 a block on the other side of the ring decides,
// so s must hold the classes of this same core.
bool upper_side(int opening, const std::array<int, 9>& s) {
    switch (opening) {
        case 2: case 3: case 4: return true;
        case 6: case 7: case 8: return false;
        case 1: return s[4] <= kOpeningLimit;
        default: return s[0] > kOpeningLimit;  // 5
    }
}

void place(CorePoint& core, const SingularPoint& p, bool upper) {
    if (upper) {
        core.x = p.x;
        core.y = p.y;
    } else {
        core.second_x = p.x;
        core.second_y = p.y;
    }
}

}  // namespace

// Each orientation code stands for two opposite directions, o and o + 120 on a circle of 240. The
// walk starts from the last code, takes whichever of the two is nearer to the previous direction,
// and adds up the signed steps. For 0, 15, .. 105 it starts at 105, picks 120 rather than 0 (15
// away against 105), goes on to 135 and so on: eight steps of 15 make 120, index 1.
int ring_index(std::span<const int> codes) {
    if (codes.empty()) return 0;
    int p = codes.back();
    int sum = 0;
    for (int o : codes) {
        int a = std::abs(p - o);
        int b = std::abs(p - (o + kOrientationSteps));
        if (a > kOrientationSteps) a = kDirectionSteps - a;
        if (b > kOrientationSteps) b = kDirectionSteps - b;
        // Both directions equally near means a quarter turn, whose sense cannot be told, so the
        // whole ring counts as having no index.
        if (a == b) return 0;
        const int q = b < a ? o + kOrientationSteps : o;
        int step = q - p;
        // Brings a step over the end of the circle back to the short way: from 230 to 5 is -225,
        // which becomes 15.
        if (step > kOrientationSteps) step -= kDirectionSteps;
        if (step < -kOrientationSteps) step += kDirectionSteps;
        sum += step;
        p = q;
    }
    // The walk ends on the code it started from or on its opposite, so for codes 0..119 the sum is
    // a whole multiple of 120 and the division loses nothing.
    return sum / kOrientationSteps;
}

// The centre block itself is not looked at. A map under five blocks in either direction has no
// centre to try and keeps the gate shut.
bool singular_gate_opens(ByteView blocks) {
    for (int r = kRingReach; r <= blocks.height - 1 - kRingReach; ++r) {
        for (int c = kRingReach; c <= blocks.width - 1 - kRingReach; ++c) {
            bool inner_seen[4] = {false, false, false, false};
            bool outer_seen[4] = {false, false, false, false};
            bool usable = true;
            for (const Offset& o : kGateInner) {
                const int k = class_at(blocks, c + o.dx, r + o.dy);
                // 255 must not reach the arrays: 255 / 50 - 1 is 4, one past their four entries,
                // while 50..200 give 0..3.
                if (k == 255) usable = false;
                else inner_seen[k / 50 - 1] = true;
            }
            for (const Offset& o : kGateOuter) {
                const int k = class_at(blocks, c + o.dx, r + o.dy);
                if (k == 255) usable = false;
                else outer_seen[k / 50 - 1] = true;
            }
            if (!usable) continue;
            const int inner = inner_seen[0] + inner_seen[1] + inner_seen[2] + inner_seen[3];
            const bool all_outer = outer_seen[0] && outer_seen[1] && outer_seen[2] && outer_seen[3];
            if (inner >= 3 && inner_seen[0] && all_outer) return true;
        }
    }
    return false;
}

// A block counts only if it and both its rings hold codes below 120, because ring_index has no
// notion of a missing code. The outer ring gives the type, and the inner one has to turn in the
// same sense.
std::vector<SingularPoint> scan_singular_points(ByteView blocks) {
    std::vector<SingularPoint> points;
    for (int r = kRingReach; r <= blocks.height - 1 - kRingReach; ++r) {
        for (int c = kRingReach; c <= blocks.width - 1 - kRingReach; ++c) {
            std::array<int, 8> inner{};
            std::array<int, 12> outer{};
            bool oriented = blocks.at(c, r) < kOrientationSteps;
            for (std::size_t i = 0; i < inner.size(); ++i) {
                inner[i] = blocks.at(c + kIndexInner[i].dx, r + kIndexInner[i].dy);
                oriented = oriented && inner[i] < kOrientationSteps;
            }
            for (std::size_t i = 0; i < outer.size(); ++i) {
                outer[i] = blocks.at(c + kIndexOuter[i].dx, r + kIndexOuter[i].dy);
                oriented = oriented && outer[i] < kOrientationSteps;
            }
            if (!oriented) continue;
            const int f = ring_index(inner);
            const int g = ring_index(outer);
            const bool same_sign = (f > 0 && g > 0) || (f < 0 && g < 0);
            if (g == 0 || !(f == g || same_sign)) continue;
            // Later points are dropped once the list is full; in raster order those are the ones
            // lowest in the map.
            if (points.size() < kMaxSingularPoints) {
                points.push_back({c, r, g == -1 ? kDeltaType : g});
            }
        }
    }
    return points;
}

// Points are grouped in one pass over the list, so the order matters: with columns 4, 6, 5 on one
// row, 6 is compared before 5 has joined 4 and later starts a group of its own.
std::vector<SingularPoint> refine_singular_points(ByteView orientation,
                                                  std::span<const SingularPoint> points) {
    std::vector<SingularPoint> refined;
    std::vector<bool> consumed(points.size(), false);
    std::vector<std::size_t> group;
    for (std::size_t first = 0; first < points.size(); ++first) {
        if (consumed[first]) continue;
        consumed[first] = true;
        group.assign(1, first);
        const int type = points[first].type;
        for (std::size_t i = first + 1; i < points.size(); ++i) {
            if (consumed[i] || points[i].type != type) continue;
            for (std::size_t member : group) {
                const int dx = points[i].x - points[member].x;
                const int dy = points[i].y - points[member].y;
                // Side by side (1) and diagonal (2) neighbours join; two blocks apart in a line
                // (4) do not.
                if (dx * dx + dy * dy < kGroupDistanceSquared) {
                    consumed[i] = true;
                    // The loop over group must be left straight after this, since push_back may
                    // move the elements it is walking through.
                    group.push_back(i);
                    break;
                }
            }
        }
        int best = -1;
        int best_x = -1;
        int best_y = -1;
        auto consider = [&](int x, int y) {
            const int s = orientation_score(orientation, x, y);
            // Only a strictly better score replaces the best, so among equals the first one
            // visited stays.
            if (s > best) best = s, best_x = x, best_y = y;
        };
        for (std::size_t member : group) {
            const int x0 = kHalfPerBlock * points[member].x;
            const int y0 = kHalfPerBlock * points[member].y;
            for (int y = std::max(y0, 0); y <= std::min(y0 + kHalfPerBlock - 1, orientation.height - 1); ++y) {
                for (int x = std::max(x0, 0); x <= std::min(x0 + kHalfPerBlock - 1, orientation.width - 1); ++x) {
                    consider(x, y);
                }
            }
        }
        if (best_x < 0) {
            // No pixel scored above -1 (every one examined had a negative score, or the group's
            // blocks lie outside the map): the group stands at the middle of its first block.
            best_x = std::clamp(kHalfPerBlock * points[first].x + kHalfPerBlock / 2, 0,
                                std::max(orientation.width - 1, 0));
            best_y = std::clamp(kHalfPerBlock * points[first].y + kHalfPerBlock / 2, 0,
                                std::max(orientation.height - 1, 0));
        } else {
            // The centre is copied because consider moves best_x and best_y while the loops run.
            // The best score carries over, and the search is not repeated round a new best.
            const int cx = best_x, cy = best_y;
            for (int y = std::max(cy - kSecondSearchReach, 0);
                 y <= std::min(cy + kSecondSearchReach, orientation.height - 1); ++y) {
                for (int x = std::max(cx - kSecondSearchReach, 0);
                     x <= std::min(cx + kSecondSearchReach, orientation.width - 1); ++x) {
                    consider(x, y);
                }
            }
        }
        if (refined.size() < kMaxSingularPoints) refined.push_back({2 * best_x, 2 * best_y, type});
    }
    return refined;
}

// Points that are neither core nor delta are not counted. Deltas without a core, or three cores
// and more, give -1.
int pattern_class(std::span<const SingularPoint> refined) {
    if (refined.empty()) return 0;
    int cores = 0;
    int deltas = 0;
    for (const SingularPoint& p : refined) {
        if (p.type == kCoreType) ++cores;
        if (p.type == kDeltaType) ++deltas;
        // Stopping early may miss deltas, but with this many cores the result is -1 whatever their
        // number.
        if (cores == kMaxCoresCounted) break;
    }
    if (cores == 1) return deltas == 0 ? 1 : 2;  // one core with several deltas: the one-core rule
    if (cores == 2) return deltas == 0 ? 3 : deltas == 1 ? 4 : 5;
    return -1;
}

// The pattern must come from the same list: 1 and 2 rely on at least one core in it, 3 to 5 on
// two, as the pointers are used without a check. A lone lower core fills only the second slot, so
// found() stays false.
CorePoint choose_core(ByteView blocks, std::span<const SingularPoint> refined, int pattern) {
    CorePoint core;
    if (pattern < 1 || pattern > 5) return core;
    std::array<const SingularPoint*, 2> cores{nullptr, nullptr};
    int found = 0;
    for (const SingularPoint& p : refined) {
        if (p.type == kCoreType && found < 2) cores[found++] = &p;
    }
    std::array<int, 9> s{};
    if (pattern <= 2) {
        const int j = opening_of(blocks, *cores[0], s);
        if (j == 0) return core;
        place(core, *cores[0], upper_side(j, s));
        return core;
    }
    std::array<bool, 2> upper{};
    for (int i = 0; i < 2; ++i) {
        int j = opening_of(blocks, *cores[i], s);
        // Without an opening the pattern number takes its place: 3 and 4 give the upper side, 5
        // goes by the left block.
        if (j == 0) j = pattern;
        upper[i] = upper_side(j, s);
    }
    // Two cores on one side compete for one slot, and the one with the smaller y takes it; on
    // equal rows the second in the list does.
    if (upper[0] == upper[1]) {
        const SingularPoint& chosen = cores[0]->y < cores[1]->y ? *cores[0] : *cores[1];
        place(core, chosen, upper[0]);
    } else {
        place(core, *cores[0], upper[0]);
        place(core, *cores[1], upper[1]);
    }
    return core;
}

// blocks must still hold the orientation codes, not quadrant classes, since the scan needs the
// codes and the gate and the choice class them on their own.
CorePoint locate_core(ByteView orientation, ByteView blocks) {
    if (!singular_gate_opens(blocks)) return CorePoint{};
    const std::vector<SingularPoint> points = scan_singular_points(blocks);
    const std::vector<SingularPoint> refined = refine_singular_points(orientation, points);
    return choose_core(blocks, refined, pattern_class(refined));
}

}  // namespace extract
