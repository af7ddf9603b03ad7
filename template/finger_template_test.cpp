/*
 * Checks the record format byte by byte, mostly with tables of hand-worked cases. The writer fills
 * a local buffer, and the test then looks at raw offsets or reads the fields back through the
 * inline readers, so a change to the layout shows up as a wrong byte and not just as a failed
 * round trip. Packing and unpacking are each compared with literal bytes, and the compact layout
 * is tried in an oversized buffer to prove its limits.
 */
#include "template/finger_template.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tmpl {
namespace {

TEST(FingerTemplate, UsedLengthAndFeatureVectorPlace) {
    struct Case {
        int n, used, vector_at;
    };
    // The three counts cover a record filled to its last byte, a partly filled one and an empty
    // one. For 20 entries the vector starts at 32 + 80 = 112 and ends at 160.
    for (const Case c : {Case{80, 400, 352}, Case{20, 160, 112}, Case{0, 80, 32}}) {
        EXPECT_EQ(used_length(c.n), c.used) << c.n;
        FingerTemplate rec{};
        TemplateWriter w(rec, Layout::Standard);
        w.clear();
        w.write_header(c.n, 300, 300);
        std::array<std::uint8_t, kFeatureVectorSize> fv;
        fv.fill(0xAB);
        ASSERT_TRUE(w.write_feature_vector(fv));
        // No entries are written, so the bytes before the vector must still be zero even though
        // the header claims c.n of them.
        for (int i = kHeaderSize; i < kStandardSize; ++i) {
            const bool in_vector = i >= c.vector_at && i < c.vector_at + kFeatureVectorSize;
            EXPECT_EQ(rec[i], in_vector ? 0xAB : 0) << "byte " << i;
        }
    }
}

TEST(FingerTemplate, EntryPackingTable) {
    struct Case {
        Minutia in;
        std::array<std::uint8_t, 4> bytes;
        Minutia back;
    };
    // The first and last rows exceed 255 and come back limited, which is why the expected result
    // is listed apart from the input. In the third row, direction 127 with the ending bit gives
    // 0xFF.
    const Case cases[] = {
        {{-300, 17, 40, true}, {0x51, 255, 17, 0x80}, {-255, 17, 40, true}},
        {{0, 0, 40, false}, {0x50, 0, 0, 0x00}, {0, 0, 40, false}},
        {{12, -255, 127, true}, {0xFF, 12, 255, 0x40}, {12, -255, 127, true}},
        {{-1, -1, 0, false}, {0x00, 1, 1, 0xC0}, {-1, -1, 0, false}},
        {{260, 999, 1, false}, {0x02, 255, 255, 0x00}, {255, 255, 1, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack_entry(c.in), c.bytes);
        // Unpacks the listed bytes and not the packer's output, so matching mistakes in the two
        // functions cannot cancel out.
        EXPECT_EQ(unpack_entry(c.bytes.data()), c.back);
    }
}

// Covers bytes that pack_entry does not produce, such as a ninth bit or a negative sign on a zero
// magnitude, so only the reader is tested here.
TEST(FingerTemplate, ReaderHonoursNinthBitsAndSigns) {
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        int x, y, direction;
        bool ending;
    };
    const Case cases[] = {
        {{0x51, 0, 0, 0x80}, 0, 0, 40, true},          // negative zero reads as 0
        {{0x50, 10, 0, 0x20}, 266, 0, 40, false},      // ninth bit of x
        {{0x00, 10, 3, 0xF0}, -266, -259, 0, false},   // both ninth bits, both signs
        {{0x01, 0, 255, 0x10}, 0, 511, 0, true},
    };
    for (const Case& c : cases) {
        const Minutia m = unpack_entry(c.bytes.data());
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.direction, c.direction);
        EXPECT_EQ(m.ridge_ending, c.ending);
    }
}

TEST(FingerTemplate, SignMagnitude) {
    struct Case {
        std::int32_t v;
        int shift;
        std::uint8_t byte;
    };
    // The rows around 1 << 15 pin the rounding: one below it gives 0, while one below its negative
    // already gives -2, stored as 0x82.
    const Case cases[] = {
        {-1, 15, 0x81},           {(1 << 15) - 1, 15, 0x00}, {1 << 15, 15, 0x01},
        {-(1 << 15), 15, 0x81},   {-(1 << 15) - 1, 15, 0x82}, {5 << 16, 16, 0x05},
        {-(5 << 16), 16, 0x85},   {127 << 15, 15, 0x7F},     {0, 16, 0x00},
        {INT32_MIN, 16, 0x80},  // magnitude 32768: only its low 8 bits are kept
    };
    for (const Case& c : cases) EXPECT_EQ(sign_magnitude(c.v, c.shift), c.byte) << c.v;
    EXPECT_EQ(from_sign_magnitude(0x85), -5);
    EXPECT_EQ(from_sign_magnitude(0x05), 5);
}

