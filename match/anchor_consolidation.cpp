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

namespace {

// The scaled lookups stay within 4.5 below and 1.5 above the true length of a vector.
constexpr int kScaledSlack = 5;

// A candidate that takes part in the vote, with its partner's geometry at hand.
struct Voter {
    int partner;
    int x, y, direction;
};


}  // namespace

Anchor vote_anchor_support(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists) {
    // The candidates with a local similarity of at least 10, per minutia, and the minutiae that
    // have any: the vote walks only these.
    Voter voters[kMaxMinutiae][kMaxCandidates];
    int voter_count[kMaxMinutiae];
    int voting[kMaxMinutiae];
    int voting_count = 0;
    for (int i = 0; i < a.count; ++i) {
        voter_count[i] = 0;
        for (int c = 0; c < lists[i].count; ++c) {
            PairCandidate& pc = lists[i].candidate[c];
            pc.secondary = 0;
            if (pc.primary < kMinLocalScore) continue;
            const DecodedMinutia& bj = b.minutiae[pc.partner];
            voters[i][voter_count[i]++] = {pc.partner, bj.x, bj.y, bj.direction};
        }
        if (lists[i].paired()) voting[voting_count++] = i;
    }
    Anchor anchor{false, 0, 0};
    int best = 0;
    for (int vi = 0; vi < voting_count; ++vi) {
        const int i = voting[vi];
        const int ni = voter_count[i];
        // The sums of i's candidates are independent of each other, so one walk over the other
        // minutiae serves them all; the anchor is then chosen in candidate order.
        int sums[kMaxCandidates] = {0, 0, 0, 0};
        const DecodedMinutia& mi = a.minutiae[i];
        for (int vk = 0; vk < voting_count && ni > 0; ++vk) {
            const int k = voting[vk];
            const int nk = voter_count[k];
            if (k == i || nk == 0) continue;
            const DecodedMinutia& mk = a.minutiae[k];
            if (std::abs(mi.x - mk.x) > kNeighbourhoodRadius ||
                std::abs(mi.y - mk.y) > kNeighbourhoodRadius) {
                continue;
            }
            // The distance, its tolerance and the orientation decide most pairs of candidates;
            // the relative angle is looked up only for the first pair that passes them. Within
            // 150 on each axis the distance stays below the cap of 720.
            const int dxa = mi.x - mk.x;
            const int dya = mi.y - mk.y;
            const int da = dist(tables, dxa, dya);
            const int t = std::min(tolerance(tables, da), kSupportDisplacementCap);
            const int oa = wrap(mi.direction - mk.direction);
            const int above = da + t + kScaledSlack;
            const int below = da - t - kScaledSlack;
            const int above_squared = above * above;
            const int below_squared = below > 0 ? below * below : 0;
            int ra = -1;
            int angle_tolerance = 0;
            for (int c = 0; c < ni; ++c) {
                const Voter& bj = voters[i][c];
                int contribution = 0;
                for (int m = 0; m < nk; ++m) {
                    const Voter& bl = voters[k][m];
                    const int bdx = bj.x - bl.x;
                    const int bdy = bj.y - bl.y;
                    const int squared = bdx * bdx + bdy * bdy;
                    const int dor = abs_wrap(oa - wrap(bj.direction - bl.direction));
                    // Branch-free: the orientation and the length of the B vector (which the
                    // scaled lookup keeps within 5 of the true one) rule out most pairs.
                    const int plausible = (bl.partner != bj.partner) & (dor <= kOrientationTolerance) &
                                          (squared <= above_squared) & (squared >= below_squared);
                    if (!plausible) continue;
                    if (ra < 0) {
                        ra = polar(tables, dxa, dya, mi.direction).relative_angle;
                        angle_tolerance = angle_entry(tables, da, t);
                    }
                    const Polar pb = polar(tables, bdx, bdy, bj.direction);
                    const int dp = abs_wrap(ra - pb.relative_angle);
                    if (dp > angle_tolerance) continue;
                    const int dd = std::abs(da - pb.distance);
                    if (dd <= t && dp < kAngleDifferenceLimit && dd < kDistanceDifferenceLimit) {
                        contribution = std::max(contribution, similarity_term(tables, dp, dor, dd));
                    }
                }
                sums[c] += contribution;
            }
        }
        // voters[i] holds i's qualifying candidates in list order.
        int c = 0;
        for (int l = 0; l < lists[i].count; ++l) {
            PairCandidate& pc = lists[i].candidate[l];
            if (pc.primary < kMinLocalScore) continue;
            pc.secondary = sums[c];
            if (sums[c] > best) {
                best = sums[c];
                anchor = {true, i, pc.partner};
            }
            ++c;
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
