// Encoder: normalisation of the pixels, subband variances, bin widths from the bit rate and the
// quantiser. Decoder: the dequantiser. All in the reference tools' binary32/binary64 order, so
// that the bin widths (and so the files) come out bit for bit as theirs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "wsq/geometry.h"

namespace wsq {

// Shift M (mean pixel value) and scale R of the normalisation a = (p - M) / R.
struct Normalisation {
    float shift = 0.0f;
    float scale = 0.0f;
};

// Fills `image` with the normalised pixels. A uniform image has R = 0: its coefficients are set
// to 0 (the reference encoder divides 0 by 0 and carries NaNs to the same file).
Normalisation normalise(const std::uint8_t* pixels, std::size_t count, std::vector<float>& image);

// Variances of subbands 0..59 of the transformed image (central windows, or full windows for
// images whose lowest bands vary little).
std::array<float, kCodedSubbands> subband_variances(const std::vector<float>& image, int width,
                                                    const Geometry& g);

// Bin widths Q_k and zero-bin widths Z_k; Q_k = 0 means the subband is not coded.
struct BinWidths {
    std::array<float, kSubbandCount> q{};
    std::array<float, kSubbandCount> z{};
};

BinWidths bin_widths(const std::array<float, kCodedSubbands>& variances, float rate);

// Widens the bin width of every coded subband whose quantised values would not fit in 16 bits
// (the reference encoder lets them overflow, which on smooth images zeroes the whole image).
void limit_bin_widths(const std::vector<float>& image, int width, const Geometry& g,
                      BinWidths& widths);

// Quantised integers of each block, subbands in increasing order, rows top to bottom.
std::array<std::vector<std::int32_t>, kBlockCount> quantise(const std::vector<float>& image,
                                                            int width, const Geometry& g,
                                                            const BinWidths& widths);

// The quantised value of one coefficient (exposed for tests of the overflow rule).
std::int32_t quantise_value(float c, float q, float half_zero);

// Decoder: fills `image` (width x height, zeros elsewhere) from the integers of the coded
// subbands in order. `center` is the bin centre C of the quantisation table.
void dequantise(const std::vector<std::int32_t>& values, const BinWidths& widths, float center,
                int width, const Geometry& g, std::vector<float>& image);

}  // namespace wsq
