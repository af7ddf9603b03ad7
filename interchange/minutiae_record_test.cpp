/*
 * Checks the record writer, reader, format detection and angle conversion in two ways. The first
 * tests read reference files, write them back and convert ISO to ANSI, comparing the output byte
 * for byte. The others start from two_view_record, a small valid record, and either round-trip it
 * or change one thing at a time and compare the exact error or warning text. Damage to encoded
 * bytes relies on fixed offsets, so a change to the layout or to that record means recalculating
 * them.
 */
#include "interchange/minutiae_record.h"

#include <gtest/gtest.h>

#include "interchange/byte_order.h"
#include "interchange/test_files.h"

namespace interchange {
namespace {

using testing::read_file;
using testing::reference_dir;

// Expected values for one pair of files, named by their common stem. The ISO and ANSI file of a
// pair must give the same minutia count and finger quality.
struct Reference {
    const char* name;
    std::size_t minutiae;
    int finger_quality;
};
constexpr Reference kReferences[] = {
    {"101_1", 25, 46}, {"101_2", 16, 50}, {"102_1", 59, 43}, {"103_1", 38, 44}};

TEST(MinutiaeRecord, EveryReferenceRecordReadsAndWritesBack) {
    TVF_REQUIRE_REFERENCE();
    for (const Reference& ref : kReferences) {
        for (MinutiaeFormat format :
             {MinutiaeFormat::Iso19794_2_2005, MinutiaeFormat::Ansi378_2004}) {
            const bool ansi = format == MinutiaeFormat::Ansi378_2004;
            const std::string file = std::string(ref.name) + (ansi ? ".fjfx.ansi378" : ".fjfx.iso");
            SCOPED_TRACE(file);
            const auto bytes = read_file(reference_dir() / "fjfx" / file);
            // Stops the test at an unreadable or empty file instead of letting the parser report a
            // misleading error.
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(detect_minutiae_format(bytes), format);
            MinutiaeRecord r;
            const ReadResult read = read_minutiae_record(bytes, format, r);
            ASSERT_TRUE(read.ok()) << read.message;
            // Matters for the byte comparison below: reserved bits are not kept in the record and
            // are written as 0, so a file that set them could not come back identical.
            EXPECT_TRUE(read.warnings.empty());
            EXPECT_EQ(r.width, 600);
            EXPECT_EQ(r.x_resolution, 197);
            // ISO has no product field, so the reader leaves the default 0 there.
            EXPECT_EQ(r.cbeff_product, ansi ? 0x00330502u : 0u);
            ASSERT_EQ(r.views.size(), 1u);
            EXPECT_EQ(r.views[0].minutiae.size(), ref.minutiae);
            EXPECT_EQ(r.views[0].quality, ref.finger_quality);
            std::vector<std::uint8_t> again;
            ASSERT_TRUE(write_minutiae_record(r, again).ok());
            EXPECT_EQ(again, bytes);
            // Read as the other format, the record is refused, not misread.
            MinutiaeRecord wrong;
            const auto other =
                ansi ? MinutiaeFormat::Iso19794_2_2005 : MinutiaeFormat::Ansi378_2004;
            // The length check catches the mix-up. An ISO length below 65536 begins with 00 00, so
            // the ANSI reader takes the long form and reads its length two bytes too late. An ANSI
            // short length read as ISO becomes the upper half of a 4-byte number. Neither equals
            // the file size.
            EXPECT_EQ(read_minutiae_record(bytes, other, wrong).code, kMalformed);
        }
    }
}

// The design's worked minutia, and the ISO -> ANSI conversion reproducing the other tool's
// ANSI records byte for byte.
TEST(MinutiaeRecord, IsoConvertsToTheReferenceAnsiRecords) {
    TVF_REQUIRE_REFERENCE();
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(ref.name);
        MinutiaeRecord iso;
        ASSERT_TRUE(read_minutiae_record(
                        read_file(reference_dir() / "fjfx" / (std::string(ref.name) + ".fjfx.iso")),
                        MinutiaeFormat::Iso19794_2_2005, iso)
                        .ok());
        const auto ansi_bytes =
            read_file(reference_dir() / "fjfx" / (std::string(ref.name) + ".fjfx.ansi378"));
        std::vector<std::uint8_t> converted;
        // The product identifier has to be supplied, since the ISO record carries none; it is the
        // value the first test finds in the ANSI files.
        ASSERT_TRUE(
            write_minutiae_record(
                convert_minutiae_record(iso, MinutiaeFormat::Ansi378_2004, 0x00330502), converted)
                .ok());
        EXPECT_EQ(converted, ansi_bytes);
        if (std::string(ref.name) == "101_1") {
            const RecordMinutia first = iso.views[0].minutiae[0];
            // Values are in member order: type, x, y, angle, quality. The angle 104 is 104 * 360 /
            // 256 = 146.25 degrees, and (104 * 180 + 128) / 256 gives 73 in ANSI units.
            EXPECT_EQ(first, (RecordMinutia{kMinutiaRidgeEnding, 322, 282, 104, 91}));
            EXPECT_DOUBLE_EQ(angle_degrees(MinutiaeFormat::Iso19794_2_2005, first.angle), 146.25);
            EXPECT_EQ(ansi_angle_from_iso(first.angle), 73);
        }
    }
}

TEST(MinutiaeRecord, AngleUnitConversionRoundsAndWraps) {
    struct Case {
        int iso, ansi;
    };
    // 255 = 358.6 degrees -> ANSI 179; 254 = 357.2 -> 179 (178.6 rounds up); 1 = 1.4 -> 1.
    const Case iso_to_ansi[] = {{0, 0},    {1, 1},     {64, 45},  {128, 90},
                                {104, 73}, {254, 179}, {255, 179}};
    for (const Case& c : iso_to_ansi) EXPECT_EQ(ansi_angle_from_iso(c.iso), c.ansi) << c.iso;
    // Members keep the order ISO, ANSI although the conversion runs the other way. 254 is absent
    // because ANSI 179 goes back to 255: (179 * 256 + 90) / 180 = 255.
    const Case ansi_to_iso[] = {{0, 0}, {64, 45}, {128, 90}, {255, 179}, {1, 1}};
    for (const Case& c : ansi_to_iso) EXPECT_EQ(iso_angle_from_ansi(c.ansi), c.iso) << c.ansi;
}

// Builds a record that is valid in both formats and reads without warnings. The first view has
// extended data and the second does not, so both cases sit in one record. In ISO form, view 1
// starts at 24, its minutiae at 28, its extended data length at 46, view 2 at 56, and the record
// ends at 80.
MinutiaeRecord two_view_record(MinutiaeFormat format) {
    MinutiaeRecord r;
    r.format = format;
    // ISO cannot store the identifier, so a nonzero value there would break the equality check
    // after a round trip.
    r.cbeff_product = format == MinutiaeFormat::Ansi378_2004 ? 0x12345678u : 0u;
    // Has the top bit and low bits set, so sign extension or a lost byte would show up.
    r.capture_equipment = 0x8123;
    r.width = 600;
    r.height = 500;
    MinutiaeView a;
    a.position = 2;
    a.impression = 1;
    a.quality = 60;
    // The positions include both extreme corners of the 600 by 500 image, and the angles stop at
    // 179 so that the same list is legal in ANSI.
    a.minutiae = {{kMinutiaRidgeEnding, 0, 0, 0, 1},
                  {kMinutiaBifurcation, 599, 499, 179, 100},
                  {kMinutiaOther, 300, 250, 90, 0}};
    // Ridge counts with the area length counting its header: 4 + 1 + 3.
    a.extended_data = {0x00, 0x01, 0x00, 0x08, 0x01, 0x01, 0x02, 0x05};
    MinutiaeView b = a;
    b.view_number = 1;
    b.extended_data.clear();
    r.views = {a, b};
    return r;
}

TEST(MinutiaeRecord, BothFormatsRoundTripEveryField) {
    for (MinutiaeFormat format : {MinutiaeFormat::Iso19794_2_2005, MinutiaeFormat::Ansi378_2004}) {
        const MinutiaeRecord r = two_view_record(format);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(write_minutiae_record(r, bytes).ok());
        const std::size_t header = format == MinutiaeFormat::Ansi378_2004 ? 26 : 24;
        // Each view is header, three minutiae, extended data length and extended data: 32 + 24
        // bytes, so 80 in ISO and 82 in ANSI.
        EXPECT_EQ(bytes.size(), header + (4 + 18 + 2 + 8) + (4 + 18 + 2));
        EXPECT_EQ(detect_minutiae_format(bytes), format);
        MinutiaeRecord back;
        const ReadResult read = read_minutiae_record(bytes, format, back);
        ASSERT_TRUE(read.ok()) << read.message;
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
        EXPECT_EQ(back, r);
    }
}

// Above 65535 bytes ANSI switches to the long form: 00 00 and a 4-byte length, views at 30.
TEST(MinutiaeRecord, AnsiLongFormAboveSixtyFourKilobytes) {
    MinutiaeRecord r = two_view_record(MinutiaeFormat::Ansi378_2004);
    r.views.resize(1);
    r.views[0].extended_data.clear();
    // Each added view takes 4 + 255 * 6 + 2 = 1536 bytes. With 49 of them, the 24-byte first view
    // and the 30-byte header, the record has 75318 bytes, well past the short limit.
    for (int k = 1; k < 50; ++k) {
        MinutiaeView v = r.views[0];
        // Wraps at 16 because the view number has four bits; repeated numbers are accepted.
        v.view_number = k % 16;
        v.minutiae.assign(255, RecordMinutia{kMinutiaRidgeEnding, 10, 10, 10, 10});
        r.views.push_back(v);
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(write_minutiae_record(r, bytes).ok());
    ASSERT_GT(bytes.size(), 65535u);
    EXPECT_EQ(get_be(bytes, 8, 2), 0u);
    EXPECT_EQ(get_be(bytes, 10, 4), bytes.size());
    EXPECT_EQ(detect_minutiae_format(bytes), MinutiaeFormat::Ansi378_2004);
    MinutiaeRecord back;
    ASSERT_TRUE(read_minutiae_record(bytes, MinutiaeFormat::Ansi378_2004, back).ok());
    EXPECT_TRUE(back.ansi_long_form);
    // The writer chose the long form by size while r still has the flag off. The reader records
    // the form it met, so the flag is reset before comparing.
    back.ansi_long_form = false;
    EXPECT_EQ(back, r);

    // A short record in the long form reads, and writes back in the form it came in.
    MinutiaeRecord small = two_view_record(MinutiaeFormat::Ansi378_2004);
    small.ansi_long_form = true;
    ASSERT_TRUE(write_minutiae_record(small, bytes).ok());
    // The flag alone forces the longer header: 30 + 32 + 24 = 86 bytes, where the short form would
    // take 82.
    EXPECT_EQ(bytes.size(), 30u + 32 + 24);
    ASSERT_TRUE(read_minutiae_record(bytes, MinutiaeFormat::Ansi378_2004, back).ok());
    EXPECT_EQ(back, small);
}

TEST(MinutiaeRecord, DamagedRecordsAreRefusedWithWhatIsWrong) {
    const MinutiaeRecord iso = two_view_record(MinutiaeFormat::Iso19794_2_2005);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(write_minutiae_record(iso, good).ok());
    // Offsets in the ISO record: view 1 at 24, its first minutia at 28.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*damage)(std::vector<std::uint8_t>&);
        int code;
        const char* message;
    };
    // Most cases leave the size at 80, so the length check passes and the intended check is
    // reached. Byte 22 is the view count. Byte 27 is the first view's minutia count: 9 would need
    // 56 bytes, but only 80 - 28 = 52 follow. Byte 33 is the first minutia's quality, at 28 + 5.
    // Byte 47 is the low byte of the extended data length, and 60 exceeds the 32 bytes after it.
    const Case cases[] = {
        {"one byte short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, kMalformed,
         "ISO 19794-2 record: length field says 80 bytes, the record has 79"},
        {"header only", [](std::vector<std::uint8_t>& b) { b.resize(20); }, kMalformed,
         "ISO 19794-2 record of 20 bytes is shorter than its 24-byte header"},
        {"magic", [](std::vector<std::uint8_t>& b) { b[2] = 'X'; }, kMalformed,
         "ISO 19794-2 record does not start with \"FMR\\0\""},
        {"version", [](std::vector<std::uint8_t>& b) { b[5] = '3'; }, kUnsupportedVersion,
         "ISO 19794-2 record has a version other than \" 20\""},
        {"trailing",
         [](std::vector<std::uint8_t>& b) {
             b.push_back(0);
             // The length field is brought up to 81 to match; otherwise the length check would
             // fail first and the check for bytes after the last view would not run.
             set_be(b, 8, b.size(), 4);
         },
         kMalformed, "ISO 19794-2 record: 1 bytes after the last view"},
        {"one view too many", [](std::vector<std::uint8_t>& b) { b[22] = 3; }, kMalformed,
         "ISO 19794-2 record view 3: cut short in its header"},
        {"count too high", [](std::vector<std::uint8_t>& b) { b[27] = 9; }, kMalformed,
         "ISO 19794-2 record view 1: 9 minutiae need 56 bytes, 52 are left"},
        {"position 11", [](std::vector<std::uint8_t>& b) { b[24] = 11; }, kInvalidValue,
         "ISO 19794-2 record view 1: finger position 11 is not 0..10"},
        {"finger quality", [](std::vector<std::uint8_t>& b) { b[26] = 101; }, kInvalidValue,
         "ISO 19794-2 record view 1: finger quality 101 is above 100"},
        {"type 11", [](std::vector<std::uint8_t>& b) { b[28] |= 0xC0; }, kInvalidValue,
         "ISO 19794-2 record view 1 minutia 1: type bits 11"},
        {"minutia quality", [](std::vector<std::uint8_t>& b) { b[33] = 200; }, kInvalidValue,
         "ISO 19794-2 record view 1 minutia 1: quality 200 is above 100"},
        {"zero width", [](std::vector<std::uint8_t>& b) { b[14] = b[15] = 0; }, kInvalidValue,
         "ISO 19794-2 record: image size is zero"},
        {"zero resolution", [](std::vector<std::uint8_t>& b) { b[18] = b[19] = 0; }, kInvalidValue,
         "ISO 19794-2 record: resolution is zero"},
        {"extended data too long", [](std::vector<std::uint8_t>& b) { b[46 + 1] = 60; }, kMalformed,
         "ISO 19794-2 record view 1: extended data of 60 bytes runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so changes do not add up.
        auto bytes = good;
        c.damage(bytes);
        MinutiaeRecord out;
        const ReadResult r = read_minutiae_record(bytes, MinutiaeFormat::Iso19794_2_2005, out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(out.views.empty());
    }
    // Every truncation of a good record is refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Below 24 bytes the header check refuses the input; from there on the length field still
        // says 80 and disagrees with n.
        MinutiaeRecord out;
        EXPECT_FALSE(
            read_minutiae_record(std::span(good).first(n), MinutiaeFormat::Iso19794_2_2005, out)
                .ok())
            << n;
    }

    // ANSI only: an angle above 179.
    std::vector<std::uint8_t> ansi;
    ASSERT_TRUE(write_minutiae_record(two_view_record(MinutiaeFormat::Ansi378_2004), ansi).ok());
    // The short ANSI header is 26 bytes and the view header 4, so the first minutia starts at 30
    // and its angle is 4 bytes in. 180 would be a valid ISO angle.
    ansi[30 + 4] = 180;
    MinutiaeRecord out;
    const ReadResult r = read_minutiae_record(ansi, MinutiaeFormat::Ansi378_2004, out);
    EXPECT_EQ(r.code, kInvalidValue);
    EXPECT_EQ(r.message, "ANSI 378 record view 1 minutia 1: angle 180 is above 179");
}

TEST(MinutiaeRecord, OddButReadableRecordsGiveWarnings) {
    MinutiaeRecord r = two_view_record(MinutiaeFormat::Iso19794_2_2005);
    // 700 fits the 14-bit field, so the writer accepts it; only the reader compares positions with
    // the image size.
    r.views[0].minutiae[0].x = 700;                             // beyond the 600-pixel image
    // The length 9 fails under both readings: 9 and 9 + 4 = 13 each exceed the 5-byte block.
    r.views[0].extended_data = {0x00, 0x01, 0x00, 0x09, 0x01};  // area longer than its block
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(write_minutiae_record(r, bytes).ok());
    // Patched after encoding because the writer refuses any y above 14 bits. The reader masks the
    // bit off, so y itself is unchanged.
    bytes[24 + 4 + 2] |= 0x40;  // reserved bit of the first minutia's y
    MinutiaeRecord back;
    const ReadResult read = read_minutiae_record(bytes, MinutiaeFormat::Iso19794_2_2005, back);
    ASSERT_TRUE(read.ok()) << read.message;
    // The order is part of the check: warnings come in the order the reader meets them, minutiae
    // first and then the view's extended data.
    const std::vector<std::string> expected = {
        "ISO 19794-2 record view 1 minutia 1: reserved bits of y are set",
        "ISO 19794-2 record view 1 minutia 1: position outside the image",
        "ISO 19794-2 record view 1: extended data areas do not fill their block"};
    EXPECT_EQ(read.warnings, expected);
    EXPECT_EQ(back.views[0].extended_data, r.views[0].extended_data);

    // An area length that counts only its data is read too.
    r.views[0].extended_data = {0x00, 0x02, 0x00, 0x01, 0x07};
    // Moves the minutia back inside the image, and the rewrite also drops the patched bit, so the
    // extended data alone could still cause a warning.
    r.views[0].minutiae[0].x = 1;
    ASSERT_TRUE(write_minutiae_record(r, bytes).ok());
    EXPECT_TRUE(
        read_minutiae_record(bytes, MinutiaeFormat::Iso19794_2_2005, back).warnings.empty());
}

TEST(MinutiaeRecord, WriterRefusesValuesOutsideTheirFields) {
    struct Case {
        const char* what;
        void (*damage)(MinutiaeRecord&);
        const char* message;
    };
    // Several cases use the first value past a limit: 180 and 256 for angles, 16384 for a 14-bit
    // coordinate, 256 for a count held in one byte. Views and minutiae are counted from 1 in the
    // messages.
    const Case cases[] = {
        {"ANSI angle",
         [](MinutiaeRecord& r) {
             // The format has to change as well, because 180 is within the ISO range the base
             // record starts with.
             r.format = MinutiaeFormat::Ansi378_2004;
             r.views[0].minutiae[1].angle = 180;
         },
         "view 1 minutia 2: angle outside 0..179"},
        {"ISO angle", [](MinutiaeRecord& r) { r.views[0].minutiae[1].angle = 256; },
         "view 1 minutia 2: angle outside 0..255"},
        {"x", [](MinutiaeRecord& r) { r.views[1].minutiae[0].x = 16384; },
         "view 2 minutia 1: position outside 0..16383"},
        {"type", [](MinutiaeRecord& r) { r.views[0].minutiae[0].type = 3; },
         "view 1 minutia 1: type outside 0..2"},
        {"count", [](MinutiaeRecord& r) { r.views[0].minutiae.resize(256); },
         "view 1: more than 255 minutiae"},
        {"position", [](MinutiaeRecord& r) { r.views[0].position = 13; },
         "view 1: finger position outside 0..10"},
        {"resolution", [](MinutiaeRecord& r) { r.x_resolution = 0; },
         "resolution outside 1..65535 pixels per centimetre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MinutiaeRecord r = two_view_record(MinutiaeFormat::Iso19794_2_2005);
        c.damage(r);
        // Starts with a stale byte so that the final check shows the writer cleared the buffer,
        // not merely that it added nothing.
        std::vector<std::uint8_t> out = {1};
        const Result result = write_minutiae_record(r, out);
        EXPECT_EQ(result.code, kBadArgument);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace interchange
