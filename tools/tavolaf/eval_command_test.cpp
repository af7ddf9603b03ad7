// tavolaf eval end to end: synthetic fingers made in the test, and the real prints where they
// are present. The figures printed must be the ones the written tables give.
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

#include "eval/evaluation_report.h"
#include "eval/report_json.h"
#include "eval/score_tables.h"
#include "extract/extractor_session.h"
#include "images/grey_image_io.h"
#include "match/ziz.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/random.h"
#include "template/finger_template.h"

namespace {

namespace fs = std::filesystem;
using tavolaf::testing::CommandRun;
using tavolaf::testing::read_file;

// The directory comes from the build. Only the real-prints test uses it, and that test is skipped
// when the images are not there.
const fs::path kRealImages = fs::path(TVF_SHARED_DATA_DIR) / "data" / "FVC2002_DB1_B";

// The summary lines that depend on the run, not on the tables.
std::string without_run_lines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The + 1 keeps the newline, so the lines that stay join up to exactly the original text.
        const std::string line = text.substr(start, end - start + 1);
        // rfind with position 0 can only match at the start of the line, so this is a prefix test;
        // the same words further along do not remove a line.
        if (line.rfind("Wall time", 0) != 0 && line.rfind("Report folder", 0) != 0) out += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Everything a test makes goes under the fixture's dir_: the images in dir_/images, lists and
// reports beside them. The command is run through its arguments, and its exit code and both output
// streams are checked.
class EvalCommand : public tavolaf::testing::CommandTest {
protected:
    CommandRun run(const std::vector<std::string>& args) { return run_tavolaf("eval", args); }

    // fingers x impressions synthetic flat prints, named as the competitions name them.
    fs::path synthetic_set(int fingers, int impressions) {
        // synthetic_set(2, 2) gives 100_1.png, 100_2.png, 101_1.png and 101_2.png. The seeds are
        // fixed numbers, so the tests can rely on the same prints in every run.
        const fs::path folder = dir_ / "images";
        fs::create_directories(folder);
        std::vector<std::uint8_t> image(synth::kPlatenBytes);
        for (int f = 0; f < fingers; ++f) {
            const synth::MasterFinger master = synth::make_master_finger(7, f);
            for (int i = 0; i < impressions; ++i) {
                // The seed mixes the finger's and the impression's number, so each print gets its
                // own parameters, whatever order or number of prints is asked for.
                const synth::ImpressionParams params = synth::random_impression(
                    synth::mix_seed(7, static_cast<std::uint64_t>(f), static_cast<std::uint64_t>(i) + 1),
                    synth::SkinCondition::Normal, false);
                synth::render_impression(master, params, image.data());
                const fs::path path = folder / (std::to_string(100 + f) + "_" + std::to_string(i + 1) + ".png");
                // EXPECT and not ASSERT, because a fatal assertion returns without a value and
                // cannot be used in a function that returns a path.
                EXPECT_EQ(images::write_png_grey(path, image, synth::kPlatenSide, synth::kPlatenSide), "");
            }
        }
        return folder;
    }

