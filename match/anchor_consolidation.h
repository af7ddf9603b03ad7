// Anchor and consolidation: every candidate pair is scored by how many other minutiae of A
// have a candidate that fits the same relative geometry (support), the best-supported pair
// becomes the anchor, candidates that do not fit the anchor lose their support, each list is
// ranked and cut, and the best candidates of different minutiae are made to name different
// minutiae of B. Works on the candidate lists in place.
#pragma once

#include "match/candidate_list.h"
#include "match/decoded_template.h"
#include "match/matcher_tables.h"

namespace match {

inline constexpr int kAnchorDistanceCap = 720;
inline constexpr int kMaxExclusivePasses = 10;

struct Anchor {
    bool found;
    int a_index;
    int b_index;
};

// Writes every candidate's support sum into its secondary score (the primary holds the local
// similarity) and returns the first candidate with the largest sum above 0.
Anchor vote_anchor_support(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists);

// Sets the primary score (support, after the exchange) to 0 of every candidate of the other
// minutiae that does not fit the anchor's geometry or names the anchor's partner.
void filter_by_anchor(const MatcherTables& tables, const DecodedTemplate& a,
                      const DecodedTemplate& b, CandidateList* lists, Anchor anchor);

// Orders every list by primary + secondary, largest first, and cuts it before the first
// candidate whose primary score is below 10.
void sort_and_cut(CandidateList* lists, int count);

// Passes (at most 10) in which two minutiae whose best candidates name the same B minutia are
// resolved: the one with the smaller primary score drops its best (the earlier wins ties).
void make_partners_exclusive(CandidateList* lists, int count);

}  // namespace match
