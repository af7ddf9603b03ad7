/*
 * Copies block codes into a fixed-size snapshot and overwrites the map's codes with classes in
 * place, so a snapshot of codes must precede classing.
 */
#include "extract/block_classing.h"

#include "extract/block_orientation.h"

namespace extract {

void take_block_snapshot(ByteView blocks, std::span<std::uint8_t, kSnapshotSize> snapshot) {
    for (int r = 0; r < kSnapshotRows; ++r) {
        for (int c = 0; c < kSnapshotColumns; ++c) {
            const int bx = c + 1;
            const int by = r + 1;
            // Both indices start at 1, so only upper bounds need testing.
            const bool inside = bx < blocks.width && by < blocks.height;
            snapshot[r * kSnapshotColumns + c] = inside ? blocks.at(bx, by) : kNoBlockData;
        }
    }
}

void class_blocks(MutableByteView blocks) {
    for (int r = 0; r < blocks.height; ++r) {
        std::uint8_t* row = blocks.row(r);
        // Run once per map: 158 becomes 8, which a second pass would turn into (8 + 7) / 15 = 1.
        for (int c = 0; c < blocks.width; ++c) row[c] = direction_class(row[c]);
    }
}

}  // namespace extract
