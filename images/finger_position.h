// The ten finger positions, their labels and the order in which the review and verify pages
// take them.
#pragma once

#include <array>

namespace images {

enum FingerPosition : int {
    RightLittle = 0,
    RightRing = 1,
    RightMiddle = 2,
    RightIndex = 3,
    RightThumb = 4,
    LeftThumb = 5,
    LeftIndex = 6,
    LeftMiddle = 7,
    LeftRing = 8,
    LeftLittle = 9,
};

inline constexpr int kFingerCount = 10;

// Right thumb to right little, then left thumb to left little.
inline constexpr std::array<FingerPosition, kFingerCount> kReviewOrder = {
    RightThumb, RightIndex, RightMiddle, RightRing, RightLittle,
    LeftThumb,  LeftIndex,  LeftMiddle,  LeftRing,  LeftLittle};

// "Right Little" .. "Left Little", indexed by slot.
inline constexpr std::array<const char*, kFingerCount> kFingerLabels = {
    "Right Little", "Right Ring", "Right Middle", "Right Index", "Right Thumb",
    "Left Thumb",   "Left Index", "Left Middle",  "Left Ring",   "Left Little"};

// Control ids of the scan page's finger buttons, indexed by slot (1003 is the hand picture).
inline constexpr std::array<int, kFingerCount> kFingerButtonIds = {1006, 1005, 1004, 1002, 1001,
                                                                   1011, 1010, 1009, 1008, 1007};

constexpr bool is_finger_position(int slot) { return slot >= 0 && slot < kFingerCount; }

}  // namespace images
