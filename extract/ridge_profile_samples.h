// The pixel sets of the ridge period profile: for each direction class 0..7, 24 samples of
// 8 pixels, each an offset (dx, dy) from the block's profile centre. A sample is a short digital
// line along the class's ridge direction; successive samples step one pixel across the ridges
// (class 0 straight up the rows, class 4 to the right), from about 12 pixels on one side of the
// centre to about 11 on the other. Built once on first use.
#pragma once

#include <cstdint>

namespace extract {

inline constexpr int kProfileSamples = 24;
inline constexpr int kPixelsPerSample = 8;

struct SampleOffset {
    std::int8_t dx, dy;
};

using ProfileSample = SampleOffset[kPixelsPerSample];

// direction_class 0..7; returns kProfileSamples samples.
const ProfileSample* profile_samples(int direction_class);

}  // namespace extract
