// `tavolaf match` run as a program on template files in a scratch folder: the figures it prints
// are those of the exported functions, a batch keeps its input order, and bad input gives one
// line on standard error, a non-zero exit and no lost pairs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "match/testing/synthetic_templates.h"
#include "match/ziz.h"

namespace {

namespace fs = std::filesystem;

// A normal exit gives a code from 0 to 255, so the starting value of -1 can't be mistaken for one.
struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

// Reads the file byte for byte. A file that can't be opened gives an empty string, the same as an
// empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at newlines, and a final newline adds no empty element: "a\nb\n" gives two lines and
// empty text gives none. A blank line in the middle does count, so a stray one would break the
// line counts the tests check.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Each test works in its own folder, named by process id and test name, so tests running side by
// side don't share files. Templates go to disk for the program and stay in memory for the direct
// calls, so both sides work on the same bytes.
class MatchCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("tvf_match_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears what an interrupted run with the same process id may have left, since the tests
        // rely on some files being absent.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs tavolaf with the arguments (already quoted for the shell) and optional input.
    Outcome tavolaf(const std::string& args, const std::string& input = "") const {
        // Each call overwrites these three files, so the results are read into strings before
        // returning. The paths enter the command unquoted, so the temporary folder's path must
        // hold no spaces or shell characters.
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command reads it.
        std::ofstream(in) << input;
        const std::string command = std::string(TAVOLAF_PATH) + " " + args + " < " + in.string() +
                                    " > " + out.string() + " 2> " + err.string();
        const int status = std::system(command.c_str());
        Outcome r;
        // std::system returns a wait status, not an exit code, so the code has to be unpacked. An
        // end by signal becomes -1, which no test expects.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // Writes the bytes unchanged and returns the full path, ready to be put into an argument
    // string.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }

    // A realistic record; seeds with the same finger give genuine pairs.
    std::string write_template(const std::string& name, unsigned finger, unsigned capture) {
        // The finger number alone seeds the base minutiae, so each capture of one finger starts
        // from the same set. Capture 0 keeps that set undistorted.
        std::mt19937 rng(finger);
        auto minutiae = match::testing::random_minutiae(rng, 60);
        if (capture > 0) {
            // A second generator gives each capture its own repeatable distortion: finger 7,
            // capture 1 uses seed 7001. Seeds of different fingers stay apart while captures are
            // below 1000.
            std::mt19937 again(finger * 1000 + capture);
            minutiae =
                match::testing::distort(again, minutiae, match::testing::random_distortion(again));
        }
        const tmpl::FingerTemplate r = match::testing::make_record(minutiae);
        // The key is the bare file name, not the path, because expected_line looks records up by
        // that name.
        records_[name] = r;
        return write(name, std::string(r.begin(), r.end()));
    }

    // The line the batch must print for a pair, from the functions themselves.
    std::string expected_line(const std::string& a, const std::string& b, int level) {
        // at() throws for a name that did not come through write_template, so a file made with
        // plain write can't be used here.
        const unsigned char* ra = records_.at(a).data();
        const unsigned char* rb = records_.at(b).data();
        std::int32_t s1, p1, s2, p2;
        // The pair is compared in both orders because the command reports each direction
        // separately. The line has nine tab-separated fields: two paths, then result, score and
        // paired count for A with B, the same three for B with A, and the verdict.
        const std::int32_t r1 = ZIZ_CompareTwo(ra, rb, &s1, &p1);
        const std::int32_t r2 = ZIZ_CompareTwo(rb, ra, &s2, &p2);
        std::ostringstream line;
        line << (dir_ / a).string() << '\t' << (dir_ / b).string() << '\t' << r1 << '\t' << s1
             << '\t' << p1 << '\t' << r2 << '\t' << s2 << '\t' << p2 << '\t'
             << ZIZ_VerifyOne2One(ra, rb, level);
        return line.str();
    }

    fs::path dir_;
    std::map<std::string, tmpl::FingerTemplate> records_;
};

TEST_F(MatchCommand, OnePairPrintsBothDirectionsAndTheVerdict) {
    // Both files come from finger 7, one undistorted and one distorted, so this is a genuine pair
    // that still isn't identical.
    const std::string a = write_template("a.tpl", 7, 0);
    const std::string b = write_template("b.tpl", 7, 1);
    const unsigned char* ra = records_["a.tpl"].data();
    const unsigned char* rb = records_["b.tpl"].data();
    std::int32_t s1, p1, s2, p2;
    const std::int32_t r1 = ZIZ_CompareTwo(ra, rb, &s1, &p1);
    const std::int32_t r2 = ZIZ_CompareTwo(rb, ra, &s2, &p2);
    // The first case passes no option and so fixes the default level at 5. The other two cover
    // both spellings of the option and the levels 0 and 9, just inside the values 10 and -1 that
    // the bad-input test expects to be refused.
    for (const auto& [args, level] : {std::pair<std::string, int>{a + " " + b, 5},
                                      {"--level 9 " + a + " " + b, 9},
                                      {"--level=0 " + a + " " + b, 0}}) {
        SCOPED_TRACE(args);
        const Outcome run = tavolaf("match " + args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::int32_t verdict = ZIZ_VerifyOne2One(ra, rb, level);
        std::ostringstream expected;
        // A verdict of 0 is the one that prints as a match; any other value prints as no match.
        expected << "A with B: result " << r1 << ", score " << s1 << ", paired " << p1 << "\n"
                 << "B with A: result " << r2 << ", score " << s2 << ", paired " << p2 << "\n"
                 << "verdict at level " << level << ": " << verdict << " ("
                 << (verdict == 0 ? "match" : "no match") << ")\n";
        EXPECT_EQ(run.out, expected.str());
    }
}

TEST_F(MatchCommand, BadInputGivesOneLineAndANonZeroExit) {
    const std::string good = write_template("good.tpl", 1, 0);
    // 399 and 401 bytes lie one below and one above the required 400, so an off-by-one in the size
    // check shows up.
    const std::string short_file = write("short.tpl", std::string(399, '\0'));
    const std::string long_file = write("long.tpl", std::string(401, '\0'));
    const std::string empty = write("empty.tpl", "");
    const std::string missing = (dir_ / "missing.tpl").string();
    struct Case {
        std::string args;
        int exit_code;
        std::string words;
    };
    // Exit code 1 stands for a file that can't be used and 2 for a wrong command line. The words
    // are a part of the message, so the rest of its text may change freely.
    const Case cases[] = {
        {"match " + good + " " + missing, 1, "No such file or directory"},
        {"match " + short_file + " " + good, 1, "399 bytes, a template is 400"},
        {"match " + good + " " + long_file, 1, "more than 400 bytes"},
        {"match " + empty + " " + good, 1, "0 bytes"},
        {"match " + dir_.string() + " " + good, 1, "Is a directory"},
        {"match --level 10 " + good + " " + good, 2, "bad level '10'"},
        {"match --level -1 " + good + " " + good, 2, "bad level '-1'"},
        {"match --level 5x " + good + " " + good, 2, "bad level '5x'"},
        {"match --level= " + good + " " + good, 2, "bad level ''"},
        {"match " + good + " --level", 2, "--level needs a value"},
        {"match " + good, 2, "expected two template files, got 1"},
        {"match " + good + " " + good + " " + good, 2, "got 3"},
        {"match --fast " + good + " " + good, 2, "unknown option '--fast'"},
        {"match --pairs " + missing, 1, "No such file"},
        {"match --pairs - " + good, 2, "not both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = tavolaf(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        // Standard output must stay empty even when one of the two templates is good, so a script
        // never sees half a result.
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        // rfind with position 0 can match only at the start of the text, which makes this a prefix
        // test.
        EXPECT_EQ(run.err.rfind("tavolaf match: ", 0), 0u) << run.err;
    }
}

TEST_F(MatchCommand, BatchKeepsInputOrderAndGoesOnAfterBadPairs) {
    // Enough pairs that several threads finish out of order.
    std::vector<std::string> names;
    // Six fingers with three captures each give 18 names, stored finger by finger: index 5 is
    // f2c2.tpl.
    for (unsigned finger = 1; finger <= 6; ++finger)
        for (unsigned capture = 0; capture < 3; ++capture) {
            std::ostringstream name_text;
            name_text << "f" << finger << "c" << capture << ".tpl";
            const std::string name = name_text.str();
            write_template(name, finger, capture);
            names.push_back(name);
        }
    write("bad.tpl", std::string(12, 'x'));
    std::ostringstream list;
    std::vector<std::string> expected;
    std::vector<int> bad_lines;
    int line = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < names.size(); j += 5) {
            // Counted from 1 and raised before anything is added, so it equals the line's position
            // in the list, which the error messages must name.
            ++line;
            const std::string a = (dir_ / names[i]).string();
            const std::string b = (dir_ / names[j]).string();
            if (line % 17 == 0) {  // a pair with a bad template in the middle of the batch
                list << a << "\t" << (dir_ / "bad.tpl").string() << "\n";
                bad_lines.push_back(line);
            } else if (line % 13 == 0) {  // a malformed line
                list << a << "\n";
                bad_lines.push_back(line);
            } else {
                // Odd lines separate the paths with a tab and even ones with three spaces, so both
                // separators are covered.
                list << (line % 2 ? a + "\t" + b : a + "   " + b) << "\n";
                expected.push_back(expected_line(names[i], names[j], 3));
            }
        }
    // These lines must give neither a result nor an error. Coming last, they don't shift the
    // numbers of the pairs.
    list << "\n# a comment, then a blank line above\n";
    const std::string pairs = write("pairs.txt", list.str());

    // The same list is read once from a file and once from standard input. The second item is
    // wrapped in std::string because a braced list in a range-for needs elements of one type.
    for (const std::string& args :
         {"match --level 3 --pairs " + pairs, std::string("match --pairs - --level 3")}) {
        SCOPED_TRACE(args);
        const Outcome run = tavolaf(args, list.str());
        // One bad pair is enough for exit code 1, although the good pairs are still printed in
        // full and in order.
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(lines(run.out), expected);
        const std::vector<std::string> errors = lines(run.err);
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(errors.size(), bad_lines.size()) << run.err;
        for (std::size_t k = 0; k < errors.size(); ++k)
            EXPECT_EQ(
                errors[k].rfind("tavolaf match: line " + std::to_string(bad_lines[k]) + ": ", 0),
                0u)
                << errors[k];
    }
}

TEST_F(MatchCommand, EmptyBatchAndHelp) {
    // A batch without pairs is a success with no output, not a usage error.
    const Outcome empty = tavolaf("match --pairs -", "");
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
    for (const char* args : {"match --help", "help match"}) {
        const Outcome help = tavolaf(args);
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_NE(help.out.find("usage: tavolaf match"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--pairs FILE"), std::string::npos);
    }
    const Outcome list = tavolaf("help");
    EXPECT_NE(list.out.find("match"), std::string::npos);
}

}  // namespace
