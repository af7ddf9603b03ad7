#include "match/prepared_template.h"

#include <cstddef>
#include <cstring>

#include "template/finger_template.h"

namespace match {

namespace {

// Every slot index reads 255 and every slot distance the largest unsigned value until the
// slots are built. The x-index and the fields after it are written in full by build_x_index
// before they are read, so only the part before it is cleared.
void clear_for_decoding(DecodedTemplate& t) {
    std::memset(&t, 0xFF, offsetof(DecodedTemplate, x_index));
}

}  // namespace

void prepare_template(const MatcherTables& tables, const std::uint8_t* record,
                      PreparedTemplate& out, PreparedRoles roles) {
    out.slot_index_built = false;
    const bool few = tmpl::minutiae_count(record) < kMinMinutiae;
    clear_for_decoding(out.decoded);
    const std::int32_t decoded = few ? kDecodeFewMinutiae : decode_template(record, out.decoded);
    out.code_as_a =
        decoded != kMatchOk || out.decoded.count < kMinDecodedMinutiae ? kMatchBadA : kMatchOk;
    out.code_as_b = few ? kMatchFewB : decoded;
    if (decoded != kMatchOk) return;
    build_x_index(out.decoded);
    build_pair_geometry(tables, out.decoded);
    build_neighbour_slots(out.decoded);
    if (roles == PreparedRoles::Both && out.code_as_b == kMatchOk) {
        build_slot_index(out.decoded, out.slot_index);
        out.slot_index_built = true;
    }
}

}  // namespace match
