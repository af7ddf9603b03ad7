// The public functions: what the encoder refuses, odd sizes and rates in round trips, uniform
// images, and the decoder's answers to rearranged, truncated and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "wsq/wsq.h"

namespace {

// Exercises the public encode, decode and result_name functions through generated ring patterns,
// crops of a stored print and edited copies of a stored reference file. Encoder tests mostly make
// a file, decode it again and compare pixels or the comment text. Decoder tests split the
// reference file into segments, then cut, move or overwrite bytes at the offsets found and check
// the result code and message. Tests that need the stored files skip when these are absent.
const std::filesystem::path kSharedDir(TVF_SHARED_DATA_DIR);
// Built from kSharedDir, so it must stay below it: namespace-scope objects of one file are
// initialised in the order they are written.
const std::filesystem::path kPrint = kSharedDir / "data" / "FVC2002_DB1_B" / "101_1.600.raw";
const std::filesystem::path kReferenceFile =
    kSharedDir / "wsq" / "reference" / "native" / "103_1.388x374.r075.wsq";

// Stream-buffer iterators copy raw bytes without skipping white space. A missing file gives an
// empty vector, so the callers test for existence first.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A ridge-like test pattern of any size: concentric rings with a slow slope.
std::vector<std::uint8_t> ridges(int w, int h) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The centre lies off the middle in both directions, so the pattern is not
            // mirror-symmetric.
            const double r = std::hypot(x - w * 0.45, y - h * 0.55);
            // The divisor grows with the radius, so the rings widen outwards: it is 7 at the
            // centre and 8 at r = 60. The slope adds 0.1 grey per column, at most 30 either way at
            // width 600, which keeps values between 7.5 and 247.5.
            const double v = 127.5 + 90.0 * std::sin(2.0 * std::numbers::pi * r / (7.0 + r / 60.0)) + 0.1 * (x - w / 2);
            // Wide images need the clamp: beyond about 750 columns the slope can push values out
            // of 0..255, and converting such a double to uint8_t is undefined.
            p[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    return p;
}

// Peak signal-to-noise ratio, 10 log10(255^2 / mean squared error). A mean squared error of 65
// gives about 30 dB. Both images must have the same size, as the loop runs over a's length.
double psnr_db(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Identical images have no error to divide by; infinity passes every "greater than" check.
    return sum == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// Decodes and returns the code, adding the checks that hold for any failure. The message is
// requested even when the caller does not want it, so that it can be checked.
int decode_code(const std::vector<std::uint8_t>& file, std::string* error = nullptr) {
    wsq::DecodedImage image;
    std::string message;
    const int r = wsq::decode(file.data(), file.size(), image, &message);
    // Failure leaves nothing behind and always says why.
    if (r != wsq::kOk) {
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.width, 0);
    }
    if (error) *error = message;
    return r;
}

TEST(WsqEncode, RefusesWhatTheReferenceEncoderRefuses) {
    // The buffer holds 90,000 pixels for every row below. The last row claims 81,000,000, above
    // the limit of 2^26 = 67,108,864.
    const std::vector<std::uint8_t> pixels(300 * 300, 100);
    const struct {
        int w, h;
        double rate;
        int code;
    } rows[] = {
        {255, 300, 0.75, wsq::kImageTooSmall}, {300, 255, 0.75, wsq::kImageTooSmall},
        {64, 64, 0.75, wsq::kImageTooSmall},   {33, 17, 0.75, wsq::kImageTooSmall},
        {0, 300, 0.75, wsq::kInvalidArgument}, {300, -1, 0.75, wsq::kInvalidArgument},
        {300, 300, 0.0, wsq::kInvalidArgument}, {300, 300, -0.75, wsq::kInvalidArgument},
        {300, 300, 8.5, wsq::kInvalidArgument},
        {300, 300, std::numeric_limits<double>::quiet_NaN(), wsq::kInvalidArgument},
        {9000, 9000, 0.75, wsq::kImageTooLarge},  // refused before any pixel is read
    };
    for (const auto& r : rows) {
        // Starts non-empty, so the test sees that a refused call clears the old content.
        std::vector<std::uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_EQ(wsq::encode(pixels.data(), r.w, r.h, 500, r.rate, out, &error), r.code)
            << r.w << "x" << r.h << " rate " << r.rate;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(error.empty());
    }
    std::vector<std::uint8_t> out;
    // With a null error pointer the refusal is reported by the code alone.
    EXPECT_EQ(wsq::encode(nullptr, 300, 300, 500, 0.75, out, nullptr), wsq::kInvalidArgument);
}

TEST(WsqEncode, OddSizesAndRatesRoundTrip) {
    // Odd and even sides are mixed because an odd line splits unevenly: 301 samples give 151
    // low-band and 150 high-band values.
    const struct {
        int w, h;
    } sizes[] = {{256, 256}, {257, 256}, {301, 257}, {333, 299}, {385, 371},
                 {259, 373}, {387, 263}, {256, 300}, {299, 299}, {600, 600}};
    for (const auto& s : sizes) {
        const std::vector<std::uint8_t> input = ridges(s.w, s.h);
        // Both start at zero so the first rate passes. After that, each rate must beat the one
        // before it in quality and in file size.
        double previous_db = 0.0;
        std::size_t previous_size = 0;
        // Keep the rates ascending; the comparisons with the previous round depend on it.
        for (double rate : {0.75, 1.5, 2.25, 4.0}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " rate " + std::to_string(rate));
            std::vector<std::uint8_t> file;
            std::string error;
            ASSERT_EQ(wsq::encode(input.data(), s.w, s.h, 500, rate, file, &error), wsq::kOk) << error;
            wsq::DecodedImage image;
            ASSERT_EQ(wsq::decode(file.data(), file.size(), image, &error), wsq::kOk) << error;
            ASSERT_EQ(image.width, s.w);
            ASSERT_EQ(image.height, s.h);
            const double db = psnr_db(input, image.pixels);
            EXPECT_GT(db, 30.0);
            EXPECT_GT(db, previous_db);
            EXPECT_GT(file.size(), previous_size);
            previous_db = db;
            previous_size = file.size();
        }
    }
}

