// Anchor and consolidation. The support vote's tests over many pairs of candidates are vector
// code that Highway compiles for every instruction set (this file is compiled once per
// instruction set through foreach_target) and picks at run time; the rest is plain code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "match/anchor_consolidation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef MATCH_ANCHOR_CONSOLIDATION_ONCE
#define MATCH_ANCHOR_CONSOLIDATION_ONCE
#include "match/anchor_consolidation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace match {

namespace {

// The geometry of A minutia k seen from A minutia i, with the tolerances that go with its
// distance.
struct ViewFrom {
    int relative_angle;
    int distance;
    int displacement;  // t
    int angle_tolerance;
    int orientation;  // wrap(d_i - d_k)
};

ViewFrom view_from(const MatcherTables& tables, const DecodedTemplate& t, int from_index,
                   int to_index, int distance_cap) {
    const DecodedMinutia& from = t.minutiae[from_index];
    const DecodedMinutia& to = t.minutiae[to_index];
    const Polar p = t.polar_between(from_index, to_index);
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

// The candidates that take part in the vote, per minutia of A, as rows of four with their
// partners' geometry at hand. Unused places hold a partner far outside any template, so that
// every test on them fails and the four-by-four comparison of two rows needs no counts.
struct VoterRows {
    std::int32_t partner[kMaxMinutiae][kMaxCandidates];
    std::int32_t x[kMaxMinutiae][kMaxCandidates];
    std::int32_t y[kMaxMinutiae][kMaxCandidates];
    std::int32_t direction[kMaxMinutiae][kMaxCandidates];
    int count[kMaxMinutiae];
};
constexpr std::int32_t kNoVoterPartner = -1;
// Far outside any template, yet differences of positions still fit 16 bits.
constexpr std::int32_t kNoVoterPosition = 1 << 12;

// |wrap(oa - (dj - dl))| <= 8 exactly when (oa - dj + dl + 8) mod 128 <= 16.
constexpr int kOrientationWindow = 2 * kOrientationTolerance;

constexpr int kCombinations = kMaxCandidates * kMaxCandidates;
// The voters' positions are scanned up to 32 at a time.
constexpr int kVoterScanLanes = 32;

// Rows of the candidates with a local similarity of at least 10 of every minutia of A (their
// secondary scores, the support sums, start at 0), and the minutiae that have any.
void collect_voters(const DecodedTemplate& b, CandidateList* lists, int count, VoterRows& v,
                    int* voting, int& voting_count) {
    voting_count = 0;
    for (int i = 0; i < count; ++i) {
        int n = 0;
        for (int c = 0; c < lists[i].count; ++c) {
            PairCandidate& pc = lists[i].candidate[c];
            pc.secondary = 0;
            if (pc.primary < kMinLocalScore) continue;
            const DecodedMinutia& bj = b.minutiae[pc.partner];
            v.partner[i][n] = pc.partner;
            v.x[i][n] = bj.x;
            v.y[i][n] = bj.y;
            v.direction[i][n] = bj.direction;
            ++n;
        }
        v.count[i] = n;
        for (int c = n; c < kMaxCandidates; ++c) {
            v.partner[i][c] = kNoVoterPartner - c;  // distinct, so that no two unused ones agree
            v.x[i][c] = kNoVoterPosition * (c + 1);
            v.y[i][c] = kNoVoterPosition;
            v.direction[i][c] = 0;
        }
        if (n > 0) voting[voting_count++] = i;
    }
}

}  // namespace

void filter_by_anchor(const MatcherTables& tables, const DecodedTemplate& a,
                      const DecodedTemplate& b, CandidateList* lists, Anchor anchor) {
    const DecodedMinutia& b0 = b.minutiae[anchor.b_index];
    for (int k = 0; k < a.count; ++k) {
        CandidateList& lk = lists[k];
        if (k == anchor.a_index || !lk.paired()) continue;
        const ViewFrom v = view_from(tables, a, anchor.a_index, k, kAnchorDistanceCap);
        for (int m = 0; m < lk.count; ++m) {
            PairCandidate& pm = lk.candidate[m];
            if (pm.primary < kMinLocalScore || pm.partner == anchor.b_index) {
                pm.primary = 0;
                continue;
            }
            const DecodedMinutia& bl = b.minutiae[pm.partner];
            if (std::abs(wrap(v.orientation - wrap(b0.direction - bl.direction))) >
                kAnchorTolerance) {
                pm.primary = 0;
                continue;
            }
            const Polar pb = b.polar_between(anchor.b_index, pm.partner);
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
        // Without a shared partner the pass would change nothing and find no conflict.
        if (best_partners_distinct(lists, count)) break;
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
#endif  // MATCH_ANCHOR_CONSOLIDATION_ONCE

HWY_BEFORE_NAMESPACE();
namespace match {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The sixteen combinations of a candidate c of i with a candidate m of k, at place 4 c + m:
// i's rows spread (each candidate four times) and k's rows repeated (four times over), so that
// a vector of places tests as many combinations as it has lanes.
struct Combinations {
    HWY_ALIGN std::int32_t x[kCombinations];
    HWY_ALIGN std::int32_t y[kCombinations];
    HWY_ALIGN std::int32_t direction[kCombinations];
    HWY_ALIGN std::int32_t partner[kCombinations];
};

HWY_INLINE void spread(const VoterRows& v, int i, Combinations& out) {
    for (int g = 0; g < kCombinations; ++g) {
        const int c = g / kMaxCandidates;
        out.x[g] = v.x[i][c];
        out.y[g] = v.y[i][c];
        out.direction[g] = v.direction[i][c];
        out.partner[g] = v.partner[i][c];
    }
}

void repeat(const VoterRows& v, int k, Combinations& out) {
    for (int g = 0; g < kCombinations; ++g) {
        const int m = g % kMaxCandidates;
        out.x[g] = v.x[k][m];
        out.y[g] = v.y[k][m];
        out.direction[g] = v.direction[k][m];
        out.partner[g] = v.partner[k][m];
    }
}

// Bit 4c + m: candidate c of i (of the used ones) and candidate m of k name different
// partners, their rotations agree within the orientation tolerance and the squared length of
// the B vector lies in [below_squared, above_squared].
HWY_INLINE unsigned PlausiblePairs(const Combinations& ci, const Combinations& ck, int used, int oa,
                        int above_squared, int below_squared) {
    const hn::CappedTag<std::int32_t, kCombinations> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto above = hn::Set(d, above_squared);
    const auto below = hn::Set(d, below_squared);
    const auto mod = hn::Set(d, kDirectionSteps - 1);
    const auto window = hn::Set(d, kOrientationWindow + 1);
    const auto turn_by = hn::Set(d, oa + kOrientationTolerance);
    unsigned plausible = 0;
    for (int g0 = 0; g0 < used * kMaxCandidates; g0 += lanes) {
        const auto dx = hn::Sub(hn::Load(d, ci.x + g0), hn::Load(d, ck.x + g0));
        const auto dy = hn::Sub(hn::Load(d, ci.y + g0), hn::Load(d, ck.y + g0));
        const auto squared = hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy));
        const auto turn = hn::And(
            hn::Sub(hn::Add(hn::Load(d, ck.direction + g0), turn_by), hn::Load(d, ci.direction + g0)),
            mod);
        auto ok = hn::Lt(turn, window);
        ok = hn::AndNot(hn::Gt(squared, above), ok);
        ok = hn::AndNot(hn::Lt(squared, below), ok);
        ok = hn::AndNot(hn::Eq(hn::Load(d, ci.partner + g0), hn::Load(d, ck.partner + g0)), ok);
        std::uint8_t bits[8] = {};
        hn::StoreMaskBits(d, ok, bits);
        unsigned set = 0;
        std::memcpy(&set, bits, 2);
        plausible |= set << g0;
    }
    return plausible;
}

Anchor VoteAnchorSupport(const MatcherTables& tables, const DecodedTemplate& a,
                         const DecodedTemplate& b, CandidateList* lists) {
    // The candidates with a local similarity of at least 10, per minutia, and the minutiae that
    // have any: the vote walks only these.
    VoterRows v;
    int voting[kMaxMinutiae];
    int voting_count = 0;
    collect_voters(b, lists, a.count, v, voting, voting_count);
    Anchor anchor{false, 0, 0};
    int best = 0;
    // With A in descending x the voters within the radius on the x axis form a run of the
    // voting list that only moves on as i does; otherwise every voter is visited.
    bool sorted = true;
    for (int vi = 1; vi < voting_count; ++vi) {
        sorted = sorted && a.minutiae[voting[vi]].x <= a.minutiae[voting[vi - 1]].x;
    }
    Combinations repeated[kMaxMinutiae];
    for (int vi = 0; vi < voting_count; ++vi) repeat(v, voting[vi], repeated[voting[vi]]);
    // The voters' own positions in voting order, as 16-bit rows with room to read past the end.
    const hn::CappedTag<std::int16_t, kVoterScanLanes> d16;
    const int scan_lanes = static_cast<int>(hn::Lanes(d16));
    HWY_ALIGN std::int16_t voter_x[kMaxMinutiae + kVoterScanLanes] = {};
    HWY_ALIGN std::int16_t voter_y[kMaxMinutiae + kVoterScanLanes] = {};
    for (int vi = 0; vi < voting_count; ++vi) {
        voter_x[vi] = static_cast<std::int16_t>(a.minutiae[voting[vi]].x);
        voter_y[vi] = static_cast<std::int16_t>(a.minutiae[voting[vi]].y);
    }
    const auto radius = hn::Set(d16, static_cast<std::int16_t>(kNeighbourhoodRadius));
    int run_first = 0;
    int run_end = sorted ? 0 : voting_count;
    for (int vi = 0; vi < voting_count; ++vi) {
        const int i = voting[vi];
        // The sums of i's candidates are independent of each other, so one walk over the other
        // minutiae serves them all; the anchor is then chosen in candidate order.
        int sums[kMaxCandidates] = {0, 0, 0, 0};
        const DecodedMinutia& mi = a.minutiae[i];
        Combinations spread_i;
        spread(v, i, spread_i);
        const int used = v.count[i];
        if (sorted) {
            while (a.minutiae[voting[run_first]].x > mi.x + kNeighbourhoodRadius) ++run_first;
            while (run_end < voting_count &&
                   a.minutiae[voting[run_end]].x >= mi.x - kNeighbourhoodRadius)
                ++run_end;
        }
        // Voter k within the radius on both axes of i adds its contributions to i's sums.
        auto vote = [&](int k) {
            const DecodedMinutia& mk = a.minutiae[k];
            // The distance, its tolerance and the orientation decide most pairs of candidates;
            // the relative angle is needed only when a pair passes them. Within 150 on each
            // axis the distance stays below the cap of 720.
            const Polar pa = a.polar_between(i, k);
            const int da = pa.distance;
            const int t = std::min(tolerance(tables, da), kSupportDisplacementCap);
            const int oa = wrap(mi.direction - mk.direction);
            const int above = da + t + kScaledSlack;
            const int below = std::max(da - t - kScaledSlack, 0);
            // All sixteen combinations at once, without jumps: the orientation and the length
            // of the B vector (which the scaled lookup keeps within 5 of the true one) rule out
            // most of them.
            unsigned plausible =
                PlausiblePairs(spread_i, repeated[k], used, oa, above * above, below * below);
            if (plausible == 0) return;
            const int ra = pa.relative_angle;
            const int angle_tolerance = angle_entry(tables, da, t);
            int contribution[kMaxCandidates] = {0, 0, 0, 0};
            for (; plausible != 0; plausible &= plausible - 1) {
                const int bit = std::countr_zero(plausible);
                const int c = bit / kMaxCandidates;
                const int m = bit % kMaxCandidates;
                const Polar pb = b.polar_between(v.partner[i][c], v.partner[k][m]);
                const int dp = abs_wrap(ra - pb.relative_angle);
                if (dp > angle_tolerance) continue;
                const int dd = std::abs(da - pb.distance);
                if (dd <= t && dp < kAngleDifferenceLimit && dd < kDistanceDifferenceLimit) {
                    const int dor = abs_wrap(oa - wrap(v.direction[i][c] - v.direction[k][m]));
                    contribution[c] =
                        std::max(contribution[c], similarity_term(tables, dp, dor, dd));
                }
            }
            for (int c = 0; c < kMaxCandidates; ++c) sums[c] += contribution[c];
        };
        // A vector of voters at a time: most lie beyond the radius on the y axis, and only the
        // ones within are visited, in the same order.
        const auto xi16 = hn::Set(d16, static_cast<std::int16_t>(mi.x));
        const auto yi16 = hn::Set(d16, static_cast<std::int16_t>(mi.y));
        for (int vk0 = run_first; vk0 < run_end; vk0 += scan_lanes) {
            const auto dx = hn::Abs(hn::Sub(xi16, hn::LoadU(d16, voter_x + vk0)));
            const auto dy = hn::Abs(hn::Sub(yi16, hn::LoadU(d16, voter_y + vk0)));
            const auto near =
                hn::And(hn::Not(hn::Or(hn::Gt(dx, radius), hn::Gt(dy, radius))),
                        hn::FirstN(d16, static_cast<std::size_t>(run_end - vk0)));
            std::uint8_t bits[8] = {};
            hn::StoreMaskBits(d16, near, bits);
            std::uint64_t set = 0;
            std::memcpy(&set, bits, sizeof set);
            if (vi >= vk0 && vi < vk0 + scan_lanes) set &= ~(std::uint64_t{1} << (vi - vk0));
            for (; set != 0; set &= set - 1) vote(voting[vk0 + std::countr_zero(set)]);
        }
        // sums[c] belongs to the c-th candidate of i with a local similarity of at least 10.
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

}  // namespace HWY_NAMESPACE
}  // namespace match
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace match {

HWY_EXPORT(VoteAnchorSupport);

Anchor vote_anchor_support(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists) {
    return HWY_DYNAMIC_DISPATCH(VoteAnchorSupport)(tables, a, b, lists);
}

}  // namespace match
#endif  // HWY_ONCE
