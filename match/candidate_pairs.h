// Candidate pairs: for every minutia i of A, up to four minutiae j of B whose eight-neighbour
// structures agree, each with its local similarity S (in both score fields) and, per
// neighbour slot of i, the similarity and index of the answering neighbour of j.
#pragma once

#include <cstdint>

#include "match/candidate_list.h"
#include "match/decoded_template.h"
#include "match/matcher_tables.h"

namespace match {

inline constexpr int kSlotChoices = 3;
inline constexpr int kMaxSlotResolutions = 20;
inline constexpr int kCloseNeighbour = 25;  // below: a looser orientation tolerance
inline constexpr int kCloseOrientationTolerance = 9;
inline constexpr int kWindowNumerator = 4;  // search window: 4/3 of the larger centre
inline constexpr int kWindowDenominator = 3;

// One neighbour correspondence of a slot of i.
struct SlotChoice {
    std::int32_t score;
    std::int32_t orientation_diff;  // wrap(oA - oB)
    std::int32_t direction_diff;    // wrap(pA - pB)
    std::int32_t distance_diff;     // dA - dB
    std::uint8_t b_neighbour;
};

// Up to three choices per slot, best first; entries at and beyond count are empty.
struct SlotChoices {
    std::uint8_t count[kNeighbourSlots];
    SlotChoice choice[kNeighbourSlots][kSlotChoices];

    void clear();
    bool empty(int slot) const { return count[slot] == 0; }
    const SlotChoice& best(int slot) const { return choice[slot][0]; }
    // Enters a choice before the first one with a strictly smaller score; a score not above
    // any of three held ones is not entered.
    void enter(int slot, const SlotChoice& c);
    // The best choice gives way to the next one.
    void give_up_best(int slot);
};

struct SlotConsensus {
    int matched;  // m: slots with a choice
    int sum;      // S: sum of their best scores
};

// Fills the choices of every slot of A minutia i against the slots of B minutia j.
void compare_neighbourhoods(const MatcherTables& tables, const DecodedTemplate& a, int i,
                            const DecodedTemplate& b, int j, SlotChoices& choices);

// Makes the slots' best choices name distinct neighbours of j (at most 20 resolutions).
SlotConsensus resolve_slot_conflicts(SlotChoices& choices);

// Acceptance: m >= 2, S >= 10, and with two or three slots an agreement among the first ones.
bool pair_accepted(const SlotChoices& choices, SlotConsensus consensus);

// Keeps the four best candidates of a minutia of A; a newcomer must beat the first of the
// smallest strictly.
void record_candidate(CandidateList& list, const PairCandidate& candidate);

// Every filled neighbour slot of B, grouped by relative orientation and sorted by distance
// within a group, so that the neighbours of j that can answer a slot of i are found without
// visiting the others. Only a pair (i, j) in which at least two slots of i find an answer can
// be accepted, and only such pairs go through the full comparison. Group g holds the
// orientations of buckets g and g + 1 of 16 steps (modulo 8), so every slot is in two groups
// and a slot's orientation window of at most 17 steps lies within one group (of 19 steps, at
// most two): one scan per slot instead of two or three.
inline constexpr int kOrientationBucketShift = 4;
inline constexpr int kOrientationBuckets = kDirectionSteps >> kOrientationBucketShift;
inline constexpr int kBucketsPerGroup = 2;
inline constexpr int kSlotDistanceKeys = kNeighbourMaxDistance + 1;
static_assert(kSlotDistances == kNeighbourMaxDistance + 1);

// Entries as parallel rows of bytes (read a vector of up to 32 at a time), with room to read
// past the last one. Directions are compared modulo 128, so a byte holds each; a B template's
// index is read once per comparison from memory that is seldom in the cache, so it is kept
// small.
inline constexpr int kSlotEntries = kBucketsPerGroup * kMaxMinutiae * kNeighbourSlots;
inline constexpr int kSlotScanLanes = 32;
inline constexpr int kSlotEntryPadding = kSlotScanLanes - 1;
// The per-pair marks are scanned up to 32 at a time.
inline constexpr int kAnswerScanLanes = 32;

struct SlotIndex {
    // Entries of group g and distance d start at start[g * kSlotDistanceKeys + d].
    std::uint16_t start[kOrientationBuckets * kSlotDistanceKeys + 1];
    std::uint8_t relative_orientation[kSlotEntries + kSlotEntryPadding];  // modulo 128
    std::uint8_t relative_direction[kSlotEntries + kSlotEntryPadding];
    std::uint8_t minutia[kSlotEntries + kSlotEntryPadding];
    std::uint8_t slot[kSlotEntries + kSlotEntryPadding];  // m of the entry's slot of minutia
};

void build_slot_index(const DecodedTemplate& b, SlotIndex& index);

// The stage: fills lists[0..a.count) from scratch. index must have been built from b.
void find_candidate_pairs(const MatcherTables& tables, const DecodedTemplate& a,
                          const DecodedTemplate& b, const SlotIndex& index, CandidateList* lists);

// The same stage visiting every pair in the window in full; the indexed search must give the
// same lists.
void find_candidate_pairs_by_scan(const MatcherTables& tables, const DecodedTemplate& a,
                                  const DecodedTemplate& b, CandidateList* lists);

}  // namespace match
