// What every tavolaf command shares: the help layout, --version, and bad options refused with
// exit code 2 and one line naming the option and what it accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/command_test.h"

namespace {

using tavolaf::testing::CommandRun;

class CommandLine : public tavolaf::testing::CommandTest {};

// A command added to the program's table is not picked up here by itself; its name has to be added
// to this list too.
const char* const kCommands[] = {"extract", "match", "nfiq", "synth", "eval"};

TEST_F(CommandLine, EveryCommandHasTheSameHelpAndVersion) {
    const CommandRun list = run_tavolaf("help", {});
    EXPECT_EQ(list.exit_code, 0);
    for (const std::string command : kCommands) {
        SCOPED_TRACE(command);
        const CommandRun help = run_tavolaf(command, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.err, "");
        // rfind with position 0 can match only at the very start, so this is a "starts with" test
        // that does not scan the rest of the text.
        EXPECT_EQ(help.out.rfind("usage: tavolaf " + command + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\noptions:\n"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << help.out;
        // The three ways to ask for help have to agree byte for byte.
        EXPECT_EQ(run_tavolaf("help", {command}).out, help.out);
        EXPECT_EQ(run_tavolaf(command, {"-h"}).out, help.out);
        // The newline and indent before the name and the space after it make this match a whole
        // entry of the list, not a word inside a summary.
        EXPECT_NE(list.out.find("\n  " + command + " "), std::string::npos) << list.out;
        const CommandRun version = run_tavolaf(command, {"--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, run_tavolaf("--version", {}).out);
    }
    EXPECT_EQ(run_tavolaf("--version", {}).out.rfind("tavolaf ", 0), 0u);
}

TEST_F(CommandLine, BadOptionsNameTheOptionAndWhatItAccepts) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is a fragment looked for anywhere in the error line, so a case can leave out
    // wording that CLI11 supplies or a limit that may change, as with "sides 1..".
    const Case cases[] = {
        {"synth", {"--fingers", "1", "--impressions", "1", "--format", "jpg", "-o", "x"},
         "bad format 'jpg': --format needs png or raw"},
        {"synth", {"--fingers", "1", "--impressions", "1", "-o", "x", "--format"},
         "bad options: --format needs a value (png|raw)"},
        {"synth", {"--impressions", "1", "-o", "x"}, "bad options: --fingers is required"},
        {"eval", {"--threads", "0", "x"}, "bad threads '0': --threads needs 1..1024"},
        {"eval", {"--platen", "--native", "x"}, "--platen excludes --native"},
        // Decimal, whatever the leading zero: 010 is ten, not eight.
        {"match", {"--level", "010", "a", "b"}, "bad level '010': --level needs 0..9"},
        {"nfiq", {"--size", "600", "a.raw"}, "bad size '600': --size needs WxH with sides 1.."},
        {"extract", {"--frobnicate", "a.png"}, "bad options: unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CommandRun r = run_tavolaf(c.command, c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        const std::string prefix = "tavolaf " + std::string(c.command) + ": ";
        const std::string suffix = " (see 'tavolaf " + std::string(c.command) + " --help')\n";
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        // The first newline has to be the last character, which means exactly one line. An empty
        // text would pass this check, since npos equals size() - 1 for size 0, but the prefix
        // check above fails on it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(r.err.ends_with(suffix)) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // An unknown command has no app of its own to report through, yet it must end with the same
    // exit code 2.
    const CommandRun unknown = run_tavolaf("frob", {});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_NE(unknown.err.find("unknown command 'frob'"), std::string::npos) << unknown.err;
}

}  // namespace
