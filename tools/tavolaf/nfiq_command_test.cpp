/*
 * Calls run_nfiq inside the test process with an argument list built like that of main, and
 * captures what it prints. The tests then check the exit code, both output streams and the files
 * left in a scratch folder. They expect 2 for a wrong command line, 1 when an image or one of its
 * output files failed, and 0 otherwise. Most images are made on the spot; the last test compares a
 * real print with stored reference results and is skipped when those are not there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "images/grey_image_io.h"
#include "nfiq/testing/reference_files.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
    int exit_code;
    std::string out;
    std::string err;
};

// Takes the arguments by value because argv needs writable characters, which a.data() gives from
// this copy.
CommandRun run(std::vector<std::string> args) {
    // The command name takes the place of argv[0]. It must go in before the pointers are
    // collected, because inserting moves the strings.
    args.insert(args.begin(), "nfiq");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends with a null pointer, as it does for main, and the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = run_nfiq(static_cast<int>(args.size()), argv.data());
    // Fetching the captured text also ends the capture, so both streams must be fetched before the
    // next call to run.
    CommandRun r{code, ::testing::internal::GetCapturedStdout(),
                 ::testing::internal::GetCapturedStderr()};
    return r;
}

class NfiqCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavolaf_nfiq_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes leftovers first, so a file found after the run was written by this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(NfiqCommand, OneLinePerImageAndUnreadableFilesAreSkipped) {
    // A blank page has no minutiae to find, which the expected line below shows as code 2, grade 5
    // and confidence 1.
    const std::vector<std::uint8_t> white(600 * 600, 255);
    const fs::path white_png = dir_ / "white.png";
    ASSERT_EQ(images::write_png_grey(white_png, white, 600, 600), "");
    // The file holds 100 bytes, while the size given on the command line asks for 360000.
    const fs::path short_raw = dir_ / "short.raw";
    ASSERT_EQ(images::write_raw(short_raw, std::vector<std::uint8_t>(100, 0), 10, 10), "");
    const fs::path missing = dir_ / "missing.png";
    // The good image comes first and last, with both bad files in between, so its second line
    // shows that the run went on. Repeating it is allowed here because no files are written.
    const CommandRun r = run({white_png.string(), missing.string(), short_raw.string(), "--size",
                              "600x600", white_png.string()});
    EXPECT_EQ(r.exit_code, 1);
    const std::string line = white_png.string() + "\t2\t5\t1.000000\n";
    EXPECT_EQ(r.out, line + line);
    // One line of error for each bad file, naming it.
    EXPECT_NE(r.err.find("missing.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("short.raw"), std::string::npos) << r.err;
    // Counting newlines makes sure there is exactly one message for each bad file and nothing
    // else.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST_F(NfiqCommand, SameNamesDoNotOverwriteEachOther) {
    // Two images called print.png in different folders, dumped into one folder: the second is
    // reported and the first one's files stay.
    const std::vector<std::uint8_t> white(600 * 600, 255);
    std::vector<std::uint8_t> black(600 * 600, 0);
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    ASSERT_EQ(images::write_png_grey(dir_ / "a/print.png", white, 600, 600), "");
    ASSERT_EQ(images::write_png_grey(dir_ / "b/print.png", black, 600, 600), "");
    const fs::path out = dir_ / "out";
    // The dump and the pictures go to one folder, so the second image collides in both.
    const CommandRun r = run({(dir_ / "a/print.png").string(), (dir_ / "b/print.png").string(),
                              "--dump", out.string(), "--picture", "-o", out.string()});
    EXPECT_EQ(r.exit_code, 1);
    // Both images are still graded and printed; only the files of the second are refused.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_NE(r.err.find("already written for another image"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out / "print.qm"));
    EXPECT_TRUE(fs::exists(out / "print.quality.png"));
}

TEST_F(NfiqCommand, UsageErrors) {
    // The empty list has no images, the next two give a size without a height and one with zero
    // width, then an option lacks its value and the last option is unknown.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--size", "600", "a.raw"},
                                               {"--size", "0x600", "a.raw"},
                                               {"--dump"},
                                               {"--bogus", "a.png"}}) {
        const CommandRun r = run(args);
        EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
    }
    // A RAW file without its size is an unreadable file, not a usage error.
    const CommandRun r = run({(dir_ / "x.raw").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("--size"), std::string::npos) << r.err;
}

TEST_F(NfiqCommand, RealPrintGradesFeaturesDumpAndPicture) {
    // The input's name contains a second dot, so the outputs are called 101_1.600 with their
    // extensions while the reference files are called 101_1.
    const fs::path input = nfiq::testing::shared_data_dir() / "data/FVC2002_DB1_B/101_1.600.raw";
    const fs::path reference = nfiq::testing::reference_dir() / "FVC2002_DB1_B/101_1";
    if (!fs::exists(input) || !fs::exists(reference))
        GTEST_SKIP() << nfiq::testing::missing_reference_message();
    const fs::path dump = dir_ / "dump";
    const CommandRun r = run({input.string(), "--size", "600x600", "--features", "--dump",
                              dump.string(), "--picture", "-o", dir_.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The reference tool's grade, confidence and features for this print.
    EXPECT_EQ(r.out,
              input.string() +
                  "\t0\t2\t0.520560\t1088\t36\t15\t15\t14\t14\t6\t0.027574\t0.253676\t0.079963"
                  "\t0.638787\n");
    // The .min file is not in this list; only its opening lines are checked further down.
    for (const char* extension : {".dm", ".lcm", ".lfm", ".hcm", ".qm", ".xyt"}) {
        EXPECT_EQ(nfiq::testing::read_text_file(dump / (std::string("101_1.600") + extension)),
                  nfiq::testing::read_text_file(reference / (std::string("101_1") + extension)))
            << extension;
    }
    // 360000 is 600 times 600, one byte for each pixel.
    EXPECT_EQ(nfiq::testing::read_raw_file(dump / "101_1.600.brw", 360000),
              nfiq::testing::read_raw_file(reference / "101_1.brw", 360000));
    const auto min_file = nfiq::testing::read_text_file(dump / "101_1.600.min");
    ASSERT_TRUE(min_file);
    // The 36 minutiae agree with the second feature in the line expected above.
    EXPECT_EQ(min_file->rfind("Image (w,h) 600 600\n\n36 Minutiae Detected\n\n", 0), 0u);

    const images::GreyImage picture = images::read_grey_image(dir_ / "101_1.600.quality.png");
    ASSERT_TRUE(picture.ok()) << picture.error;
    ASSERT_EQ(picture.width, 600);
    const auto qm = nfiq::testing::read_block_map_file(reference / "101_1.qm");
    ASSERT_TRUE(qm);
    // The grey value for each quality level, with the level as index: level 0 is drawn as 0, level
    // 2 as 131 and level 4 as 255.
    const std::uint8_t grey[] = {0, 63, 131, 196, 255};
    int wrong = 0;
    // Each map block covers 8 by 8 pixels, so 600 pixels make 75 blocks and pixel 599 falls in
    // block 74. Mismatches are counted, so a wrong picture gives one failure instead of thousands.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (picture.bytes[static_cast<std::size_t>(y) * 600 + x] != grey[qm->at(x / 8, y / 8)])
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tavolaf
