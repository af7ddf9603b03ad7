// Candidate pairs. The search over B's slot index and the scan for pairs worth comparing are
// vector code that Highway compiles for every instruction set (this file is compiled once per
// instruction set through foreach_target) and picks at run time; the rest is plain code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "match/candidate_pairs.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef MATCH_CANDIDATE_PAIRS_ONCE
#define MATCH_CANDIDATE_PAIRS_ONCE
#include "match/candidate_pairs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace match {

namespace {

// What slot k of the A minutia needs for every pair, computed once per A minutia.
struct SlotTolerance {
    bool valid;
    int distance;
    int direction;
    int orientation;
    int orientation_tolerance;
    int angle_tolerance;
    int distance_tolerance;
};

void slot_tolerances(const MatcherTables& tables, const DecodedTemplate& a, int i,
                     SlotTolerance (&out)[kNeighbourSlots]) {
    const NeighbourSlots& s = a.slots[i];
    for (int k = 0; k < kNeighbourSlots; ++k) {
        SlotTolerance& st = out[k];
        st.valid = s.index[k] < a.count && s.index[k] != i;
        if (!st.valid) continue;
        const int d = s.distance[k];
        st.distance = d;
        st.direction = s.relative_direction[k];
        st.orientation = s.relative_orientation[k];
        st.orientation_tolerance =
            d < kCloseNeighbour ? kCloseOrientationTolerance : kOrientationTolerance;
        const int tolerances = tables.slot_tolerance[d];
        st.angle_tolerance = tolerances >> 8;
        st.distance_tolerance = tolerances & 0xFF;
    }
}

void match_slot(const MatcherTables& tables, const SlotTolerance& st, int k,
                const DecodedTemplate& b, int j, SlotChoices& choices) {
    const NeighbourSlots& s = b.slots[j];
    for (int m = 0; m < kNeighbourSlots; ++m) {
        const int neighbour = s.index[m];
        if (neighbour >= b.count || neighbour == j) continue;
        const int db = s.distance[m];
        const int dd = st.distance - db;
        if (std::abs(dd) > st.distance_tolerance) {
            // j's slots are in ascending distance: past the tolerance on the far side, every
            // later slot is farther still.
            if (db <= st.distance) continue;
            break;
        }
        const int dp = wrap(st.direction - s.relative_direction[m]);
        if (std::abs(dp) > st.angle_tolerance) continue;
        const int dor = wrap(st.orientation - s.relative_orientation[m]);
        if (std::abs(dor) > st.orientation_tolerance) continue;
        if (std::abs(dor) < kAngleDifferenceLimit && std::abs(dp) < kAngleDifferenceLimit &&
            std::abs(dd) < kDistanceDifferenceLimit) {
            const int score = similarity_term(tables, std::abs(dor), std::abs(dp), std::abs(dd));
            choices.enter(k, {score, dor, dp, dd, static_cast<std::uint8_t>(neighbour)});
        }
    }
}

bool agree(const SlotChoice& p, const SlotChoice& q) {
    return std::abs(p.orientation_diff - q.orientation_diff) <= kAgreementDirection &&
           std::abs(p.distance_diff - q.distance_diff) <= kAgreementDistance &&
           std::abs(p.direction_diff - q.direction_diff) <= kAgreementDirection;
}

}  // namespace

void SlotChoices::clear() {
    std::memset(count, 0, sizeof count);
}

void SlotChoices::enter(int slot, const SlotChoice& c) {
    SlotChoice* row = choice[slot];
    const int held = count[slot];
    int at = 0;
    while (at < held && row[at].score >= c.score) ++at;
    if (at >= kSlotChoices) return;
    const int last = std::min(held, kSlotChoices - 1);
    for (int p = last; p > at; --p) row[p] = row[p - 1];
    row[at] = c;
    if (held < kSlotChoices) ++count[slot];
}

void SlotChoices::give_up_best(int slot) {
    SlotChoice* row = choice[slot];
    for (int p = 1; p < count[slot]; ++p) row[p - 1] = row[p];
    --count[slot];
}