TEST(WsqEncode, RealPrintCropsStayWithinTheReferenceError) {
    if (!std::filesystem::exists(kPrint)) GTEST_SKIP() << "no print at " << kPrint;
    const std::vector<std::uint8_t> print = read_bytes(kPrint);
    // The crop below computes iterators from a 600-sample stride, so a file of another size must
    // stop the test here.
    ASSERT_EQ(print.size(), 600u * 600u);
    // Crops round the finger (less white margin than the 600 x 600 canvas): at 0.75 the reference
    // round trips of these prints at their native size lie at 30-34 dB.
    for (const auto& [w, h] : {std::pair{257, 256}, {387, 263}, {299, 299}, {388, 374}}) {
        std::vector<std::uint8_t> crop;
        // Centres the crop: for 257 x 256, x0 = 171 and y0 = 172, which takes columns 171 to 427
        // and rows 172 to 427.
        const int x0 = (600 - w) / 2, y0 = (600 - h) / 2;
        for (int y = 0; y < h; ++y)
            crop.insert(crop.end(), print.begin() + (y0 + y) * 600 + x0, print.begin() + (y0 + y) * 600 + x0 + w);
        std::vector<std::uint8_t> file;
        ASSERT_EQ(wsq::encode(crop.data(), w, h, 500, wsq::kRateLow, file, nullptr), wsq::kOk);
        wsq::DecodedImage image;
        ASSERT_EQ(wsq::decode(file.data(), file.size(), image, nullptr), wsq::kOk);
        // The bound lies 4 dB under the low end of the range quoted above.
        EXPECT_GT(psnr_db(crop, image.pixels), 26.0) << w << "x" << h;
    }
}

