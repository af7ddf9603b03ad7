/*
 * Builds the matcher's working form from a point list or a record, then runs the same index,
 * geometry and slot steps on either.
 */
#include "match/testing/decoded_fixtures.h"

#include <cstring>

#include "match/template_matcher.h"

namespace match::testing {

namespace {
// Init must come first, because the pair geometry reads the matcher's tables.
void finish(DecodedTemplate& t) {
    TemplateMatcher::Init();
    build_x_index(t);
    build_pair_geometry(matcher_tables(), t);
    build_neighbour_slots(t);
}
}  // namespace

std::unique_ptr<DecodedTemplate> decoded(const std::vector<Point>& minutiae, int centre_x,
                                         int centre_y) {
    auto t = std::make_unique<DecodedTemplate>();
    // Fields that no later step writes read as -1, not as a plausible zero.
    std::memset(t.get(), 0xFF, sizeof *t);
    t->count = static_cast<int>(minutiae.size());
    t->centre_x = centre_x;
    t->centre_y = centre_y;
    t->capacity = 80;
    for (std::size_t i = 0; i < minutiae.size() && i < kMaxMinutiae; ++i) {
        t->minutiae[i] = {minutiae[i].x, minutiae[i].y, minutiae[i].direction};
    }
    finish(*t);
    return t;
}

std::unique_ptr<DecodedTemplate> decoded_record(const std::uint8_t* record) {
    auto t = std::make_unique<DecodedTemplate>();
    std::memset(t.get(), 0xFF, sizeof *t);
    // A failed decode returns before any index is built.
    if (decode_template(record, *t) != kMatchOk) return nullptr;
    finish(*t);
    return t;
}

}  // namespace match::testing
