// The frame's own small steps on the block map: the snapshot that the core block is sampled
// from, and the classing of block orientation codes into eight 22.5-degree direction classes.
#pragma once

#include <cstdint>
#include <span>

#include "extract/byte_image.h"

namespace extract {

inline constexpr int kSnapshotColumns = 31;
inline constexpr int kSnapshotRows = 36;
inline constexpr int kSnapshotSize = kSnapshotColumns * kSnapshotRows;  // 1116
inline constexpr std::uint8_t kBackgroundClass = 8;

// Snapshot row r, byte c = block map row r + 1, column c + 1. Where that block lies outside the
// map (images narrower than 240 or lower than 280 pixels) the byte is 128, "no data", the value
// the map itself holds in its border blocks.
void take_block_snapshot(ByteView blocks, std::span<std::uint8_t, kSnapshotSize> snapshot);

// Block orientation code (bit 7 background, 128 no data) to direction class: 0..7 in 15-code
// classes centred on the multiples of 15, class 0 wrapping round the half turn (113..120), and
// 8 for anything above 120.
constexpr std::uint8_t direction_class(std::uint8_t v) {
    if (v > 120) return kBackgroundClass;
    if (v >= 113) return 0;
    return static_cast<std::uint8_t>((v + 7) / 15);
}

void class_blocks(MutableByteView blocks);

}  // namespace extract
