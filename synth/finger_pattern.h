// A virtual finger's pattern: its class and singular points, from which the orientation field
// and the ridge-period map are made. Coordinates are pixels at 500 ppi relative to the centre
// of the master pattern, x to the right, y downwards.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

enum class PatternClass : int { Arch, TentedArch, LeftLoop, RightLoop, Whorl };
const char* pattern_class_name(PatternClass pattern);

struct Point {
    double x = 0;
    double y = 0;
};

struct FingerPattern {
    PatternClass pattern = PatternClass::Arch;
    std::vector<Point> cores;
    std::vector<Point> deltas;
    double mean_period_px = 9.0;  // ridge period near 9 px at 500 ppi
    std::uint64_t detail_seed = 0; // the finger's own stream for the period map and ridge seeds
};

// The pattern of finger slot 0..9 of the virtual person person_seed (any non-negative finger
// number works: tools make more than ten fingers of one seed). Classes come in about the
// proportions of real fingers: loops most often, then whorls, arches rarely.
FingerPattern choose_finger_pattern(std::uint64_t person_seed, int finger);

}  // namespace synth
