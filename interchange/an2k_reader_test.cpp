/*
 * Tests the reader in two ways: reference files are read, compared with known values and written
 * back, and small transactions made in memory are damaged in one place each. The in-memory tests
 * start from small_transaction, turn it into bytes with bytes_of and read those again, so they
 * depend on the builder and the writer too. Expected messages are compared whole, so rewording one
 * in the reader means changing it here.
 */
#include "interchange/an2k_reader.h"

#include <gtest/gtest.h>

#include "interchange/an2k_build.h"
#include "interchange/an2k_dump.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_writer.h"
#include "interchange/interchange.h"
#include "interchange/test_files.h"

namespace interchange {
namespace {

using testing::read_file;
using testing::reference_dir;

TEST(An2kReader, EveryReferenceTransactionReadsAndWritesBackByteForByte) {
    TVF_REQUIRE_REFERENCE();
    for (const char* name : {"session_t14.an2", "legacy_t4.an2", "worked_example.an2"}) {
        SCOPED_TRACE(name);
        const auto bytes = read_file(reference_dir() / "an2k" / name);
        ASSERT_FALSE(bytes.empty());
        An2kTransaction t;
        const An2kReadResult r = read_transaction(bytes, t);
        ASSERT_TRUE(r.ok()) << r.message;
        // The text after << is built only when the check fails, and then issues has a first
        // element to show.
        EXPECT_TRUE(r.issues.empty()) << r.issues.front().message;
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(write_transaction(t, again).ok());
        // Comparing whole files also catches a lost tag spelling or a changed field order, which a
        // comparison of values could miss.
        EXPECT_EQ(again, bytes);
    }
}

TEST(An2kReader, ReferenceImagesAreFoundByLength) {
    TVF_REQUIRE_REFERENCE();
    const auto bytes = read_file(reference_dir() / "an2k" / "session_t14.an2");
    An2kTransaction t;
    ASSERT_TRUE(read_transaction(bytes, t).ok());
    const auto images = image_records(t);
    ASSERT_EQ(images.size(), 3u);
    struct Expected {
        int idc, impression, position, nfiq;
        const char* compression;
        std::size_t bytes;
    };
    // The first row reads as IDC 1, impression 0, position 2 and grade 2. The rows follow file
    // order, as image_records does.
    const Expected expected[] = {
        {1, 0, 2, 2, "NONE", 360000}, {2, 1, 2, 2, "WSQ20", 9278}, {3, 0, 7, 1, "WSQ20", 11523}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].idc, expected[i].idc);
        EXPECT_EQ(images[i].impression, expected[i].impression);
        EXPECT_EQ(images[i].positions, std::vector<int>{expected[i].position});
        EXPECT_EQ(images[i].nfiq, expected[i].nfiq);
        EXPECT_EQ(images[i].compression, expected[i].compression);
        EXPECT_EQ(images[i].data.size(), expected[i].bytes);
        EXPECT_EQ(images[i].width, 600);
        EXPECT_EQ(images[i].ppi, 500);
    }

    // The worked example's pixels hold separator bytes: 0x1C at 0x2c8 sits inside record 4.
    const auto example = read_file(reference_dir() / "an2k" / "worked_example.an2");
    // Reading into t again destroys the records that the data spans in images point to, so those
    // spans must not be used after this line.
    ASSERT_TRUE(read_transaction(example, t).ok());
    const auto small = image_records(t);
    ASSERT_EQ(small.size(), 2u);
    ASSERT_EQ(small[1].data.size(), 120u);
    // A difference of zero shows that the span starts at the record's own bytes and nothing was
    // copied. records[3] is the fourth record, after Type-1, Type-2 and the first Type-14.
    EXPECT_EQ(small[1].data.data() - t.records[3].fields.back().data.data(), 0);
    // The pixels start at file offset 0x2ba, so this is byte 14 of the image. A reader that
    // searched for FS would have ended the record there.
    EXPECT_EQ(small[1].data[0x2c8 - 0x2ba], 0x1C);

