// Skeleton repair and minutia labels: labels every skeleton pixel by its crossing number and
// repairs the skeleton block by block: removes short spurs, bridges gaps between ridge endings
// that face each other and dissolves spurious junctions (short side branches, bridges between
// neighbouring ridges, small loops).
//
// In place on the thinned padded image (W x H, 1 = skeleton, 0 = other). Out: 0 = no skeleton,
// 1 = ridge pixel, 3 = ridge ending, 5 = bifurcation, 9 = crossing; the outer 8 pixels on every
// side are 0, whatever the input held there. The classed block map (BX x BY) is neither read
// nor changed: the repair's block grid is the image's own, W / 8 x H / 8.
#pragma once

#include "extract/byte_image.h"

namespace extract {

// Labels of the repaired skeleton.
inline constexpr std::uint8_t kLabelNone = 0;
inline constexpr std::uint8_t kLabelRidge = 1;
inline constexpr std::uint8_t kLabelEnding = 3;
inline constexpr std::uint8_t kLabelBifurcation = 5;
inline constexpr std::uint8_t kLabelCrossing = 9;

void repair_and_label_skeleton(MutableByteView skeleton, ByteView block_classes);

}  // namespace extract
