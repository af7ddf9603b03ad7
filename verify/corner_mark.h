// The mark written into the four corner pixels of every image copy before it is extracted.
// Rule: each corner takes the value of the pixel diagonally inside it (one row and one column
// towards the centre); images narrower or lower than two pixels are left as they are. Only the
// four corner bytes change, and only in the copy.
#pragma once

#include <cstdint>

namespace verify {

void apply_corner_mark(std::uint8_t* image, int width, int height);

}  // namespace verify