    const auto legacy = read_file(reference_dir() / "an2k" / "legacy_t4.an2");
    ASSERT_TRUE(read_transaction(legacy, t).ok());
    const auto t4 = image_records(t);
    ASSERT_EQ(t4.size(), 1u);
    EXPECT_EQ(t4[0].type, 4);
    // The record has six position bytes, but the other five hold 255 and are dropped.
    EXPECT_EQ(t4[0].positions, std::vector<int>{2});
    EXPECT_EQ(t4[0].compression, "WSQ20");
    EXPECT_EQ(t4[0].data.size(), 9278u);
    EXPECT_EQ(t4[0].ppi, 500);
}

// Each damaged copy of the worked example, and what the reader must say about it. The last
// one is damaged only in form: it reads, with a warning, and writes back as found.
TEST(An2kReader, DamagedReferenceFilesAreRefusedWithWhatIsWrong) {
    TVF_REQUIRE_REFERENCE();
    struct Case {
        const char* file;
        int code;
        const char* message;
    };
    // The undamaged records take 195 + 18 + 303 + 303 = 819 bytes. LEN 304 ends on the first byte
    // of the next record, and 293 bytes left means that ten were cut from the last one.
    const Case cases[] = {
        {"len_plus_one.an2", kMalformed,
         "record 3 (Type-14): byte 304 of the record is not FS (LEN 304 is wrong)"},
        {"truncated.an2", kMalformed,
         "record 4 (Type-14): LEN 303 runs past the end of the file (293 bytes left)"},
        {"trailing_bytes.an2", kMalformed, "2 bytes after the last record CNT lists (offset 819)"},
        {"cnt_count_wrong.an2", kInvalidValue,
         "record 1 (Type-1): CNT says 4 records follow but lists 3"},
        {"idc_mismatch.an2", kInvalidValue, "record 4 (Type-14): IDC 05 disagrees with CNT (02)"},
        {"duplicate_field.an2", kInvalidValue, "record 4 (Type-14): field 14.013 appears twice"},
        {"out_of_order.an2", kOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = read_file(reference_dir() / "an2k" / "broken" / c.file);
        ASSERT_FALSE(bytes.empty());
        An2kTransaction t;
        const An2kReadResult r = read_transaction(bytes, t);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        // A refused file must leave nothing behind, even when, as with the IDC mismatch, all its
        // records could be framed.
        if (c.code != kOk) {
            EXPECT_TRUE(t.records.empty());
        }
    }
    // Read once more outside the loop to look at the warning itself, which the table's code and
    // message columns cannot show.
    const auto bytes = read_file(reference_dir() / "an2k" / "broken" / "out_of_order.an2");
    An2kTransaction t;
    const An2kReadResult r = read_transaction(bytes, t);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_FALSE(r.issues[0].error);
    EXPECT_EQ(
        r.issues[0].message,
        "record 3 (Type-14): field 14.022 comes after 14.030 (fields not in ascending order)");
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(write_transaction(t, again).ok());
    // 14.022 must still stand after 14.030 in the output; a writer that sorted the fields would
    // fail here.
    EXPECT_EQ(again, bytes);
}

// A small well-formed transaction (Type-1, Type-2, one Type-14 and one Type-4) to damage.
An2kTransaction small_transaction() {
    TransactionHeader h;
    h.date = "20251218";
    h.destination_agency = "DEST00001";
    h.originating_agency = "ORIG00001";
    h.control_number = "T1";
    An2kImage image;
    image.position = 7;
    image.width = 12;
    image.height = 10;
    // 12 x 10 at one byte per pixel is 120, so the size check for NONE passes. 0x1F is the ASCII
    // US separator, so a reader that split image data into items would go wrong on it.
    image.data.assign(120, 0x1F);
    An2kTransaction t;
    // The helper returns a value, so it can use only EXPECT_ checks; the ASSERT_ ones need a
    // function returning void.
    EXPECT_TRUE(build_transaction(h, {image}, ImageRecordKind::Type14, t).ok());
    An2kRecord t4;
    // IDC 2 differs from the Type-14's 1. Appended last, this is record 4, and its 18 + 120 = 138
    // bytes end the file, which FramingChecks counts on.
    EXPECT_TRUE(make_type4(image, 2, t4).ok());
    t.records.push_back(t4);
    return t;
}

std::vector<std::uint8_t> bytes_of(const An2kTransaction& t) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(write_transaction(t, bytes).ok());
    return bytes;
}