void compare_neighbourhoods(const MatcherTables& tables, const DecodedTemplate& a, int i,
                            const DecodedTemplate& b, int j, SlotChoices& choices) {
    SlotTolerance st[kNeighbourSlots];
    slot_tolerances(tables, a, i, st);
    choices.clear();
    for (int k = 0; k < kNeighbourSlots; ++k) {
        if (st[k].valid) match_slot(tables, st[k], k, b, j, choices);
    }
}

SlotConsensus resolve_slot_conflicts(SlotChoices& c) {
    // Most pairs have no two slots naming the same neighbour: then the first pass completes
    // without a resolution and its counts are the answer.
    {
        std::uint64_t seen[2] = {0, 0};
        SlotConsensus pass{0, 0};
        bool shared = false;
        for (int l = 0; l < kNeighbourSlots; ++l) {
            if (c.empty(l)) continue;
            const int n = c.best(l).b_neighbour;
            const std::uint64_t bit = std::uint64_t{1} << (n & 63);
            shared |= (seen[n >> 6] & bit) != 0;
            seen[n >> 6] |= bit;
            ++pass.matched;
            pass.sum += c.best(l).score;
        }
        if (!shared) return pass;
    }
    int resolutions = 0;
    for (;;) {
        SlotConsensus pass{0, 0};
        bool resolved = false;
        for (int l = 0; l < kNeighbourSlots && !resolved; ++l) {
            if (c.empty(l)) continue;
            ++pass.matched;
            pass.sum += c.best(l).score;
            for (int k = 0; k < kNeighbourSlots; ++k) {
                if (k == l || c.empty(k) || c.best(k).b_neighbour != c.best(l).b_neighbour)
                    continue;
                if (c.best(l).score < c.best(k).score) {
                    c.give_up_best(l);
                    resolved = true;
                } else {
                    c.give_up_best(k);
                    resolved = k < l;
                }
                if (resolved) break;
            }
        }
        if (!resolved) return pass;
        if (++resolutions >= kMaxSlotResolutions) return pass;
    }
}

bool pair_accepted(const SlotChoices& c, SlotConsensus consensus) {
    if (consensus.matched < kMinMatchedSlots || consensus.sum < kMinLocalScore) return false;
    if (consensus.matched > 3) return true;
    int first[3];
    int found = 0;
    for (int k = 0; k < kNeighbourSlots && found < consensus.matched; ++k) {
        if (!c.empty(k)) first[found++] = k;
    }
    if (found < 2) return false;
    const SlotChoice& s1 = c.best(first[0]);
    const SlotChoice& s2 = c.best(first[1]);
    if (agree(s1, s2)) return true;
    if (found < 3) return false;
    const SlotChoice& s3 = c.best(first[2]);
    return agree(s1, s3) || agree(s2, s3);
}

void record_candidate(CandidateList& list, const PairCandidate& candidate) {
    if (list.count < kMaxCandidates) {
        list.candidate[list.count++] = candidate;
        return;
    }
    int smallest = 0;
    for (int p = 1; p < kMaxCandidates; ++p) {
        if (list.candidate[p].primary < list.candidate[smallest].primary) smallest = p;
    }
    if (candidate.primary > list.candidate[smallest].primary) list.candidate[smallest] = candidate;
}

