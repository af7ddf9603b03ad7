/*
 * Exercises the writer and the reader of finger image records against each other and against a
 * reference file. A small two-image WSQ record serves as the sound starting point: it is written,
 * read back and compared, then damaged at fixed byte offsets to check the exact code and message
 * the reader gives. The last test hands the writer records that break its own rules.
 */
#include "interchange/finger_image_record.h"

#include <gtest/gtest.h>

#include "interchange/byte_order.h"
#include "interchange/test_files.h"

namespace interchange {
namespace {

using testing::read_file;
using testing::reference_dir;

TEST(FingerImageRecord, ReferenceRecordReadsAndIsRebuiltFromItsValues) {
    TVF_REQUIRE_REFERENCE();
    const auto bytes = read_file(reference_dir() / "iso19794-4" / "101_1.fir");
    // 32 bytes of general header, 14 of image header and 600 x 600 pixels of one byte.
    ASSERT_EQ(bytes.size(), 360046u);
    FingerImageRecord r;
    const ReadResult read = read_finger_image_record(bytes, r);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_TRUE(read.warnings.empty());
    ASSERT_EQ(r.images.size(), 1u);
    EXPECT_EQ(r.acquisition_level, 31);
    EXPECT_EQ(r.image_x_resolution, 500);
    EXPECT_EQ(r.images[0].position, 2);
    EXPECT_EQ(r.images[0].quality, 254);
    EXPECT_EQ(r.images[0].width, 600);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(write_finger_image_record(r, again).ok());
    EXPECT_EQ(again, bytes);
    // Only the values and pixels are passed here, so equal bytes also confirm the struct defaults,
    // such as acquisition level 31 and view 1 of 1, and that grade 0 becomes quality 254.
    const FingerImageRecord built =
        single_finger_image_record(2, 0, 600, 600, 500, kFirUncompressed, r.images[0].data, 0);
    ASSERT_TRUE(write_finger_image_record(built, again).ok());
    EXPECT_EQ(again, bytes);
}

// The damage cases rely on this layout: blocks of 19 and 18 bytes start at offsets 32 and 51, the
// first image's data starts at 46, and the record is 69 bytes long. Changing a payload length
// shifts them.
FingerImageRecord two_images() {
    FingerImageRecord r =
        single_finger_image_record(7, 1, 20, 10, 500, kFirWsq, {0xFF, 0xA0, 1, 0xFF, 0xA1}, 3);
    FingerImageBlock second = r.images[0];
    second.position = 8;
    second.quality = 100;
    second.data = {0xFF, 0xA0, 0xFF, 0xA1};
    r.images.push_back(second);
    return r;
}

TEST(FingerImageRecord, WsqRecordOfTwoImagesRoundTrips) {
    const FingerImageRecord r = two_images();
    EXPECT_EQ(r.images[0].quality, 60);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(write_finger_image_record(r, bytes).ok());
    EXPECT_EQ(bytes.size(), 32u + 14 + 5 + 14 + 4);
    FingerImageRecord back;
    ASSERT_TRUE(read_finger_image_record(bytes, back).ok());
    EXPECT_EQ(back, r);
}

// The damage the design lists, each named; every truncation refused.
TEST(FingerImageRecord, DamagedRecordsAreRefusedWithWhatIsWrong) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(write_finger_image_record(two_images(), good).ok());
    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        int code;
        const char* message;
    };
    // A first block length of 18 still passes, but the second block is then read from offset 50,
    // where the last data byte A1 and three zeros form 0xA1000000 = 2701131776. The value 175 is
    // 19 - 100 wrapped into one byte, more than the 37 bytes left after the general header.
    const Case cases[] = {
        {"ANSI 381 layout",
         [](std::vector<std::uint8_t>& b) {
             b.insert(b.begin() + 14, 4, 0);
             // Without the new length the reader would stop at its length check. The shift leaves
             // zeros at both 18 and 19, so the message also shows that scale units are tested
             // before the image count.
             set_be(b, 8, b.size(), 6);
         },
         kInvalidValue, "finger image record: scale units 0 are neither 1 (ppi) nor 2 (ppcm)"},
        {"block 100 short", [](std::vector<std::uint8_t>& b) { set_be(b, 32, 19 - 100 + 256, 4); },
         kMalformed,
         "finger image record image 1: block length 175 does not fit the 37 bytes left"},
        {"block short by one", [](std::vector<std::uint8_t>& b) { set_be(b, 32, 18, 4); },
         kMalformed,
         "finger image record image 2: block length 2701131776 does not fit the 19 bytes left"},
        {"scale units 3", [](std::vector<std::uint8_t>& b) { b[19] = 3; }, kInvalidValue,
         "finger image record: scale units 3 are neither 1 (ppi) nor 2 (ppcm)"},
        {"no images", [](std::vector<std::uint8_t>& b) { b[18] = 0; }, kInvalidValue,
         "finger image record holds no image"},
        {"count one", [](std::vector<std::uint8_t>& b) { b[18] = 1; }, kMalformed,
         "finger image record: 18 bytes after the 1 images its header counts"},
        {"count three", [](std::vector<std::uint8_t>& b) { b[18] = 3; }, kMalformed,
         "finger image record: header counts 3 images, the record holds 2"},
        {"not WSQ", [](std::vector<std::uint8_t>& b) { b[47] = 0; }, kInvalidValue,
         "finger image record image 1: WSQ image does not start with FF A0"},
        {"raw", [](std::vector<std::uint8_t>& b) { b[29] = kFirUncompressed; }, kInvalidValue,
         "finger image record image 1: raw image holds 5 bytes, 20 x 10 x 8 bits need 200"},
        {"length", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, kMalformed,
         "finger image record: length field says 69 bytes, the record has 70"},
        {"magic", [](std::vector<std::uint8_t>& b) { b[1] = 'M'; }, kMalformed,
         "finger image record does not start with \"FIR\\0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes);
        FingerImageRecord out;
        const ReadResult r = read_finger_image_record(bytes, out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(out.images.empty());
    }
    // Prefixes under 32 bytes fail the header size check; longer ones fail because the length
    // field still says 69.
    for (std::size_t n = 0; n < good.size(); ++n) {
        FingerImageRecord out;
        EXPECT_FALSE(read_finger_image_record(std::span(good).first(n), out).ok()) << n;
    }
    auto version = good;
    // Turns the version into 020, which is reported but does not stop the parse.
    version[5] = '2';
    FingerImageRecord out;
    const ReadResult r = read_finger_image_record(version, out);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.warnings, std::vector<std::string>{"finger image record version is not \"010\""});
}

TEST(FingerImageRecord, WriterRefusesImagesUnlikeTheirHeader) {
    FingerImageRecord raw = single_finger_image_record(2, 0, 20, 10, 500, kFirUncompressed,
                                                       std::vector<std::uint8_t>(199), 0);
    // Starts with a byte in it, so that the emptiness check shows the writer clearing old content.
    std::vector<std::uint8_t> out = {1};
    Result r = write_finger_image_record(raw, out);
    EXPECT_EQ(r.message, "finger image record image 1: raw image holds 199 bytes, not 200");
    EXPECT_TRUE(out.empty());
    FingerImageRecord wsq = two_images();
    // Image 1 stays valid, so the message has to name image 2.
    wsq.images[1].data = {1, 2};
    EXPECT_EQ(write_finger_image_record(wsq, out).message,
              "finger image record image 2: WSQ image does not start with FF A0");
    FingerImageRecord none = two_images();
    none.images.clear();
    EXPECT_EQ(write_finger_image_record(none, out).message, "a record holds 1..255 images");
}

}  // namespace
}  // namespace interchange
