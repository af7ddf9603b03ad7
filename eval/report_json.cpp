#include "eval/report_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace eval {
namespace {

using Object = JsonValue::Object;
using Array = JsonValue::Array;

JsonValue rate_json(const RatePoint& p) {
    return Object{{"threshold", p.threshold},
                  {"fmr", p.fmr},
                  {"fnmr", p.fnmr},
                  {"false_matches", p.false_matches},
                  {"false_non_matches", p.false_non_matches}};
}

JsonValue counts_json(const std::vector<std::size_t>& counts) {
    Array a;
    for (const std::size_t c : counts) a.emplace_back(c);
    return a;
}

JsonValue rule_json(const RuleFigures& f) {
    Object o{{"genuine", f.genuine}, {"impostor", f.impostor}};
    if (f.eer)
        o.emplace_back("eer", Object{{"eer", f.eer->eer},
                                     {"low", f.eer->low},
                                     {"high", f.eer->high},
                                     {"threshold", f.eer->threshold}});
    else
        o.emplace_back("eer", JsonValue());
    Array levels;
    for (int level = 0; level < kSecurityLevels; ++level) {
        JsonValue v = rate_json(f.levels[level]);
        levels.push_back(Object{{"level", level}, {"rates", v}});
    }
    o.emplace_back("levels", levels);
    Array at_fmr;
    for (std::size_t k = 0; k < kFmrOneIn.size(); ++k)
        at_fmr.push_back(Object{{"fmr_one_in", static_cast<long long>(kFmrOneIn[k])},
                                {"rates", f.at_fmr[k] ? rate_json(*f.at_fmr[k]) : JsonValue()}});
    o.emplace_back("fnmr_at_fmr", at_fmr);
    Array grades;
    for (const GradeScores& g : f.genuine_by_grade)
        grades.push_back(Object{{"grade", g.grade},
                                {"pairs", g.pairs},
                                {"min", g.min},
                                {"median", g.median},
                                {"mean", g.mean},
                                {"max", g.max},
                                {"rejected_at_level", g.rejected_at_level}});
    o.emplace_back("genuine_by_nfiq", grades);
    o.emplace_back("histogram", Object{{"bin_width", f.histogram.bin_width},
                                       {"genuine", counts_json(f.histogram.genuine)},
                                       {"impostor", counts_json(f.histogram.impostor)}});
    Array det;
    for (const RatePoint& p : f.det) det.push_back(Array{p.threshold, p.false_matches, p.false_non_matches});
    o.emplace_back("det", Object{{"columns", "threshold false_matches false_non_matches"}, {"points", det}});
    return o;
}

// --- Reading ---------------------------------------------------------------------------------
class Reader {
public:
    std::string error;

    const JsonValue* member(const JsonValue& v, const char* key, const std::string& where) {
        const JsonValue* m = v.find(key);
        if (m == nullptr && error.empty()) error = "report.json: " + where + key + " is missing";
        return m;
    }
    template <typename T>
    bool number(const JsonValue& v, const char* key, T& out, const std::string& where = "") {
        const JsonValue* m = member(v, key, where);
        if (m == nullptr) return false;
        const double* d = m->as_number();
        if (d == nullptr || (std::is_integral_v<T> && (*d != std::floor(*d) || *d < -2147483648.0)) ||
            (std::is_unsigned_v<T> && *d < 0)) {
            if (error.empty()) error = "report.json: " + where + key + " is not a number of its kind";
            return false;
        }
        out = static_cast<T>(*d);
        return true;
    }
    bool flag(const JsonValue& v, const char* key, bool& out) {
        const JsonValue* m = member(v, key, "");
        if (m == nullptr || m->as_bool() == nullptr) {
            if (error.empty()) error = std::string("report.json: ") + key + " is not true or false";
            return false;
        }
        out = *m->as_bool();
        return true;
    }
    bool rate(const JsonValue& v, RatePoint& p, const std::string& where) {
        return number(v, "threshold", p.threshold, where) && number(v, "fmr", p.fmr, where) &&
               number(v, "fnmr", p.fnmr, where) && number(v, "false_matches", p.false_matches, where) &&
               number(v, "false_non_matches", p.false_non_matches, where);
    }
    const Array* array(const JsonValue& v, const char* key, const std::string& where, std::size_t size = 0) {
        const JsonValue* m = member(v, key, where);
        if (m == nullptr) return nullptr;
        const Array* a = m->as_array();
        if (a == nullptr || (size != 0 && a->size() != size)) {
            if (error.empty()) error = "report.json: " + where + key + " is not an array of the right size";
            return nullptr;
        }
        return a;
    }
    bool counts(const JsonValue& v, const char* key, std::vector<std::size_t>& out, const std::string& where) {
        const Array* a = array(v, key, where);
        if (a == nullptr) return false;
        out.clear();
        for (const JsonValue& c : *a) {
            const double* d = c.as_number();
            if (d == nullptr || *d < 0 || *d != std::floor(*d)) {
                error = "report.json: " + where + key + " holds a value that is not a count";
                return false;
            }
            out.push_back(static_cast<std::size_t>(*d));
        }
        return true;
    }

