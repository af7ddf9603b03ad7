#include "match/candidate_list.h"

namespace match {

void drop_best(CandidateList& list) {
    if (list.count == 0) return;
    for (int k = 1; k < list.count; ++k) list.candidate[k - 1] = list.candidate[k];
    --list.count;
}

}  // namespace match
