// A virtual finger's master pattern: the whole ridge surface of one fingertip, unrolled, from
// which every impression of that finger is taken. Made once per finger and process and shared.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "synth/finger_pattern.h"

namespace synth {

// The unrolled fingertip, nail to nail, at 500 ppi; the flat area is its middle.
inline constexpr int kMasterWidth = 576;
inline constexpr int kMasterHeight = 640;

struct MasterFinger {
    FingerPattern pattern;
    int width = kMasterWidth;
    int height = kMasterHeight;
    std::vector<float> ridges;  // -1..1, +1 the middle of a ridge; row-major

    // Bilinear sample at master coordinates relative to the centre; 0 outside.
    float sample(float x, float y) const;
};

MasterFinger make_master_finger(std::uint64_t person_seed, int finger);

// The cached master of (person_seed, finger): made on first use, then shared. Thread-safe.
std::shared_ptr<const MasterFinger> master_finger(std::uint64_t person_seed, int finger);

}  // namespace synth