TEST(FingerTemplate, HeaderFieldsAndVersionValue) {
    FingerTemplate rec{};
    TemplateWriter w(rec, Layout::Standard);
    // Both centre values need more than one byte (300 is 0x012C, 1000 is 0x03E8), so a swapped or
    // lost high byte would be noticed.
    w.write_header(23, 300, 1000);
    w.set_quality(77);
    w.set_flags(kFlagMinutiae);
    // The second call must keep the bit set by the first: 1 | 2 | 4 = 7.
    w.set_flags(kFlagCoreBlock | kFlagFeatureVector);
    std::array<std::uint8_t, kCoreBlockSize> core{};
    // Each element gets its own value, so the checks below can tell which one landed at an offset,
    // including the jump from byte 12 to byte 21.
    for (int k = 0; k < kCoreBlockSize; ++k) core[k] = static_cast<std::uint8_t>(0x80 + k);
    w.write_core_block(core);

    EXPECT_EQ(minutiae_count(rec.data()), 23);
    EXPECT_EQ(centre_x(rec.data()), 300);
    EXPECT_EQ(centre_y(rec.data()), 1000);
    EXPECT_EQ(rec[18], 77);
    EXPECT_EQ(capacity_byte(rec.data()), 80);
    EXPECT_EQ(flags(rec.data()), 7);
    EXPECT_EQ(rec[4], 0x80);   // element 0
    EXPECT_EQ(rec[12], 0x88);  // element 8
    EXPECT_EQ(rec[21], 0x89);  // element 9
    EXPECT_EQ(rec[31], 0x80 + 19);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rec[i], 0);
    // Flags 7 with core element 9 = 0x85 reads as version 1925; flags 5 with 0 as 1280.
    rec[21] = 0x85;
    // 7 * 256 + 133 = 1925.
    EXPECT_EQ(version_value(rec.data()), 1925);
    rec[20] = 5;
    rec[21] = 0;
    EXPECT_EQ(version_value(rec.data()), 1280);
}

TEST(FingerTemplate, CompactLayoutEntryPlacesAndBounds) {
    EXPECT_EQ(entry_offset(Layout::Compact, 0), 32);
    EXPECT_EQ(entry_offset(Layout::Compact, 55), 252);
    EXPECT_EQ(entry_offset(Layout::Compact, 56), 0);
    EXPECT_EQ(entry_offset(Layout::Compact, 58), 8);
    EXPECT_EQ(entry_offset(Layout::Compact, 59), 20);
    EXPECT_EQ(entry_offset(Layout::Compact, 61), 28);
    EXPECT_EQ(entry_offset(Layout::Standard, 79), 348);

    // The writer never touches bytes past the layout's record, even with a larger buffer.
    std::array<std::uint8_t, kStandardSize> buffer;
    // The filler differs from the zeros that clear() writes, so a stray clear past byte 255 would
    // be visible as well.
    buffer.fill(0xEE);
    TemplateWriter w(buffer, Layout::Compact);
    w.clear();
    w.write_header(62, 300, 300);
    for (int i = 0; i < 62; ++i) EXPECT_TRUE(w.write_minutia(i, {i, -i, i, true}));
    EXPECT_FALSE(w.write_minutia(62, {}));
    std::array<std::uint8_t, kFeatureVectorSize> fv{};
    EXPECT_FALSE(w.write_feature_vector(fv));  // 32 + 4*62 + 48 > 256
    EXPECT_TRUE(std::all_of(buffer.begin() + kCompactSize, buffer.end(),
                            [](std::uint8_t b) { return b == 0xEE; }));
    // The wrapped entries fill bytes 0..11 and 20..31, so the capacity byte at 19 must survive
    // them. Entry 61 is the last one and ends on byte 31.
    EXPECT_EQ(capacity_byte(buffer.data()), 62);
    EXPECT_EQ(unpack_entry(buffer.data() + 28), (Minutia{61, -61, 61, true}));
}

}  // namespace
}  // namespace tmpl
