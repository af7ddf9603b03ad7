/*
 * Converts an evaluation report to JSON text and back by way of the library's JSON tree. Writing
 * builds the whole tree and then put lays it out; reading parses the text into a tree, from which
 * a Reader checks and copies members into a fresh report. Reader methods return false or null on
 * failure and record the reason in error, where the first one stays. Reading can therefore go on
 * after a failure, and parse_report_json looks at error once at the end. Member names are spelled
 * out on both sides and must be changed together.
 */
#include "eval/report_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace eval {
namespace {

// Members keep the order they are written in.
using Json = nlohmann::ordered_json;

// Deeper nesting than any report has is refused before it is built.
constexpr int kMaxDepth = 64;

// A braced list whose elements are all a name and a value becomes an object; a list of plain
// numbers, as in the det rows below, becomes an array.
Json rate_json(const RatePoint& p) {
    return {{"threshold", p.threshold},
            {"fmr", p.fmr},
            {"fnmr", p.fnmr},
            {"false_matches", p.false_matches},
            {"false_non_matches", p.false_non_matches}};
}

// A figure that does not exist is written as null and not left out, because the reader demands the
// member: this holds for eer and for the rates under fnmr_at_fmr.
Json rule_json(const RuleFigures& f) {
    Json o = {{"genuine", f.genuine}, {"impostor", f.impostor}};
    o["eer"] = f.eer ? Json{{"eer", f.eer->eer}, {"low", f.eer->low}, {"high", f.eer->high},
                            {"threshold", f.eer->threshold}}
                     : Json();
    // This reference into o, like those below, is good only until the next member is added: an
    // ordered object keeps its members in a vector, which may move them as it grows. So each array
    // is filled before the next one is created.
    Json& levels = o["levels"] = Json::array();
    for (int level = 0; level < kSecurityLevels; ++level)
        levels.push_back({{"level", level}, {"rates", rate_json(f.levels[level])}});
    Json& at_fmr = o["fnmr_at_fmr"] = Json::array();
    for (std::size_t k = 0; k < kFmrOneIn.size(); ++k)
        at_fmr.push_back({{"fmr_one_in", kFmrOneIn[k]},
                          {"rates", f.at_fmr[k] ? rate_json(*f.at_fmr[k]) : Json()}});
    Json& grades = o["genuine_by_nfiq"] = Json::array();
    for (const GradeScores& g : f.genuine_by_grade)
        grades.push_back({{"grade", g.grade},
                          {"pairs", g.pairs},
                          {"min", g.min},
                          {"median", g.median},
                          {"mean", g.mean},
                          {"max", g.max},
                          {"rejected_at_level", g.rejected_at_level}});
    o["histogram"] = {{"bin_width", f.histogram.bin_width},
                      {"genuine", f.histogram.genuine},
                      {"impostor", f.histogram.impostor}};
    Json points = Json::array();
    // A point is stored as three unnamed numbers. Its two rates are left out, since the reader
    // works them out again from the counts.
    for (const RatePoint& p : f.det) points.push_back({p.threshold, p.false_matches, p.false_non_matches});
    o["det"] = {{"columns", "threshold false_matches false_non_matches"}, {"points", points}};
    return o;
}

// The report's layout: two spaces a level, and an array of numbers on one line, so that the
// long count and DET arrays stay readable. Scalars are the library's: strings escaped, and
// numbers in the shortest text that reads back to the same value. A path that is not UTF-8
// (a Linux file name may be any bytes) is written with U+FFFD in place of its bad bytes rather
// than failing the whole report.
std::string scalar(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// indent belongs to the line v begins on. That first line is not padded here, as the caller has
// written what stands before v. At indent 0, members get two spaces and the closing brace none.
void put(std::string& out, const Json& v, int indent) {
    const auto flat = [](const Json& a) {
        return std::all_of(a.begin(), a.end(), [](const Json& x) { return x.is_number(); });
    };
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    // An empty array stays on one line as []. An empty object reaches the last branch, where the
    // library writes it as {}.
    if (v.is_array() && (v.empty() || flat(v))) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + scalar(v[i]);
        out += ']';
    } else if (v.is_array()) {
        out += "[\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            out += pad;
            put(out, v[i], indent + 2);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<std::size_t>(indent), ' ') + ']';
    } else if (v.is_object() && !v.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (const auto& [key, value] : v.items()) {
            // The name is passed to scalar as a JSON string, which gives it its quotes and
            // escapes.
            out += pad + scalar(Json(key)) + ": ";
            put(out, value, indent + 2);
            out += ++i < v.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<std::size_t>(indent), ' ') + '}';
    } else {
        out += scalar(v);
    }
}

