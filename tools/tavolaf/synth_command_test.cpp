#include <gtest/gtest.h>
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

struct CommandRun {
    int exit_code = -1;
    std::string out, err;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SynthCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavolaf_synth_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    CommandRun run(const std::vector<std::string>& args) {
        std::string command = "'" TAVOLAF_PATH "' synth";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
        CommandRun r;
        const int status = std::system(command.c_str());
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(dir_ / "stdout");
        r.err = read_file(dir_ / "stderr");
        return r;
    }
    fs::path dir_;
};

TEST_F(SynthCommand, WritesEachImpressionOnceAndTheSameAgain) {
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
    r = run({"--fingers", "2", "--impressions", "2", "--seed", "5", "-o", again.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : names) EXPECT_EQ(read_file(out / name), read_file(again / name)) << name;
}

TEST_F(SynthCommand, RawRolledImpressionsAreWholePlatens) {
    const CommandRun r = run({"--fingers", "1", "--impressions", "1", "--rolled", "--condition", "dry",
                              "--format", "raw", "-o", dir_.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir_ / "f00000_00.raw"), 360000u);
}

TEST_F(SynthCommand, BadOptionsWriteNothing) {
    const fs::path out = dir_ / "never";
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
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(SynthCommand, UnwritableFolderIsReported) {
    std::ofstream(dir_ / "file") << "x";
    const CommandRun r = run({"--fingers", "1", "--impressions", "1", "-o", (dir_ / "file").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot make folder"), std::string::npos) << r.err;
}

}  // namespace
