// The fixed parts of the codec checked against the values the format's design lists: subband
// geometry, the transform table's bytes and the synthesis filters they decode to, scaled
// decimals, the Huffman construction and the quantiser's overflow rule.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "wsq/file_writer.h"
#include "wsq/geometry.h"
#include "wsq/huffman.h"
#include "wsq/quantiser.h"
#include "wsq/scaled_decimal.h"
#include "wsq/wavelet.h"

namespace wsq {
namespace {

struct NodeRow {
    int width, height, node;
    Rect rect;
};

TEST(WsqGeometry, NodesOfOddAndEvenSizes) {
    const NodeRow rows[] = {
        {600, 600, 1, {0, 0, 300, 300}},    {600, 600, 9, {225, 75, 75, 75}},
        {600, 600, 19, {0, 0, 38, 38}},     {388, 374, 4, {97, 0, 97, 94}},
        {388, 374, 5, {0, 94, 97, 93}},     {388, 374, 7, {145, 0, 49, 47}},
        {388, 374, 10, {0, 94, 49, 46}},    {388, 374, 13, {49, 140, 48, 47}},
        {388, 374, 19, {0, 0, 25, 24}},     {257, 321, 2, {129, 0, 128, 161}},
        {257, 321, 3, {0, 161, 129, 160}},  {257, 321, 8, {65, 41, 32, 40}},
        {257, 321, 17, {0, 41, 33, 40}},    {257, 321, 19, {0, 0, 17, 21}},
    };
    for (const NodeRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " N" + std::to_string(r.node));
        const Rect got = make_geometry(r.width, r.height).nodes[r.node].rect;
        EXPECT_EQ(got.x, r.rect.x);
        EXPECT_EQ(got.y, r.rect.y);
        EXPECT_EQ(got.w, r.rect.w);
        EXPECT_EQ(got.h, r.rect.h);
    }
}

TEST(WsqGeometry, SubbandsTileTheImage) {
    const std::pair<int, int> sizes[] = {{600, 600}, {388, 374}, {257, 321}, {256, 256}, {49, 50}};
    for (const auto& [w, h] : sizes) {
        const Geometry g = make_geometry(w, h);
        std::vector<int> cover(static_cast<std::size_t>(w) * h, 0);
        for (const Rect& r : g.subbands)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) ++cover[static_cast<std::size_t>(y) * w + x];
        for (int c : cover) ASSERT_EQ(c, 1) << w << "x" << h;
    }
    // A few rows of the listed subband rectangles.
    const Geometry g = make_geometry(388, 374);
    const std::pair<int, Rect> listed[] = {{0, {0, 0, 13, 12}},     {6, {25, 24, 24, 23}},
                                           {24, {169, 0, 25, 24}},  {51, {97, 94, 97, 93}},
                                           {55, {291, 94, 97, 93}}, {59, {97, 280, 97, 94}},
                                           {63, {291, 280, 97, 94}}};
    for (const auto& [k, r] : listed) {
        EXPECT_EQ(g.subbands[k].x, r.x) << k;
        EXPECT_EQ(g.subbands[k].y, r.y) << k;
        EXPECT_EQ(g.subbands[k].w, r.w) << k;
        EXPECT_EQ(g.subbands[k].h, r.h) << k;
    }
}

TEST(WsqTransformTable, TapsRoundToTheReferenceBytes) {
    // sign, scale, value of h0[4..8] and h1[3..6] as the reference encoder writes them.
    const TapField expected[] = {{0, {9, 852698573}},  {0, {10, 3774028186}}, {1, {10, 1106243994}},
                                 {1, {11, 2384946381}}, {0, {11, 3782845235}}, {0, {9, 788485632}},
                                 {1, {10, 4180923187}}, {1, {11, 4068942234}}, {0, {10, 645388851}}};
    const std::vector<TapField> taps = transform_table_taps();
    ASSERT_EQ(taps.size(), std::size(expected));
    for (std::size_t i = 0; i < taps.size(); ++i) {
        EXPECT_EQ(taps[i].sign, expected[i].sign) << i;
        EXPECT_EQ(taps[i].magnitude.scale, expected[i].magnitude.scale) << i;
        EXPECT_EQ(taps[i].magnitude.value, expected[i].magnitude.value) << i;
    }
}

TEST(WsqTransformTable, DecodesToTheReferenceSynthesisFilters) {
    std::array<float, 5> a0{};
    std::array<float, 4> a1{};
    const std::vector<TapField> taps = transform_table_taps();
    for (int i = 0; i < 9; ++i) {
        float v = decode_scaled(taps[i].magnitude);
        if (taps[i].sign) v = -v;
        if (i < 5) a0[i] = v;
        else a1[i - 5] = v;
    }
    const SynthesisFilters f = make_synthesis_filters(a0, a1);
    const std::uint32_t g0[7] = {0xBD842CF7, 0xBD26A9F5, 0x3ED61030, 0x3F49DA32,
                                 0x3ED61030, 0xBD26A9F5, 0xBD842CF7};
    const std::uint32_t g1[9] = {0x3D1AF202, 0x3CC35FF5, 0xBDE28F0A, 0xBEC13AF1, 0x3F5A4A75,
                                 0xBEC13AF1, 0xBDE28F0A, 0x3CC35FF5, 0x3D1AF202};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(f.g0[i]), g0[i]) << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<std::uint32_t>(f.g1[i]), g1[i]) << i;
}

