/*
 * Tests minutia pairs by how well the geometry around them agrees in both templates, drops those
 * that lack support, and adds new ones next to those that hold. All passes work in place on the
 * candidate lists, where a count of 0 means unpaired. Verification gathers evidence for every pair
 * before it removes one. Conflict removal compares pairs two by two and keeps the higher primary
 * score. Growth follows the slot partners and slot scores stored in paired candidates, and accepts
 * a proposal only if score_proposed_pair finds enough agreeing neighbours among the pairs held at
 * that moment.
 */
#include "match/neighbourhood_growth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace match {

namespace {

constexpr int kVerifyOrientation = 13;   // skipped at or above
constexpr int kVerifyDistanceReach = 7;  // tolerance looked up this far beyond dA
constexpr int kVerifyDistanceCap = 35;
constexpr int kConflictDistanceReach = 5;
constexpr int kConflictDistanceCap = 45;
constexpr int kScoringOrientation = 10;  // fails above
constexpr int kScoringDistanceCap = 725;
constexpr int kNearFrame = 31;  // direction tolerances shrink with distance
constexpr int kMidFrame = 51;
constexpr double kQualityScale = 3.33;
constexpr double kQualityShare = 0.25;
constexpr int kQualityNumerator = 333;

// Direction tolerance of verification: 10 below 31 pixels, 9 below 51, 8 beyond.
int verify_direction_tolerance(int d) {
    return d < kNearFrame ? 10 : (d < kMidFrame ? 9 : 8);
}

void remove_pair(CandidateList& l) {
    // Only the count changes; the old partner and scores stay in the candidate, which is why
    // grow_pairs clears it before reuse.
    l.count = 0;
}

}  // namespace

namespace {

// Offers neighbour b at distance d (below the radius) to the nearest held so far.
void offer_nearest(NearestPaired& n, int b, int d) {
    if (n.count < kMaxNearest) {
        n.index[n.count] = b;
        n.distance[n.count] = d;
        ++n.count;
        return;
    }
    // With the list full, the newcomer can only replace the farthest entry, and takes its place in
    // the array, so the held order is not sorted by distance.
    int far = 0;
    for (int h = 1; h < kMaxNearest; ++h) {
        if (n.distance[h] > n.distance[far]) far = h;
    }
    // Strictly nearer, so at equal distance the neighbour offered first stays. The result
    // therefore depends on the order of visits, which both searches keep ascending.
    if (d < n.distance[far]) {
        n.index[far] = b;
        n.distance[far] = d;
    }
}

// The nearest first; the rest stay in held order.
void nearest_first(NearestPaired& n) {
    if (n.count >= 2) {
        // Only position 0 matters: score_proposed_pair measures its reach from it and rejects the
        // proposal when that neighbour disagrees. Among equal distances the first held wins.
        int near = 0;
        for (int h = 1; h < n.count; ++h) {
            if (n.distance[h] < n.distance[near]) near = h;
        }
        std::swap(n.index[0], n.index[near]);
        std::swap(n.distance[0], n.distance[near]);
    }
}

// The nearest paired neighbours of a_index among the candidates b (ascending index; paired,
// primary score at least 10).
template <typename Candidates>
NearestPaired nearest_in(const DecodedTemplate& a,
                         const CandidateList* lists, int a_index, int excluded_partner,
                         Candidates&& candidates) {
    NearestPaired n{};
    const DecodedMinutia& ma = a.minutiae[a_index];
    candidates([&](int b) {
        // A pair that shares the excluded partner would have no distance to it in B, so it cannot
        // serve as a neighbour.
        if (b == a_index || lists[b].best().partner == excluded_partner) return;
        const int adx = std::abs(ma.x - a.minutiae[b].x);
        const int ady = std::abs(ma.y - a.minutiae[b].y);
        if (adx >= kNeighbourhoodRadius || ady >= kNeighbourhoodRadius) return;
        // Both magnitudes lie inside the distance table, so the pair geometry holds the
        // table's entry, in a row that is read in order.
        const int d = a.pairs.distance[a_index][b];
        // The window is a square, so its corners still hold distances up to 211 that lie outside
        // the radius.
        if (d >= kNeighbourhoodRadius) return;
        offer_nearest(n, b, d);
    });
    nearest_first(n);
    return n;
}

// The pairs that can be a neighbour in the verification, as rows: their minutiae, partners
// and positions in A.
struct EligibleRows {
    int count;
    int index[kMaxMinutiae];
    int partner[kMaxMinutiae];
    int x[kMaxMinutiae];
    int y[kMaxMinutiae];
};

// nearest_in over the eligible rows [first, end), the same neighbours in the same order: the
// rows that pass the index, partner and window tests are listed without a jump per row
// (most fail, unpredictably), and only those are looked up and offered.
NearestPaired nearest_among(const DecodedTemplate& a,
                            const EligibleRows& rows, int a_index, int excluded_partner,
                            int first, int end) {
    NearestPaired n{};
    const DecodedMinutia& ma = a.minutiae[a_index];
    int within[kMaxMinutiae];
    int held = 0;
    for (int e = first; e < end; ++e) {
        const int adx = std::abs(ma.x - rows.x[e]);
        const int ady = std::abs(ma.y - rows.y[e]);
        // Written for every row, but kept only if held then advances; otherwise the next row
        // overwrites it. held never exceeds the rows seen before, so the write stays inside the
        // array. The tests are joined with & because && could bring back the jumps.
        within[held] = e;
        held += static_cast<int>((rows.index[e] != a_index) &
                                 (rows.partner[e] != excluded_partner) &
                                 (adx < kNeighbourhoodRadius) & (ady < kNeighbourhoodRadius));
    }
    for (int h = 0; h < held; ++h) {
        const int e = within[h];
        const int d = a.pairs.distance[a_index][rows.index[e]];  // as in nearest_in
        if (d < kNeighbourhoodRadius) offer_nearest(n, rows.index[e], d);
    }
    nearest_first(n);
    return n;
}

}  // namespace


