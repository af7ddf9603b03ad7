/*
 * Gathers an evaluation's images, outcomes and pair scores into one report and prints it as text.
 * build_report counts the outcomes and runs rule_figures once for each score rule; summary_rows
 * flattens the report into label and value rows, and format_summary and format_comparison lay
 * those rows out. A row with an empty value is a heading, a convention both formatters rely on.
 */
#include "eval/evaluation_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>

namespace eval {
namespace {

// Reduces each pair to one score under `rule` and derives the figures from those scores. The
// grouping by grade goes back to data.pairs, because the sorted lists inside ErrorRates no longer
// tell which pair a score came from.
RuleFigures rule_figures(const EvaluationData& data, ScoreRule rule) {
    RuleFigures f;
    const ErrorRates rates(score_lists(data.pairs, rule));
    f.genuine = rates.genuine_count();
    f.impostor = rates.impostor_count();
    f.eer = equal_error_rate(rates);
    for (int level = 0; level < kSecurityLevels; ++level)
        f.levels[level] = rates.at(kLevelThresholds[level]);
    for (std::size_t k = 0; k < kFmrOneIn.size(); ++k) f.at_fmr[k] = fnmr_at_fmr(rates, kFmrOneIn[k]);
    f.det = det_points(rates);
    f.histogram = score_histogram(rates);

    std::map<int, std::vector<std::int32_t>> by_grade;
    for (const PairScore& p : data.pairs)
        if (p.kind == PairKind::Genuine) by_grade[pair_grade(p, data.outcomes)].push_back(pair_score(p, rule));
    // Grade 0, a pair with an ungraded image, comes last. A grade without pairs is skipped, so
    // front(), back() and the mean below have at least one score to work on.
    for (int grade : {1, 2, 3, 4, 5, 0}) {
        auto it = by_grade.find(grade);
        if (it == by_grade.end()) continue;
        std::vector<std::int32_t>& s = it->second;
        std::sort(s.begin(), s.end());
        GradeScores g;
        g.grade = grade;
        g.pairs = s.size();
        g.min = s.front();
        g.max = s.back();
        // With scores 10 20 30 40 the index is 3 / 2 = 1 and the median 20.
        g.median = s[(s.size() - 1) / 2];  // the lower middle: a score that occurs
        g.mean = std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
        // Counts the scores at or below the threshold, ties included, as ErrorRates::at does, so
        // these shares follow the same rule as the level rows.
        g.rejected_at_level = static_cast<std::size_t>(
            std::upper_bound(s.begin(), s.end(), kLevelThresholds[kReportLevel]) - s.begin());
        f.genuine_by_grade.push_back(g);
    }
    return f;
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", 100.0 * share);
    return text;
}

// A share of 0.25 with 1 of 4 gives "25.00 % (1/4)". Without pairs of a kind, at() leaves the
// share at 0 and the text reads "0.00 % (0/0)".
std::string rate_text(double share, std::size_t count, std::size_t total) {
    return percent(share) + " (" + std::to_string(count) + "/" + std::to_string(total) + ")";
}

void add_rule_rows(std::vector<SummaryRow>& rows, const RuleFigures& f, const char* name) {
    rows.push_back({std::string("Scores ") + name, ""});
    if (f.eer) {
        char text[96];
        // The strings from percent() are temporaries that live until this call ends, so c_str()
        // stays valid. Their percent signs arrive as arguments, not as part of the format, and are
        // printed unchanged.
        std::snprintf(text, sizeof text, "%s [%s .. %s] at threshold %d", percent(f.eer->eer).c_str(),
                      percent(f.eer->low).c_str(), percent(f.eer->high).c_str(), f.eer->threshold);
        rows.push_back({"  EER", text});
    } else {
        rows.push_back({"  EER", "n/a (needs genuine and impostor pairs)"});
    }
    // Indexed by the same k as kFmrOneIn: a change to its order or length must be made here too.
    const char* fmr_labels[] = {"  FNMR at FMR <= 1 %", "  FNMR at FMR <= 0.1 %", "  FNMR at FMR = 0"};
    for (std::size_t k = 0; k < kFmrOneIn.size(); ++k) {
        const auto& p = f.at_fmr[k];
        rows.push_back({fmr_labels[k], p ? rate_text(p->fnmr, p->false_non_matches, f.genuine) +
                                               " at threshold " + std::to_string(p->threshold)
                                         : "n/a"});
    }
    for (int level = 0; level < kSecurityLevels; ++level) {
        const RatePoint& p = f.levels[level];
        char label[64];
        std::snprintf(label, sizeof label, "  level %d (> %d) FMR / FNMR", level, p.threshold);
        rows.push_back({label, rate_text(p.fmr, p.false_matches, f.impostor) + " / " +
                                   rate_text(p.fnmr, p.false_non_matches, f.genuine)});
    }
    for (const GradeScores& g : f.genuine_by_grade) {
        char label[64];
        char text[160];
        if (g.grade == 0)
            std::snprintf(label, sizeof label, "  genuine, an image ungraded");
        else
            std::snprintf(label, sizeof label, "  genuine, NFIQ %d", g.grade);
        // g.pairs is not 0 here, since rule_figures adds no empty grade.
        std::snprintf(text, sizeof text, "%zu pairs, min %d, median %d, mean %.0f, max %d, FNMR level %d %s",
                      g.pairs, g.min, g.median, g.mean, g.max, kReportLevel,
                      percent(static_cast<double>(g.rejected_at_level) / static_cast<double>(g.pairs)).c_str());
        rows.push_back({label, text});
    }
}

std::size_t label_width(const std::vector<SummaryRow>& rows) {
    std::size_t w = 0;
    for (const SummaryRow& r : rows) w = std::max(w, r.label.size());
    return w;
}

}  // namespace

// Picks the narrowest width from 1, 2, 5, 10, 20, 25, 50, 100, 200, 250 and so on that keeps the
// scores 0 to max_score within kMaxBins bins. If the limit were 50, a maximum of 120 would need
// 121 bins at width 1, 61 at 2 and 25 at 5, so 5 would be chosen.
std::int32_t histogram_bin_width(std::int32_t max_score) {
    auto fits = [&](std::int64_t width) { return std::int64_t{std::max(max_score, 0)} / width + 1 <= kMaxBins; };
    for (const std::int64_t width : {1, 2, 5})
        if (fits(width)) return static_cast<std::int32_t>(width);
    // Then 10, 20, 25, 50 times a power of ten.
    for (std::int64_t scale = 1;; scale *= 10)
        for (const std::int64_t step : {10, 20, 25, 50})
            if (fits(step * scale)) return static_cast<std::int32_t>(step * scale);
}

// The lists are sorted, so back() is the maximum. Both histograms get the same bins: with maximum
// 120 and width 5 there are 25, the last for 120 to 124. A negative score would go into bin 0, and
// without scores one empty bin remains.
Histogram score_histogram(const ErrorRates& rates) {
    std::int32_t max_score = 0;
    if (!rates.genuine().empty()) max_score = std::max(max_score, rates.genuine().back());
    if (!rates.impostor().empty()) max_score = std::max(max_score, rates.impostor().back());
    Histogram h;
    h.bin_width = histogram_bin_width(max_score);
    const std::size_t bins = static_cast<std::size_t>(max_score / h.bin_width) + 1;
    h.genuine.assign(bins, 0);
    h.impostor.assign(bins, 0);
    for (const std::int32_t s : rates.genuine()) ++h.genuine[static_cast<std::size_t>(std::max(s, 0) / h.bin_width)];
    for (const std::int32_t s : rates.impostor()) ++h.impostor[static_cast<std::size_t>(std::max(s, 0) / h.bin_width)];
    return h;
}

// Does not set `seconds`; summary_rows prints the wall time only when that is above 0.
EvaluationReport build_report(const EvaluationData& data, std::string input, bool all_impostors,
                              bool native) {
    EvaluationReport r;
    r.input = std::move(input);
    r.all_impostors = all_impostors;
    r.native = native;
    r.images = data.images.size();
    std::set<std::string> fingers;
    for (const ImageEntry& e : data.images) fingers.insert(e.finger);
    r.fingers = fingers.size();
    for (const PairScore& p : data.pairs) ++(p.kind == PairKind::Genuine ? r.genuine_pairs : r.impostor_pairs);
    for (const ImageOutcome& o : data.outcomes) {
        ++r.extract_codes[o.extract_code];
        // An image that was not extracted is left out of few_minutiae, so the two counts do not
        // overlap.
        if (!o.extracted())
            ++r.not_extracted;
        else if (o.minutiae < kMatcherMinMinutiae)
            ++r.few_minutiae;
        if (o.graded()) {
            // Grades start at 1, the array at 0. An image with nfiq_code 2 is counted under its
            // grade as well as in nfiq_too_few_minutiae.
            ++r.nfiq_grades[static_cast<std::size_t>(o.nfiq_grade - 1)];
            if (o.nfiq_code == 2) ++r.nfiq_too_few_minutiae;
        } else {
            ++r.nfiq_failed;
        }
    }
    r.both_ways = rule_figures(data, ScoreRule::BothWays);
    r.one_way = rule_figures(data, ScoreRule::OneWay);
    return r;
}

std::vector<SummaryRow> summary_rows(const EvaluationReport& r) {
    std::vector<SummaryRow> rows;
    rows.push_back({"Input", r.input});
    rows.push_back({"Images", std::to_string(r.images) + " of " + std::to_string(r.fingers) + " fingers" +
                                  (r.native ? ", at their own size" : ", on the 600 x 600 platen")});
    rows.push_back({"Genuine pairs", std::to_string(r.genuine_pairs)});
    rows.push_back({"Impostor pairs", std::to_string(r.impostor_pairs) +
                                          (r.all_impostors ? " (all cross-finger pairs)" : " (first impressions)")});
    std::string codes;
    for (const auto& [code, count] : r.extract_codes) {
        if (!codes.empty()) codes += ", ";
        codes += (code == kImageUnreadable ? std::string("unreadable") : "code " + std::to_string(code)) + ": " +
                 std::to_string(count);
    }
    rows.push_back({"Extraction", codes.empty() ? "no images" : codes});
    rows.push_back({"Failures to extract", std::to_string(r.not_extracted)});
    rows.push_back({"Templates under " + std::to_string(kMatcherMinMinutiae) + " minutiae",
                    std::to_string(r.few_minutiae)});
    std::string grades;
    for (int g = 0; g < kGrades; ++g)
        grades += (g ? "  " : "") + std::to_string(g + 1) + ": " + std::to_string(r.nfiq_grades[g]);
    grades += "  not graded: " + std::to_string(r.nfiq_failed);
    rows.push_back({"NFIQ grades", grades});
    rows.push_back({"NFIQ 5 for too few minutiae", std::to_string(r.nfiq_too_few_minutiae)});
    // The two headings must differ: the rows under them carry the same labels, and
    // format_comparison tells them apart by heading.
    add_rule_rows(rows, r.both_ways, "both ways (the smaller decides)");
    add_rule_rows(rows, r.one_way, "one way (A with B)");
    if (r.seconds > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", r.seconds);
        rows.push_back({"Wall time", text});
    }
    return rows;
}

std::string format_summary(const EvaluationReport& report) {
    const std::vector<SummaryRow> rows = summary_rows(report);
    const int w = static_cast<int>(label_width(rows));
    std::string out;
    char line[1024];
    for (const SummaryRow& r : rows) {
        if (r.value.empty())
            std::snprintf(line, sizeof line, "%s\n", r.label.c_str());
        else
            std::snprintf(line, sizeof line, "%-*s  %s\n", w, r.label.c_str(), r.value.c_str());
        out += line;
    }
    return out;
}

std::string format_comparison(const EvaluationReport& a, const std::string& name_a,
                              const EvaluationReport& b, const std::string& name_b) {
    // Rows are matched by their heading and label (the rules' sections repeat their labels):
    // A's rows in order, then those only B has.
    struct Keyed {
        std::string key;
        SummaryRow row;
    };
    // Each row is keyed by the latest heading above it, so "  EER" gets one key per section. Rows
    // before the first heading have an empty heading in their key, and the wall time, which
    // follows the last section, is keyed under that section in both reports.
    auto keyed = [](const std::vector<SummaryRow>& rows) {
        std::vector<Keyed> out;
        std::string heading;
        for (const SummaryRow& r : rows) {
            if (r.value.empty()) heading = r.label;
            out.push_back({heading + '\n' + r.label, r});
        }
        return out;
    };
    const std::vector<Keyed> ka = keyed(summary_rows(a));
    const std::vector<Keyed> kb = keyed(summary_rows(b));
    std::vector<Keyed> order = ka;
    std::map<std::string, std::string> va, vb;
    for (const Keyed& k : ka) va[k.key] = k.row.value;
    // A row only B has, such as an NFIQ grade without genuine pairs in A, is appended after all of
    // A's rows.
    for (const Keyed& k : kb) {
        if (!va.count(k.key)) order.push_back(k);
        vb[k.key] = k.row.value;
    }
    std::size_t lw = 0;
    // Only A's column needs a width, as nothing is aligned after B's. It covers name_a too,
    // because resize() in `add` cuts as well as pads, and too small a width would lose text.
    std::size_t w = name_a.size();
    for (const Keyed& k : order) lw = std::max(lw, k.row.label.size());
    for (const Keyed& k : ka) w = std::max(w, k.row.value.size());
    std::string out;
    auto add = [&](const std::string& label, const std::string& x, const std::string& y) {
        std::string line = label;
        line.resize(lw + 2, ' ');
        line += x;
        line.resize(lw + 2 + w + 3, ' ');
        line += y;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    };
    add("", name_a, name_b);
    for (const Keyed& k : order) {
        if (k.row.value.empty()) {
            out += k.row.label + "\n";
            continue;
        }
        // A row that one report lacks shows "-" in its column, for example the wall time when only
        // the other was timed.
        const auto x = va.find(k.key);
        const auto y = vb.find(k.key);
        add(k.row.label, x != va.end() ? x->second : "-", y != vb.end() ? y->second : "-");
    }
    return out;
}

}  // namespace eval
