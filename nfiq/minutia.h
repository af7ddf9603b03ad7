// A minutia of the quality engine as detection, removal and the features see it.
#pragma once

#include <vector>

namespace nfiq {

// Type values are chosen so that a well-formed minutia pixel holds its type value in the binary
// image: a ridge ending sits on a ridge pixel, a bifurcation on the valley pixel where a valley
// ends.
inline constexpr int kBifurcation = 0;
inline constexpr int kRidgeEnding = 1;

// Minutiae made from loops rather than by the scan patterns carry this feature id.
inline constexpr int kLoopFeatureId = 10;

struct Minutia {
    int x = 0;
    int y = 0;
    int edge_x = 0;  // a 4-neighbour of (x, y) with the other binary value
    int edge_y = 0;
    int direction = 0;  // 0..31, 11.25 degrees a step, 0 up, clockwise on screen
    int type = kRidgeEnding;
    bool appearing = false;
    int feature_id = 0;
    double reliability = 0.0;
};

using MinutiaList = std::vector<Minutia>;

}  // namespace nfiq
