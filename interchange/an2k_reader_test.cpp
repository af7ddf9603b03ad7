#include "interchange/an2k_reader.h"

#include <gtest/gtest.h>

#include "interchange/an2k_dump.h"
#include "interchange/an2k_images.h"
#include "interchange/an2k_writer.h"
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
        EXPECT_TRUE(r.issues.empty()) << r.issues.front().message;
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(write_transaction(t, again).ok());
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
    const Expected expected[] = {{1, 0, 2, 2, "NONE", 360000},
                                 {2, 1, 2, 2, "WSQ20", 9278},
                                 {3, 0, 7, 1, "WSQ20", 11523}};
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
    ASSERT_TRUE(read_transaction(example, t).ok());
    const auto small = image_records(t);
    ASSERT_EQ(small.size(), 2u);
    ASSERT_EQ(small[1].data.size(), 120u);
    EXPECT_EQ(small[1].data.data() - t.records[3].fields.back().data.data(), 0);
    EXPECT_EQ(small[1].data[0x2c8 - 0x2ba], 0x1C);

    const auto legacy = read_file(reference_dir() / "an2k" / "legacy_t4.an2");
    ASSERT_TRUE(read_transaction(legacy, t).ok());
    const auto t4 = image_records(t);
    ASSERT_EQ(t4.size(), 1u);
    EXPECT_EQ(t4[0].type, 4);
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
    const Case cases[] = {
        {"len_plus_one.an2", kMalformed, "record 3 (Type-14): byte 304 of the record is not FS (LEN 304 is wrong)"},
        {"truncated.an2", kMalformed, "record 4 (Type-14): LEN 303 runs past the end of the file (293 bytes left)"},
        {"trailing_bytes.an2", kMalformed, "2 bytes after the last record CNT lists (offset 819)"},
        {"cnt_count_wrong.an2", kInvalidValue, "record 1 (Type-1): CNT says 4 records follow but lists 3"},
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
        if (c.code != kOk) {
            EXPECT_TRUE(t.records.empty());
        }
    }
    const auto bytes = read_file(reference_dir() / "an2k" / "broken" / "out_of_order.an2");
    An2kTransaction t;
    const An2kReadResult r = read_transaction(bytes, t);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_FALSE(r.issues[0].error);
    EXPECT_EQ(r.issues[0].message,
              "record 3 (Type-14): field 14.022 comes after 14.030 (fields not in ascending order)");
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(write_transaction(t, again).ok());
    EXPECT_EQ(again, bytes);
}

TEST(An2kReader, DumpNamesEveryRecordAndField) {
    TVF_REQUIRE_REFERENCE();
    const auto bytes = read_file(reference_dir() / "an2k" / "worked_example.an2");
    An2kTransaction t;
    ASSERT_TRUE(read_transaction(bytes, t).ok());
    const std::string text = dump_transaction(t);
    for (const char* expected :
         {"record\t1\tType-1\t195 bytes\n", "1.003\tCNT\t1 US 3 RS 2 US 00 RS 14 US 01 RS 14 US 02\n",
          "record\t2\tType-2\t18 bytes\n", "2.002\tIDC\t00\n", "record\t4\tType-14\t303 bytes\n",
          "14.022\tNQM\t2 US 254\n", "14.999\tDATA\t<120 bytes>\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const auto legacy = read_file(reference_dir() / "an2k" / "legacy_t4.an2");
    ASSERT_TRUE(read_transaction(legacy, t).ok());
    const std::string t4 = dump_transaction(t);
    for (const char* expected : {"record\t3\tType-4\t9296 bytes\n", "4.004\tFGP\t2 255 255 255 255 255\n",
                                 "4.008\tGCA\t1\n", "4.009\tDATA\t<9278 bytes, WSQ>\n"})
        EXPECT_NE(t4.find(expected), std::string::npos) << expected << "\n" << t4;
}

}  // namespace
}  // namespace interchange
