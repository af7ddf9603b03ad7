/*
 * Runs the built `tavolaf synth` as a child process and judges it by its exit code, its captured
 * output and the files it leaves. The fixture's run() puts the subcommand name before the options.
 * Each test works in its own scratch folder, emptied before and removed after, so file names
 * inside can be fixed. Exit code 0 is expected with images written, 2 with rejected options and 1
 * with an output folder that cannot be made.
 */
#include <gtest/gtest.h>

#include "tools/tavolaf/testing/command_test.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/grey_image_io.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;
using tavolaf::testing::read_file;

class SynthCommand : public tavolaf::testing::CommandTest {
protected:
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("synth", args); }
};

TEST_F(SynthCommand, WritesEachImpressionOnceAndTheSameAgain) {
    // Neither folder exists yet, so the command has to make them itself.
    const fs::path out = dir_ / "a", again = dir_ / "b";
    CommandRun r = run({"--fingers", "2", "--impressions", "2", "--seed", "5", "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const char* names[] = {"f00000_00.png", "f00000_01.png", "f00001_00.png", "f00001_01.png"};
    for (const char* name : names) {
        const images::GreyImage image = images::read_grey_image(out / name);
        ASSERT_TRUE(image.ok()) << image.error;
        EXPECT_EQ(image.width, 600);
        EXPECT_EQ(image.height, 600);
        EXPECT_NE(r.out.find(name), std::string::npos);
    }
    // Two impressions of one finger differ; the same options give the same files.
    EXPECT_NE(read_file(out / names[0]), read_file(out / names[1]));
    // The second run gets its own folder, so files left by the first cannot pass for its output.
    r = run({"--fingers", "2", "--impressions", "2", "--seed", "5", "-o", again.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : names) EXPECT_EQ(read_file(out / name), read_file(again / name)) << name;
}

TEST_F(SynthCommand, RawRolledImpressionsAreWholePlatens) {
    const CommandRun r = run({"--fingers", "1", "--impressions", "1", "--rolled", "--condition", "dry",
                              "--format", "raw", "-o", dir_.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // 600 x 600 pixels at one byte each, with no room for a header.
    EXPECT_EQ(fs::file_size(dir_ / "f00000_00.raw"), 360000u);
}

TEST_F(SynthCommand, BadOptionsWriteNothing) {
    const fs::path out = dir_ / "never";
    // Each row spoils one thing in an otherwise complete command line; the last ends at -o without
    // its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--fingers", "0", "--impressions", "1", "-o", out.string()},
        {"--fingers", "2x", "--impressions", "1", "-o", out.string()},
        {"--fingers", "1", "-o", out.string()},
        {"--fingers", "1", "--impressions", "1"},
        {"--fingers", "1", "--impressions", "1", "--format", "jpg", "-o", out.string()},
        {"--fingers", "1", "--impressions", "1", "--condition", "oily", "-o", out.string()},
        {"--fingers", "1", "--impressions", "1", "--seed", "-1", "-o", out.string()},
        {"--fingers", "1", "--impressions", "1", "--bogus", "-o", out.string()},
        {"--fingers", "1", "--impressions", "1", "-o"},
    };
    for (const auto& args : cases) {
        const CommandRun r = run(args);
        EXPECT_EQ(r.exit_code, 2) << args[args.size() - 2];
        EXPECT_NE(r.err.find("tavolaf synth: bad"), std::string::npos) << r.err;
        // All rows share this folder, so one that made it would fail the later rows too.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(SynthCommand, UnwritableFolderIsReported) {
    // A plain file where the folder should go makes the failure independent of the user's
    // permissions.
    std::ofstream(dir_ / "file") << "x";
    const CommandRun r = run({"--fingers", "1", "--impressions", "1", "-o", (dir_ / "file").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot make folder"), std::string::npos) << r.err;
}

}  // namespace
