// encode(): normalise, analyse, choose bin widths from the variances and the rate, quantise,
// build the two Huffman tables, write the file.
#include <cmath>

#include "wsq/encoder.h"

#include "wsq/block_encoder.h"
#include "wsq/file_format.h"
#include "wsq/file_writer.h"
#include "wsq/geometry.h"
#include "wsq/huffman.h"
#include "wsq/quantiser.h"
#include "wsq/scaled_decimal.h"
#include "wsq/status.h"
#include "wsq/wavelet.h"
#include "wsq/wsq.h"

namespace wsq {
namespace {

constexpr double kMaxRate = 8.0;
// Width and height are stored in 16-bit fields of the frame header.
constexpr int kMaxSide = 65535;

// The order of the checks decides the result code: a side of 0 is an invalid argument, a side of
// 100 is an image too small. Both sides are bounded before they are multiplied.
Status check_arguments(const std::uint8_t* pixels, int width, int height, double bit_rate) {
    if (pixels == nullptr) return failure(kInvalidArgument, "no pixels");
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return failure(kInvalidArgument, "image size " + std::to_string(width) + " x " +
                                             std::to_string(height) + " out of range 1..65535");
    if (width < kMinEncodeSide || height < kMinEncodeSide)
        return failure(kImageTooSmall, "image size " + std::to_string(width) + " x " +
                                           std::to_string(height) + ", WSQ needs at least 256 x 256");
    if (static_cast<std::size_t>(width) * height > kDefaultMaxPixels)
        return failure(kImageTooLarge, "image size " + std::to_string(width) + " x " +
                                           std::to_string(height) + " exceeds the pixel limit");
    // Stated as a negated range so that NaN, for which each comparison is false, is refused too.
    if (!(bit_rate > 0.0 && bit_rate <= kMaxRate))
        return failure(kInvalidArgument, "bit rate must be above 0 and at most 8 bits a pixel");
    return {};
}

// Does everything that can be refused before the first byte is put out: the bin widths must fit
// their file fields and both Huffman tables must yield codes. A failure therefore leaves out as it
// was passed in.
Status write_file(int width, int height, int ppi, float rate, const Normalisation& norm,
                  const BinWidths& widths, const std::array<std::vector<std::int32_t>, kBlockCount>& blocks,
                  std::vector<std::uint8_t>& out) {
    std::vector<ScaledDecimal> q(kSubbandCount), z(kSubbandCount);
    for (int k = 0; k < kSubbandCount; ++k) {
        // A width of zero marks a subband that is not coded; its entries keep their default value.
        if (widths.q[k] == 0.0f) continue;
        if (!encode_scaled(widths.q[k], q[k]) || !encode_scaled(widths.z[k], z[k]))
            return failure(kInvalidArgument, "bit rate too low for this image: bin width of subband " +
                                                 std::to_string(k) + " does not fit the file format");
    }
    ScaledDecimal shift, scale;
    encode_scaled(norm.shift, shift);
    encode_scaled(norm.scale, scale);

    std::array<std::vector<Symbol>, kBlockCount> symbols;
    for (int b = 0; b < kBlockCount; ++b) symbols[b] = tokenise(blocks[b]);
    // Table 0 for block 1; table 1 for blocks 2 and 3 together.
    std::array<std::uint32_t, kSymbolCount> counts0{}, counts1{};
    count_symbols(symbols[0], counts0);
    count_symbols(symbols[1], counts1);
    count_symbols(symbols[2], counts1);
    // The counts come from the very symbols written below, so each symbol that write_block looks
    // up has been counted for its table.
    const std::array<HuffmanTable, 2> tables = {build_table(counts0), build_table(counts1)};
    std::array<std::array<Code, kSymbolCount>, 2> codes;
    for (int t = 0; t < 2; ++t) {
        const Status s = assign_codes(tables[t], codes[t]);
        if (!s.ok()) return s;
    }

    put_marker(kStartOfImage, out);
    put_comment(nist_comment(width, height, ppi, rate), out);
    // The reader insists on the transform and quantisation tables before the first block, and on a
    // Huffman table before the block header that names it.
    put_transform_table(out);
    put_quantisation_table(q, z, out);
    put_frame_header(width, height, shift, scale, out);
    put_huffman_table(0, tables[0], out);
    put_block_header(0, out);
    write_block(symbols[0], codes[0], out);
    // Block data has no length field; it ends at the next marker, here the one that opens this
    // table segment.
    put_huffman_table(1, tables[1], out);
    put_block_header(1, out);
    write_block(symbols[1], codes[1], out);
    // Names table 1 again without repeating it, because the reader keeps tables by id until they
    // are redefined.
    put_block_header(1, out);
    write_block(symbols[2], codes[1], out);
    put_marker(kEndOfImage, out);
    return {};
}

}  // namespace

// Runs the stages on one float image: normalise fills it, analyse turns it into subband
// coefficients, and the variances, the bin widths and the quantiser are all worked out from those.
// The shift and scale from normalise go into the file so that the decoder can undo them.
Status encode_image(const std::uint8_t* pixels, int width, int height, int ppi, double bit_rate,
                    bool widen_overflowing_bins, std::vector<std::uint8_t>& out) {
    out.clear();
    const Status s = check_arguments(pixels, width, height, bit_rate);
    if (!s.ok()) return s;
    // The reference encoder reads the rate as a binary32 value and computes with that.
    const float rate = static_cast<float>(bit_rate);
    const Geometry g = make_geometry(width, height);
    std::vector<float> image;
    const Normalisation norm = normalise(pixels, static_cast<std::size_t>(width) * height, image);
    std::vector<float> scratch;
    analyse(image, width, g, scratch);
    BinWidths widths = bin_widths(subband_variances(image, width, g), rate);
    // Has to come before quantise, since the same widths are used to quantise and are then written
    // to the file for the decoder.
    if (widen_overflowing_bins) limit_bin_widths(image, width, g, widths);
    const auto blocks = quantise(image, width, g, widths);
    // Zero and negative resolutions all become -1, the value nist_comment_ppi returns when it
    // finds no resolution.
    return write_file(width, height, ppi > 0 ? ppi : -1, rate, norm, widths, blocks, out);
}

// Fixes the bin widening to on and flattens the Status into a result code and an optional text.
// The text is cleared on success, so an old message does not linger.
int encode(const std::uint8_t* pixels, int width, int height, int ppi, double bit_rate,
           std::vector<std::uint8_t>& out, std::string* error) {
    const Status s = encode_image(pixels, width, height, ppi, bit_rate, true, out);
    if (!s.ok()) {
        if (error) *error = s.message;
        return s.code;
    }
    if (error) error->clear();
    return kOk;
}

}  // namespace wsq
