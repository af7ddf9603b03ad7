// The live quality of one frame, 0..100, from the frame itself: how much of the platen the
// finger covers with ridges and how strong their contrast is. A finger still coming down, a
// light touch, a dry or smeared print all give a lower value.
#pragma once

#include <cstdint>

namespace virtual_scanner {

// frame: 600 x 600 grey, 255 white. rolled: judge the area against a rolled print's size.
int frame_quality(const std::uint8_t* frame, bool rolled);

}  // namespace virtual_scanner