TEST(WsqEncode, UniformAndSmoothImagesKeepTheirGreys) {
    // Both ends of the grey range are included, where a rounding error could also run into
    // clamping.
    for (const std::uint8_t value : {0, 1, 128, 255}) {
        for (const auto& [w, h] : {std::pair{256, 256}, {300, 271}}) {
            const std::vector<std::uint8_t> input(static_cast<std::size_t>(w) * h, value);
            std::vector<std::uint8_t> file;
            ASSERT_EQ(wsq::encode(input.data(), w, h, 500, 0.75, file, nullptr), wsq::kOk);
            wsq::DecodedImage image;
            ASSERT_EQ(wsq::decode(file.data(), file.size(), image, nullptr), wsq::kOk);
            // Exact equality, with no tolerance. Comparing inside EXPECT_TRUE makes a failure
            // print the grey and size, not the pixel vectors.
            EXPECT_TRUE(image.pixels == input) << int(value) << " " << w << "x" << h;
        }
    }
    // A gentle ramp: the reference encoder's bin widths overflow here and flatten it to grey.
    const int w = 300, h = 280;
    std::vector<std::uint8_t> ramp(static_cast<std::size_t>(w) * h);
    // Each axis contributes 0 to 255 and the sum is halved, so the greys run from 0 at the top
    // left to 255 at the bottom right, with 127 at the top right.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((x * 255 / (w - 1) + y * 255 / (h - 1)) / 2);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(wsq::encode(ramp.data(), w, h, 500, 0.75, file, nullptr), wsq::kOk);
    wsq::DecodedImage image;
    ASSERT_EQ(wsq::decode(file.data(), file.size(), image, nullptr), wsq::kOk);
    // 40 dB allows a mean squared error of about 6.5. A flat mid-grey would score only about 14 dB
    // on this ramp, so a flattened result cannot pass.
    EXPECT_GT(psnr_db(ramp, image.pixels), 40.0);
}

TEST(WsqEncode, NistCommentCarriesSizeRateAndPpi) {
    const std::vector<std::uint8_t> input = ridges(260, 270);
    // Zero and negative values must both come back as -1, in the parsed field and in the comment
    // text.
    for (const auto& [ppi, expected] : {std::pair{500, 500}, {1000, 1000}, {0, -1}, {-5, -1}}) {
        std::vector<std::uint8_t> file;
        ASSERT_EQ(wsq::encode(input.data(), 260, 270, ppi, 2.25, file, nullptr), wsq::kOk);
        wsq::DecodedImage image;
        ASSERT_EQ(wsq::decode(file.data(), file.size(), image, nullptr), wsq::kOk);
        EXPECT_EQ(image.ppi, expected);
        ASSERT_EQ(image.comments.size(), 1u);
        // The whole text is compared, which fixes the field order, the line breaks and the six
        // decimals of the rate.
        EXPECT_EQ(image.comments[0], "NIST_COM 9\nPIX_WIDTH 260\nPIX_HEIGHT 270\nPIX_DEPTH 8\nPPI " +
                                         std::to_string(expected) +
                                         "\nLOSSY 1\nCOLORSPACE GRAY\nCOMPRESSION WSQ\nWSQ_BITRATE 2.250000");
    }
}

// Segments of a well-formed file: marker, offset of the marker, end (after a block's data).
struct Segment {
    // The range is half-open. The marker is at begin, the two-byte length at begin + 2 and the
    // content from begin + 4; the tests below patch at these offsets.
    std::uint16_t marker;
    std::size_t begin, end;
};

// Start-of-image has no length field, so it is entered by hand and the walk begins behind it.
std::vector<Segment> segments(const std::vector<std::uint8_t>& f) {
    std::vector<Segment> out{{0xFFA0, 0, 2}};
    std::size_t pos = 2;
    while (pos + 1 < f.size()) {
        const std::uint16_t m = static_cast<std::uint16_t>(f[pos] << 8 | f[pos + 1]);
        // End-of-image has no length either. It ends the walk, and bytes behind it belong to no
        // segment.
        if (m == 0xFFA1) {
            out.push_back({m, pos, pos + 2});
            break;
        }
        // The length counts its own two bytes but not the marker, hence the extra 2.
        std::size_t end = pos + 2 + (f[pos + 2] << 8 | f[pos + 3]);
        // A block's length covers only its header. The coded data runs on to the next marker, an
        // FF not followed by 00; FF 00 is a data byte FF with a stuffed zero.
        if (m == 0xFFA3)
            while (!(f[end] == 0xFF && f[end + 1] != 0x00)) ++end;
        out.push_back({m, pos, end});
        pos = end;
    }
    return out;
}

