// Block maps as text in the layout other NFIQ 1.0 tools write: one line per block row (top
// first), every value printed as "%2d " (so each line ends with a space). Reading parses by
// whitespace and requires a rectangle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nfiq/block_maps.h"

namespace nfiq {

std::string format_block_map(const BlockMap& map);

// nullopt when a value is not an integer or the rows differ in length.
std::optional<BlockMap> parse_block_map(std::string_view text);

}  // namespace nfiq