NearestPaired nearest_paired_neighbours(const MatcherTables& /*tables*/,
                                        const DecodedTemplate& a, const CandidateList* lists,
                                        int a_index, int excluded_partner) {
    // In descending x only the run of indexes that the x window covers can lie within the
    // radius; it is visited in the same ascending order.
    int first = 0;
    int last = a.count - 1;
    if (a.descending) {
        const int x = a.minutiae[a_index].x;
        // A difference of 149 is the largest that passes the later test for less than 150, so the
        // window loses no neighbour.
        const IndexRange r =
            a.x_index.range(x - (kNeighbourhoodRadius - 1), x + (kNeighbourhoodRadius - 1));
        first = std::max(r.first, 0);
        last = std::min(r.last, a.count - 1);
    }
    return nearest_in(a, lists, a_index, excluded_partner, [&](auto&& visit) {
        for (int b = first; b <= last; ++b) {
            if (lists[b].paired() && lists[b].best().primary >= kMinLocalScore) visit(b);
        }
    });
}

int verified_pair_quality(int s) {
    // The factor is 3.33 x 0.25 = 0.8325, and adding 0.5 rounds to nearest: s = 60 gives 49.95 and
    // so 50.
    return static_cast<int>(s * kQualityScale * kQualityShare + 0.5);
}

int grown_pair_quality(int sum) {
    // The same factor as 333 / 400 in integers: a sum of 60 gives 19980 / 4 = 4995, plus 50, over
    // 100 = 50.
    return ((sum * kQualityNumerator) / 4 + 50) / 100;
}

void keep_best(CandidateList* lists, int count) {
    for (int i = 0; i < count; ++i) {
        if (lists[i].count > 1) lists[i].count = 1;
    }
}

