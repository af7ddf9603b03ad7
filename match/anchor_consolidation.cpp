#include "match/anchor_consolidation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit 4c + m: candidate c of i and candidate m of k name different partners, their rotations
// agree within the orientation tolerance and the squared length of the B vector lies in
// [below_squared, above_squared].
#if defined(__SSE2__)
// Candidate c of i spread over four lanes, set up once per i for all its k: the position as a
// 16-bit (x, y) pair (differences of positions fit 16 bits), direction and partner.
struct VoterLanes {
    __m128i position[kMaxCandidates];
    __m128i direction[kMaxCandidates];
    __m128i partner[kMaxCandidates];
    int used;
};

std::int32_t packed_position(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) |
                                     (static_cast<std::uint32_t>(x) & 0xFFFFu));
}

void spread_voter(const VoterRows& v, int i, VoterLanes& lanes) {
    lanes.used = v.count[i];
    for (int c = 0; c < lanes.used; ++c) {
        lanes.position[c] = _mm_set1_epi32(packed_position(v.x[i][c], v.y[i][c]));
        lanes.direction[c] = _mm_set1_epi32(v.direction[i][c]);
        lanes.partner[c] = _mm_set1_epi32(v.partner[i][c]);
    }
}

// The row of k with its positions as (x, y) pairs of 16 bits, for one multiply-add per lane.
void pack_positions(const VoterRows& v, int k, std::int32_t* out) {
    for (int m = 0; m < kMaxCandidates; ++m) out[m] = packed_position(v.x[k][m], v.y[k][m]);
}

unsigned plausible_pairs(const VoterRows& v, const VoterLanes& li,
                         const std::int32_t (*positions)[kMaxCandidates], int k, int oa,
                         int above_squared, int below_squared) {
    unsigned plausible = 0;
    // Unused places of i's row fail every test, so only the used ones are compared.
    const __m128i pos_k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(positions[k]));
    const __m128i dk =
        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v.direction[k])),
                      _mm_set1_epi32(oa + kOrientationTolerance));
    const __m128i pk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.partner[k]));
    const __m128i above = _mm_set1_epi32(above_squared);
    const __m128i below = _mm_set1_epi32(below_squared);
    const __m128i mod = _mm_set1_epi32(kDirectionSteps - 1);
    const __m128i window = _mm_set1_epi32(kOrientationWindow + 1);
    for (int c = 0; c < li.used; ++c) {
        const __m128i d = _mm_sub_epi16(li.position[c], pos_k);
        const __m128i squared = _mm_madd_epi16(d, d);
        const __m128i turn = _mm_and_si128(_mm_sub_epi32(dk, li.direction[c]), mod);
        __m128i ok = _mm_cmplt_epi32(turn, window);
        ok = _mm_andnot_si128(_mm_cmpgt_epi32(squared, above), ok);
        ok = _mm_andnot_si128(_mm_cmpgt_epi32(below, squared), ok);
        ok = _mm_andnot_si128(_mm_cmpeq_epi32(li.partner[c], pk), ok);
        plausible |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(ok)))
                     << (c * kMaxCandidates);
    }
    return plausible;
}
#else
unsigned plausible_pairs(const VoterRows& v, int i, int k, int oa, int above_squared,
                         int below_squared) {
    unsigned plausible = 0;
    // Unused places of i's row fail every test, so only the used ones are compared.
    const int used = v.count[i];
    for (int c = 0; c < used; ++c) {
        for (int m = 0; m < kMaxCandidates; ++m) {
            const int bdx = v.x[i][c] - v.x[k][m];
            const int bdy = v.y[i][c] - v.y[k][m];
            const int squared = bdx * bdx + bdy * bdy;
            const int turn = (oa - v.direction[i][c] + v.direction[k][m] + kOrientationTolerance) &
                             (kDirectionSteps - 1);
            const unsigned ok = (v.partner[i][c] != v.partner[k][m]) &
                                (turn <= kOrientationWindow) & (squared <= above_squared) &
                                (squared >= below_squared);
            plausible |= ok << (c * kMaxCandidates + m);
        }
    }
    return plausible;
}
#endif

}  // namespace

