/*
 * Turns an evaluation into two tab-separated tables, one of images and one of pair scores, and
 * reads them back. Pairs refer to images by index in memory but by path in the table, so
 * read_tables loads the images first and uses their paths to resolve the pairs. Both tables pass
 * through read_rows, which checks the header and the field count before any field is converted.
 * write_text_file is separate from the formats and puts finished text in place by renaming.
 */
#include "eval/score_tables.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace eval {
namespace {

namespace fs = std::filesystem;

// Keeps empty fields, also at the end of a line: n tabs always give n + 1 fields. The images table
// relies on this, since its last column, the read error, may be empty.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Accepts a field only if the whole of it is a number that fits Int. An empty field, "12x", " 12",
// "+12" and an overflowing value are all refused.
template <typename Int>
bool parse_int(const std::string& text, Int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Lines of a table after its header, which must be `header`. Empty on failure with error set.
bool read_rows(const fs::path& path, const char* header, std::vector<std::vector<std::string>>& rows,
               std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": cannot be opened";
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != header) {
        error = path.string() + ":1: not the expected header";
        return false;
    }
    // The header sets the field count that each row must match, which is what lets read_tables
    // index the fields without checking again.
    const std::size_t columns = split_tabs(header).size();
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        rows.push_back(split_tabs(line));
        if (rows.back().size() != columns) {
            error = path.string() + ":" + std::to_string(number) + ": " +
                    std::to_string(rows.back().size()) + " fields, expected " + std::to_string(columns);
            return false;
        }
    }
    // getline stops in the same way at the end of the file and on a failed read; only bad() tells
    // a truncated read from a complete one.
    if (in.bad()) {
        error = path.string() + ": read error";
        return false;
    }
    return true;
}

}  // namespace

std::string format_images_table(const EvaluationData& data) {
    std::ostringstream out;
    out << kImagesHeader << '\n';
    for (std::size_t i = 0; i < data.images.size(); ++i) {
        const ImageEntry& e = data.images[i];
        // Outcomes run parallel to images; at() throws if there are fewer of them.
        const ImageOutcome& o = data.outcomes.at(i);
        out << e.path.string() << '\t' << e.finger << '\t' << e.impression << '\t' << o.extract_code
            << '\t' << o.minutiae << '\t' << o.nfiq_code << '\t' << o.nfiq_grade << '\t'
            << o.read_error << '\n';
    }
    return out.str();
}

// Writes each pair with the paths of its images in place of their indexes, spelled as in the
// images table so that they can be looked up again. The combined score and the two grades are
// derived columns: read_tables recomputes and compares the score, and does not use the grades.
std::string format_scores_table(const EvaluationData& data) {
    std::ostringstream out;
    out << kScoresHeader << '\n';
    for (const PairScore& p : data.pairs) {
        out << pair_kind_name(p.kind) << '\t' << data.images.at(p.a).path.string() << '\t'
            << data.images.at(p.b).path.string() << '\t' << p.result_ab << '\t' << p.score_ab << '\t'
            << p.result_ba << '\t' << p.score_ba << '\t' << pair_score(p, ScoreRule::BothWays) << '\t'
            << data.outcomes.at(p.a).nfiq_grade << '\t' << data.outcomes.at(p.b).nfiq_grade << '\n';
    }
    return out.str();
}

bool read_tables(const fs::path& images_tsv, const fs::path& scores_tsv, EvaluationData& data,
                 std::string& error) {
    // Cleared at once and filled only at the end, so a failure at any point leaves the caller with
    // empty data, not with half a table.
    data = {};
    EvaluationData read;
    std::vector<std::vector<std::string>> rows;
    if (!read_rows(images_tsv, kImagesHeader, rows, error)) return false;
    // Maps a path, as written in the table, to its position in read.images.
    std::map<std::string, std::size_t> index;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& f = rows[r];
        ImageEntry e;
        ImageOutcome o;
        e.path = f[0];
        e.finger = f[1];
        o.read_error = f[7];
        if (!parse_int(f[2], e.impression) || !parse_int(f[3], o.extract_code) ||
            !parse_int(f[4], o.minutiae) || !parse_int(f[5], o.nfiq_code) ||
            !parse_int(f[6], o.nfiq_grade)) {
            error = images_tsv.string() + ":" + std::to_string(r + 2) + ": a number field is not a number";
            return false;
        }
        // The size before the push_back below is the index this image will get. A repeated path is
        // refused because pairs naming it would be ambiguous.
        if (!index.emplace(f[0], read.images.size()).second) {
            error = images_tsv.string() + ":" + std::to_string(r + 2) + ": " + f[0] + " is listed twice";
            return false;
        }
        read.images.push_back(std::move(e));
        read.outcomes.push_back(std::move(o));
    }
    // read_rows appends to its output, so without this the image rows would be parsed again as
    // scores.
    rows.clear();
    if (!read_rows(scores_tsv, kScoresHeader, rows, error)) return false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& f = rows[r];
        const std::string where = scores_tsv.string() + ":" + std::to_string(r + 2) + ": ";
        PairScore p;
        if (f[0] == "genuine")
            p.kind = PairKind::Genuine;
        else if (f[0] == "impostor")
            p.kind = PairKind::Impostor;
        else {
            error = where + "kind '" + f[0] + "' is neither genuine nor impostor";
            return false;
        }
        const auto a = index.find(f[1]);
        const auto b = index.find(f[2]);
        if (a == index.end() || b == index.end()) {
            error = where + "an image that " + images_tsv.string() + " does not list";
            return false;
        }
        p.a = a->second;
        p.b = b->second;
        std::int32_t both = 0;
        if (!parse_int(f[3], p.result_ab) || !parse_int(f[4], p.score_ab) ||
            !parse_int(f[5], p.result_ba) || !parse_int(f[6], p.score_ba) || !parse_int(f[7], both)) {
            error = where + "a number field is not a number";
            return false;
        }
        // The stored score must equal the one computed from the two directions, which catches a
        // table edited by hand or written under a different scoring rule.
        if (both != pair_score(p, ScoreRule::BothWays)) {
            error = where + "score_both_ways disagrees with the two directions";
            return false;
        }
        read.pairs.push_back(p);
    }
    data = std::move(read);
    return true;
}

// Writes to a neighbouring ".part" file and renames it over the target once it is complete, so a
// failed write leaves an existing file as it was. Returns an empty string on success, otherwise
// the message.
std::string write_text_file(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".part";
    {
        // Binary mode keeps each line end as the single '\n' the text holds, on every platform.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so an error such as a full disk may show only here; the
        // stream is therefore tested after it.
        out.close();
        if (!out) {
            // The overload with an error code does not throw, so a failed clean-up cannot hide the
            // write error being reported.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return "cannot write " + path.string();
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot write " + path.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace eval