void verify_neighbourhoods(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists,
                           std::int32_t* received_score, std::int32_t* received_count) {
    // Unpaired entries are reset as well, so no score from an earlier comparison stays in the
    // reused arrays.
    for (int i = 0; i < a.count; ++i) {
        lists[i].best().secondary = 0;
        lists[i].best().quality = 0;
        received_score[i] = 0;
        received_count[i] = 0;
    }
    // Pairing and primary scores stay as they are until every pair is verified, so the pairs
    // that can be somebody's neighbour are listed once.
    EligibleRows eligible;
    eligible.count = 0;
    for (int b = 0; b < a.count; ++b) {
        if (lists[b].paired() && lists[b].best().primary >= kMinLocalScore) {
            eligible.index[eligible.count] = b;
            eligible.partner[eligible.count] = lists[b].best().partner;
            eligible.x[eligible.count] = a.minutiae[b].x;
            eligible.y[eligible.count] = a.minutiae[b].y;
            ++eligible.count;
        }
    }
    const int eligible_count = eligible.count;
    // In descending x the eligible ones within the radius on the x axis form a run of the list
    // that only moves on as i does.
    int run_first = 0;
    // Without descending x the run is the whole list from the start, and the window test in
    // nearest_among does all the filtering.
    int run_end = a.descending ? 0 : eligible_count;
    for (int i = 0; i < a.count; ++i) {
        if (!lists[i].paired()) continue;
        PairCandidate& pi = lists[i].best();
        const int j = pi.partner;
        if (a.descending) {
            const int x = a.minutiae[i].x;
            // As x never rises with i, a row 150 or more above the current x is out of reach for
            // every later i too. At x = 400 the run holds the rows from 251 to 549. Unpaired
            // minutiae are skipped, and the loops catch up at the next paired one.
            while (run_first < eligible_count &&
                   eligible.x[run_first] - x >= kNeighbourhoodRadius)
                ++run_first;
            if (run_end < run_first) run_end = run_first;
            while (run_end < eligible_count && x - eligible.x[run_end] < kNeighbourhoodRadius)
                ++run_end;
        }
        const NearestPaired near = nearest_among(a, eligible, i, j, run_first, run_end);
        int consistent = 0;
        int total = 0;
        for (int h = 0; h < near.count; ++h) {
            const int n = near.index[h];
            const NeighbourGeometry g =
                neighbour_geometry(a, b, i, j, n, lists[n].best().partner);
            if (g.orientation_diff >= kVerifyOrientation) continue;
            // Looked up 7 beyond the distance in A: at 20 the limit is tolerance(27) = 12, at 100
            // it would be 40 and is capped to 35.
            if (g.distance_diff > std::min(tolerance(tables, g.a_distance + kVerifyDistanceReach),
                                           kVerifyDistanceCap)) {
                continue;
            }
            if (g.direction_diff > verify_direction_tolerance(g.a_distance)) continue;
            // The limits above let a distance difference of 30 to 35 through, while there are only
            // 30 distance weights, so this has to be asked before term is.
            if (!g.contributes()) continue;
            const int s = g.term(tables);
            ++consistent;
            total += s;
            // The term counts for both ends. Being among the nearest is not mutual: n may hold
            // closer neighbours and never look at i, so what it receives is kept apart from what
            // it collects itself.
            received_score[n] += s;
            ++received_count[n];
        }
        pi.support_count = static_cast<std::uint8_t>(consistent);
        pi.secondary = total;
    }
    // Removal waits for this second loop. Removing a pair earlier would change what later pairs
    // receive and make the result depend on index order.
    for (int v = 0; v < a.count; ++v) {
        if (!lists[v].paired()) continue;
        PairCandidate& pv = lists[v].best();
        // The better side is taken separately for score and count, so they may come from different
        // directions: 18 from three neighbours collected and 26 from two received give s = 26 and
        // c = 3.
        const int s = std::max(pv.secondary, received_score[v]);
        const int c = std::max<int>(pv.support_count, received_count[v]);
        if (c < kMinConsistentNeighbours || s < kMinPairScore) {
            remove_pair(lists[v]);
            continue;
        }
        pv.secondary = s;
        const int q = verified_pair_quality(s);
        // Stricter than the score test above, because quality is only 0.8325 of the score: 23
        // gives 19 and is removed, 24 gives 20 and stays.
        if (q < kMinPairScore) {
            remove_pair(lists[v]);
            continue;
        }
        pv.quality = std::min(q, kMaxQuality);
    }
}

