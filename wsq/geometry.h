// The fixed wavelet decomposition: 20 nodes split in a tree into 64 subbands, of which 0..59 are
// coded. Sizes come from the image size alone; left and top halves are the longer ones unless the
// node is spectrally inverted in that direction (a right-hand or bottom child), in which case the
// high-pass half comes first and is the shorter one.
#pragma once

#include <array>

namespace wsq {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct Node {
    Rect rect;
    bool inv_x = false;
    bool inv_y = false;
};

inline constexpr int kNodeCount = 20;
inline constexpr int kSubbandCount = 64;
inline constexpr int kCodedSubbands = 60;
// Blocks of the file: subbands [first, last] each.
inline constexpr int kBlockCount = 3;
inline constexpr std::array<int, kBlockCount> kBlockFirstSubband = {0, 19, 52};
inline constexpr std::array<int, kBlockCount> kBlockLastSubband = {18, 51, 59};

struct Geometry {
    std::array<Node, kNodeCount> nodes;      // transformed in order 0..19 (synthesis 19..0)
    std::array<Rect, kSubbandCount> subbands;
};

Geometry make_geometry(int width, int height);

// Block (0, 1 or 2) that codes subband k (k < 60).
int block_of_subband(int k);

}  // namespace wsq
