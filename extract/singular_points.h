// Singular points and core location on the block orientation map: finds cores and deltas by the
// ring index (how far the orientation turns going round a block), refines each to a
// half-resolution pixel, classes the pattern and picks one core.
//
// Inputs: the block map (BX x BY block orientation codes, bit 7 background, 128 no data, before
// classing) and the half-resolution orientation map. Positions of the result are padded
// full-resolution pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "extract/byte_image.h"

namespace extract {

inline constexpr int kMaxSingularPoints = 100;
inline constexpr int kCoreType = 1;
inline constexpr int kDeltaType = 2;

// Nine integers, all zero when no core was found: the core the frame uses, its direction
// (filled by the frame), a core of the other opening (ignored by the frame), four spare.
struct CorePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t direction = 0;  // 1.5-degree steps, -60..179
    std::int32_t second_x = 0;
    std::int32_t second_y = 0;
    std::int32_t reserved[4] = {0, 0, 0, 0};

    bool found() const { return x != 0 && y != 0; }
    friend bool operator==(const CorePoint&, const CorePoint&) = default;
};

// Block column/row (scan) or padded pixel position (refined), and the ring index as type:
// 1 core, 2 delta (index -1), any other non-zero index unchanged.
struct SingularPoint {
    int x = 0;
    int y = 0;
    int type = 0;
    friend bool operator==(const SingularPoint&, const SingularPoint&) = default;
};

// 50, 100, 150, 200 for the four 30-code quadrants of an orientation, 255 for 120 and above.
constexpr int quadrant_class(int code) { return code >= 120 ? 255 : 50 + 50 * (code / 30); }

// How many half turns the orientation makes going round the codes in order (+1 core, -1 delta).
int ring_index(std::span<const int> codes);

// True when some block has three or more quadrant classes, one of them 50, among its eight
// neighbours and all four among the sixteen blocks two away; only then are points looked for.
bool singular_gate_opens(ByteView blocks);

// The blocks whose ring indices mark a singular point, in raster order, at most 100 (the gate is
// not consulted).
std::vector<SingularPoint> scan_singular_points(ByteView blocks);

// Merges neighbouring points of one type into groups and places each group at the
// half-resolution pixel of most orientation variation; positions out are padded pixels.
std::vector<SingularPoint> refine_singular_points(ByteView orientation,
                                                  std::span<const SingularPoint> points);

// 0 no core, 1..5 as the counts of cores and deltas say, -1 for a pattern without a usable core.
int pattern_class(std::span<const SingularPoint> refined);

// Chooses the core by its opening (the side on which the ridges leave it).
CorePoint choose_core(ByteView blocks, std::span<const SingularPoint> refined, int pattern);

// The whole core location: gate, scan, refinement, pattern class, choice.
CorePoint locate_core(ByteView orientation, ByteView blocks);

}  // namespace extract
