// Grey levels every part of the images folder shares.
#pragma once

#include <cstdint>

namespace images {

// The platen's colour where no finger lies, and the colour of empty image buffers.
inline constexpr std::uint8_t kWhite = 255;

}  // namespace images
