// What the tests of the tavolaf subcommands share: a scratch folder per test, and the built
// tavolaf run in it with its standard output and error captured. TAVOLAF_PATH names the binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavolaf::testing {

namespace fs = std::filesystem;

struct CommandRun {
    int exit_code = -1;
    std::string out, err;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavolaf_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `tavolaf <subcommand> args...`, every argument quoted for the shell.
    CommandRun run_tavolaf(const std::string& subcommand, const std::vector<std::string>& args) {
        std::string command = "'" TAVOLAF_PATH "' " + subcommand;
        for (const std::string& a : args) command += " '" + a + "'";
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        command += " >'" + out.string() + "' 2>'" + err.string() + "'";
        CommandRun r;
        const int status = std::system(command.c_str());
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(out);
        r.err = read_file(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    fs::path dir_;
};

}  // namespace tavolaf::testing
