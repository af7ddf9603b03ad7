// Hand-made working data for the matcher's stage tests: a decoded template straight from a
// list of minutiae (kept in the given order), with its x-index and neighbour slots built.
#pragma once

#include <memory>
#include <vector>

#include "match/decoded_template.h"

namespace match::testing {

struct Point {
    int x;
    int y;
    int direction;
};

std::unique_ptr<DecodedTemplate> decoded(const std::vector<Point>& minutiae, int centre_x = 300,
                                         int centre_y = 300);

// Decodes a standard record and builds its index and slots; null when decoding fails.
std::unique_ptr<DecodedTemplate> decoded_record(const std::uint8_t* record);

}  // namespace match::testing
