/*
 * Checks the evaluation figures against a hand-made set of five images and five pairs, small
 * enough to count every expected number by hand. That set goes through build_report for the counts
 * and level ties, through the table writer and reader for the round trip, and through
 * format_comparison for the side-by-side text. The bad-table cases are made by editing its written
 * tables, so a change to the set or to its order shifts the line numbers and totals expected
 * further down. Pair scoring and histogram binning are tested on values of their own.
 */
#include "eval/evaluation_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace eval {
namespace {

namespace fs = std::filesystem;

// Leaves read_error at its default; a caller that wants an unreadable image sets it afterwards.
ImageOutcome outcome(int extract_code, int minutiae, int nfiq_code, int grade) {
    ImageOutcome o;
    o.extract_code = extract_code;
    o.minutiae = minutiae;
    o.nfiq_code = nfiq_code;
    o.nfiq_grade = grade;
    return o;
}

// Finger A: images 0, 1, 2; finger B: 3, 4. Image 4 was not extracted (code 106), image 2 has
// few minutiae, image 1 could not be read.
EvaluationData small_set() {
    EvaluationData d;
    d.images = {{"A_1.png", "A", 1}, {"A_2.png", "A", 2}, {"A_3.png", "A", 3}, {"B_1.png", "B", 1},
                {"B_2.png", "B", 2}};
    // Extraction and grading are counted apart: the last image failed extraction with 106 yet
    // carries grade 3, and the third has NFIQ code 2 with grade 5, which counts both as a grade 5
    // and as too few minutiae.
    d.outcomes = {outcome(0, 30, 0, 1), outcome(kImageUnreadable, 0, kNotGraded, 0), outcome(107, 6, 2, 5),
                  outcome(0, 40, 0, 2), outcome(106, 0, 0, 3)};
    d.outcomes[1].read_error = "A_2.png: not an image";
    using K = PairKind;
    // Ties at the level 5 threshold (1721): both ways takes the smaller direction.
    d.pairs = {{0, 1, K::Genuine, kNotCompared, 0, kNotCompared, 0},
               {0, 2, K::Genuine, 0, 1722, 0, 1721},
               {1, 2, K::Genuine, kNotCompared, 0, kNotCompared, 0},
               {3, 4, K::Genuine, kNotCompared, 0, kNotCompared, 0},
               {0, 3, K::Impostor, 0, 1722, 0, 1800}};
    return d;
}

// A failed direction counts as score 0 under the rule that uses it. With 900 forward and code 104
// backward, both ways gives min(900, 0) = 0, while one way looks at the forward direction alone
// and keeps 900. With code 5 forward, both rules give 0.
TEST(PairScore, BothWaysTakesTheSmallerAndFailuresScoreZero) {
    struct Case {
        PairScore pair;
        std::int32_t both, one;
    };
    const Case cases[] = {
        {{0, 1, PairKind::Genuine, 0, 900, 0, 700}, 700, 900},
        {{0, 1, PairKind::Genuine, 0, 700, 0, 900}, 700, 700},
        {{0, 1, PairKind::Genuine, 0, 900, 104, 0}, 0, 900},
        {{0, 1, PairKind::Genuine, 5, 0, 0, 900}, 0, 0},
        {{0, 1, PairKind::Genuine, kNotCompared, 0, kNotCompared, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pair_score(c.pair, ScoreRule::BothWays), c.both);
        EXPECT_EQ(pair_score(c.pair, ScoreRule::OneWay), c.one);
    }
}

TEST(EvaluationReport, CountsFailuresGradesAndLevelTies) {
    // Pairs that could not be compared stay in the totals: three of the four genuine pairs have
    // kNotCompared and still count as genuine, with score 0.
    const EvaluationReport r = build_report(small_set(), "in", false, false);
    EXPECT_EQ(r.images, 5u);
    EXPECT_EQ(r.fingers, 2u);
    EXPECT_EQ(r.genuine_pairs, 4u);
    EXPECT_EQ(r.impostor_pairs, 1u);
    EXPECT_EQ(r.not_extracted, 2u);  // unreadable and code 106
    EXPECT_EQ(r.few_minutiae, 1u);
    EXPECT_EQ(r.extract_codes.at(107), 1u);
    EXPECT_EQ(r.extract_codes.at(kImageUnreadable), 1u);
    // Grades 1, 2, 3 and 5 come from images 0, 3, 4 and 2; image 1 has no grade and is the one
    // counted in nfiq_failed.
    EXPECT_EQ(r.nfiq_grades, (std::array<std::size_t, 5>{1, 1, 1, 0, 1}));
    EXPECT_EQ(r.nfiq_failed, 1u);
    EXPECT_EQ(r.nfiq_too_few_minutiae, 1u);

    // Level 5 accepts scores above 1721: the genuine pair 0-2 scores 1721 both ways (rejected)
    // but 1722 one way (accepted); the impostor passes both ways (1722).
    const RatePoint both = r.both_ways.levels[5];
    EXPECT_EQ(both.threshold, 1721);
    // Three pairs at score 0 and the tie at 1721 make four rejections; one way, the tied pair
    // scores 1722 and only the three remain.
    EXPECT_EQ(both.false_non_matches, 4u);
    EXPECT_EQ(both.false_matches, 1u);
    const RatePoint one = r.one_way.levels[5];
    EXPECT_EQ(one.false_non_matches, 3u);
    EXPECT_EQ(one.false_matches, 1u);
    EXPECT_EQ(r.one_way.levels[6].false_matches, 0u);  // 1722 <= 2050

    // Genuine pairs by the worse grade: 0-2 is grade 5; the others have an ungraded image.
    ASSERT_EQ(r.both_ways.genuine_by_grade.size(), 3u);
    EXPECT_EQ(r.both_ways.genuine_by_grade[0].grade, 3);  // 3-4: grades 2 and 3
    EXPECT_EQ(r.both_ways.genuine_by_grade[1].grade, 5);
    EXPECT_EQ(r.both_ways.genuine_by_grade[1].max, 1721);
    EXPECT_EQ(r.both_ways.genuine_by_grade[1].rejected_at_level, 1u);
    EXPECT_EQ(r.one_way.genuine_by_grade[1].rejected_at_level, 0u);
    EXPECT_EQ(r.both_ways.genuine_by_grade[2].grade, 0);
    // Pairs 0-1 and 1-2 both contain the ungraded image 1, so they share the grade 0 entry, which
    // comes last.
    EXPECT_EQ(r.both_ways.genuine_by_grade[2].pairs, 2u);
}

// The cases sit on both sides of a width change. A maximum of 39 fills 40 bins of width 1, while
// 40 would need 41 and moves to width 2; 1999 / 50 + 1 = 40 still fits, but 2000 needs 41 bins of
// 50 and moves to 100.
TEST(Histogram, BinWidthKeepsTheBinsFew) {
    struct Case {
        std::int32_t max_score, width;
    };
    const Case cases[] = {{0, 1}, {39, 1}, {40, 2}, {79, 2}, {80, 5}, {1999, 50}, {2000, 100}, {9999, 250}};
    for (const Case& c : cases) {
        EXPECT_EQ(histogram_bin_width(c.max_score), c.width) << c.max_score;
        EXPECT_LE(c.max_score / c.width + 1, kMaxBins);
    }
    // The highest score, 39, is the last value of the last bin, so a histogram one bin short would
    // lose both of its counts.
    const Histogram h = score_histogram(ErrorRates({{0, 39, 39, 20}, {1}}));
    EXPECT_EQ(h.bin_width, 1);
    ASSERT_EQ(h.genuine.size(), 40u);
    EXPECT_EQ(h.genuine[39], 2u);
    EXPECT_EQ(h.impostor[1], 1u);
}

// Gives each test a folder named after it, so that the tests of this fixture do not overwrite each
// other's tables, and removes it when the test ends.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tvf_eval_tables_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Compares the written text of the original and the reread tables, then the summaries made of
// both, so that the reader has to recover what the figures depend on.
TEST_F(Tables, RoundTripGivesTheSameFigures) {
    const EvaluationData d = small_set();
    ASSERT_EQ(write_text_file(dir_ / "images.tsv", format_images_table(d)), "");
    ASSERT_EQ(write_text_file(dir_ / "scores.tsv", format_scores_table(d)), "");
    EvaluationData back;
    std::string error;
    ASSERT_TRUE(read_tables(dir_ / "images.tsv", dir_ / "scores.tsv", back, error)) << error;
    EXPECT_EQ(format_images_table(back), format_images_table(d));
    EXPECT_EQ(format_scores_table(back), format_scores_table(d));
    EXPECT_EQ(format_summary(build_report(back, "in", false, false)),
              format_summary(build_report(d, "in", false, false)));
}

TEST_F(Tables, BadTablesAreRefusedWithFileAndLine) {
    const EvaluationData d = small_set();
    const std::string images = format_images_table(d);
    const std::string scores = format_scores_table(d);
    // Changes the first occurrence only and works on its own copy of the text. The searched text
    // has to be present: when find returns npos, std::string::replace throws std::out_of_range.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        std::string images, scores, error;
    };
    const Case cases[] = {
        {"image\tfinger\n", scores, "images.tsv:1: not the expected header"},
        {replace(images, "A_1.png\tA\t1\t0\t30", "A_1.png\tA\tone\t0\t30"), scores, "images.tsv:2: a number"},
        {images + "A_1.png\tA\t9\t0\t1\t0\t1\t\n", scores, "images.tsv:7: A_1.png is listed twice"},
        {images, replace(scores, "genuine", "genuin"), "scores.tsv:2: kind 'genuin'"},
        {images, replace(scores, "impostor\tA_1.png\tB_1.png", "impostor\tA_1.png\tZ.png"),
         "scores.tsv:6: an image that"},
        {images, replace(scores, "1722\t0\t1721\t1721", "1722\t0\t1721\t1722"),
         "scores.tsv:3: score_both_ways disagrees"},
        {images, scores + "genuine\tA_1.png\n", "scores.tsv:7: 2 fields, expected 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_EQ(write_text_file(dir_ / "images.tsv", c.images), "");
        ASSERT_EQ(write_text_file(dir_ / "scores.tsv", c.scores), "");
        // Starts out filled, so the final check shows that a refused read leaves no earlier images
        // or pairs behind.
        EvaluationData back = small_set();
        std::string error;
        EXPECT_FALSE(read_tables(dir_ / "images.tsv", dir_ / "scores.tsv", back, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(back.images.empty() && back.pairs.empty());
    }
}

TEST(Summary, ComparisonLinesUpRowsOfBothReports) {
    const EvaluationReport a = build_report(small_set(), "first", false, false);
    EvaluationData d = small_set();
    // The smaller direction rises from 1721 to min(1722, 5000) = 1722, just above the threshold,
    // so the rejections both ways fall from 4 of 4 to 3 of 4.
    d.pairs[1].score_ba = 5000;  // the genuine pair now passes level 5 both ways
    const EvaluationReport b = build_report(d, "second", false, false);
    const std::string text = format_comparison(a, "A.json", b, "B.json");
    EXPECT_NE(text.find("A.json"), std::string::npos);
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
    // Each rule's level rows appear once per rule, under their own heading.
    std::size_t count = 0;
    // Each search resumes one character after the last hit. The two reports share a row, so the
    // label is expected twice, once per score rule, and not four times.
    for (std::size_t at = text.find("level 5 (> 1721)"); at != std::string::npos;
         at = text.find("level 5 (> 1721)", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(text.find("100.00 % (4/4)"), std::string::npos);  // A, both ways, FNMR level 5
    EXPECT_NE(text.find("75.00 % (3/4)"), std::string::npos);   // B
}

}  // namespace
}  // namespace eval
