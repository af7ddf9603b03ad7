// Neighbourhood verification and growth. Each minutia of A keeps only its best partner; a pair
// is verified by its nearest paired neighbours (their geometry in A must match that of their
// partners in B), contradicting pairs are removed, and new pairs are grown along the neighbour
// slots, each scored by the same neighbour test before it is accepted. Leaves every pair with
// a neighbourhood score (primary) and a quality 0..100.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "match/candidate_list.h"
#include "match/decoded_template.h"
#include "match/matcher_tables.h"

namespace match {

inline constexpr int kMaxNearest = 4;
inline constexpr int kMaxGrowthPasses = 5;
inline constexpr int kConflictOrientation = 13;  // this direction difference always conflicts
inline constexpr int kFirstNeighbourReach = 50;  // pair scoring: the nearest must be this close
inline constexpr int kMinConsistentNeighbours = 3;
inline constexpr int kMaxQuality = 100;

// Up to four nearest paired neighbours, the nearest first, the rest in held order.
struct NearestPaired {
    int count;
    int index[kMaxNearest];
    int distance[kMaxNearest];
};

// Paired minutiae b != a of A with primary score >= 10 and a partner other than
// excluded_partner, closer than 150 on each axis and in distance.
NearestPaired nearest_paired_neighbours(const MatcherTables& tables, const DecodedTemplate& a,
                                        const CandidateList* lists, int a_index,
                                        int excluded_partner);

// The geometry of A neighbour n (partner l) of the pair (m, j); differences are magnitudes.
struct NeighbourGeometry {
    int orientation_diff;  // delta o
    int direction_diff;    // delta p
    int distance_diff;     // delta d
    int a_angle, a_distance;  // (rA, dA)
    int b_angle, b_distance;  // (rB, dB)

    bool contributes() const {
        return orientation_diff < kAngleDifferenceLimit && direction_diff < kAngleDifferenceLimit &&
               distance_diff < kDistanceDifferenceLimit;
    }
    int term(const MatcherTables& t) const {
        return similarity_term(t, direction_diff, orientation_diff, distance_diff);
    }
};

// Inline: every pair verification, conflict test and growth step asks for it.
inline NeighbourGeometry neighbour_geometry(const DecodedTemplate& a, const DecodedTemplate& b, int m,
                                     int j, int n, int l) {
    const DecodedMinutia& am = a.minutiae[m];
    const DecodedMinutia& an = a.minutiae[n];
    const DecodedMinutia& bj = b.minutiae[j];
    const DecodedMinutia& bl = b.minutiae[l];
    NeighbourGeometry g;
    g.orientation_diff =
        std::abs(wrap(wrap(am.direction - an.direction) - wrap(bj.direction - bl.direction)));
    const Polar pa = a.polar_between(m, n);
    const Polar pb = b.polar_between(j, l);
    g.a_angle = pa.relative_angle;
    g.a_distance = pa.distance;
    g.b_angle = pb.relative_angle;
    g.b_distance = pb.distance;
    g.direction_diff = std::abs(wrap(pa.relative_angle - pb.relative_angle));
    g.distance_diff = std::abs(pa.distance - pb.distance);
    return g;
}


// Quality of a verified pair with neighbourhood score s: s x 3.33 x 0.25 + 0.5 in double
// precision, truncated.
int verified_pair_quality(int s);
// Quality of a grown pair with score sum: ((sum x 333) / 4 + 50) / 100 in integers.
int grown_pair_quality(int sum);

// Every non-empty list is cut to its first candidate.
void keep_best(CandidateList* lists, int count);

// Writes support count, neighbourhood score (secondary) and quality, removes the pairs that
// lack consistent neighbours. received_score and received_count are scratch rows of a.count.
void verify_neighbourhoods(const MatcherTables& tables, const DecodedTemplate& a,
                           const DecodedTemplate& b, CandidateList* lists,
                           std::int32_t* received_score, std::int32_t* received_count);

// Removes the weaker of every two pairs whose relative geometry contradicts (ties: the later).
void remove_conflicting_pairs(const MatcherTables& tables, const DecodedTemplate& a,
                              const DecodedTemplate& b, CandidateList* lists);

// Score of the proposed pair (k, l), 0 when rejected; sets k's quality when accepted.
int score_proposed_pair(const MatcherTables& tables, const DecodedTemplate& a,
                        const DecodedTemplate& b, CandidateList* lists, int k, int l);

// Grows pairs along the neighbour slots, at most 5 passes while a pass added one; returns the
// number of passes run.
int grow_pairs(const MatcherTables& tables, const DecodedTemplate& a, const DecodedTemplate& b,
               CandidateList* lists);

}  // namespace match