void remove_conflicting_pairs(const MatcherTables& tables, const DecodedTemplate& a,
                              const DecodedTemplate& b, CandidateList* lists) {
    for (int i = 0; i < a.count; ++i) {
        if (!lists[i].paired()) continue;
        const int j = lists[i].best().partner;
        for (int k = i + 1; k < a.count; ++k) {
            if (!lists[k].paired()) continue;
            const int l = lists[k].best().partner;
            // Two pairs on the same B minutia have no distance between them there to compare; they
            // are left alone here.
            if (l == j) continue;
            const int adx = std::abs(a.minutiae[i].x - a.minutiae[k].x);
            const int ady = std::abs(a.minutiae[i].y - a.minutiae[k].y);
            // In descending x every later k lies farther still on the x axis.
            if (adx >= kNeighbourhoodRadius && a.descending) break;
            if (adx >= kNeighbourhoodRadius || ady >= kNeighbourhoodRadius) continue;
            // Inside the distance table: the pair geometry holds its entry.
            const int d0 = a.pairs.distance[i][k];
            // Short vectors turn more for the same pixel error, so close pairs are allowed a
            // larger direction difference.
            const int tau = d0 < 21 ? 11 : (d0 < 31 ? 10 : 9);
            const NeighbourGeometry g = neighbour_geometry(a, b, i, j, k, l);
            bool conflict;
            if (g.orientation_diff >= kConflictOrientation) {
                conflict = true;
            } else if (g.direction_diff > tau) {
                // Seen from k's side the directions may still agree; distance is not tested here.
                const int ra = a.polar_between(k, i).relative_angle;
                const int rb = b.polar_between(l, j).relative_angle;
                conflict = std::abs(wrap(ra - rb)) > tau;
            } else {
                // The longer of the two distances sets the tolerance, so swapping A and B would
                // not change it: 60 and 80 give tolerance(85) = 33.
                const int reach = std::max(g.a_distance, g.b_distance) + kConflictDistanceReach;
                conflict =
                    g.distance_diff > std::min(tolerance(tables, reach), kConflictDistanceCap);
            }
            if (!conflict) continue;
            // On equal primary scores the later pair k goes. When i loses, the inner loop ends
            // because i no longer has a pair to compare; pairs that i removed before that stay
            // removed.
            if (lists[i].best().primary < lists[k].best().primary) {
                remove_pair(lists[i]);
                break;
            }
            remove_pair(lists[k]);
        }
    }
}

int score_proposed_pair(const MatcherTables& tables, const DecodedTemplate& a,
                        const DecodedTemplate& b, CandidateList* lists, int k, int l) {
    // k is not paired yet, so l is passed in as its partner, and other holders of l are left out
    // of the search.
    const NearestPaired near = nearest_paired_neighbours(tables, a, lists, k, l);
    if (near.count == 0 || near.distance[0] > kFirstNeighbourReach) return 0;
    int count = 0;
    int sum = 0;
    for (int h = 0; h < near.count; ++h) {
        const int m = near.index[h];
        const NeighbourGeometry g =
            neighbour_geometry(a, b, k, l, m, lists[m].best().partner);
        const int d = std::min(g.a_distance, kScoringDistanceCap);
        const int dd = std::abs(d - g.b_distance);
        // Tighter than verification. The tolerance is taken at d itself, so 10 instead of 12 at a
        // distance of 20; orientation may differ by 10 instead of 12, and direction by 8 instead
        // of 9 at a distance of 40.
        const bool fails = g.orientation_diff > kScoringOrientation ||
                           dd > std::min(tolerance(tables, d), kVerifyDistanceCap) ||
                           g.direction_diff > (d < kNearFrame ? 9 : 8);
        if (fails) {
            // The nearest neighbour decides: if it disagrees the proposal is dropped, whatever the
            // others say. Farther ones that disagree are merely not counted.
            if (h == 0) return 0;
            continue;
        }
        if (!g.contributes()) continue;
        ++count;
        sum += g.term(tables);
    }
    if (count < kMinConsistentNeighbours) return 0;
    const int q = grown_pair_quality(sum);
    if (q < kMinPairScore) return 0;
    // Stored only once every test has passed, while the caller takes the returned sum as the
    // primary score. A return of 0 means rejected and leaves the candidate untouched.
    lists[k].best().quality = std::min(q, kMaxQuality);
    return sum;
}