// --- Reading ---------------------------------------------------------------------------------

// The reason of a parse error in a few words.
std::string parse_failure(const nlohmann::json::parse_error& e) {
    const std::string what = e.what();
    struct Phrase {
        const char* library;
        const char* ours;
    };
    static constexpr Phrase kPhrases[] = {
        {"expected end of input", "unexpected text"},
        {"after backslash", "bad escape"},
        {"\\u", "bad \\u escape"},
        {"surrogate", "bad \\u escape"},
        {"invalid number", "malformed number"},
        {"control character", "control character in a string"},
        {"missing closing quote", "unterminated string"},
        {"unexpected end of input", "unexpected end"},
        {"invalid literal", "unknown word"},
    };
    for (const Phrase& p : kPhrases)
        if (what.find(p.library) != std::string::npos) return p.ours;
    // With no phrase found, the text after the first " - " is used, which drops the library's
    // exception number and position; the 3 steps over the separator itself. A message without one
    // is returned whole.
    const std::size_t dash = what.find(" - ");
    return dash == std::string::npos ? what : what.substr(dash + 3);
}

// Thrown from the parse callback to end the parse. Being a type of its own, it can be told apart
// from the library's parse errors.
struct TooDeep {
    std::size_t depth;
};

// Takes typed members out of a parsed tree. where is the path put before a member's name in
// messages, as in both_ways.eer.low. The pointers returned lead into the tree, so they last only
// as long as it does.
class Reader {
public:
    std::string error;

    // A value that is not an object is treated as having no members, so the message says that the
    // key is missing.
    const Json* member(const Json& v, const char* key, const std::string& where) {
        const auto it = v.is_object() ? v.find(key) : v.end();
        if (it == v.end()) {
            fail(where + key + " is missing");
            return nullptr;
        }
        return &*it;
    }
    // fits is asked before get because get converts silently: for an integer T it would turn 2.7
    // into 2. On failure out keeps its value.
    template <typename T>
    bool number(const Json& v, const char* key, T& out, const std::string& where = "") {
        const Json* m = member(v, key, where);
        if (m == nullptr) return false;
        if (!fits<T>(*m)) return fail(where + key + " is not a number of its kind");
        out = m->get<T>();
        return true;
    }
    bool flag(const Json& v, const char* key, bool& out) {
        const Json* m = member(v, key, "");
        // For a missing member this calls fail a second time, but the reason already recorded
        // stands.
        if (m == nullptr || !m->is_boolean()) return fail(std::string(key) + " is not true or false");
        out = m->get<bool>();
        return true;
    }
    bool rate(const Json& v, RatePoint& p, const std::string& where) {
        return number(v, "threshold", p.threshold, where) && number(v, "fmr", p.fmr, where) &&
               number(v, "fnmr", p.fnmr, where) && number(v, "false_matches", p.false_matches, where) &&
               number(v, "false_non_matches", p.false_non_matches, where);
    }
    // A size of 0 accepts any length. Give the length where a loop indexes the elements up to a
    // known bound, as rule does for levels and fnmr_at_fmr.
    const Json* array(const Json& v, const char* key, const std::string& where, std::size_t size = 0) {
        const Json* m = member(v, key, where);
        if (m == nullptr) return nullptr;
        if (!m->is_array() || (size != 0 && m->size() != size)) {
            fail(where + key + " is not an array of the right size");
            return nullptr;
        }
        return m;
    }
    bool counts(const Json& v, const char* key, std::vector<std::size_t>& out, const std::string& where) {
        const Json* a = array(v, key, where);
        if (a == nullptr) return false;
        out.clear();
        for (const Json& c : *a) {
            if (!fits<std::size_t>(c)) return fail(where + key + " holds a value that is not a count");
            out.push_back(c.get<std::size_t>());
        }
        return true;
    }

