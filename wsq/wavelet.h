// The 9/7 wavelet transform over the node tree of geometry.h, in binary32 with every sum in the
// reference tools' order (the decoder's pixels must match them bit for bit). Lines are extended
// symmetrically at both ends; see wavelet.cpp for the exact rules.
#pragma once

#include <array>
#include <vector>

#include "wsq/geometry.h"

namespace wsq {

// Analysis filters (encoder): h0 low-pass, 9 taps; h1 high-pass, 7 taps; the binary32 roundings
// of the standard's decimal constants.
extern const std::array<float, 9> kAnalysisLowPass;
extern const std::array<float, 7> kAnalysisHighPass;

// Synthesis filters (decoder), built from the file's transform table: g0 low-pass, 7 taps;
// g1 high-pass, 9 taps.
struct SynthesisFilters {
    std::array<float, 7> g0{};
    std::array<float, 9> g1{};
};

// From the stored centre-first halves: a0 (5 values of the 9-tap group) and a1 (4 values of the
// 7-tap group): g1[4 +- k] = (-1)^k a0[k], g0[3 +- k] = (-1)^k a1[k].
SynthesisFilters make_synthesis_filters(const std::array<float, 5>& a0, const std::array<float, 4>& a1);

// In place over a width x height image (row-major, stride = width); nodes 0..19 in order.
// `scratch` is resized as needed. Needs every node at least 5 samples a side (images of at
// least 65 x 65 pixels).
void analyse(std::vector<float>& image, int width, const Geometry& g, std::vector<float>& scratch);

// In place; nodes 19..0. Needs every node at least 4 samples a side (49 x 49 pixels).
void synthesise(std::vector<float>& image, int width, const Geometry& g, const SynthesisFilters& f,
                std::vector<float>& scratch);

}  // namespace wsq