int grow_pairs(const MatcherTables& tables, const DecodedTemplate& a, const DecodedTemplate& b,
               CandidateList* lists) {
    int passes = 0;
    bool added = true;
    // The limit guarantees an end, since grown pairs can displace one another and set added again.
    // A pair accepted at a higher index than p is already used in the same pass.
    while (added && passes < kMaxGrowthPasses) {
        added = false;
        ++passes;
        for (int p = 0; p < a.count; ++p) {
            if (!lists[p].paired()) continue;
            for (int t = 0; t < kNeighbourSlots; ++t) {
                PairCandidate& pp = lists[p].best();
                const int slot_score = pp.slot_score[t];
                if (slot_score <= 0) continue;
                const int k = a.slots[p].index[t];
                const int l = pp.slot_partner[t];
                // Slot indexes beyond the count name no minutia; the test fixtures, for example,
                // fill unused slots with 255.
                if (k >= a.count || l >= b.count) continue;
                CandidateList& lk = lists[k];
                if (lk.paired()) {
                    if (lk.best().partner == l) {
                        // Another paired neighbour points to the same partner, so the pair may
                        // take over the higher score but is never lowered.
                        lk.best().primary = std::max(lk.best().primary, slot_score);
                    } else {
                        // A disputed slot drops to the lowest score that still counts as a
                        // proposal. If k becomes free later it can be proposed again, but cannot
                        // displace a holder whose primary score is above 1.
                        pp.slot_score[t] = 1;
                    }
                    continue;
                }
                if (lk.growth_state == kGrowthFailed) continue;
                bool abandoned = false;
                for (int q = 0; q < a.count; ++q) {
                    if (q == p || !lists[q].paired() || lists[q].best().partner != l) continue;
                    // Only a holder in the tried state can lose l, and only to a slot score at
                    // least equal to its primary score. Any other holder ends the proposal.
                    if (lists[q].growth_state != kGrowthTried ||
                        slot_score < lists[q].best().primary) {
                        abandoned = true;
                        break;
                    }
                    // The holder goes before the newcomer is scored and is not put back if that
                    // scoring fails. Its state returns to none, so it may be proposed again.
                    remove_pair(lists[q]);
                    lists[q].growth_state = kGrowthNone;
                }
                if (abandoned) continue;
                // Clears what a removed pair may have left behind. It has to come before the
                // scoring, which writes the quality into this same candidate.
                std::memset(&lk.best(), 0, sizeof(PairCandidate));
                const int r = score_proposed_pair(tables, a, b, lists, k, l);
                if (r == 0) {
                    // A first failure only marks k as tried, because pairs added later may give it
                    // the neighbours it lacked. A second one is final: failed minutiae are skipped
                    // from then on.
                    lk.growth_state =
                        lk.growth_state == kGrowthTried ? kGrowthFailed : kGrowthTried;
                    continue;
                }
                PairCandidate& pk = lk.best();
                const NeighbourSlots& bs = b.slots[l];
                for (int u = 0; u < kNeighbourSlots; ++u) {
                    const int m = a.slots[k].index[u];
                    if (m >= a.count || !lists[m].paired()) continue;
                    const int bm = lists[m].best().partner;
                    for (int w = 0; w < 3; ++w) {
                        // The partner of a paired neighbour must sit in the same slot around l or
                        // one beside it: for u = 0 the slots are 7, 0 and 1. Such an entry later
                        // confirms the pair of m, or proposes it again if it has been removed.
                        if (bs.index[tables.slot_window[u + w]] == bm) {
                            pk.slot_partner[u] = static_cast<std::uint8_t>(bm);
                            pk.slot_score[u] = lists[m].best().primary;
                            break;
                        }
                    }
                }
                // Marked as paired only now, when the quality and slots are filled in; until here
                // k did not count as a neighbour of anything.
                lk.count = 1;
                pk.primary = r;
                pk.partner = static_cast<std::uint8_t>(l);
                // The tried state is what allows a stronger proposal to displace this pair later.
                lk.growth_state = kGrowthTried;
                added = true;
            }
        }
    }
    // Includes the last pass that added nothing, so the result is at least 1.
    return passes;
}

}  // namespace match
