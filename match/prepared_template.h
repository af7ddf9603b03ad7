// A template in the form the comparison works on, made once per record: the decoded minutiae,
// the x-index, every minutia's neighbour slots and the slot index that the candidate search
// reads when the template is B. A record compared many times (both directions of a
// verification, a probe against many stored templates) is prepared once and compared as often
// as needed; every comparison only reads it.
#pragma once

#include <cstdint>

#include "match/candidate_pairs.h"
#include "match/decoded_template.h"

namespace match {

struct PreparedTemplate {
    // What a comparison answers before it starts when this template is A (0 or 5), and when it
    // is B (0, 2, 6 or 108). The working form below is complete only for a role whose code is 0.
    std::int32_t code_as_a;
    std::int32_t code_as_b;
    bool slot_index_built;
    DecodedTemplate decoded;
    SlotIndex slot_index;
};

// What the roles need of a record; preparing for A only skips the slot index.
enum class PreparedRoles { AOnly, Both };

// Decodes the record and builds its working form (the tables must be built).
void prepare_template(const MatcherTables& tables, const std::uint8_t* record,
                      PreparedTemplate& out, PreparedRoles roles);

}  // namespace match
