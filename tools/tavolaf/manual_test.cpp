// The installed manual page and bash completion against the commands' own option definitions:
// every option of every command is in the page and completes in bash, and a value with fixed
// words completes to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "commands.h"
#include "help_layout.h"

namespace tavolaf {
namespace {

// A file that cannot be opened reads as an empty string, so a missing page shows up as the failed
// .TH check in the first test.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The words bash offers after "tavolaf WORDS..." with the cursor on the last word.
std::set<std::string> complete(const std::string& words) {
    // words is pasted into a bash array, so shell quoting applies and '' stands for an empty word
    // under the cursor. "synth --format ''" gives four words with tavolaf, COMP_CWORD 3, and
    // --format as the word before the cursor.
    const std::string script = "source '" TAVOLAF_COMPLETION "'; COMP_WORDS=(tavolaf " + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tavolaf; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before bash reads it.
    std::ofstream(::testing::TempDir() + "complete.sh") << script << "\n";
    const std::string command = "bash '" + ::testing::TempDir() + "complete.sh'";
    std::set<std::string> offered;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return offered;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string word = line;
        if (!word.empty() && word.back() == '\n') word.pop_back();
        // With an empty COMPREPLY the printf still prints one blank line. Dropping empty words
        // makes "nothing offered" an empty set.
        if (!word.empty()) offered.insert(word);
    }
    return offered;
}

// "--level" as the page writes it.
std::string in_roff(const std::string& name) {
    // Dashes are the only characters escaped: "--level" becomes "\-\-level".
    std::string out;
    for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(TavolafManual, EveryOptionOfEveryCommandIsInThePageAndCompletes) {
    const std::string page = read_file(TAVOLAF_MAN_PAGE);
    ASSERT_NE(page.find(".TH TAVOLAF 1"), std::string::npos);
    // The option labels: the line after each ".TP".
    std::string labels;
    // Skips the four characters of ".TP\n" and takes the text up to the next line break. Searching
    // the labels alone keeps an option that is merely mentioned in some description from counting
    // as documented.
    for (std::size_t at = page.find(".TP\n"); at != std::string::npos; at = page.find(".TP\n", at + 1))
        labels += page.substr(at + 4, page.find('\n', at + 4) - at - 4) + "\n";
    // An empty word right after tavolaf, the place where the command names are offered.
    const std::set<std::string> first = complete("''");
    for (const Command& c : all_commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(first.count(c.name));
        EXPECT_NE(page.find(".SS " + std::string(c.name) + "\n"), std::string::npos);
        const std::shared_ptr<CLI::App> app = make_command_app(c.name);
        c.define(*app);
        // A lone dash takes the script into its option branch with a prefix that every option
        // shares, so the whole list comes back.
        const std::set<std::string> offered = complete(std::string(c.name) + " -");
        for (const CLI::Option* o : options(*app)) {
            std::vector<std::string> names;
            for (const std::string& s : o->get_snames()) names.push_back("-" + s);
            for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
            for (const std::string& name : names) {
                EXPECT_TRUE(offered.count(name)) << name;
                // A name must be followed by the end of the bold text or by a comma and the next
                // name. Without that, "--pair" would be found inside "--pairs".
                const bool labelled = labels.find(in_roff(name) + "\\fR") != std::string::npos ||
                                      labels.find(in_roff(name) + ", ") != std::string::npos;
                EXPECT_TRUE(labelled) << name;
            }
        }
    }
}

// Covers fixed words, the same filtered by a typed prefix, values with nothing to offer, an option
// name begun with "--l", and the argument of help. --format is checked for two commands because
// its words differ between them.
TEST(TavolafManual, ValuesCompleteByTheirKind) {
    EXPECT_EQ(complete("synth --format ''"), (std::set<std::string>{"png", "raw"}));
    EXPECT_EQ(complete("synth --condition d"), (std::set<std::string>{"dry"}));
    EXPECT_EQ(complete("match --level ''"), std::set<std::string>{});
    EXPECT_EQ(complete("extract --format ''"), (std::set<std::string>{"tpl", "iso", "ansi"}));
    EXPECT_EQ(complete("convert --rate ''"), std::set<std::string>{});
    EXPECT_EQ(complete("an2k --ori ''"), std::set<std::string>{});
    EXPECT_EQ(complete("seqcheck --l"), (std::set<std::string>{"--level"}));
    EXPECT_EQ(complete("help ma"), (std::set<std::string>{"match"}));
}

TEST(TavolafManual, PagesAreWellFormedRoff) {
    // Any status but 0 from the shell means that groff was not found, and the test is skipped
    // rather than failed.
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    // The station's page sits beside tavolaf's when the station is built.
    const std::string station = std::string(TAVOLAF_MAN_PAGE).replace(
        std::string(TAVOLAF_MAN_PAGE).rfind("tavolaf.1"), 9, "tavolaf-test.1");
    // -ww turns on all of groff's warnings and -z drops the formatted page, so with stderr joined
    // to the pipe only complaints are read. The station's page is added only if it can be opened.
    const std::string command = "groff -man -Tutf8 -ww -z '" TAVOLAF_MAN_PAGE "' " +
                                (std::ifstream(station) ? "'" + station + "'" : std::string()) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string warnings;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) warnings += line;
    // One warning is enough to fail, and the comparison prints its text.
    EXPECT_EQ(warnings, "");
}

}  // namespace
}  // namespace tavolaf
