/*
 * Checks the fixed tables returned by direction_table() and descriptor_tables() at two levels. The
 * earlier tests look at named entries, value ranges and window shapes, so a failure there points
 * to the builder rule that was broken. The last test hashes every table, which catches a changed
 * entry but cannot say where it is. Both accessors build their tables on the first call and then
 * hand out the same object, which the tests only read, so they can run in any order.
 */
#include "template/descriptor_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tmpl {
namespace {

TEST(DirectionTable, ListedValues) {
    const DirectionTable& t = direction_table();
    struct Case {
        int k, sine, cosine;
    };
    // The shortened pi' puts each angle slightly below its exact value, and truncation makes that
    // visible: step 20 (30 degrees) falls just under 4096 and gives 4095, while step 100 (150
    // degrees) lands just above it and gives 4096.
    const Case cases[] = {
        {0, 0, 8192},   {60, 8192, 0},    {100, 4096, -7094}, {140, -4095, -7094},
        {200, -7094, 4095}, {120, 0, -8192}, {180, -8192, 0},  {20, 4095, 7094},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.sine[c.k], c.sine) << "sine " << c.k;
        EXPECT_EQ(t.cosine[c.k], c.cosine) << "cosine " << c.k;
    }
}

TEST(FeatureProjection, Row0StartAndRange) {
    const DescriptorTables& t = descriptor_tables();
    const int row0[16] = {-2, 0, 1, 5, -1, -2, 0, 0, 0, 0, 1, 2, 6, -1, 0, 0};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t.feature_projection[0][k], row0[k]) << k;
    const auto* first = &t.feature_projection[0][0];
    const auto* last = first + kFeatureBytes * kPairHistogramBins;
    // Equality, not a bound: the cubed draws must actually reach both ends. The overwritten start
    // of row 0 spans only -2..6, so both extremes have to come from the generator.
    EXPECT_EQ(*std::min_element(first, last), -26);
    EXPECT_EQ(*std::max_element(first, last), 35);
}

TEST(CoreProjection, Range) {
    const DescriptorTables& t = descriptor_tables();
    const auto* first = &t.core_projection[0][0];
    const auto* last = first + kCoreElements * kCoreFieldValues;
    EXPECT_EQ(*std::min_element(first, last), -6);
    EXPECT_EQ(*std::max_element(first, last), 6);
}

template <typename Window>
void expect_left_right_symmetric(const Window& w, const char* name) {
    for (int v = 0; v < kCoreGridRows; ++v)
        for (int u = 0; u < kCoreGridColumns; ++u)
            ASSERT_EQ(w[v][u], w[v][kCoreGridColumns - 1 - u]) << name << " row " << v << " column " << u;
}

// Falls (never rises) away from the peak along the centre column and the peak row.
template <typename Window>
void expect_bell(const Window& w, int peak_row, const char* name) {
    // Equal neighbours pass, because flooring and a plateau both produce runs of the same value.
    // Only columns 0..15 are walked along the peak row, so the right half relies on the symmetry
    // check.
    for (int v = 1; v <= peak_row; ++v) EXPECT_LE(w[v - 1][15], w[v][15]) << name << " row " << v;
    for (int v = peak_row; v + 1 < kCoreGridRows; ++v) EXPECT_GE(w[v][15], w[v + 1][15]) << name << " row " << v;
    for (int u = 1; u <= 15; ++u) EXPECT_LE(w[peak_row][u - 1], w[peak_row][u]) << name << " column " << u;
}

TEST(CoreWindows, NamedValuesAndShape) {
    const DescriptorTables& t = descriptor_tables();
    const auto& w1 = t.core_window1;
    EXPECT_EQ(w1[18][15], 85);
    EXPECT_EQ(w1[0][15], 37);
    EXPECT_EQ(w1[35][15], 40);
    EXPECT_EQ(w1[0][0], 21);
    EXPECT_EQ(w1[0][30], 21);
    EXPECT_EQ(w1[35][0], 23);
    EXPECT_EQ(w1[35][30], 23);
    // The neighbours come close to the peak before flooring: row 19 of column 15 is about 84.78
    // and is stored as 84.
    int peaks = 0;
    for (const auto& row : w1)
        for (std::uint8_t v : row) {
            EXPECT_LE(v, 85);
            peaks += v == 85;
        }
    EXPECT_EQ(peaks, 1) << "the largest value stands only at row 18, column 15";
    expect_left_right_symmetric(w1, "window 1");
    expect_bell(w1, 18, "window 1");

    const auto& w2 = t.core_window2;
    for (int v = 15; v <= 21; ++v) EXPECT_EQ(w2[v][15], 56) << "row " << v;
    // One row off the plateau the product is about 55.92, which floors to 55.
    EXPECT_LT(w2[14][15], 56);
    EXPECT_LT(w2[22][15], 56);
    EXPECT_EQ(w2[0][0], 30);
    EXPECT_EQ(w2[0][30], 30);
    EXPECT_EQ(w2[35][0], 31);
    EXPECT_EQ(w2[35][30], 31);
    for (const auto& row : w2)
        for (std::uint8_t v : row) EXPECT_LE(v, 56);
    expect_left_right_symmetric(w2, "window 2");
    // Row 18 is the middle of the plateau, so the walk crosses equal values before it falls.
    expect_bell(w2, 18, "window 2");
    // Flatter: its corners keep a larger share of its peak than window 1's do.
    EXPECT_GT(w2[0][0] * 85, w1[0][0] * 56);
}

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The unsigned product wraps modulo 2^64, and the result depends on byte order as well as
    // content.
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Stored templates carry descriptors made with these tables: any change to a table, even one
// entry, must be a deliberate format change. The checksums pin every entry.
TEST(DescriptorTables, StayFixed) {
    const DescriptorTables& t = descriptor_tables();
    const DirectionTable& d = direction_table();
    // The direction table hashed as little-endian 16-bit values, sine then cosine.
    std::vector<std::uint8_t> direction_bytes;
    // Splitting each value low byte first keeps the checksum independent of the host's byte order:
    // -4095 becomes 0xF001 and is hashed as 01, F0.
    for (const std::int16_t* column : {d.sine, d.cosine})
        for (int k = 0; k < kDirectionSteps; ++k) {
            const auto v = static_cast<std::uint16_t>(column[k]);
            direction_bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            direction_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    EXPECT_EQ(fnv1a(direction_bytes.data(), direction_bytes.size()), 14556477234876521363ull);
    // These tables hold single-byte entries, so their memory can be hashed directly, row by row.
    EXPECT_EQ(fnv1a(t.feature_projection, sizeof t.feature_projection), 8106013236207258589ull);
    EXPECT_EQ(fnv1a(t.core_window1, sizeof t.core_window1), 14152588576754564787ull);
    EXPECT_EQ(fnv1a(t.core_window2, sizeof t.core_window2), 1722161494929206345ull);
    EXPECT_EQ(fnv1a(t.core_projection, sizeof t.core_projection), 11050250446733186864ull);
}

}  // namespace
}  // namespace tmpl
