// The bitmaps of the finger buttons and where the buttons sit on the scan page (pixels).
#pragma once

#include <array>

#include "capture/finger_selection.h"
#include "images/finger_position.h"

namespace capture {

struct FingerButtonPlace {
    int x, y;                  // page pixels; the buttons are 20 x 20
    int plain, flat, roll;     // bitmap resource ids
};

inline constexpr int kFingerButtonSize = 20;
inline constexpr int kHandsBitmap = 130;

// Indexed by slot, right little .. left little.
inline constexpr std::array<FingerButtonPlace, images::kFingerCount> kFingerButtonPlaces = {{
    {258, 155, 131, 145, 164},
    {238, 134, 132, 143, 166},
    {215, 126, 133, 144, 165},
    {189, 136, 134, 146, 159},
    {153, 192, 135, 142, 167},
    {127, 192, 136, 147, 163},
    {91, 136, 140, 141, 158},
    {65, 126, 139, 149, 161},
    {43, 134, 138, 148, 162},
    {22, 155, 137, 150, 160},
}};

constexpr int finger_bitmap(int slot, ButtonImage image) {
    const FingerButtonPlace& p = kFingerButtonPlaces[static_cast<std::size_t>(slot)];
    return image == ButtonImage::Flat ? p.flat : image == ButtonImage::Roll ? p.roll : p.plain;
}

}  // namespace capture