    bool rule(const JsonValue& v, RuleFigures& f, const std::string& where) {
        if (!number(v, "genuine", f.genuine, where) || !number(v, "impostor", f.impostor, where)) return false;
        const JsonValue* eer = member(v, "eer", where);
        if (eer == nullptr) return false;
        if (!eer->is_null()) {
            EqualErrorRate e;
            if (!number(*eer, "eer", e.eer, where + "eer.") || !number(*eer, "low", e.low, where + "eer.") ||
                !number(*eer, "high", e.high, where + "eer.") ||
                !number(*eer, "threshold", e.threshold, where + "eer."))
                return false;
            f.eer = e;
        }
        const Array* levels = array(v, "levels", where, kSecurityLevels);
        if (levels == nullptr) return false;
        for (int level = 0; level < kSecurityLevels; ++level) {
            const JsonValue* r = member((*levels)[level], "rates", where + "levels[].");
            if (r == nullptr || !rate(*r, f.levels[level], where + "levels[].rates.")) return false;
        }
        const Array* at_fmr = array(v, "fnmr_at_fmr", where, kFmrOneIn.size());
        if (at_fmr == nullptr) return false;
        for (std::size_t k = 0; k < kFmrOneIn.size(); ++k) {
            const JsonValue* r = member((*at_fmr)[k], "rates", where + "fnmr_at_fmr[].");
            if (r == nullptr) return false;
            if (r->is_null()) continue;
            RatePoint p;
            if (!rate(*r, p, where + "fnmr_at_fmr[].rates.")) return false;
            f.at_fmr[k] = p;
        }
        const Array* grades = array(v, "genuine_by_nfiq", where);
        if (grades == nullptr) return false;
        for (const JsonValue& g : *grades) {
            GradeScores s;
            const std::string w = where + "genuine_by_nfiq[].";
            if (!number(g, "grade", s.grade, w) || !number(g, "pairs", s.pairs, w) || !number(g, "min", s.min, w) ||
                !number(g, "median", s.median, w) || !number(g, "mean", s.mean, w) || !number(g, "max", s.max, w) ||
                !number(g, "rejected_at_level", s.rejected_at_level, w))
                return false;
            f.genuine_by_grade.push_back(s);
        }
        const JsonValue* h = member(v, "histogram", where);
        if (h == nullptr || !number(*h, "bin_width", f.histogram.bin_width, where + "histogram.") ||
            !counts(*h, "genuine", f.histogram.genuine, where + "histogram.") ||
            !counts(*h, "impostor", f.histogram.impostor, where + "histogram."))
            return false;
        const JsonValue* det = member(v, "det", where);
        const Array* points = det ? array(*det, "points", where + "det.") : nullptr;
        if (points == nullptr) return false;
        for (const JsonValue& p : *points) {
            const Array* row = p.as_array();
            if (row == nullptr || row->size() != 3 || !(*row)[0].is_number() || !(*row)[1].is_number() ||
                !(*row)[2].is_number()) {
                error = "report.json: " + where + "det.points holds a row that is not three numbers";
                return false;
            }
            RatePoint rp;
            rp.threshold = static_cast<std::int32_t>(*(*row)[0].as_number());
            rp.false_matches = static_cast<std::size_t>(*(*row)[1].as_number());
            rp.false_non_matches = static_cast<std::size_t>(*(*row)[2].as_number());
            if (f.impostor) rp.fmr = static_cast<double>(rp.false_matches) / static_cast<double>(f.impostor);
            if (f.genuine) rp.fnmr = static_cast<double>(rp.false_non_matches) / static_cast<double>(f.genuine);
            f.det.push_back(rp);
        }
        return true;
    }
};

}  // namespace

