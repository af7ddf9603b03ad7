// A virtual finger's pattern: its class and singular points, from which the orientation field
// and the ridge-period map are made, and the size of its fingertip. Coordinates are pixels at
// 500 ppi relative to the centre of the master pattern, x to the right, y downwards.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

enum class PatternClass : int { Arch, TentedArch, LeftLoop, RightLoop, Whorl, TwinLoop };
const char* pattern_class_name(PatternClass pattern);

struct Point {
    double x = 0;
    double y = 0;
};

// The fingertip's outline where it meets a flat platen at normal pressure: a rounded box of
// these half sizes about the contact centre (the pad, a little below the core), narrower at
// the tip than at the base.
struct FingertipOutline {
    double half_width_px = 160;
    double top_half_height_px = 190;     // from the contact centre up to the tip
    double bottom_half_height_px = 230;  // and down towards the joint
    double centre_y_px = 25;             // the contact centre below the master's centre
};

inline constexpr double kMaxFlatHalfWidthPx = 180;
inline constexpr double kMaxTopHalfHeightPx = 215;
inline constexpr double kMaxBottomHalfHeightPx = 250;

struct FingerPattern {
    PatternClass pattern = PatternClass::Arch;
    std::vector<Point> cores;
    std::vector<Point> deltas;
    double axis_rad = 0;           // the pattern's axis against the finger's, clockwise
    double mean_period_px = 9.0;   // ridge period near 9 px at 500 ppi
    FingertipOutline outline;
    std::uint64_t detail_seed = 0; // the finger's own stream for the period map and ridge seeds
};

// Published natural frequencies of the classes, in percent (twin loops counted with whorls;
// a quarter of those are drawn as twin loops).
inline constexpr double kArchPercent = 3.7;
inline constexpr double kTentedArchPercent = 2.9;
inline constexpr double kLeftLoopPercent = 33.8;
inline constexpr double kRightLoopPercent = 31.7;
inline constexpr double kWhorlPercent = 27.9;
inline constexpr double kTwinLoopShareOfWhorls = 0.25;

// The pattern of finger slot 0..9 of the virtual person person_seed (any non-negative finger
// number works: tools make more than ten fingers of one seed; slot = finger % 10 decides the
// fingertip's size, thumbs largest and little fingers smallest).
FingerPattern choose_finger_pattern(std::uint64_t person_seed, int finger);

// The pattern of a given class with its singular points placed at random within the ranges
// real fingers show (used by choose_finger_pattern, and by tests per class).
FingerPattern place_finger_pattern(PatternClass pattern, std::uint64_t seed, int finger);

}  // namespace synth