// Counts from zero. The decrement runs only on a matching marker: with n = 1 the first match
// lowers n to 0 and the second is returned. The result refers into s, which must outlive it.
const Segment& nth(const std::vector<Segment>& s, std::uint16_t marker, int n = 0) {
    for (const Segment& seg : s)
        if (seg.marker == marker && n-- == 0) return seg;
    throw std::runtime_error("segment not found");
}

// Holds the intact reference file, its segments and its decoded pixels. The helpers return edited
// copies and leave file_ alone, so the offsets in seg_ stay valid for several edits in one test.
class WsqDecode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kReferenceFile)) GTEST_SKIP() << "no reference file " << kReferenceFile;
        file_ = read_bytes(kReferenceFile);
        seg_ = segments(file_);
        wsq::DecodedImage image;
        // The intact file must decode first, or errors from edited copies would prove nothing. A
        // fatal failure or a skip here keeps the test body from running.
        ASSERT_EQ(wsq::decode(file_.data(), file_.size(), image, nullptr), wsq::kOk);
        pixels_ = image.pixels;
    }

    std::vector<std::uint8_t> without(const Segment& s) const {
        std::vector<std::uint8_t> f(file_.begin(), file_.begin() + s.begin);
        f.insert(f.end(), file_.begin() + s.end, file_.end());
        return f;
    }
    // The offset refers to the intact file; everything from there on moves back by the inserted
    // length.
    std::vector<std::uint8_t> inserted(std::size_t at, const std::vector<std::uint8_t>& bytes) const {
        std::vector<std::uint8_t> f = file_;
        f.insert(f.begin() + at, bytes.begin(), bytes.end());
        return f;
    }
    // Overwrites without changing the size, so the seg_ offsets also fit the result.
    std::vector<std::uint8_t> patched(std::size_t at, std::vector<std::uint8_t> bytes) const {
        std::vector<std::uint8_t> f = file_;
        std::copy(bytes.begin(), bytes.end(), f.begin() + at);
        return f;
    }

    std::vector<std::uint8_t> file_;
    std::vector<Segment> seg_;
    std::vector<std::uint8_t> pixels_;
};

TEST_F(WsqDecode, AcceptsWhatTheReferenceDecoderAccepts) {
    // The length 5 is its own two bytes plus three of text.
    const std::vector<std::uint8_t> comment = {0xFF, 0xA8, 0x00, 0x05, 'a', 'b', 'c'};
    const Segment& sof = nth(seg_, 0xFFA2);
    const Segment& dqt = nth(seg_, 0xFFA5);
    // The quantisation table moved behind the frame header.
    std::vector<std::uint8_t> moved(file_.begin(), file_.begin() + dqt.begin);
    // Swaps the two segments. This relies on the table ending where the frame header begins, since
    // bytes between them would be left out.
    moved.insert(moved.end(), file_.begin() + sof.begin, file_.begin() + sof.end);
    moved.insert(moved.end(), file_.begin() + dqt.begin, file_.begin() + dqt.end);
    moved.insert(moved.end(), file_.begin() + sof.end, file_.end());
    std::vector<std::uint8_t> trailing = file_;
    trailing.insert(trailing.end(), {0x00, 0xFF, 0x12});
    const std::vector<std::vector<std::uint8_t>> variants = {
        inserted(sof.begin, comment),
        inserted(sof.end, comment),
        inserted(nth(seg_, 0xFFA3, 1).end, comment),
        inserted(nth(seg_, 0xFFA1).begin, comment),
        moved,
        trailing,
    };
    for (std::size_t i = 0; i < variants.size(); ++i) {
        wsq::DecodedImage image;
        std::string error;
        ASSERT_EQ(wsq::decode(variants[i].data(), variants[i].size(), image, &error), wsq::kOk)
            << "variant " << i << ": " << error;
        // Acceptance is not enough: the edits carry no image data, so the pixels must be
        // unchanged.
        EXPECT_TRUE(image.pixels == pixels_) << "variant " << i;
    }
}