// Damage the writer lets through (it frames correctly) but the reader must name.
TEST(An2kReader, ContentChecksNameTheRecordAndField) {
    struct Case {
        const char* what;
        void (*damage)(An2kTransaction&);
        int code;
        const char* message;
    };
    // LEN is not stored among the fields: 14.002 to 14.013 take places 0 to 11, so begin() + 11 is
    // 14.013. A shortened image still frames because the writer sets LEN to the new size. The
    // repeated Type-14 gets a CNT entry of its own, so only the check for a second (type, IDC)
    // pair catches it.
    const Case cases[] = {
        {"VER missing",
         [](An2kTransaction& t) { t.records[0].fields.erase(t.records[0].fields.begin()); },
         kInvalidValue, "record 1 (Type-1): second field is not 1.002 (VER)"},
        {"DAI missing",
         [](An2kTransaction& t) { t.records[0].fields.erase(t.records[0].fields.begin() + 3); },
         kInvalidValue, "record 1 (Type-1): mandatory field 1.007 is missing"},
        {"bad date", [](An2kTransaction& t) { set_field(t.records[0], text_field(5, "20251318")); },
         kInvalidValue, "record 1 (Type-1): field 1.005 \"20251318\" is not a date YYYYMMDD"},
        {"bad NSR", [](An2kTransaction& t) { set_field(t.records[0], text_field(11, "19.7")); },
         kInvalidValue, "record 1 (Type-1): field 1.011 \"19.7\" is not a resolution NN.NN"},
        {"TOT digits", [](An2kTransaction& t) { set_field(t.records[0], text_field(4, "T3")); },
         kInvalidValue, "record 1 (Type-1): field 1.004 \"T3\" is not 1..16 letters"},
        {"raw size", [](An2kTransaction& t) { t.records[2].fields.back().data.pop_back(); },
         kInvalidValue,
         "record 3 (Type-14): uncompressed image holds 119 bytes, 12 x 10 x 8 bits need 120"},
        {"WSQ marker", [](An2kTransaction& t) { set_field(t.records[2], text_field(11, "WSQ20")); },
         kInvalidValue, "record 3 (Type-14): WSQ image does not start with FF A0"},
        {"no FGP",
         [](An2kTransaction& t) { t.records[2].fields.erase(t.records[2].fields.begin() + 11); },
         kInvalidValue, "record 3 (Type-14): mandatory field 14.013 is missing"},
        {"HLL letters", [](An2kTransaction& t) { set_field(t.records[2], text_field(6, "12a")); },
         kInvalidValue, "record 3 (Type-14): field 14.006 \"12a\" is not a width 10..99999"},
        {"IDC twice", [](An2kTransaction& t) { t.records.push_back(t.records[2]); }, kInvalidValue,
         "record 5 (Type-14): a second Type-14 record with IDC 01"},
        {"Type-4 IMP", [](An2kTransaction& t) { t.records[3].binary[5] = 4; }, kInvalidValue,
         "record 4 (Type-4): impression type 4 is not 0..3"},
        {"Type-4 raw size", [](An2kTransaction& t) { t.records[3].binary.pop_back(); },
         kInvalidValue, "record 4 (Type-4): uncompressed image holds 119 bytes, 12 x 10 needs 120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        An2kTransaction t = small_transaction();
        c.damage(t);
        An2kTransaction back;
        const An2kReadResult r = read_transaction(bytes_of(t), back);
        EXPECT_EQ(r.code, c.code);
        // Only the first error is compared. Some damage raises more: without VER, mandatory field
        // 1.002 is reported as well.
        EXPECT_EQ(r.message, c.message);
    }
}

// Damage to the bytes themselves: framing.
TEST(An2kReader, FramingChecks) {
    const std::vector<std::uint8_t> good = bytes_of(small_transaction());
    An2kTransaction t;
    // The undamaged bytes must read first, or a failure below would prove nothing about the
    // damage.
    ASSERT_TRUE(read_transaction(good, t).ok());
    const std::size_t type2_at = std::string(good.begin(), good.end()).find("2.001:");
    ASSERT_NE(type2_at, std::string::npos);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Returns a copy with bytes overwritten in place. The text must fit before the end; the size
    // does not change, so later offsets and LENs still hold.
    auto with = [&](std::size_t at, std::string text) {
        auto b = good;
        std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Offset 6 is the first LEN digit after "1.001:". In Type-2, "2.001:18" and GS take 9 bytes,
    // so type2_at + 9 is the start of the next tag, reported as byte 10 because messages count
    // from 1. Cutting 100 of the 138 Type-4 bytes leaves 38, and cutting all of them ends the file
    // on a record boundary.
    const Case cases[] = {
        {"empty", {}, "the file does not start with a Type-1 record (1.001:)"},
        {"not Type-1", with(0, "2"), "the file does not start with a Type-1 record (1.001:)"},
        {"letters in LEN", with(6, "1x"), "record 1 (Type-1): LEN is not a number ended by GS"},
        {"Type-2 tagged 3", with(type2_at, "3"),
         "record 2 (Type-2): starts with a Type-3 tag, CNT lists Type-2"},
        {"field of another type", with(type2_at + 9, "5"),
         "record 2 (Type-2): holds a field tagged 5.002"},
        {"no tag", with(type2_at + 9, "x"), "record 2 (Type-2): no field tag at byte 10"},
        {"cut in Type-4", std::vector<std::uint8_t>(good.begin(), good.end() - 100),
         "record 4 (Type-4): LEN 138 runs past the end of the file (38 bytes left)"},
        {"cut before Type-4", std::vector<std::uint8_t>(good.begin(), good.end() - 138),
         "the file ends after 3 records; CNT lists 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const An2kReadResult r = read_transaction(c.bytes, t);
        EXPECT_EQ(r.code, kMalformed);
        EXPECT_EQ(r.message, c.message);
        // On the first pass t still holds the records of the good read above, so this also shows
        // that a refused read clears old content.
        EXPECT_TRUE(t.records.empty());
    }
    // The writer derives CNT from the records, so this damage is made in the bytes.
    auto idc = good;
    // Byte 4 of the Type-4 record is its IDC, right after the 4-byte LEN. Framing is unharmed, so
    // the code is kInvalidValue.
    idc[good.size() - 138 + 4] = 5;
    const An2kReadResult r = read_transaction(idc, t);
    EXPECT_EQ(r.code, kInvalidValue);
    EXPECT_EQ(r.message, "record 4 (Type-4): IDC 05 disagrees with CNT (02)");
}

// Tags written without leading zeros, unknown fields and records are kept and written back.
TEST(An2kReader, KeepsWhatItDoesNotKnow) {
    An2kTransaction t = small_transaction();
    An2kField odd = text_field(2, "00");
    // The same field as "2.002:" in a shorter spelling, which has to come back as text and not
    // only as a number.
    odd.tag = "2.2:";
    t.records[1].fields[0] = odd;
    An2kField user = items_field(205, {"a", "", "c"});
    // An empty middle item and an empty last subfield must both survive: the value is a US US c
    // RS, and split_value has to return the empty part after the RS.
    user.subfields.push_back({""});
    t.records[1].fields.push_back(user);
    An2kRecord unknown;
    unknown.type = 10;
    // FS and GS inside the data field must be taken as data even in a type that has no checks of
    // its own.
    unknown.fields = {text_field(2, "03"), text_field(7, "x"), data_field({kFS, kGS, 0, 1})};
    t.records.push_back(unknown);
    An2kRecord opaque;
    opaque.type = 7;
    // The LEN bytes are left at zero for the writer to fill in, as the reader refuses a LEN below
    // 5. Byte 4 holds 9, which the reader does not compare with CNT for this type.
    opaque.binary = {0, 0, 0, 0, 9, 1, 2, 3, 4, 5};
    t.records.push_back(opaque);
    const auto bytes = bytes_of(t);
    An2kTransaction back;
    const An2kReadResult r = read_transaction(bytes, back);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(back.records.size(), 6u);
    EXPECT_EQ(back.records[1].fields[0].tag, "2.2:");
    EXPECT_EQ(back.records[1].fields[1].subfields, user.subfields);
    EXPECT_EQ(back.records[4].fields[2].data, unknown.fields[2].data);
    EXPECT_EQ(back.records[5].binary.size(), 10u);
    EXPECT_EQ(bytes_of(back), bytes);
}

// Versions outside 0300..0502 are read with the 2011 rules, with a warning.
TEST(An2kReader, OtherVersionsAreReadWithAWarning) {
    // 0300 and 0502 are the two ends of the accepted range; 0200 and 0600 lie outside it, one on
    // each side.
    for (const char* version : {"0300", "0400", "0500", "0501", "0502", "0600", "0200"}) {
        SCOPED_TRACE(version);
        An2kTransaction t = small_transaction();
        set_field(t.records[0], text_field(2, version));
        An2kTransaction back;
        const An2kReadResult r = read_transaction(bytes_of(t), back);
        ASSERT_TRUE(r.ok()) << r.message;
        const long v = parse_decimal(version);
        // Repeats the limits in check_type1, so the two must change together.
        if (v >= 300 && v <= 502) {
            EXPECT_TRUE(r.issues.empty());
        } else {
            ASSERT_EQ(r.issues.size(), 1u);
            EXPECT_EQ(r.issues[0].message,
                      "record 1 (Type-1): version " + std::string(version) +
                          " is not one of 0300..0502; read with the 2011 rules");
        }
    }
}

TEST(An2kReader, DumpNamesEveryRecordAndField) {
    TVF_REQUIRE_REFERENCE();
    const auto bytes = read_file(reference_dir() / "an2k" / "worked_example.an2");
    An2kTransaction t;
    ASSERT_TRUE(read_transaction(bytes, t).ok());
    const std::string text = dump_transaction(t);
    // The count in "1 US 3" leaves out Type-1, and three pairs of type and IDC follow it. NQM is
    // dumped as found, 2 US 254, while image_records turns a grade above 5 into 0.
    for (const char* expected :
         {"record\t1\tType-1\t195 bytes\n",
          "1.003\tCNT\t1 US 3 RS 2 US 00 RS 14 US 01 RS 14 US 02\n",
          "record\t2\tType-2\t18 bytes\n", "2.002\tIDC\t00\n", "record\t4\tType-14\t303 bytes\n",
          "14.022\tNQM\t2 US 254\n", "14.999\tDATA\t<120 bytes>\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const auto legacy = read_file(reference_dir() / "an2k" / "legacy_t4.an2");
    ASSERT_TRUE(read_transaction(legacy, t).ok());
    const std::string t4 = dump_transaction(t);
    // 9296 is the 18-byte header plus 9278 image bytes. The dump shows all six position bytes,
    // including the 255s that image_records drops.
    for (const char* expected :
         {"record\t3\tType-4\t9296 bytes\n", "4.004\tFGP\t2 255 255 255 255 255\n",
          "4.008\tGCA\t1\n", "4.009\tDATA\t<9278 bytes, WSQ>\n"})
        EXPECT_NE(t4.find(expected), std::string::npos) << expected << "\n" << t4;
}

}  // namespace
}  // namespace interchange