    // Reads back what the command wrote, so that the tests can compute the figures again from the
    // tables alone. A failed read is recorded but still returns the data, which is why the tests
    // assert the sizes before they index into it.
    eval::EvaluationData read_report_tables(const fs::path& report) {
        eval::EvaluationData data;
        std::string error;
        EXPECT_TRUE(eval::read_tables(report / "images.tsv", report / "scores.tsv", data, error)) << error;
        return data;
    }

};

// Checks the chain from both ends. The summary must equal one rebuilt from the written tables, and
// the scores in those tables must equal those of a fresh extraction and comparison done here.
TEST_F(EvalCommand, SyntheticSetFiguresComeFromTheTables) {
    const fs::path images = synthetic_set(3, 3);
    const fs::path report = dir_ / "report";
    const CommandRun r = run({images.string(), "-o", report.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const eval::EvaluationData data = read_report_tables(report);
    ASSERT_EQ(data.images.size(), 9u);
    // Each image is evaluated at its own size unless --platen is given.
    const eval::EvaluationReport again = eval::build_report(data, images.string(), false, true);
    // Three impressions give the pairs 1-2, 1-3 and 2-3, and three fingers make that 9.
    EXPECT_EQ(again.genuine_pairs, 9u);
    // Only first impressions meet: 100_1 with 101_1, 100_1 with 102_1, and 101_1 with 102_1.
    EXPECT_EQ(again.impostor_pairs, 3u);
    EXPECT_EQ(again.not_extracted, 0u);
    // The tables hold neither the wall time nor the report folder, so those two lines must go
    // before the texts can be equal.
    EXPECT_EQ(without_run_lines(r.out), eval::format_summary(again));
    // Each pair's directions are two separate comparisons (the matcher is not symmetric).
    std::size_t asymmetric = 0;
    for (const eval::PairScore& p : data.pairs) {
        EXPECT_TRUE(p.result_ab == 0 || p.result_ab == 104) << p.result_ab;
        EXPECT_TRUE(p.result_ba == 0 || p.result_ba == 104) << p.result_ba;
        // Adds 1 for each pair whose two directions scored differently.
        asymmetric += p.score_ab != p.score_ba;
    }
    // A command that compared once and copied the score to the other direction would leave this
    // count at 0.
    EXPECT_GT(asymmetric, 0u);

    // The recorded scores are the matcher's, and the both-ways score decides every level as
    // ZIZ_VerifyOne2One does.
    std::vector<tmpl::FingerTemplate> records(data.images.size());
    // Each image gets a new session here, while the command reuses one per worker for images of
    // the same size. Equal scores below therefore also show that nothing carried over from one
    // image to the next.
    for (std::size_t i = 0; i < data.images.size(); ++i) {
        const images::GreyImage image = images::read_grey_image(data.images[i].path);
        ASSERT_TRUE(image.ok()) << image.error;
        extract::ExtractorSession session;
        ASSERT_EQ(session.Init(image.width, image.height, 500, tmpl::kStandardSize), 0);
        std::int32_t length = 0;
        ASSERT_EQ(session.Extract(image.bytes, records[i], length, 0), 0);
    }
    for (const eval::PairScore& p : data.pairs) {
        const unsigned char* a = records[p.a].data();
        const unsigned char* b = records[p.b].data();
        std::int32_t score = 0;
        // The fourth argument may be null when the caller does not want that output.
        ASSERT_EQ(ZIZ_CompareTwo(a, b, &score, nullptr), p.result_ab);
        EXPECT_EQ(score, p.score_ab);
        ASSERT_EQ(ZIZ_CompareTwo(b, a, &score, nullptr), p.result_ba);
        EXPECT_EQ(score, p.score_ba);
        // The comparison with the threshold is strict: a smaller score equal to the threshold is
        // no match. Checking every level ties the report's threshold table to the decisions the
        // matcher really takes.
        for (int level = ZIZ_MIN_LEVEL; level <= ZIZ_MAX_LEVEL; ++level)
            EXPECT_EQ(ZIZ_VerifyOne2One(a, b, level) == ZIZ_OK,
                      eval::pair_score(p, eval::ScoreRule::BothWays) > eval::kLevelThresholds[level])
                << data.images[p.a].path << " " << data.images[p.b].path << " level " << level;
    }

    // The comparison of a report with itself lines up every row.
    const CommandRun same = run({"--compare", (report / "report.json").string(), (report / "report.json").string()});
    ASSERT_EQ(same.exit_code, 0) << same.err;
    EXPECT_NE(same.out.find("EER"), std::string::npos);
    EXPECT_EQ(same.out.find(" - "), std::string::npos);  // no row missing on either side
}

// One bad file must cost only its own pairs: the run ends with 1, not 2, names the file, and still
// writes complete tables.
TEST_F(EvalCommand, UnreadableImageIsReportedAndTheRestEvaluated) {
    const fs::path images = synthetic_set(2, 2);
    // Opening for output empties the PNG made above. The temporary stream is closed at the end of
    // the statement, so the text is on disk before the command runs.
    std::ofstream(images / "101_1.png") << "not a png";
    const fs::path report = dir_ / "report";
    const CommandRun r = run({images.string(), "-o", report.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("101_1.png"), std::string::npos) << r.err;
    const eval::EvaluationData data = read_report_tables(report);
    // The unreadable image keeps its row, so the indexes in the pairs still fit.
    ASSERT_EQ(data.images.size(), 4u);
    ASSERT_EQ(data.pairs.size(), 3u);  // 100: 1-2, 101: 1-2, impostor 100_1 - 101_1
    const eval::EvaluationReport again = eval::build_report(data, images.string(), false, true);
    // at() throws when the code was not counted at all, which fails the test just as a wrong count
    // would.
    EXPECT_EQ(again.extract_codes.at(eval::kImageUnreadable), 1u);
    // Index 2 is 101_1.png: the order is 100_1, 100_2, 101_1, 101_2.
    EXPECT_FALSE(data.outcomes[2].read_error.empty());
    // Only the pair 100_1 - 100_2 does without image 2. The other two must be listed as not
    // compared rather than left out.
    for (const eval::PairScore& p : data.pairs)
        if (p.a == 2 || p.b == 2) {
            EXPECT_EQ(p.result_ab, eval::kNotCompared);
        }
    EXPECT_EQ(without_run_lines(r.out), eval::format_summary(again));
}

// Covers the list reader, with paths relative to the list and words as finger ids, together with a
// set whose images differ in size.
TEST_F(EvalCommand, ListFileWithImagesOfTheirOwnSizes) {
    const fs::path images = synthetic_set(2, 2);
    // One impression cut down to 450 x 500: the extractor is set up again for its size.
    const images::GreyImage full = images::read_grey_image(images / "100_2.png");
    ASSERT_TRUE(full.ok());
    std::vector<std::uint8_t> cut;
    // Takes rows 50 to 549 and columns 75 to 524 of the 600 x 600 print, which is 500 rows of 450
    // pixels from its middle. y * 600 is the start of a row.
    for (int y = 50; y < 550; ++y)
        cut.insert(cut.end(), full.bytes.begin() + y * 600 + 75, full.bytes.begin() + y * 600 + 525);
    ASSERT_EQ(images::write_pgm(images / "cut.pgm", cut, 450, 500), "");
    // The finger id alone makes a genuine pair: 100_1.png and cut.pgm belong together because both
    // say thumb. 100_2.png is not listed, so it takes no part although it lies in the same folder.
    std::ofstream(dir_ / "list.txt") << "images/100_1.png thumb\nimages/cut.pgm thumb\n"
                                     << "images/101_1.png index\nimages/101_2.png index\n";
    const fs::path report = dir_ / "report";
    // --native asks for what is already the default, so this run also shows that the flag is still
    // accepted.
    const CommandRun r = run({(dir_ / "list.txt").string(), "--native", "-o", report.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("at their own size"), std::string::npos);
    const eval::EvaluationData data = read_report_tables(report);
    ASSERT_EQ(data.images.size(), 4u);
    EXPECT_EQ(data.images[1].path.filename(), "cut.pgm");
    EXPECT_EQ(data.images[1].finger, "thumb");
    const eval::EvaluationReport again = eval::build_report(data, (dir_ / "list.txt").string(), false, true);
    EXPECT_EQ(again.not_extracted, 0u);
    // Thumb and index have two impressions each, which gives one genuine pair per finger and one
    // impostor pair between their first impressions.
    EXPECT_EQ(again.genuine_pairs, 2u);
    EXPECT_EQ(again.impostor_pairs, 1u);
    // The cut impression still matches its finger at the default level.
    EXPECT_GT(eval::pair_score(data.pairs[0], eval::ScoreRule::BothWays), eval::kLevelThresholds[5]);
}

// Runs the same set both ways and checks that the choice shows in the summary and in report.json,
// and that it leaves the scores of full-size prints alone.
TEST_F(EvalCommand, PlatenIsChosenAndSaid) {
    // A print smaller than the platen: on it, the white around the print is part of the image.
    const fs::path images = synthetic_set(2, 2);
    const images::GreyImage full = images::read_grey_image(images / "100_2.png");
    ASSERT_TRUE(full.ok());
    std::vector<std::uint8_t> cut;
    // Keeps the middle 400 x 400 pixels, leaving out 100 on each side.
    for (int y = 100; y < 500; ++y)
        cut.insert(cut.end(), full.bytes.begin() + y * 600 + 100, full.bytes.begin() + y * 600 + 500);
    // The full print has to go, or the folder would hold impression 2 of finger 100 twice and the
    // set would have five images.
    fs::remove(images / "100_2.png");
    ASSERT_EQ(images::write_pgm(images / "100_2.pgm", cut, 400, 400), "");
    // Two folders, because the second run would otherwise write over the tables of the first.
    const fs::path own = dir_ / "own", platen = dir_ / "platen";
    const CommandRun by_default = run({images.string(), "-o", own.string()});
    const CommandRun on_platen = run({images.string(), "--platen", "-o", platen.string()});
    ASSERT_EQ(by_default.exit_code, 0) << by_default.err;
    ASSERT_EQ(on_platen.exit_code, 0) << on_platen.err;
    EXPECT_NE(by_default.out.find("4 of 2 fingers, at their own size"), std::string::npos) << by_default.out;
    EXPECT_NE(on_platen.out.find("4 of 2 fingers, on the 600 x 600 platen"), std::string::npos) << on_platen.out;
    EXPECT_NE(read_file(own / "report.json").find("\"native\": true"), std::string::npos);
    EXPECT_NE(read_file(platen / "report.json").find("\"native\": false"), std::string::npos);
    // The 600 x 600 prints are the same either way; the cut one is not.
    const eval::EvaluationData a = read_report_tables(own), b = read_report_tables(platen);
    // The loop compares by index, which needs both runs to list the same pairs in the same order.
    ASSERT_EQ(a.pairs.size(), b.pairs.size());
    for (std::size_t i = 0; i < a.pairs.size(); ++i) {
        const eval::PairScore& p = a.pairs[i];
        const bool has_cut = a.images[p.a].path.filename() == "100_2.pgm" ||
                             a.images[p.b].path.filename() == "100_2.pgm";
        // Pairs with the cut print are left out of the check, since the platen changes the image
        // they are extracted from.
        if (!has_cut) {
            EXPECT_EQ(p.score_ab, b.pairs[i].score_ab) << i;
            EXPECT_EQ(p.score_ba, b.pairs[i].score_ba) << i;
        }
    }
    // No report folder is named because none is needed: the options are refused before the
    // evaluation starts.
    const CommandRun both = run({images.string(), "--platen", "--native"});
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.err.find("--platen"), std::string::npos) << both.err;
}

// Each case must end with 2 and give a message containing the expected text, which also tells the
// refusals apart from one another.
TEST_F(EvalCommand, BadInputAndOptionsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The line has no finger id, which makes it a bad list. The same file serves below as a report
    // that is not JSON.
    std::ofstream(dir_ / "list.txt") << "a.png\n";
    fs::create_directories(dir_ / "empty");
    const Case cases[] = {
        {{(dir_ / "list.txt").string()}, "list.txt:1: expected an image path and a finger id"},
        {{(dir_ / "missing.txt").string()}, "cannot be opened"},
        {{(dir_ / "empty").string()}, "no images to evaluate"},
        {{"--size", "0x5", "x"}, "--size needs WxH"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{}, "expected one folder or list file"},
        {{"--compare", (dir_ / "list.txt").string(), (dir_ / "list.txt").string()}, "list.txt: report.json: JSON"},
        {{"--compare", (dir_ / "list.txt").string()}, "--compare needs two report.json files"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        // EXPECT lets the remaining cases run after one fails.
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// Checks the pair counts of the protocol on a real set, and sets loose limits on the error rates
// that a working extractor and matcher should meet.
TEST_F(EvalCommand, RealPrintsFollowTheCompetitionProtocol) {
    // One file stands for the whole set. Without it the test is skipped and does not fail.
    if (!fs::exists(kRealImages / "101_1.png")) GTEST_SKIP() << "real images not found in " << kRealImages;
    const fs::path report = dir_ / "report";
    const CommandRun r = run({kRealImages.string(), "-o", report.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The RAW copies of the same prints are left out without --size, and said so.
    EXPECT_NE(r.err.find("80 RAW files left out"), std::string::npos) << r.err;
    const eval::EvaluationData data = read_report_tables(report);
    const eval::EvaluationReport again = eval::build_report(data, kRealImages.string(), false, true);
    EXPECT_EQ(again.images, 80u);
    EXPECT_EQ(again.fingers, 10u);
    // Each of the 10 fingers has 8 impressions, so 8 x 7 / 2 = 28 pairs per finger and 280 in all.
    EXPECT_EQ(again.genuine_pairs, 280u);
    // The first impressions of 10 fingers give 10 x 9 / 2 = 45 pairs.
    EXPECT_EQ(again.impostor_pairs, 45u);
    EXPECT_EQ(without_run_lines(r.out), eval::format_summary(again));
    // The prints are good: the matcher separates most genuine pairs from impostors.
    ASSERT_TRUE(again.both_ways.eer.has_value());
    EXPECT_LT(again.both_ways.eer->eer, 0.10);
    // 15 percent of the 280 genuine pairs is 42, so fewer than that may be refused at level 5.
    EXPECT_LT(again.both_ways.levels[5].fnmr, 0.15);
    EXPECT_EQ(again.both_ways.levels[5].false_matches, 0u);

    // report.json holds the same figures; the page is there.
    eval::EvaluationReport from_json;
    std::string error;
    ASSERT_TRUE(eval::parse_report_json(read_file(report / "report.json"), from_json, error)) << error;
    // The file holds the time of the run, which the report rebuilt from the tables does not have.
    // Clearing it makes the two summaries comparable.
    from_json.seconds = 0;
    EXPECT_EQ(eval::format_summary(from_json), eval::format_summary(again));
    EXPECT_NE(read_file(report / "report.html").find("<pre>"), std::string::npos);
}

}  // namespace