TEST_F(WsqDecode, EveryTruncationIsAnError) {
    // Tries every length below 800 bytes, then every 37th. The loop stops before the cut that
    // removes just the last two bytes, which is tested on its own below.
    for (std::size_t n = 0; n + 2 < file_.size(); n += (n < 800 ? 1 : 37)) {
        const std::vector<std::uint8_t> cut(file_.begin(), file_.begin() + n);
        const int r = decode_code(cut);
        EXPECT_TRUE(r == wsq::kTruncated || r == wsq::kMalformed) << n << " bytes: " << r;
    }
    // Without its end-of-image marker the file ends in the last block.
    const std::vector<std::uint8_t> cut(file_.begin(), file_.end() - 2);
    EXPECT_EQ(decode_code(cut), wsq::kTruncated);
}

TEST_F(WsqDecode, DamagedFilesGiveErrorsNamingTheFault) {
    const Segment& dtt = nth(seg_, 0xFFA4);
    const Segment& dqt = nth(seg_, 0xFFA5);
    const Segment& sof = nth(seg_, 0xFFA2);
    const Segment& dht0 = nth(seg_, 0xFFA6, 0);
    const Segment& sob0 = nth(seg_, 0xFFA3, 0);
    const Segment& sob2 = nth(seg_, 0xFFA3, 2);
    // Code lengths with the same total but three 1-bit codes.
    std::vector<std::uint8_t> oversubscribed = file_;
    // One bit offers only two codes, so three cannot fit. The other symbols move to 16-bit codes,
    // which keeps the symbol count in step with the list and the segment length and leaves the
    // code lengths as the fault to find.
    int total = 0;
    for (int i = 0; i < 16; ++i) total += file_[dht0.begin + 5 + i];
    for (int i = 0; i < 16; ++i) oversubscribed[dht0.begin + 5 + i] = 0;
    oversubscribed[dht0.begin + 5] = 3;
    oversubscribed[dht0.begin + 5 + 15] = static_cast<std::uint8_t>(total - 3);
    // A second quantisation table between blocks that codes no subband at all.
    std::vector<std::uint8_t> empty_dqt(file_.begin() + dqt.begin, file_.begin() + dqt.end);
    // The first seven bytes stay, so the marker and length still match the segment.
    std::fill(empty_dqt.begin() + 7, empty_dqt.end(), 0);
    const std::vector<std::uint8_t> redefined = inserted(nth(seg_, 0xFFA3, 1).begin, empty_dqt);
    std::vector<std::uint8_t> extra_block = file_;
    extra_block.insert(extra_block.begin() + sob2.end, file_.begin() + sob2.begin, file_.begin() + sob2.end);
    // Each row pairs an edited file with its code and a part of the message. In the frame header
    // the height is at begin + 6 and the width at begin + 8: 0x0030 is 48 rows, one under the
    // minimum, while four FF bytes set both sides to 65535.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        int code;
        const char* message_part;
    } rows[] = {
        {"empty", {}, wsq::kTruncated, "marker"},
        {"not WSQ", patched(0, {0xFF, 0xD8}), wsq::kMalformed, "start-of-image"},
        {"restart interval", inserted(sof.begin, {0xFF, 0xA7, 0x00, 0x04, 0x00, 0x01}), wsq::kUnsupported, "restart"},
        {"block before frame", inserted(sof.begin, {0xFF, 0xA3, 0x00, 0x03, 0x00}), wsq::kMalformed, "block header"},
        {"unknown marker", patched(sof.begin, {0xFF, 0xB0}), wsq::kMalformed, "unknown marker"},
        {"filter lengths", patched(dtt.begin + 4, {8, 7}), wsq::kUnsupported, "9/7"},
        {"transform length", patched(dtt.begin + 2, {0x00, 0x3B}), wsq::kMalformed, "transform table: length"},
        {"quantisation length", patched(dqt.begin + 2, {0x01, 0x84}), wsq::kMalformed, "quantisation table: length"},
        {"zero width", patched(sof.begin + 8, {0x00, 0x00}), wsq::kMalformed, "image size 0"},
        {"48 rows", patched(sof.begin + 6, {0x00, 0x30}), wsq::kImageTooSmall, "49 x 49"},
        {"huge", patched(sof.begin + 6, {0xFF, 0xFF, 0xFF, 0xFF}), wsq::kImageTooLarge, "pixel limit"},
        {"segment length past the end", patched(sof.begin + 2, {0xFF, 0xFF}), wsq::kTruncated, "frame header"},
        {"Huffman id", patched(dht0.begin + 4, {0x09}), wsq::kMalformed, "id 9"},
        {"Huffman oversubscribed", oversubscribed, wsq::kMalformed, "oversubscribe"},
        {"Huffman symbol count", patched(dht0.begin + 5 + 15, {0xFF}), wsq::kMalformed, "Huffman table"},
        {"undefined table", patched(sob0.begin + 4, {0x05}), wsq::kMalformed, "table 5"},
        {"block 3 missing", without(sob2), wsq::kTruncated, "coefficients"},
        {"one block too many", extra_block, wsq::kMalformed, "more coefficients"},
        {"quantisation redefined", redefined, wsq::kMalformed, "redefined between blocks"},
        {"no quantisation table", without(dqt), wsq::kMalformed, "no quantisation table"},
        {"no transform table", without(dtt), wsq::kMalformed, "no transform table"},
        {"no frame header", without(sof), wsq::kMalformed, "block header before the frame header"},
    };
    for (const auto& r : rows) {
        std::string error;
        EXPECT_EQ(decode_code(r.file, &error), r.code) << r.what << ": " << error;
        // Several rows share a code, so the message part shows that the intended check answered.
        EXPECT_NE(error.find(r.message_part), std::string::npos) << r.what << ": " << error;
    }
}