namespace {

struct SearchWindow {
    int gx;
    int gy;
};

SearchWindow search_window(const DecodedTemplate& a, const DecodedTemplate& b) {
    return {kWindowNumerator * std::max(a.centre_x, b.centre_x) / kWindowDenominator,
            kWindowNumerator * std::max(a.centre_y, b.centre_y) / kWindowDenominator};
}

// Settles the slots' choices and records the pair (i, j) when it is accepted.
void record_if_accepted(SlotChoices& choices, int j, CandidateList& list);

// Compares the neighbourhoods of (i, j) and records the pair when it is accepted.
// Only the slots in slot_mask can find an answer in j.
void evaluate_pair(const MatcherTables& tables, const SlotTolerance (&st)[kNeighbourSlots],
                   const DecodedTemplate& b, int j, int slot_mask, SlotChoices& choices,
                   CandidateList& list) {
    choices.clear();
    for (int k = 0; k < kNeighbourSlots; ++k) {
        if (st[k].valid && (slot_mask >> k & 1)) match_slot(tables, st[k], k, b, j, choices);
    }
    record_if_accepted(choices, j, list);
}

// The same for a pair whose answering slots the index has found: byte k of answers holds the
// slots m of j that answer slot k of i (those that match_slot would enter), so they are
// entered in the same order without visiting the others.
void evaluate_answered_pair(const MatcherTables& tables, const SlotTolerance (&st)[kNeighbourSlots],
                            const DecodedTemplate& b, int j, std::uint64_t answers,
                            SlotChoices& choices, CandidateList& list) {
    choices.clear();
    const NeighbourSlots& s = b.slots[j];
    for (; answers != 0;) {
        const int bit = std::countr_zero(answers);
        answers &= answers - 1;
        const int k = bit >> 3;
        const int m = bit & 7;
        const int dd = st[k].distance - s.distance[m];
        const int dp = wrap(st[k].direction - s.relative_direction[m]);
        const int dor = wrap(st[k].orientation - s.relative_orientation[m]);
        const int score = similarity_term(tables, std::abs(dor), std::abs(dp), std::abs(dd));
        choices.enter(k, {score, dor, dp, dd, s.index[m]});
    }
    record_if_accepted(choices, j, list);
}

void record_if_accepted(SlotChoices& choices, int j, CandidateList& list) {
    const SlotConsensus consensus = resolve_slot_conflicts(choices);
    if (!pair_accepted(choices, consensus)) return;
    PairCandidate c{};
    c.primary = consensus.sum;
    c.secondary = consensus.sum;
    c.partner = static_cast<std::uint8_t>(j);
    for (int k = 0; k < kNeighbourSlots; ++k) {
        if (choices.empty(k)) continue;
        c.slot_score[k] = choices.best(k).score;
        c.slot_partner[k] = choices.best(k).b_neighbour;
    }
    record_candidate(list, c);
}

bool in_window(const DecodedMinutia& mi, const DecodedMinutia& mj, SearchWindow w) {
    return std::abs(mi.x - mj.x) <= w.gx && std::abs(mi.y - mj.y) <= w.gy;
}

}  // namespace

void build_slot_index(const DecodedTemplate& b, SlotIndex& index) {
    constexpr int kKeys = kOrientationBuckets * kSlotDistanceKeys;
    std::memset(index.start, 0, sizeof index.start);
    // The padding is read (and masked off) by the vector scan.
    for (int p = 0; p < kSlotEntryPadding; ++p) {
        index.relative_orientation[kSlotEntries + p] = 0;
        index.relative_direction[kSlotEntries + p] = 0;
        index.minutia[kSlotEntries + p] = 0;
        index.slot[kSlotEntries + p] = 0;
    }
    // The slot's keys in the group of its own bucket and in the one before.
    auto key_of = [&](int j, int m, int g) {
        const int o = b.slots[j].relative_orientation[m] & (kDirectionSteps - 1);
        const int group = ((o >> kOrientationBucketShift) - g) & (kOrientationBuckets - 1);
        return group * kSlotDistanceKeys + b.slots[j].distance[m];
    };
    auto filled = [&](int j, int m) {
        const int n = b.slots[j].index[m];
        return n < b.count && n != j;
    };
    for (int j = 0; j < b.count; ++j) {
        for (int m = 0; m < kNeighbourSlots; ++m) {
            if (!filled(j, m)) continue;
            for (int g = 0; g < kBucketsPerGroup; ++g) ++index.start[key_of(j, m, g) + 1];
        }
    }
    for (int k = 0; k < kKeys; ++k) index.start[k + 1] += index.start[k];
    std::uint16_t next[kKeys];
    std::memcpy(next, index.start, sizeof next);
    for (int j = 0; j < b.count; ++j) {
        const NeighbourSlots& s = b.slots[j];
        for (int m = 0; m < kNeighbourSlots; ++m) {
            if (!filled(j, m)) continue;
            for (int g = 0; g < kBucketsPerGroup; ++g) {
                const int e = next[key_of(j, m, g)]++;
                index.relative_orientation[e] =
                    static_cast<std::uint8_t>(s.relative_orientation[m] & (kDirectionSteps - 1));
                index.relative_direction[e] = s.relative_direction[m];
                index.minutia[e] = static_cast<std::uint8_t>(j);
                index.slot[e] = static_cast<std::uint8_t>(m);
            }
        }
    }
}