Anchor vote_anchor_support(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists) {
    // The candidates with a local similarity of at least 10, per minutia, and the minutiae that
    // have any: the vote walks only these.
    VoterRows v;
    int voting[kMaxMinutiae];
    int voting_count = 0;
    for (int i = 0; i < a.count; ++i) {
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
    Anchor anchor{false, 0, 0};
    int best = 0;
    // With A in descending x the voters within the radius on the x axis form a run of the
    // voting list that only moves on as i does; otherwise every voter is visited.
    bool sorted = true;
    for (int vi = 1; vi < voting_count; ++vi) {
        sorted = sorted && a.minutiae[voting[vi]].x <= a.minutiae[voting[vi - 1]].x;
    }
#if defined(__SSE2__)
    alignas(16) std::int32_t positions[kMaxMinutiae][kMaxCandidates];
    for (int vi = 0; vi < voting_count; ++vi) pack_positions(v, voting[vi], positions[voting[vi]]);
    // The voters' own positions in voting order, as 16-bit rows with room to read past the end.
    constexpr int kVoterScanWidth = 8;
    std::int16_t voter_x[kMaxMinutiae + kVoterScanWidth] = {};
    std::int16_t voter_y[kMaxMinutiae + kVoterScanWidth] = {};
    for (int vi = 0; vi < voting_count; ++vi) {
        voter_x[vi] = static_cast<std::int16_t>(a.minutiae[voting[vi]].x);
        voter_y[vi] = static_cast<std::int16_t>(a.minutiae[voting[vi]].y);
    }
#endif
    int run_first = 0;
    int run_end = sorted ? 0 : voting_count;
    for (int vi = 0; vi < voting_count; ++vi) {
        const int i = voting[vi];
        // The sums of i's candidates are independent of each other, so one walk over the other
        // minutiae serves them all; the anchor is then chosen in candidate order.
        int sums[kMaxCandidates] = {0, 0, 0, 0};
        const DecodedMinutia& mi = a.minutiae[i];
#if defined(__SSE2__)
        VoterLanes lanes;
        spread_voter(v, i, lanes);
#endif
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
            // the relative angle is looked up only when a pair passes them. Within 150 on each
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
#if defined(__SSE2__)
            unsigned plausible =
                plausible_pairs(v, lanes, positions, k, oa, above * above, below * below);
#else
            unsigned plausible = plausible_pairs(v, i, k, oa, above * above, below * below);
#endif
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
#if defined(__SSE2__)
        // Eight voters at a time: most lie beyond the radius on the y axis, and only the ones
        // within are visited, in the same order.
        const __m128i xi16 = _mm_set1_epi16(static_cast<std::int16_t>(mi.x));
        const __m128i yi16 = _mm_set1_epi16(static_cast<std::int16_t>(mi.y));
        const __m128i radius = _mm_set1_epi16(kNeighbourhoodRadius);
        const __m128i zero = _mm_setzero_si128();
        for (int vk0 = run_first; vk0 < run_end; vk0 += kVoterScanWidth) {
            const __m128i dx = _mm_sub_epi16(
                xi16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(voter_x + vk0)));
            const __m128i dy = _mm_sub_epi16(
                yi16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(voter_y + vk0)));
            const __m128i far =
                _mm_or_si128(_mm_cmpgt_epi16(_mm_max_epi16(dx, _mm_sub_epi16(zero, dx)), radius),
                             _mm_cmpgt_epi16(_mm_max_epi16(dy, _mm_sub_epi16(zero, dy)), radius));
            unsigned near =
                ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(far, far))) & 0xFFu;
            if (run_end - vk0 < kVoterScanWidth) near &= (1u << (run_end - vk0)) - 1;
            if (vi >= vk0 && vi < vk0 + kVoterScanWidth) near &= ~(1u << (vi - vk0));
            for (; near != 0; near &= near - 1) vote(voting[vk0 + std::countr_zero(near)]);
        }
#else
        for (int vk = run_first; vk < run_end; ++vk) {
            const int k = voting[vk];
            if (k == i) continue;
            if (std::abs(mi.x - a.minutiae[k].x) > kNeighbourhoodRadius ||
                std::abs(mi.y - a.minutiae[k].y) > kNeighbourhoodRadius)
                continue;
            vote(k);
        }
#endif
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