TEST_F(WsqDecode, SymbolsOutsideTheAlphabetAreErrors) {
    // Give the most frequent symbol of table 0 the value 0, which the format never codes.
    const Segment& dht0 = nth(seg_, 0xFFA6, 0);
    // Sixteen code counts follow the table id at begin + 4, so the first symbol is at begin + 21.
    // Symbols are listed by code length, shortest first.
    std::vector<std::uint8_t> f = patched(dht0.begin + 5 + 16, {0x00});
    std::string error;
    EXPECT_EQ(decode_code(f, &error), wsq::kMalformed);
    EXPECT_NE(error.find("symbol 0"), std::string::npos) << error;
}

TEST_F(WsqDecode, DamagedBytesNeverCrash) {
    // Every byte of the headers and a spread of the coded data flipped; the answer may be an
    // image or an error, but it is always one of them (the sanitizer builds check the reads).
    for (std::size_t i = 0; i < file_.size(); i += (i < 800 ? 3 : 29)) {
        std::vector<std::uint8_t> f = file_;
        // Inverts four bits, so the byte always changes; FF becomes A5. Each file has one damaged
        // byte.
        f[i] ^= 0x5A;
        wsq::DecodedImage image;
        std::string error;
        const int r = wsq::decode(f.data(), f.size(), image, &error);
        // Damage may alter the stored size, so the pixel count is checked against the size decoded
        // from this file.
        if (r == wsq::kOk) EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height);
        else EXPECT_FALSE(error.empty());
    }
}

TEST(WsqDecodeLimits, PixelLimitAndNullData) {
    std::vector<std::uint8_t> file;
    const std::vector<std::uint8_t> input = ridges(300, 300);
    ASSERT_EQ(wsq::encode(input.data(), 300, 300, 500, 0.75, file, nullptr), wsq::kOk);
    wsq::DecodedImage image;
    // The limit is inclusive: 89,999 refuses this image of 90,000 pixels, and 90,000 accepts it.
    EXPECT_EQ(wsq::decode(file.data(), file.size(), image, nullptr, 300 * 300 - 1), wsq::kImageTooLarge);
    EXPECT_EQ(wsq::decode(file.data(), file.size(), image, nullptr, 300 * 300), wsq::kOk);
    EXPECT_EQ(wsq::decode(nullptr, 10, image, nullptr), wsq::kInvalidArgument);
    EXPECT_STREQ(wsq::result_name(wsq::kTruncated), "truncated file");
}

}  // namespace
