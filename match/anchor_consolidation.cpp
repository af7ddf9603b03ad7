#include "match/anchor_consolidation.h"

#include <algorithm>
#include <cstdlib>

namespace match {

namespace {

// The geometry of A minutia k seen from A minutia i, with the tolerances that go with its
// distance.
struct ViewFrom {
    int relative_angle;
    int distance;
    int displacement;  // t
    int angle_tolerance;
    int orientation;   // wrap(d_i - d_k)
};

ViewFrom view_from(const MatcherTables& tables, const DecodedMinutia& from,
                   const DecodedMinutia& to, int distance_cap) {
    const Polar p = polar(tables, from.x - to.x, from.y - to.y, from.direction);
    ViewFrom v;
    v.relative_angle = p.relative_angle;
    v.distance = std::min(p.distance, distance_cap);
    v.displacement = std::min(tolerance(tables, v.distance), kSupportDisplacementCap);
    v.angle_tolerance = angle_entry(tables, v.distance, v.displacement);
    v.orientation = wrap(from.direction - to.direction);
    return v;
}

}  // namespace

Anchor vote_anchor_support(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists) {
    for (int i = 0; i < a.count; ++i) {
        for (int c = 0; c < lists[i].count; ++c) lists[i].candidate[c].secondary = 0;
    }
    Anchor anchor{false, 0, 0};
    int best = 0;
    for (int i = 0; i < a.count; ++i) {
        CandidateList& li = lists[i];
        if (!li.paired()) continue;
        // The sums of i's candidates are independent of each other, so one walk over the other
        // minutiae serves them all; the anchor is then chosen in candidate order.
        int sums[kMaxCandidates] = {0, 0, 0, 0};
        const DecodedMinutia& mi = a.minutiae[i];
        for (int k = 0; k < a.count; ++k) {
            const CandidateList& lk = lists[k];
            if (k == i || !lk.paired()) continue;
            const DecodedMinutia& mk = a.minutiae[k];
            if (std::abs(mi.x - mk.x) > kNeighbourhoodRadius ||
                std::abs(mi.y - mk.y) > kNeighbourhoodRadius) {
                continue;
            }
            const ViewFrom v = view_from(tables, mi, mk, kAnchorDistanceCap);
            for (int c = 0; c < li.count; ++c) {
                const PairCandidate& pc = li.candidate[c];
                if (pc.primary < kMinLocalScore) continue;
                const DecodedMinutia& bj = b.minutiae[pc.partner];
                int contribution = 0;
                for (int m = 0; m < lk.count; ++m) {
                    const PairCandidate& pm = lk.candidate[m];
                    if (pm.primary < kMinLocalScore || pm.partner == pc.partner) continue;
                    const DecodedMinutia& bl = b.minutiae[pm.partner];
                    const int dor = wrap(v.orientation - wrap(bj.direction - bl.direction));
                    if (std::abs(dor) > kOrientationTolerance) continue;
                    const Polar pb = polar(tables, bj.x - bl.x, bj.y - bl.y, bj.direction);
                    const int dp = wrap(v.relative_angle - pb.relative_angle);
                    if (std::abs(dp) > v.angle_tolerance) continue;
                    const int dd = std::abs(v.distance - pb.distance);
                    if (dd <= v.displacement && std::abs(dor) < kAngleDifferenceLimit &&
                        std::abs(dp) < kAngleDifferenceLimit && dd < kDistanceDifferenceLimit) {
                        contribution = std::max(
                            contribution, similarity_term(tables, std::abs(dp), std::abs(dor), dd));
                    }
                }
                sums[c] += contribution;
            }
        }
        for (int c = 0; c < li.count; ++c) {
            PairCandidate& pc = li.candidate[c];
            if (pc.primary < kMinLocalScore) continue;
            pc.secondary = sums[c];
            if (sums[c] > best) {
                best = sums[c];
                anchor = {true, i, pc.partner};
            }
        }
    }
    return anchor;
}

void filter_by_anchor(const MatcherTables& tables, const DecodedTemplate& a,
                      const DecodedTemplate& b, CandidateList* lists, Anchor anchor) {
    const DecodedMinutia& m0 = a.minutiae[anchor.a_index];
    const DecodedMinutia& b0 = b.minutiae[anchor.b_index];
    for (int k = 0; k < a.count; ++k) {
        CandidateList& lk = lists[k];
        if (k == anchor.a_index || !lk.paired()) continue;
        const ViewFrom v = view_from(tables, m0, a.minutiae[k], kAnchorDistanceCap);
        for (int m = 0; m < lk.count; ++m) {
            PairCandidate& pm = lk.candidate[m];
            if (pm.primary < kMinLocalScore || pm.partner == anchor.b_index) {
                pm.primary = 0;
                continue;
            }
            const DecodedMinutia& bl = b.minutiae[pm.partner];
            if (std::abs(wrap(v.orientation - wrap(b0.direction - bl.direction))) > kAnchorTolerance) {
                pm.primary = 0;
                continue;
            }
            const Polar pb = polar(tables, b0.x - bl.x, b0.y - bl.y, b0.direction);
            if (std::abs(wrap(v.relative_angle - pb.relative_angle)) > v.angle_tolerance ||
                std::abs(v.distance - pb.distance) > v.displacement) {
                pm.primary = 0;
            }
        }
    }
}

void sort_and_cut(CandidateList* lists, int count) {
    for (int i = 0; i < count; ++i) {
        CandidateList& l = lists[i];
        if (l.count >= 2) {
            for (int p = 0; p < l.count; ++p) {
                int top = p;
                for (int q = p + 1; q < l.count; ++q) {
                    const PairCandidate& cq = l.candidate[q];
                    const PairCandidate& ct = l.candidate[top];
                    if (cq.primary + cq.secondary > ct.primary + ct.secondary) top = q;
                }
                if (top != p) std::swap(l.candidate[p], l.candidate[top]);
            }
        }
        int keep = 0;
        while (keep < l.count && l.candidate[keep].primary >= kMinLocalScore) ++keep;
        l.count = static_cast<std::uint8_t>(keep);
    }
}

void make_partners_exclusive(CandidateList* lists, int count) {
    for (int pass = 0; pass < kMaxExclusivePasses; ++pass) {
        bool conflict = false;
        for (int p = 0; p < count; ++p) {
            for (int q = 0; q < count && lists[p].paired(); ++q) {
                if (q == p || !lists[q].paired()) continue;
                if (lists[q].best().partner != lists[p].best().partner) continue;
                conflict = true;
                if (lists[p].best().primary < lists[q].best().primary) {
                    drop_best(lists[p]);
                    break;
                }
                drop_best(lists[q]);
            }
        }
        if (!conflict) break;
    }
}

}  // namespace match
