/*
 * Settles which candidate pairs survive and turns them into a score. The functions share one array
 * of candidate lists indexed by A's minutiae: make_pairing_exclusive and keep_graph_supported drop
 * pairs in place, while quality_sum and write_pair_list read the lists still paired. The removing
 * steps therefore have to run before the reading ones. score_from_quality is plain arithmetic on
 * the pair count and the quality sum.
 */
#include "match/final_score.h"

#include <algorithm>
#include <iterator>

namespace match {

namespace {

constexpr int kFewSlotPartners = 2;   // up to this: weight 0
constexpr int kSomeSlotPartners = 4;  // up to this: half weight; beyond: one and a half
constexpr int kScoreSaturation = 15000;
constexpr int kFullPairsMinutiae = 30;
constexpr int kFewPairs = 30;
constexpr int kDampingCeiling = 100000;
constexpr int kShareFloor = 3500;
constexpr int kUnit = 10000;

void remove_pair(CandidateList& l) {
    l.count = 0;
}

// The bound is tested first: an empty slot holds 255, which is above every valid count and would
// index past the lists.
bool counts(const DecodedTemplate& a, const CandidateList* lists, int n) {
    return n < a.count && lists[n].paired();
}

}  // namespace

void make_pairing_exclusive(CandidateList* lists, int count) {
    for (int pass = 0; pass < kMaxFinalPasses; ++pass) {
        // Without a shared partner the pass only removes the weak pairs and changes no score.
        if (best_partners_distinct(lists, count)) {
            for (int p = 0; p < count; ++p) {
                if (lists[p].paired() && lists[p].best().primary < kMinPairScore)
                    remove_pair(lists[p]);
            }
            break;
        }
        // Set only when p itself loses. If 2 and 7 share a partner and 2 is weaker, 2 is marked
        // after its own check, so another pass must remove it. If 7 is weaker or equal, this pass
        // removes it on reaching it. Both rely on kLostPairScore being below kMinPairScore.
        bool changed = false;
        for (int p = 0; p < count; ++p) {
            if (!lists[p].paired()) continue;
            if (lists[p].best().primary < kMinPairScore) {
                remove_pair(lists[p]);
                continue;
            }
            for (int q = 0; q < count; ++q) {
                if (q == p || !lists[q].paired() ||
                    lists[q].best().partner != lists[p].best().partner) {
                    continue;
                }
                if (lists[p].best().primary < lists[q].best().primary) {
                    lists[p].best().primary = kLostPairScore;
                    changed = true;
                    break;
                }
                lists[q].best().primary = kLostPairScore;
            }
        }
        if (!changed) break;
    }
}

int keep_graph_supported(const DecodedTemplate& a, CandidateList* lists) {
    for (int j = 0; j < a.count; ++j) {
        if (!lists[j].paired()) continue;
        // Counts arrivals, not distinct minutiae: when j, b and c are paired and hold each other
        // in their slots, j-b, j-b-c and j-c already make 3.
        int reached = 0;
        bool supported = false;
        for (int s1 = 0; s1 < kNeighbourSlots && !supported; ++s1) {
            const int b = a.slots[j].index[s1];
            if (!counts(a, lists, b) || b == j) continue;
            if (++reached >= kGraphSupportTarget) {
                supported = true;
                break;
            }
            for (int s2 = 0; s2 < kNeighbourSlots && !supported; ++s2) {
                const int c = a.slots[b].index[s2];
                if (!counts(a, lists, c) || c == j || c == b) continue;
                if (++reached >= kGraphSupportTarget) {
                    supported = true;
                    break;
                }
                for (int s3 = 0; s3 < kNeighbourSlots; ++s3) {
                    const int e = a.slots[c].index[s3];
                    if (!counts(a, lists, e) || e == j || e == b || e == c) continue;
                    if (++reached >= kGraphSupportTarget) {
                        supported = true;
                        break;
                    }
                }
            }
        }
        // Takes effect at once: later minutiae can no longer count j, while earlier ones keep
        // their verdict.
        if (!supported) remove_pair(lists[j]);
    }
    int left = 0;
    for (int j = 0; j < a.count; ++j) left += lists[j].paired() ? 1 : 0;
    return left;
}

int quality_sum(const CandidateList* lists, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        if (!lists[i].paired()) continue;
        const PairCandidate& p = lists[i].best();
        const int h =
            static_cast<int>(std::count_if(std::begin(p.slot_partner), std::end(p.slot_partner),
                                           [](std::uint8_t s) { return s != 0; }));
        // A quality of 75 weighs 0 with two partners, 37 with three and 112 with five.
        int w = p.quality;
        if (h <= kFewSlotPartners) {
            w = 0;
        } else if (h <= kSomeSlotPartners) {
            w >>= 1;
        } else {
            w = (w * 15) / 10;
        }
        sum += w;
    }
    return sum;
}

std::int32_t score_from_quality(int pairs, int a_count, int quality_sum) {
    if (pairs < 3) return 0;
    const int per = std::min(a_count, kFullPairsMinutiae) * 100;
    const auto d = static_cast<std::int32_t>(quality_sum * (10000.0 / per));
    if (d >= kScoreSaturation) return kMaxScore;
    // For 20 pairs, 20 minutiae and a sum of 1500, d is 7500 and e is 1125 - 2538 + 10500 = 9087.
    // A d of 0 gives -138, which the clamp lifts to 0.
    std::int32_t e = (d * 15000) / 100000 - 5000000 / ((d * 20000) / 100000 + 470) + 10500;
    e = std::clamp<std::int32_t>(e, 0, kScoreSaturation);
    std::int32_t f = e;
    if (e < kScoreSaturation && pairs < kFewPairs) {
        // Damps small pairings: c is 24597 at 3 pairs, 90634 at 20 (9087 becomes 8235), and above
        // the ceiling from 25, where e stays as it is. The ceiling also keeps c * e within 32
        // bits, at most 100000 * 15000.
        const std::int32_t c = (5722 - 86 * pairs) * pairs - 11800 / (pairs + 1) + 11155;
        if (c < 0) {
            f = 0;
        } else if (c <= kDampingCeiling) {
            f = (c * e) / kDampingCeiling;
        }
    }
    if (f >= kUnit) f = kMaxScore;
    // The paired share of A plus 0.35, capped at 1: 10 pairs of 40 minutiae keep 60% of the score,
    // and a share of 65% keeps it whole.
    const std::int32_t factor = std::min(pairs * kUnit / a_count + kShareFloor, kUnit);
    return (f * factor) / kUnit;
}

int write_pair_list(const DecodedTemplate& a, const DecodedTemplate& b, const CandidateList* lists,
                    PairList& out) {
    int row = 0;
    for (int i = 0; i < a.count; ++i) {
        if (!lists[i].paired()) continue;
        const DecodedMinutia& ma = a.minutiae[i];
        const DecodedMinutia& mb = b.minutiae[lists[i].best().partner];
        // Minutiae are stored relative to their template's centre, so each side adds its own. Rows
        // are packed without gaps, so a row number is not an index of A.
        out.xa[row] = a.centre_x + ma.x;
        out.ya[row] = a.centre_y + ma.y;
        out.xb[row] = b.centre_x + mb.x;
        out.yb[row] = b.centre_y + mb.y;
        ++row;
    }
    return row;
}

}  // namespace match