    // f must be freshly made: grades and points are appended to it, and a null leaves its field as
    // it was. The pair counts are read first because the det rates further down divide by them.
    bool rule(const Json& v, RuleFigures& f, const std::string& where) {
        if (!number(v, "genuine", f.genuine, where) || !number(v, "impostor", f.impostor, where)) return false;
        const Json* eer = member(v, "eer", where);
        if (eer == nullptr) return false;
        if (!eer->is_null()) {
            EqualErrorRate e;
            const std::string w = where + "eer.";
            if (!number(*eer, "eer", e.eer, w) || !number(*eer, "low", e.low, w) ||
                !number(*eer, "high", e.high, w) || !number(*eer, "threshold", e.threshold, w))
                return false;
            f.eer = e;
        }
        const Json* levels = array(v, "levels", where, kSecurityLevels);
        if (levels == nullptr) return false;
        // Entries are matched by position; the level number written beside each one is not read.
        for (int level = 0; level < kSecurityLevels; ++level) {
            const Json* r = member((*levels)[level], "rates", where + "levels[].");
            if (r == nullptr || !rate(*r, f.levels[level], where + "levels[].rates.")) return false;
        }
        const Json* at_fmr = array(v, "fnmr_at_fmr", where, kFmrOneIn.size());
        if (at_fmr == nullptr) return false;
        for (std::size_t k = 0; k < kFmrOneIn.size(); ++k) {
            const Json* r = member((*at_fmr)[k], "rates", where + "fnmr_at_fmr[].");
            if (r == nullptr) return false;
            if (r->is_null()) continue;
            RatePoint p;
            if (!rate(*r, p, where + "fnmr_at_fmr[].rates.")) return false;
            f.at_fmr[k] = p;
        }
        const Json* grades = array(v, "genuine_by_nfiq", where);
        if (grades == nullptr) return false;
        for (const Json& g : *grades) {
            GradeScores s;
            const std::string w = where + "genuine_by_nfiq[].";
            if (!number(g, "grade", s.grade, w) || !number(g, "pairs", s.pairs, w) || !number(g, "min", s.min, w) ||
                !number(g, "median", s.median, w) || !number(g, "mean", s.mean, w) || !number(g, "max", s.max, w) ||
                !number(g, "rejected_at_level", s.rejected_at_level, w))
                return false;
            f.genuine_by_grade.push_back(s);
        }
        const Json* h = member(v, "histogram", where);
        if (h == nullptr || !number(*h, "bin_width", f.histogram.bin_width, where + "histogram.") ||
            !counts(*h, "genuine", f.histogram.genuine, where + "histogram.") ||
            !counts(*h, "impostor", f.histogram.impostor, where + "histogram."))
            return false;
        const Json* det = member(v, "det", where);
        const Json* points = det ? array(*det, "points", where + "det.") : nullptr;
        if (points == nullptr) return false;
        for (const Json& p : *points) {
            // The length is tested before any element is touched, and each number must fit the
            // type it is then read as.
            if (!p.is_array() || p.size() != 3 || !fits<std::int32_t>(p[0]) || !fits<std::size_t>(p[1]) ||
                !fits<std::size_t>(p[2]))
                return fail(where + "det.points holds a row that is not three numbers");
            RatePoint rp;
            rp.threshold = p[0].get<std::int32_t>();
            rp.false_matches = p[1].get<std::size_t>();
            rp.false_non_matches = p[2].get<std::size_t>();
            // With 3 false matches among 1000 impostor pairs, fmr is 0.003. Without any pairs the
            // rate keeps its default, which avoids dividing by zero.
            if (f.impostor) rp.fmr = static_cast<double>(rp.false_matches) / static_cast<double>(f.impostor);
            if (f.genuine) rp.fnmr = static_cast<double>(rp.false_non_matches) / static_cast<double>(f.genuine);
            f.det.push_back(rp);
        }
        return true;
    }

    bool fail(const std::string& what) {
        if (error.empty()) error = "report.json: " + what;
        return false;
    }

    // Whether v holds a value of T: any number for a floating-point T, a whole number in T's
    // range for an integer (written as 3 or as 3.0).
    template <typename T>
    static bool fits(const Json& v) {
        if (!v.is_number()) return false;
        if constexpr (std::is_floating_point_v<T>) {
            return true;
        } else {
            // Unsigned comes first because is_number_integer is true for it as well, and a value
            // above the signed 64-bit range would not survive the conversion to n.
            if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<T>::max();
            if (v.is_number_integer()) {
                const std::int64_t n = v.get<std::int64_t>();
                return std::is_signed_v<T> ? n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max()
                                           : n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<T>::max();
            }
            // A number written with a point or an exponent arrives as a double: 3.0 equals its
            // floor and passes, 3.5 does not.
            const double d = v.get<double>();
            return d == std::floor(d) && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                   d <= static_cast<double>(std::numeric_limits<T>::max());
        }
    }
};

}  // namespace

