// Anchor and consolidation. The support vote's tests over many pairs of candidates are vector
// code that Highway compiles for every instruction set (this file is compiled once per
// instruction set through foreach_target) and picks at run time; the rest is plain code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "match/anchor_consolidation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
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
// The vote reads its tolerances from the tables for every distance it can meet.
static_assert(kSupportDistances > 212);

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

namespace {

// The minutiae of A whose best candidate names each minutia of B, as sets of bits.
constexpr int kPartnerValues = 256;
constexpr int kHolderWords = 2;
static_assert(kMaxMinutiae <= kHolderWords * 64);

struct PartnerHolders {
    std::uint64_t bits[kPartnerValues][kHolderWords];

    void add(int i, int partner) { bits[partner][i >> 6] |= std::uint64_t{1} << (i & 63); }
    void remove(int i, int partner) { bits[partner][i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
    // The smallest holder of partner at or after from, other than p; -1 when there is none.
    int next(int partner, int from, int p) const {
        for (int w = from >> 6; w < kHolderWords; ++w) {
            std::uint64_t m = bits[partner][w];
            if (w == from >> 6) m &= ~std::uint64_t{0} << (from & 63);
            if (w == p >> 6) m &= ~(std::uint64_t{1} << (p & 63));
            if (m != 0) return w * 64 + std::countr_zero(m);
        }
        return -1;
    }
};

}  // namespace

void make_partners_exclusive(CandidateList* lists, int count) {
    // Each minutia meets only those that share its best partner, in the same ascending order as
    // a walk over all of them: while p is met, only the q just met (and p, which ends the walk)
    // can change its best partner, so the holders after q are those the walk would find.
    PartnerHolders holders;
    bool holders_built = false;
    auto drop = [&](int i) {
        holders.remove(i, lists[i].best().partner);
        drop_best(lists[i]);
        if (lists[i].paired()) holders.add(i, lists[i].best().partner);
    };
    for (int pass = 0; pass < kMaxExclusivePasses; ++pass) {
        // Without a shared partner the pass would change nothing and find no conflict.
        if (best_partners_distinct(lists, count)) break;
        if (!holders_built) {
            std::memset(holders.bits, 0, sizeof holders.bits);
            for (int i = 0; i < count; ++i) {
                if (lists[i].paired()) holders.add(i, lists[i].best().partner);
            }
            holders_built = true;
        }
        bool conflict = false;
        for (int p = 0; p < count; ++p) {
            if (!lists[p].paired()) continue;
            const int partner = lists[p].best().partner;
            for (int q = holders.next(partner, 0, p); q >= 0; q = holders.next(partner, q + 1, p)) {
                conflict = true;
                if (lists[p].best().primary < lists[q].best().primary) {
                    drop(p);
                    break;
                }
                drop(q);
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

// The voters in voting order as rows, so that one vector holds as many voters as it has
// lanes: each voter's own position and direction in A, and per candidate place m its partner
// in B with the partner's position and direction. Rows have room to read a whole vector past
// the last voter; the places there are masked off. A run of voters starts anywhere, so the
// rows are read unaligned.
constexpr int kVoteLanes = 16;
constexpr int kVoteRow = kMaxMinutiae + kVoteLanes;
struct VoterColumns {
    std::int32_t x[kVoteRow];
    std::int32_t y[kVoteRow];
    std::int32_t direction[kVoteRow];
    std::int32_t partner[kMaxCandidates][kVoteRow];
    std::int32_t partner_x[kMaxCandidates][kVoteRow];
    std::int32_t partner_y[kMaxCandidates][kVoteRow];
    std::int32_t partner_direction[kMaxCandidates][kVoteRow];
};

// Asks for the cache lines of B's pair geometry from minutia p.
void prefetch_rows(const DecodedTemplate& b, int p) {
    constexpr int kLine = 64;
    const auto* angles = reinterpret_cast<const char*>(b.pairs.relative_angle[p]);
    const auto* distances = reinterpret_cast<const char*>(b.pairs.distance[p]);
    for (int at = 0; at < static_cast<int>(sizeof b.pairs.relative_angle[p]); at += kLine)
        hwy::Prefetch(angles + at);
    for (int at = 0; at < static_cast<int>(sizeof b.pairs.distance[p]); at += kLine)
        hwy::Prefetch(distances + at);
}

void fill_columns(const DecodedTemplate& a, const VoterRows& v, const int* voting,
                  int voting_count, VoterColumns& out) {
    for (int vk = 0; vk < kVoteRow; ++vk) {
        const bool voter = vk < voting_count;
        const int k = voter ? voting[vk] : 0;
        out.x[vk] = voter ? a.minutiae[k].x : kNoVoterPosition;
        out.y[vk] = voter ? a.minutiae[k].y : kNoVoterPosition;
        out.direction[vk] = voter ? a.minutiae[k].direction : 0;
        for (int m = 0; m < kMaxCandidates; ++m) {
            out.partner[m][vk] = voter ? v.partner[k][m] : kNoVoterPartner - m;
            out.partner_x[m][vk] = voter ? v.x[k][m] : kNoVoterPosition * (m + 1);
            out.partner_y[m][vk] = voter ? v.y[k][m] : kNoVoterPosition;
            out.partner_direction[m][vk] = voter ? v.direction[k][m] : 0;
        }
    }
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
    VoterColumns cols;
    fill_columns(a, v, voting, voting_count, cols);
    // The distances from i to the voters of the run, in voting order.
    std::int32_t distance_row[kVoteRow] = {};
    std::int32_t angle_row[kVoteRow] = {};

    const hn::CappedTag<std::int32_t, kVoteLanes> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto radius = hn::Set(d, kNeighbourhoodRadius);
    const auto mod = hn::Set(d, kDirectionSteps - 1);
    const auto window = hn::Set(d, kOrientationWindow + 1);
    const auto low_byte = hn::Set(d, 0xFF);
    const auto last_distance = hn::Set(d, kSupportDistances - 1);
    const auto slack = hn::Set(d, kScaledSlack);
    const auto zero = hn::Zero(d);
    const auto low_half = hn::Set(d, 0xFFFF);
    const auto turn_steps = hn::Set(d, kDirectionSteps);
    const auto tolerance8 = hn::Set(d, kOrientationTolerance);
    const auto angle_limit = hn::Set(d, kAngleDifferenceLimit);
    const auto distance_limit = hn::Set(d, kDistanceDifferenceLimit);
    // similarity_term of every lane: angle differences below 14 and distance differences
    // below 30.
#if HWY_TARGET == HWY_SCALAR
    auto similarity_terms = [&](auto dp, auto dor, auto dd) {
        return hn::Add(hn::Add(hn::GatherIndex(d, tables.angle_weight, dp),
                               hn::GatherIndex(d, tables.angle_weight, dor)),
                       hn::GatherIndex(d, tables.distance_weight, dd));
    };
#else
    // The weights are looked up sixteen bytes at a time within registers, as gathers from
    // memory are slow: each lane's index in its low byte, the other bytes marked to read 0.
    const hn::Repartition<std::uint8_t, decltype(d)> d8;
    const auto angle_weights = hn::LoadDup128(d8, tables.angle_weight_bytes);
    const auto near_weights = hn::LoadDup128(d8, tables.distance_weight_bytes);
    const auto far_weights = hn::LoadDup128(d8, tables.distance_weight_bytes + 16);
    const auto upper_bytes = hn::Set(d, static_cast<std::int32_t>(0x80808000u));
    const auto sixteen = hn::Set(d, 16);
    const auto no_entry = hn::Set(d, 0x80);
    auto byte_entry = [&](auto bytes, auto index) {
        return hn::BitCast(
            d, hn::TableLookupBytesOr0(bytes, hn::BitCast(d8, hn::Or(index, upper_bytes))));
    };
    auto similarity_terms = [&](auto dp, auto dor, auto dd) {
        const auto near_distance = hn::Lt(dd, sixteen);
        const auto near_index = hn::IfThenElse(near_distance, dd, no_entry);
        const auto far_index = hn::IfThenElse(near_distance, no_entry, hn::Sub(dd, sixteen));
        return hn::Add(hn::Add(byte_entry(angle_weights, dp), byte_entry(angle_weights, dor)),
                       hn::Or(byte_entry(near_weights, near_index),
                              byte_entry(far_weights, far_index)));
    };
#endif
    int run_first = 0;
    int run_end = sorted ? 0 : voting_count;
    for (int vi = 0; vi < voting_count; ++vi) {
        const int i = voting[vi];
        const DecodedMinutia& mi = a.minutiae[i];
        const int used = v.count[i];
        if (sorted) {
            while (a.minutiae[voting[run_first]].x > mi.x + kNeighbourhoodRadius) ++run_first;
            while (run_end < voting_count &&
                   a.minutiae[voting[run_end]].x >= mi.x - kNeighbourhoodRadius)
                ++run_end;
        }
        // The rows of B's pair geometry that the next voter will read are seldom in the
        // cache (B is read once per comparison): they are fetched while this one votes.
        if (vi + 1 < voting_count) {
            const int next = voting[vi + 1];
            for (int c = 0; c < v.count[next]; ++c) prefetch_rows(b, v.partner[next][c]);
        }
        for (int vk = run_first; vk < run_end; ++vk) {
            distance_row[vk] = a.pairs.distance[i][voting[vk]];
            angle_row[vk] = a.pairs.relative_angle[i][voting[vk]];
        }
        // The sums of i's candidates are independent of each other and of the order in which
        // the voters add to them, so the voters are tested a vector at a time for each
        // candidate of i; the anchor is then chosen in candidate order.
        int sums[kMaxCandidates] = {0, 0, 0, 0};
        const auto xi = hn::Set(d, mi.x);
        const auto yi = hn::Set(d, mi.y);
        const auto turn_of_i = hn::Set(d, mi.direction + kOrientationTolerance);
        for (int vk0 = run_first; vk0 < run_end; vk0 += lanes) {
            // Voter k within the radius on both axes of i, and not i itself, adds its
            // contributions to i's sums.
            const auto dx = hn::Abs(hn::Sub(xi, hn::LoadU(d, cols.x + vk0)));
            const auto dy = hn::Abs(hn::Sub(yi, hn::LoadU(d, cols.y + vk0)));
            auto near = hn::And(hn::Not(hn::Or(hn::Gt(dx, radius), hn::Gt(dy, radius))),
                                hn::FirstN(d, static_cast<std::size_t>(run_end - vk0)));
            near = hn::AndNot(hn::Eq(hn::Iota(d, vk0), hn::Set(d, vi)), near);
            if (hn::AllFalse(d, near)) continue;
            // The distance, its tolerance and the orientation decide most pairs of candidates;
            // the relative angle is needed only when a pair passes them. Within 150 on each
            // axis the distance stays at most 212, within the tolerance tables (the lanes of
            // other voters are kept inside them too, and masked off).
            const auto da = hn::LoadU(d, distance_row + vk0);
            const auto ra = hn::LoadU(d, angle_row + vk0);
            const auto tolerances =
                hn::GatherIndex(d, tables.support_tolerance, hn::Min(da, last_distance));
            const auto t = hn::And(tolerances, low_byte);
            const auto angle_tolerance = hn::ShiftRight<8>(tolerances);
            const auto above = hn::Add(hn::Add(da, t), slack);
            const auto below = hn::Max(hn::Sub(hn::Sub(da, t), slack), zero);
            const auto above_squared = hn::Mul(above, above);
            const auto below_squared = hn::Mul(below, below);
            // (d_k + oa + 8 - d_c) mod 128 with oa = d_i - d_k of the A minutiae.
            const auto turn_by = hn::Sub(turn_of_i, hn::LoadU(d, cols.direction + vk0));
            for (int c = 0; c < used; ++c) {
                const auto cx = hn::Set(d, v.x[i][c]);
                const auto cy = hn::Set(d, v.y[i][c]);
                const auto cd = hn::Set(d, v.direction[i][c]);
                const auto cp = hn::Set(d, v.partner[i][c]);
                // Rows of B's pair geometry from c's partner, read 32 bits at a byte offset.
                const auto* b_angle_row = reinterpret_cast<const std::int32_t*>(
                    b.pairs.relative_angle[v.partner[i][c]]);
                const auto* b_distance_row =
                    reinterpret_cast<const std::int32_t*>(b.pairs.distance[v.partner[i][c]]);
                auto contribution = zero;
                for (int m = 0; m < kMaxCandidates; ++m) {
                    // Candidate c of i and candidate m of k name different partners, their
                    // rotations agree within the orientation tolerance and the squared length
                    // of the B vector lies within the bounds that the scaled lookup allows.
                    const auto bx = hn::Sub(cx, hn::LoadU(d, cols.partner_x[m] + vk0));
                    const auto by = hn::Sub(cy, hn::LoadU(d, cols.partner_y[m] + vk0));
                    const auto squared = hn::Add(hn::Mul(bx, bx), hn::Mul(by, by));
                    const auto turn = hn::And(
                        hn::Sub(hn::Add(hn::LoadU(d, cols.partner_direction[m] + vk0), turn_by),
                                cd),
                        mod);
                    auto ok = hn::And(near, hn::Lt(turn, window));
                    ok = hn::AndNot(hn::Gt(squared, above_squared), ok);
                    ok = hn::AndNot(hn::Lt(squared, below_squared), ok);
                    ok = hn::AndNot(hn::Eq(hn::LoadU(d, cols.partner[m] + vk0), cp), ok);
                    if (hn::AllFalse(d, ok)) continue;
                    // The B vector of the two partners, gathered from c's row of B's pair
                    // geometry (the lanes that failed read column 0); a 32-bit read at a
                    // column stays within the padded row.
                    const auto column = hn::IfThenElseZero(ok, hn::LoadU(d, cols.partner[m] + vk0));
                    const auto pb_angle =
                        hn::And(hn::GatherOffset(d, b_angle_row, column), low_byte);
                    const auto pb_distance = hn::And(
                        hn::GatherOffset(d, b_distance_row, hn::ShiftLeft<1>(column)), low_half);
                    const auto du = hn::And(hn::Sub(ra, pb_angle), mod);
                    const auto dp = hn::Min(du, hn::Sub(turn_steps, du));
                    const auto dd = hn::Abs(hn::Sub(da, pb_distance));
                    // abs_wrap(oa - wrap(d_c - d_m)) is the turn less the tolerance, folded.
                    const auto ou = hn::And(hn::Sub(turn, tolerance8), mod);
                    const auto dor = hn::Min(ou, hn::Sub(turn_steps, ou));
                    ok = hn::AndNot(hn::Gt(dp, angle_tolerance), ok);
                    ok = hn::AndNot(hn::Gt(dd, t), ok);
                    ok = hn::And(hn::Lt(dp, angle_limit), ok);
                    ok = hn::And(hn::Lt(dd, distance_limit), ok);
                    // Failed lanes look up entry 0 and add nothing.
                    const auto term = similarity_terms(hn::IfThenElseZero(ok, dp),
                                                       hn::IfThenElseZero(ok, dor),
                                                       hn::IfThenElseZero(ok, dd));
                    contribution = hn::Max(contribution, hn::IfThenElseZero(ok, term));
                }
                sums[c] += hn::GetLane(hn::SumOfLanes(d, contribution));
            }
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
