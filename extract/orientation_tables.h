// Fixed-point trigonometry shared by the orientation stages and core location. Built once, on
// first use, from their rules.
#pragma once

#include <array>
#include <cstdint>

namespace extract {

inline constexpr int kOrientationSteps = 120;  // orientation codes over a half turn, 1.5 degrees
inline constexpr int kDirectionSteps = 240;    // direction codes over a full turn
inline constexpr int kNoOrientation = 127;
inline constexpr std::uint8_t kBackgroundBit = 0x80;
inline constexpr std::uint8_t kOrientationMask = 0x7f;
inline constexpr int kArctangentSize = 128;

// Indexed by an orientation code v (0..119): 10000 * sin / cos of twice its angle (3v degrees),
// truncated towards zero, with pi taken as 3.14159 (so sin of 90 degrees is 9999).
struct DoubledAngleTables {
    std::array<std::int16_t, kOrientationSteps> sine{};
    std::array<std::int16_t, kOrientationSteps> cosine{};
};
const DoubledAngleTables& doubled_angle_tables();

// atan2(dy, dx) in 1.5-degree steps, truncated (0..60), for 0 <= dy, dx < 128; [0][0] = 0.
using ArctangentTable = std::array<std::array<std::uint8_t, kArctangentSize>, kArctangentSize>;
const ArctangentTable& arctangent_table();

}  // namespace extract