void find_candidate_pairs_by_scan(const MatcherTables& tables, const DecodedTemplate& a,
                                  const DecodedTemplate& b, CandidateList* lists) {
    const SearchWindow w = search_window(a, b);
    SlotChoices choices;
    for (int i = 0; i < a.count; ++i) {
        CandidateList& list = lists[i];
        list.count = 0;
        SlotTolerance st[kNeighbourSlots];
        slot_tolerances(tables, a, i, st);
        const DecodedMinutia& mi = a.minutiae[i];
        const IndexRange r = b.x_index.range(mi.x - w.gx, mi.x + w.gx);
        for (int j = std::max(r.first, 0); j <= r.last && j < b.count; ++j) {
            if (in_window(mi, b.minutiae[j], w))
                evaluate_pair(tables, st, b, j, 0xFF, choices, list);
        }
    }
}

}  // namespace match
#endif  // MATCH_CANDIDATE_PAIRS_ONCE

HWY_BEFORE_NAMESPACE();
namespace match {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Marks in answered[j] (bit k) every B minutia j with a slot that passes all the tests of
// match_slot for slot k, and the slot in answers[j] (bit 8 k + m); both start cleared.
void MarkAnswers(const SlotTolerance& st, int k, const SlotIndex& index, std::uint8_t* answered,
                 std::uint64_t* answers) {
    const int lo = std::max(st.distance - st.distance_tolerance, 0);
    const int hi = std::min(st.distance + st.distance_tolerance, kNeighbourMaxDistance);
    if (lo > hi) return;
    const int o = st.orientation + kDirectionSteps;  // kept positive for the bucket shift
    const int first_bucket = (o - st.orientation_tolerance) >> kOrientationBucketShift;
    const int last_bucket = (o + st.orientation_tolerance) >> kOrientationBucketShift;
    const int bit = 1 << k;
    const int direction_limit = std::min(st.angle_tolerance, kAngleDifferenceLimit - 1);
    // |wrap(a - b)| <= limit exactly when (a - b + limit) mod 128 <= 2 limit; bytes wrap
    // modulo 256, a multiple of 128, so the remainders stay exact.
    const hn::CappedTag<std::int8_t, kSlotScanLanes> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto byte = [](int v) { return static_cast<std::int8_t>(v & (kDirectionSteps - 1)); };
    const auto mod = hn::Set(d, byte(kDirectionSteps - 1));
    const auto o_shift = hn::Set(d, byte(st.orientation + st.orientation_tolerance));
    const auto d_shift = hn::Set(d, byte(st.direction + direction_limit));
    const auto o_window = hn::Set(d, static_cast<std::int8_t>(2 * st.orientation_tolerance + 1));
    const auto d_window = hn::Set(d, static_cast<std::int8_t>(2 * direction_limit + 1));
    const auto* orientations = reinterpret_cast<const std::int8_t*>(index.relative_orientation);
    const auto* directions = reinterpret_cast<const std::int8_t*>(index.relative_direction);
    // The group of the first bucket holds the next one too; a window that reaches a third
    // bucket reads it from the group after (the marks are the same when read twice).
    for (int ob = first_bucket; ob <= last_bucket; ob += kBucketsPerGroup) {
        const int base = (ob & (kOrientationBuckets - 1)) * kSlotDistanceKeys;
        const int end = index.start[base + hi + 1];
        // Lanes at or past the end are masked off (the rows have room).
        for (int e = index.start[base + lo]; e < end; e += lanes) {
            const auto to = hn::And(hn::Sub(o_shift, hn::LoadU(d, orientations + e)), mod);
            const auto td = hn::And(hn::Sub(d_shift, hn::LoadU(d, directions + e)), mod);
            const auto ok = hn::And(hn::And(hn::Lt(to, o_window), hn::Lt(td, d_window)),
                                    hn::FirstN(d, static_cast<std::size_t>(end - e)));
            std::uint8_t bits[8] = {};
            hn::StoreMaskBits(d, ok, bits);
            std::uint64_t set = 0;
            std::memcpy(&set, bits, sizeof set);
            for (; set != 0; set &= set - 1) {
                const int at = e + std::countr_zero(set);
                const int n = index.minutia[at];
                answers[n] |= std::uint64_t{1} << (k * kNeighbourSlots + index.slot[at]);
                answered[n] = static_cast<std::uint8_t>(answered[n] | bit);
            }
        }
    }
}

void FindCandidatePairs(const MatcherTables& tables, const DecodedTemplate& a,
                        const DecodedTemplate& b, const SlotIndex& index, CandidateList* lists) {
    const SearchWindow w = search_window(a, b);
    SlotChoices choices;
    const hn::CappedTag<std::uint8_t, kAnswerScanLanes> d8;
    const int lanes = static_cast<int>(hn::Lanes(d8));
    // Room to read a whole vector past the last minutia; the places beyond stay 0.
    HWY_ALIGN std::uint8_t answered[kMaxMinutiae + kAnswerScanLanes];
    std::memset(answered, 0, sizeof answered);
    // Slot sets of the minutiae of B, cleared with the marks for every minutia of A.
    std::uint64_t answers[kMaxMinutiae];
    const auto one = hn::Set(d8, 1);
    const auto zero = hn::Zero(d8);
    for (int i = 0; i < a.count; ++i) {
        CandidateList& list = lists[i];
        list.count = 0;
        SlotTolerance st[kNeighbourSlots];
        slot_tolerances(tables, a, i, st);
        std::memset(answered, 0, kMaxMinutiae);
        std::memset(answers, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(b.count));
        for (int k = 0; k < kNeighbourSlots; ++k) {
            if (st[k].valid) MarkAnswers(st[k], k, index, answered, answers);
        }
        const DecodedMinutia& mi = a.minutiae[i];
        const IndexRange r = b.x_index.range(mi.x - w.gx, mi.x + w.gx);
        const int first = std::max(r.first, 0);
        const int last = std::min(r.last, b.count - 1);
        // Fewer than two answering slots cannot give an accepted pair: most j are passed over
        // a whole vector at a time.
        for (int j0 = first; j0 <= last; j0 += lanes) {
            const auto marks = hn::LoadU(d8, answered + j0);
            const auto two_or_more = hn::Ne(hn::And(marks, hn::Sub(marks, one)), zero);
            const auto m =
                hn::And(two_or_more, hn::FirstN(d8, static_cast<std::size_t>(last - j0 + 1)));
            std::uint8_t bits[8] = {};
            hn::StoreMaskBits(d8, m, bits);
            std::uint64_t set = 0;
            std::memcpy(&set, bits, sizeof set);
            for (; set != 0; set &= set - 1) {
                const int j = j0 + std::countr_zero(set);
                if (!in_window(mi, b.minutiae[j], w)) continue;
                evaluate_answered_pair(tables, st, b, j, answers[j], choices, list);
            }
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace match
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace match {

HWY_EXPORT(FindCandidatePairs);

void find_candidate_pairs(const MatcherTables& tables, const DecodedTemplate& a,
                          const DecodedTemplate& b, const SlotIndex& index, CandidateList* lists) {
    HWY_DYNAMIC_DISPATCH(FindCandidatePairs)(tables, a, b, index, lists);
}

}  // namespace match
#endif  // HWY_ONCE