TEST(WsqScaledDecimal, RepeatedDivisionAndFiveDigitRounding) {
    // The bin centre 44 / 10^2 decodes by two roundings, not one division by 100.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decode_scaled({2, 44})), 0x3EE147AEu);
    const struct {
        float x;
        ScaledDecimal d;
    } rows[] = {{220.75f, {2, 22075}}, {1.7168f, {4, 17168}}, {0.0f, {0, 0}},
                {65534.0f, {0, 65534}}, {6553.4f, {1, 65534}}, {1.0e-38f, {42, 10000}}};
    for (const auto& r : rows) {
        ScaledDecimal d;
        ASSERT_TRUE(encode_scaled(r.x, d)) << r.x;
        EXPECT_EQ(d.scale, r.d.scale) << r.x;
        EXPECT_EQ(d.value, r.d.value) << r.x;
    }
    ScaledDecimal d;
    EXPECT_FALSE(encode_scaled(65535.0f, d));
    EXPECT_FALSE(encode_scaled(-1.0f, d));
}

TEST(WsqHuffman, TablesKeepTheAllOnesCodeFreeAndLimitLengths) {
    // Counts like a Fibonacci series force codes far longer than 16 bits before limiting.
    std::array<std::uint32_t, kSymbolCount> counts{};
    std::uint32_t a = 1, b = 1;
    for (int v = 1; v <= 30; ++v) {
        counts[v] = a;
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    const HuffmanTable t = build_table(counts);
    EXPECT_EQ(t.values.size(), 30u);
    std::array<Code, kSymbolCount> codes;
    ASSERT_TRUE(assign_codes(t, codes).ok());
    for (int v = 1; v <= 30; ++v) {
        ASSERT_GT(codes[v].length, 0) << v;
        ASSERT_LE(codes[v].length, kMaxCodeLength) << v;
        EXPECT_NE(codes[v].bits, (1u << codes[v].length) - 1) << v;
    }
    // The most frequent symbol has the shortest code.
    for (int v = 1; v < 30; ++v) EXPECT_LE(codes[30].length, codes[v].length) << v;

    // One symbol alone still gets a (1-bit) code; no symbols give an empty table.
    std::array<std::uint32_t, kSymbolCount> one{};
    one[7] = 5;
    EXPECT_EQ(build_table(one).bits[0], 1);
    EXPECT_TRUE(build_table({}).values.empty());
}

TEST(WsqHuffman, DecoderRefusesOversubscribedTables) {
    HuffmanTable t;
    t.bits[0] = 3;  // three 1-bit codes
    t.values = {1, 2, 3};
    DecodingTable d;
    EXPECT_EQ(make_decoding_table(t, d).code, kMalformed);
    t.bits[0] = 2;  // both 1-bit codes, all-ones included: legal for a decoder
    t.values = {1, 2};
    EXPECT_TRUE(make_decoding_table(t, d).ok());
    t.values = {1};  // fewer symbols than codes
    EXPECT_EQ(make_decoding_table(t, d).code, kMalformed);
}

TEST(WsqQuantiser, OverflowFollowsTheReferenceConversion) {
    // Ordinary values: truncation toward zero after the zero bin.
    EXPECT_EQ(quantise_value(0.5f, 1.0f, 0.6f), 0);
    EXPECT_EQ(quantise_value(2.7f, 1.0f, 0.6f), 3);
    EXPECT_EQ(quantise_value(-2.7f, 1.0f, 0.6f), -3);
    // An infinite quotient becomes 0 (the 32-bit conversion's INT_MIN has zero low bits); a value
    // beyond 16 bits wraps.
    EXPECT_EQ(quantise_value(1.0f, 1.0e-38f, 0.6e-38f), 0);
    EXPECT_EQ(quantise_value(40000.0f, 1.0f, 0.0f), 40001 - 65536);
}

TEST(WsqQuantiser, WidenedBinsKeepValuesInSixteenBits) {
    const int w = 256, h = 256;
    const Geometry g = make_geometry(w, h);
    std::vector<float> image(static_cast<std::size_t>(w) * h, 0.0f);
    image[0] = 30.0f;  // subband 0
    image[static_cast<std::size_t>(20) * w + 20] = -25.0f;
    BinWidths widths;
    widths.q[0] = 1.0e-30f;
    widths.z[0] = 1.2e-30f;
    limit_bin_widths(image, w, g, widths);
    const auto blocks = quantise(image, w, g, widths);
    ASSERT_FALSE(blocks[0].empty());
    EXPECT_GT(blocks[0][0], 30000);
    EXPECT_LE(blocks[0][0], 32767);
    EXPECT_EQ(widths.z[0], static_cast<float>(1.2 * static_cast<double>(widths.q[0])));
}

}  // namespace
}  // namespace wsq
