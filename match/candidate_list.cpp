#include "match/candidate_list.h"

namespace match {

void drop_best(CandidateList& list) {
    if (list.count == 0) return;
    for (int k = 1; k < list.count; ++k) list.candidate[k - 1] = list.candidate[k];
    --list.count;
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