// The tree must hold every member that parse_report_json asks for, as it refuses a report lacking
// one. min_minutiae is written but not read back.
std::string format_report_json(const EvaluationReport& r) {
    Json codes = Json::object();
    // Member names are strings, so code 107 is written as "107" and turned back into a number when
    // read.
    for (const auto& [code, count] : r.extract_codes) codes[std::to_string(code)] = count;
    const Json root = {
        {"format", kReportFormatVersion},
        {"input", r.input},
        {"native", r.native},
        {"all_impostors", r.all_impostors},
        {"images", r.images},
        {"fingers", r.fingers},
        {"genuine_pairs", r.genuine_pairs},
        {"impostor_pairs", r.impostor_pairs},
        {"extraction", {{"codes", codes},
                        {"not_extracted", r.not_extracted},
                        {"few_minutiae", r.few_minutiae},
                        {"min_minutiae", kMatcherMinMinutiae}}},
        {"nfiq", {{"grades", r.nfiq_grades},
                  {"too_few_minutiae", r.nfiq_too_few_minutiae},
                  {"not_graded", r.nfiq_failed}}},
        {"both_ways", rule_json(r.both_ways)},
        {"one_way", rule_json(r.one_way)},
        {"seconds", r.seconds},
    };
    std::string text;
    put(text, root, 0);
    return text + "\n";
}

// Fills a local report and moves it out only at the very end, so a failure leaves the caller's
// report as it was.
bool parse_report_json(std::string_view text, EvaluationReport& report, std::string& error) {
    Json root;
    try {
        // depth is 0 for the outermost container, so the 65th level is the first one refused.
        // Returning false here would only discard that value and let the parse go on, hence the
        // throw.
        root = Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw TooDeep{static_cast<std::size_t>(depth)};
            return true;
        });
    } catch (const nlohmann::json::parse_error& e) {
        error = "report.json: JSON: " + parse_failure(e) + " at byte " + std::to_string(e.byte);
        return false;
    } catch (const TooDeep& e) {
        error = "report.json: JSON: nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)";
        return false;
    }
    if (!root.is_object()) {
        error = "report.json: not a JSON object";
        return false;
    }
    Reader in;
    EvaluationReport r;
    int format = 0;
    // Another format is refused at once, so that the message names the version and not some member
    // its layout lacks. A missing format is recorded in the Reader and refused at the end.
    if (in.number(root, "format", format) && format != kReportFormatVersion) {
        error = "report.json: format " + std::to_string(format) + ", this tool reads " +
                std::to_string(kReportFormatVersion);
        return false;
    }
    const Json* input = in.member(root, "input", "");
    if (input != nullptr && !input->is_string()) in.fail("input is not a string");
    if (input != nullptr && input->is_string()) r.input = input->get<std::string>();
    // The chain stops at its first failure. Its result is dropped because the reason is already in
    // in.error.
    in.flag(root, "native", r.native) && in.flag(root, "all_impostors", r.all_impostors) &&
        in.number(root, "images", r.images) && in.number(root, "fingers", r.fingers) &&
        in.number(root, "genuine_pairs", r.genuine_pairs) && in.number(root, "impostor_pairs", r.impostor_pairs) &&
        in.number(root, "seconds", r.seconds);
    if (const Json* x = in.member(root, "extraction", "")) {
        if (in.number(*x, "not_extracted", r.not_extracted, "extraction.") &&
            in.number(*x, "few_minutiae", r.few_minutiae, "extraction.")) {
            const Json* codes = in.member(*x, "codes", "extraction.");
            if (codes != nullptr && !codes->is_object()) in.fail("extraction.codes is not an object");
            if (codes != nullptr && codes->is_object()) {
                for (const auto& [key, value] : codes->items()) {
                    int code = 0;
                    // from_chars can stop early, so its end is compared too: "107x" would
                    // otherwise pass as 107. ec catches a name with no number in it and one
                    // outside the range of int.
                    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), code);
                    if (ec != std::errc() || end != key.data() + key.size() || !Reader::fits<std::size_t>(value)) {
                        in.fail("extraction.codes." + key + " is not a code and a count");
                        break;
                    }
                    r.extract_codes[code] = value.get<std::size_t>();
                }
            }
        }
    }
    if (const Json* q = in.member(root, "nfiq", "")) {
        std::vector<std::size_t> grades;
        if (in.counts(*q, "grades", grades, "nfiq.")) {
            // The length is checked before the copy, which would otherwise write past the end of
            // nfiq_grades for a longer list.
            if (grades.size() != kGrades)
                in.fail("nfiq.grades must hold 5 counts");
            else
                std::copy(grades.begin(), grades.end(), r.nfiq_grades.begin());
        }
        in.number(*q, "too_few_minutiae", r.nfiq_too_few_minutiae, "nfiq.") &&
            in.number(*q, "not_graded", r.nfiq_failed, "nfiq.");
    }
    if (const Json* b = in.member(root, "both_ways", "")) in.rule(*b, r.both_ways, "both_ways.");
    if (const Json* o = in.member(root, "one_way", "")) in.rule(*o, r.one_way, "one_way.");
    if (!in.error.empty()) {
        error = in.error;
        return false;
    }
    report = std::move(r);
    return true;
}

}  // namespace eval
