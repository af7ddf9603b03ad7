// The working memory of one comparison: fixed size, owned per thread, reused.
#pragma once

#include <cstdint>

#include "match/candidate_list.h"
#include "match/decoded_template.h"
#include "match/prepared_template.h"

namespace match {

// Everything one comparison of two records works on, of fixed size.
struct MatchWork {
    PreparedTemplate a;
    PreparedTemplate b;
    CandidateList lists[kMaxMinutiae];
    std::int32_t received_score[kMaxMinutiae];
    std::int32_t received_count[kMaxMinutiae];
};

}  // namespace match
