/*
 * Checks that the report writer and parser are inverses, and that a refused text changes nothing.
 * A small report built by sample_report is formatted, parsed and compared, both as text and value
 * by value. The refusal test damages that same text in one place per case, so the cases depend on
 * the writer's exact spacing and key order.
 */
#include "eval/report_json.h"

#include <gtest/gtest.h>

#include <string>

namespace eval {
namespace {

EvaluationReport sample_report() {
    EvaluationData d;
    d.images = {{"a \"quoted\"\t1.png", "A", 1}, {"A_2.png", "A", 2}, {"B_1.png", "B", 1}};
    for (int i = 0; i < 3; ++i) {
        ImageOutcome o;
        o.extract_code = i == 2 ? 107 : 0;
        o.minutiae = 20 + i;
        o.nfiq_code = 0;
        o.nfiq_grade = i + 1;
        d.outcomes.push_back(o);
    }
    // One genuine and one impostor pair, so that both rates have pairs to count; the impostor pair
    // carries the code 104 and a zero score in one direction.
    d.pairs = {{0, 1, PairKind::Genuine, 0, 3000, 0, 2500}, {0, 2, PairKind::Impostor, 0, 700, 104, 0}};
    EvaluationReport r = build_report(d, "captures/\u00e9t\u00e9", true, false);
    // One third has no finite decimal form, so it reads back equal only if the writer emits enough
    // digits.
    r.seconds = 1.0 / 3.0;
    return r;
}

TEST(ReportJson, ReadsBackEveryFigure) {
    const EvaluationReport r = sample_report();
    const std::string text = format_report_json(r);
    EvaluationReport back;
    std::string error;
    ASSERT_TRUE(parse_report_json(text, back, error)) << error;
    // Formatting the parsed report again compares every written figure at once, without listing
    // the fields here.
    EXPECT_EQ(format_report_json(back), text);
    EXPECT_EQ(format_summary(back), format_summary(r));
    EXPECT_EQ(back.seconds, r.seconds);  // exactly
    ASSERT_EQ(back.both_ways.det.size(), r.both_ways.det.size());
    for (std::size_t i = 0; i < r.both_ways.det.size(); ++i) {
        EXPECT_EQ(back.both_ways.det[i].fmr, r.both_ways.det[i].fmr);
        EXPECT_EQ(back.both_ways.det[i].fnmr, r.both_ways.det[i].fnmr);
    }
}

TEST(ReportJson, MalformedReportsAreRefusedAndNothingChanges) {
    const std::string good = format_report_json(sample_report());
    // Swaps the first occurrence in a copy of the good text. If the writer's layout changes and
    // the fragment is not found, std::string::replace throws std::out_of_range, so a stale case
    // fails loudly.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        return t.replace(t.find(from), from.size(), to);
    };
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {good.substr(0, good.size() / 2), "JSON: "},
        {"[1, 2]", "not a JSON object"},
        {good + "x", "unexpected text"},
        {replace("\"format\": 1", "\"format\": 2"), "format 2"},
        {replace("\"images\": 3", "\"images\": -3"), "images is not a number"},
        {replace("\"images\": 3", "\"images\": \"3\""), "images is not a number"},
        {replace("\"fingers\": 2,", ""), "fingers is missing"},
        {replace("\"grades\": [1, 1, 1, 0, 0]", "\"grades\": [1, 1]"), "nfiq.grades must hold 5"},
        {replace("\"bin_width\"", "\"bin_widht\""), "both_ways.histogram.bin_width is missing"},
        {std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
        {"{\"a\": \"\\q\"}", "bad escape"},
        {"{\"a\": 1.}", "malformed number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EvaluationReport kept;
        // A marker value: it would be lost if the parser filled in the caller's report before it
        // had accepted the whole text.
        kept.input = "untouched";
        std::string error;
        EXPECT_FALSE(parse_report_json(c.text, kept, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(kept.input, "untouched");
    }
}

TEST(Json, StringsWithControlCharactersRoundTrip) {
    const std::string s = std::string("tab\tquote\"back\\slash\x01 nl\n") + "\u00e9";
    EvaluationReport r = sample_report();
    r.input = s;
    EvaluationReport back;
    std::string error;
    ASSERT_TRUE(parse_report_json(format_report_json(r), back, error)) << error;
    EXPECT_EQ(back.input, s);

    // A file name need not be UTF-8; its bad byte is replaced, and the report is still written.
    r.input = "captures/\xff.png";
    ASSERT_TRUE(parse_report_json(format_report_json(r), back, error)) << error;
    EXPECT_EQ(back.input, "captures/\xef\xbf\xbd.png");
}

}  // namespace
}  // namespace eval
