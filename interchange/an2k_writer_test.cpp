/*
 * Tests the writer together with the builders and the reader. Transactions are made from values or
 * from parsed files, written to bytes, and then compared with reference files or read back and
 * compared with the input. Refusals are mostly matched by their full message, so a change of
 * wording in the writer or the builders shows up here. LEN is tested both as bare arithmetic and
 * inside written records.
 */
#include "interchange/an2k_writer.h"

#include <gtest/gtest.h>

#include "interchange/an2k_build.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_reader.h"
#include "interchange/finger_codes.h"
#include "interchange/test_files.h"

namespace interchange {
namespace {

using testing::read_file;
using testing::reference_dir;

// Supplies fixed header values, so that output depends on nothing but the arguments; tests that do
// not compare against a reference file pass "T" or empty strings.
TransactionHeader reference_header(const char* control_number, const char* gmt) {
    TransactionHeader h;
    h.date = "20251218";
    h.priority = 4;
    h.destination_agency = "DEST00001";
    h.originating_agency = "ORIG00001";
    h.control_number = control_number;
    h.gmt = gmt;
    return h;
}

// The station's images taken from a parsed reference file: pixels or WSQ bytes and comments
// come from the file, every other value from the builders.
std::vector<An2kImage> images_of(const An2kTransaction& t, int scan_ppi) {
    std::vector<An2kImage> out;
    for (const An2kImageInfo& info : image_records(t)) {
        An2kImage image;
        // The first listed position is taken; at() throws if the list is empty, which fails the
        // test instead of reading past the end.
        image.position = info.positions.at(0);
        image.impression = info.impression;
        image.width = info.width;
        image.height = info.height;
        image.scan_ppi = scan_ppi;
        // Any compression name other than WSQ20 is treated as raw pixels.
        image.compression =
            info.compression == "WSQ20" ? ImageCompression::Wsq : ImageCompression::None;
        image.data.assign(info.data.begin(), info.data.end());
        image.nfiq = info.nfiq;
        // A record without field 20 gives an empty comment, because field_item returns an empty
        // view for a missing field.
        image.comment = std::string(field_item(t.records[info.record_index], 20));
        out.push_back(std::move(image));
    }
    return out;
}

// The builders, from values alone, give exactly the bytes the reference tool wrote (every LEN
// and CNT computed here).
TEST(An2kWriter, BuildsTheReferenceTransactionsFromTheirValues) {
    TVF_REQUIRE_REFERENCE();
    struct Case {
        const char* file;
        const char* control_number;
        const char* gmt;
        ImageRecordKind kind;
        int scan_ppi;
        int priority;
    };
    const Case cases[] = {
        {"session_t14.an2", "20251218-000001", "20251218120000Z", ImageRecordKind::Type14, 500, 4},
        {"legacy_t4.an2", "20251218-000002", "20251218120500Z", ImageRecordKind::Type4, 0, 4},
        {"worked_example.an2", "WORKED-EXAMPLE-1", "20251218103000Z", ImageRecordKind::Type14, 0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The reference file serves twice: parsed, as the source of the images, and raw, as the
        // expected output.
        const auto reference = read_file(reference_dir() / "an2k" / c.file);
        An2kTransaction parsed;
        ASSERT_TRUE(read_transaction(reference, parsed).ok());
        TransactionHeader header = reference_header(c.control_number, c.gmt);
        std::vector<std::uint8_t> built;
        const Result r =
            write_image_transaction(header, images_of(parsed, c.scan_ppi), c.kind, built);
        ASSERT_TRUE(r.ok()) << r.message;
        // The size is compared first because a length difference is easier to read than a dump of
        // two long byte vectors.
        EXPECT_EQ(built.size(), reference.size());
        EXPECT_EQ(built, reference);
    }
}

// LEN counts its own digits: around each power of ten the length skips the round number.
TEST(An2kWriter, LengthJumpsOverEveryPowerOfTen) {
    struct Case {
        long rest, len;
    };
    // The pairs sit on both sides of each jump. 997 + 3 gives 1000, a fourth digit, hence 1001,
    // while 996 + 3 stays at 999; 99995 + 5 gives 100000, hence 100001.
    const Case cases[] = {{16, 18},    {8, 9},      {9, 11},         {97, 99},
                          {98, 101},   {99, 102},   {100, 103},      {996, 999},
                          {997, 1001}, {998, 1002}, {99995, 100001}, {99996, 100002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(tagged_record_length(c.rest), c.len);
    }
    // And written Type-2 records of 84 to 123 bytes say their true length and read back.
    for (int extra = 0; extra < 40; ++extra) {
        An2kTransaction t;
        t.records.push_back(make_type1(reference_header("T", "")));
        An2kRecord type2 = make_type2();
        // A text of 60 to 99 characters grows the record one byte at a time across the point where
        // LEN goes from two digits to three.
        type2.fields.push_back(
            text_field(3, std::string(static_cast<std::size_t>(extra + 60), 'x')));
        t.records.push_back(type2);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(write_transaction(t, bytes).ok());
        An2kTransaction back;
        const An2kReadResult read = read_transaction(bytes, back);
        ASSERT_TRUE(read.ok()) << read.message;
        std::vector<std::uint8_t> again;
        // Writing the parsed copy again must give the same bytes, which would also expose a field
        // or tag lost in reading.
        ASSERT_TRUE(write_transaction(back, again).ok());
        EXPECT_EQ(again, bytes);
    }
}

TEST(An2kWriter, RefusesWhatCannotBeWrittenAndWritesNothing) {
    An2kTransaction t;
    t.records.push_back(make_type1(reference_header("T", "")));
    t.records.push_back(make_type2());
    // Starts with bytes in it, so that the check for an empty vector proves the failed call
    // cleared them.
    std::vector<std::uint8_t> out = {1, 2, 3};

    // Each case below damages its own copy of the valid transaction, so one fault cannot hide
    // behind another.
    An2kTransaction separator = t;
    // The literal is split after the escape because a hex escape takes as many hex digits as
    // follow, and the letter b is one.
    separator.records[1].fields.push_back(text_field(3,
                                                     "a\x1e"
                                                     "b"));
    Result r = write_transaction(separator, out);
    EXPECT_EQ(r.code, kBadArgument);
    EXPECT_EQ(r.message, "record 2 (Type-2) field 2.003 holds a separator byte in its text");
    EXPECT_TRUE(out.empty());

    An2kTransaction high = t;
    // The two bytes after "caf" are one accented letter in UTF-8, both above 0x7F. The field is in
    // Type-1, where the writer refuses such bytes.
    high.records[0].fields.push_back(text_field(16, "caf\xc3\xa9"));
    EXPECT_EQ(write_transaction(high, out).message,
              "record 1 (Type-1) field 1.016 holds a byte that is not 7-bit ASCII");

    An2kTransaction data_first = t;
    // Puts the data field second, after the first field of the Type-2 record; the text field
    // appended next then makes it no longer the last.
    data_first.records[1].fields.insert(data_first.records[1].fields.begin() + 1,
                                        data_field({1, 2}));
    data_first.records[1].fields.push_back(text_field(3, "x"));
    EXPECT_EQ(write_transaction(data_first, out).message,
              "record 2 (Type-2) field 2.999: data field not last");

    An2kTransaction no_type1;
    no_type1.records.push_back(make_type2());
    EXPECT_EQ(write_transaction(no_type1, out).code, kBadArgument);
}

TEST(An2kWriter, ImageBuildersCheckTheImageAgainstItsDescription) {
    const TransactionHeader h = reference_header("T", "");
    // The valid starting image: 20 x 10 pixels need exactly 200 bytes. It must pass first, or the
    // refusals below would prove nothing.
    An2kImage image;
    image.position = 2;
    image.width = 20;
    image.height = 10;
    image.data.assign(200, 128);
    An2kRecord r;
    EXPECT_TRUE(make_type14(h, image, 1, r).ok());

    struct Case {
        const char* what;
        void (*damage)(An2kImage&);
        const char* message;
    };
    // Each entry changes the valid image in one respect. Filled with the value 128, its data does
    // not begin with FF A0, so changing the compression alone is enough for the WSQ case.
    const Case cases[] = {
        {"short raw", [](An2kImage& i) { i.data.pop_back(); },
         "raw image holds 199 bytes, not width x height"},
        {"not WSQ", [](An2kImage& i) { i.compression = ImageCompression::Wsq; },
         "WSQ image does not start with FF A0"},
        {"too small",
         [](An2kImage& i) {
             // The data shrinks along with the width, to 9 x 10 = 90 bytes, so the size limit is
             // what refuses the image and not the byte count.
             i.width = 9;
             i.data.resize(90);
         },
         "image size 9 x 10 is outside 10..99999"},
        {"long comment", [](An2kImage& i) { i.comment.assign(127, 'c'); },
         "comment longer than 126 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        An2kImage damaged = image;
        c.damage(damaged);
        const Result result = make_type14(h, damaged, 1, r);
        EXPECT_EQ(result.code, kBadArgument);
        EXPECT_EQ(result.message, c.message);
    }
    // The same impression is accepted for Type-14 and refused for Type-4, which shows that the
    // limit belongs to the record kind.
    An2kImage rolled = image;
    rolled.impression = 21;
    EXPECT_TRUE(make_type14(h, rolled, 1, r).ok());
    EXPECT_EQ(make_type4(rolled, 1, r).message, "Type-4 takes impression types 0..3 only");
    An2kImage fine = image;
    fine.ppi = 1000;
    EXPECT_EQ(make_type4(fine, 1, r).message, "Type-4 takes 500 ppi images only");

    // A header the reader would refuse never leaves as bytes.
    TransactionHeader undated = h;
    // The expected message carries the prefix "does not read back", so the refusal comes from the
    // check that reads the finished transaction again.
    undated.date.clear();
    std::vector<std::uint8_t> out;
    const Result result = write_image_transaction(undated, {image}, ImageRecordKind::Type14, out);
    EXPECT_EQ(result.code, kBadArgument);
    EXPECT_EQ(result.message,
              "the transaction does not read back: record 1 (Type-1): field 1.005 \"\" is not a "
              "date YYYYMMDD");
    EXPECT_TRUE(out.empty());
}

// A ten-print session: ten rolled and ten plain images with their grades, read back intact.
TEST(An2kWriter, SessionOfTwentyImagesReadsBack) {
    TransactionHeader h = reference_header("", "");
    // Fills in both the time and the control number, which the header above left empty.
    set_creation_time(h, 1766059200);  // 2025-12-18 12:00:00 UTC
    EXPECT_EQ(h.gmt, "20251218120000Z");
    EXPECT_EQ(h.control_number.size(), 15u);
    std::vector<An2kImage> images;
    // Rolled images take places 0 to 9 and plain ones 10 to 19; the later check that IDC is index
    // + 1 relies on this single running order.
    for (int impression : {kLiveScanRolled, kLiveScanPlain})
        for (int slot = 0; slot < 10; ++slot) {
            An2kImage image;
            image.position = standard_finger_position(slot);
            image.impression = impression;
            image.width = 60;
            image.height = 50;
            // Slots 0 to 3 fill the image with FS, GS, RS and US in turn, so a reader that
            // searched the pixels for separators would cut these images short. 3000 is 60 x 50.
            image.data.assign(3000, static_cast<std::uint8_t>(0x1C + slot));  // separator bytes
            // Gives grades 0 to 5, with 0 at slots 0 and 6 to cover images that have no grade.
            image.nfiq = slot % 6;
            images.push_back(image);
        }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(write_image_transaction(h, images, ImageRecordKind::Type14, bytes).ok());
    An2kTransaction t;
    ASSERT_TRUE(read_transaction(bytes, t).ok());
    const auto back = image_records(t);
    ASSERT_EQ(back.size(), 20u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].idc, static_cast<int>(i) + 1);
        EXPECT_EQ(back[i].positions, std::vector<int>{images[i].position});
        EXPECT_EQ(back[i].impression, images[i].impression);
        EXPECT_EQ(back[i].nfiq, images[i].nfiq);
        // The form with four iterators also compares the lengths, so a shortened image fails.
        EXPECT_TRUE(std::equal(back[i].data.begin(), back[i].data.end(), images[i].data.begin(),
                               images[i].data.end()));
    }
    // Records 0 and 1 are Type-1 and Type-2, so the first image is record 2. Its missing grade is
    // stored as 254, yet the loop above got it back as 0.
    EXPECT_EQ(field_item(t.records[2], 22, 0, 1), "254");  // slot 0: no grade
    // Subfield 0 of CNT holds the count and subfield i describes record i. Twenty images after two
    // other records end at record 21, whose second item is IDC 20.
    EXPECT_EQ(field_item(t.records[0], 3, 21, 1), "20");   // CNT lists the last image

    TransactionHeader other_ntr = h;
    // One header and one image are tried with both record kinds, so the differing results come
    // from the kind alone.
    other_ntr.transmitting_resolution = "00.00";
    std::vector<An2kImage> one(1, images[0]);
    EXPECT_EQ(write_image_transaction(other_ntr, one, ImageRecordKind::Type4, bytes).message,
              "Type-4 images need the transmitting resolution 19.69");
    EXPECT_TRUE(write_image_transaction(other_ntr, one, ImageRecordKind::Type14, bytes).ok());

    // One image more than the limit of 99.
    std::vector<An2kImage> too_many(100, images[0]);
    EXPECT_EQ(write_image_transaction(h, too_many, ImageRecordKind::Type14, bytes).message,
              "more than 99 images for one transaction");
}

}  // namespace
}  // namespace interchange
