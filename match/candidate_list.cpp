/*
 * Small in-place helpers on candidate lists: removing a list's best entry, checking that the best
 * partners differ, and swapping the two scores.
 */
#include "match/candidate_list.h"

namespace match {

void drop_best(CandidateList& list) {
    if (list.count == 0) return;
    for (int k = 1; k < list.count; ++k) list.candidate[k - 1] = list.candidate[k];
    // The vacated last place keeps its old contents; only count hides it.
    --list.count;
}

bool best_partners_distinct(const CandidateList* lists, int count) {
    std::uint64_t seen[4] = {0, 0, 0, 0};  // partners are below 256
    for (int i = 0; i < count; ++i) {
        if (!lists[i].paired()) continue;
        const int n = lists[i].best().partner;
        // Partner 70, for example, is bit 6 of seen[1].
        const std::uint64_t bit = std::uint64_t{1} << (n & 63);
        if (seen[n >> 6] & bit) return false;
        seen[n >> 6] |= bit;
    }
    return true;
}

}  // namespace match

namespace match {

void exchange_scores(CandidateList* lists, int count) {
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < lists[i].count; ++c) {
            PairCandidate& p = lists[i].candidate[c];
            const std::int32_t primary = p.primary;
            p.primary = p.secondary;
            p.secondary = primary;
        }
    }
}

}  // namespace match
