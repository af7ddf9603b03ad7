// The core block: 20 sign-magnitude bytes describing the ridge orientation field around the
// core, turned so that the core direction points along +x. The block snapshot is sampled on a
// rotated 36 x 31 grid, each orientation becomes a doubled-angle vector (so opposite
// orientations agree), the two vector fields are weighted by a bell and by how inconsistent
// their neighbourhood is, and the 2232 values are projected onto the core projection table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "template/descriptor_tables.h"

namespace tmpl {

inline constexpr int kSnapshotColumns = 31;
inline constexpr int kSnapshotRows = 36;
inline constexpr int kSnapshotSize = kSnapshotColumns * kSnapshotRows;  // 1116

// Snapshot byte meanings: orientation codes 0..119, bit 7 for background, 128 for no data.
inline constexpr int kOrientationSteps = 120;
inline constexpr std::uint8_t kNoOrientation = 127;  // also the sample outside the snapshot
inline constexpr std::uint8_t kBackgroundBit = 0x80;

using CoreGrid = std::array<std::uint8_t, kCoreGridCells>;
using CoreField = std::array<std::int32_t, kCoreGridCells>;

// The rotation that turns a core direction (-60..179, 1.5-degree steps) to 0, in 0..239.
int core_rotation(int core_direction);
// The snapshot sampled on the grid turned by rotation (0..239) about block (cx, cy).
CoreGrid sample_core_grid(std::span<const std::uint8_t, kSnapshotSize> snapshot, int cx, int cy,
                          int rotation);
// Doubled-angle cosine and sine of every sample (zero vectors where there is no orientation).
void orientation_vectors(const CoreGrid& samples, CoreField& c, CoreField& s);
// Bell weight, then a boost where the 5 x 5 neighbourhood disagrees.
void weight_field(CoreField& field);
// The 20 core elements of the weighted fields.
std::array<std::uint8_t, kCoreElements> project_core_fields(const CoreField& c, const CoreField& s);

}  // namespace tmpl