std::string format_report_json(const EvaluationReport& r) {
    Object codes;
    for (const auto& [code, count] : r.extract_codes) codes.emplace_back(std::to_string(code), count);
    Array grades;
    for (const std::size_t g : r.nfiq_grades) grades.emplace_back(g);
    const Object root{
        {"format", kReportFormatVersion},
        {"input", r.input},
        {"native", r.native},
        {"all_impostors", r.all_impostors},
        {"images", r.images},
        {"fingers", r.fingers},
        {"genuine_pairs", r.genuine_pairs},
        {"impostor_pairs", r.impostor_pairs},
        {"extraction", Object{{"codes", codes},
                              {"not_extracted", r.not_extracted},
                              {"few_minutiae", r.few_minutiae},
                              {"min_minutiae", kMatcherMinMinutiae}}},
        {"nfiq", Object{{"grades", grades},
                        {"too_few_minutiae", r.nfiq_too_few_minutiae},
                        {"not_graded", r.nfiq_failed}}},
        {"both_ways", rule_json(r.both_ways)},
        {"one_way", rule_json(r.one_way)},
        {"seconds", r.seconds},
    };
    return format_json(root);
}

bool parse_report_json(std::string_view text, EvaluationReport& report, std::string& error) {
    JsonValue root;
    if (!parse_json(text, root, error)) {
        error = "report.json: " + error;
        return false;
    }
    if (!root.is_object()) {
        error = "report.json: not a JSON object";
        return false;
    }
    Reader in;
    EvaluationReport r;
    int format = 0;
    if (in.number(root, "format", format) && format != kReportFormatVersion) {
        error = "report.json: format " + std::to_string(format) + ", this tool reads " +
                std::to_string(kReportFormatVersion);
        return false;
    }
    const JsonValue* input = in.member(root, "input", "");
    if (input != nullptr && input->as_string() != nullptr) r.input = *input->as_string();
    in.flag(root, "native", r.native) && in.flag(root, "all_impostors", r.all_impostors) &&
        in.number(root, "images", r.images) && in.number(root, "fingers", r.fingers) &&
        in.number(root, "genuine_pairs", r.genuine_pairs) && in.number(root, "impostor_pairs", r.impostor_pairs) &&
        in.number(root, "seconds", r.seconds);
    if (const JsonValue* x = in.member(root, "extraction", "")) {
        if (in.number(*x, "not_extracted", r.not_extracted, "extraction.") &&
            in.number(*x, "few_minutiae", r.few_minutiae, "extraction.")) {
            const JsonValue* codes = in.member(*x, "codes", "extraction.");
            if (codes != nullptr && codes->as_object() != nullptr) {
                for (const auto& [key, value] : *codes->as_object()) {
                    int code = 0;
                    std::size_t count = 0;
                    const double* d = value.as_number();
                    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), code);
                    if (ec != std::errc() || end != key.data() + key.size() || d == nullptr || *d < 0) {
                        in.error = "report.json: extraction.codes." + key + " is not a code and a count";
                        break;
                    }
                    count = static_cast<std::size_t>(*d);
                    r.extract_codes[code] = count;
                }
            } else if (in.error.empty()) {
                in.error = "report.json: extraction.codes is not an object";
            }
        }
    }
    if (const JsonValue* q = in.member(root, "nfiq", "")) {
        std::vector<std::size_t> grades;
        if (in.counts(*q, "grades", grades, "nfiq.")) {
            if (grades.size() != kGrades && in.error.empty())
                in.error = "report.json: nfiq.grades must hold 5 counts";
            else
                std::copy(grades.begin(), grades.end(), r.nfiq_grades.begin());
        }
        in.number(*q, "too_few_minutiae", r.nfiq_too_few_minutiae, "nfiq.") &&
            in.number(*q, "not_graded", r.nfiq_failed, "nfiq.");
    }
    if (const JsonValue* b = in.member(root, "both_ways", "")) in.rule(*b, r.both_ways, "both_ways.");
    if (const JsonValue* o = in.member(root, "one_way", "")) in.rule(*o, r.one_way, "one_way.");
    if (!in.error.empty()) {
        error = in.error;
        return false;
    }
    report = std::move(r);
    return true;
}

}  // namespace eval
