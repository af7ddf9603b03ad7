// Foreground mask: marks as background (bit 7 of the orientation map) every half-resolution
// pixel whose (2a + 1)^2 window holds too few well-oriented pixels (contrast below 196). Near the
// border the window holds fewer pixels, so the border tends to become background.
#pragma once

#include "extract/byte_image.h"

namespace extract {

inline constexpr int kForegroundMaskHalfSize = 12;

// Returns the mean contrast of the foreground pixels, 255 when there is none.
int mark_background(ByteView contrast, MutableByteView orientation, int half_size);

}  // namespace extract
