// Final pairing and score: makes the pairing one-to-one, keeps the pairs connected to other
// pairs through A's neighbour slots, and turns the surviving pairs' qualities into the score
// 0..9999 and the paired count. Also writes the pair list.
#pragma once

#include <cstdint>

#include "match/candidate_list.h"
#include "match/decoded_template.h"
#include "match/template_matcher.h"

namespace match {

inline constexpr int kMaxFinalPasses = 10;
inline constexpr int kMinFinalPairs = 4;
inline constexpr int kGraphSupportTarget = 3;
inline constexpr std::int32_t kLostPairScore = 1;  // marks a pair that lost its partner
inline constexpr int kMaxScore = 9999;

// Passes (at most 10) that remove weak pairs and the weaker of two pairs with the same partner.
void make_pairing_exclusive(CandidateList* lists, int count);

// Removes, in ascending index, every pair that does not reach 3 paired neighbours along paths
// of up to three slots; returns the number of pairs left.
int keep_graph_supported(const DecodedTemplate& a, CandidateList* lists);

// Sum of the pair weights: quality scaled by how many slot partners the pair holds.
int quality_sum(const CandidateList* lists, int count);

// The score of P pairs with quality sum W for a template A of nA minutiae.
std::int32_t score_from_quality(int pairs, int a_count, int quality_sum);

// Absolute positions of the pairs, in ascending index of A; returns the rows written.
int write_pair_list(const DecodedTemplate& a, const DecodedTemplate& b,
                    const CandidateList* lists, PairList& out);

}  // namespace match
