// Per-minutia candidate partners of A in B, filled by the candidate stage and reworked by every
// later stage. The two score fields exchange their meaning at fixed points of the pipeline:
// local similarity, then support, then neighbourhood score.
#pragma once

#include <cstdint>

#include "match/decoded_template.h"

namespace match {

inline constexpr int kMaxCandidates = 4;

// Growth states of a minutia of A.
inline constexpr std::uint8_t kGrowthNone = 0;
inline constexpr std::uint8_t kGrowthTried = 4;   // added by growth, or its proposal failed once
inline constexpr std::uint8_t kGrowthFailed = 5;  // its proposal failed twice: never again

struct PairCandidate {
    std::int32_t primary;
    std::int32_t secondary;
    std::int32_t quality;                      // 0..100
    std::int32_t slot_score[kNeighbourSlots];  // 0 = slot unmatched
    std::uint8_t partner;
    std::uint8_t support_count;
    std::uint8_t slot_partner[kNeighbourSlots];  // 0 when unmatched
};

struct CandidateList {
    std::uint8_t count;  // 0..4; 0 = no partner
    std::uint8_t growth_state;
    PairCandidate candidate[kMaxCandidates];

    bool paired() const { return count != 0; }
    PairCandidate& best() { return candidate[0]; }
    const PairCandidate& best() const { return candidate[0]; }
};

// Removes the first candidate; the rest move up one place.
void drop_best(CandidateList& list);

// True when no two non-empty lists of lists[0..count) have the same partner first: the passes
// that settle shared partners then have nothing to do.
bool best_partners_distinct(const CandidateList* lists, int count);

}  // namespace match

namespace match {

// The two score fields change places in every candidate of lists[0..count).
void exchange_scores(CandidateList* lists, int count);

}  // namespace match
