// The working memory of one comparison: fixed size, owned per thread, reused.
#pragma once

#include <cstdint>

#include "match/candidate_list.h"
#include "match/candidate_pairs.h"
#include "match/decoded_template.h"

namespace match {

// Everything one comparison works on, of fixed size.
struct MatchWork {
    DecodedTemplate a;
    DecodedTemplate b;
    SlotIndex b_slots;
    CandidateList lists[kMaxMinutiae];
    std::int32_t received_score[kMaxMinutiae];
    std::int32_t received_count[kMaxMinutiae];
};

}  // namespace match
