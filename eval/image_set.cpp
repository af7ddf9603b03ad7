/*
 * Turns a folder or a list file into images grouped by finger, without opening the images
 * themselves. A folder scan takes finger and impression from each file name and sorts by them; a
 * list gives the finger outright, and impressions are numbered in the order of its lines. Both end
 * in the same check for paths the tables cannot hold. Failures are returned in the error text of
 * the set with its images emptied, so a caller has to look at ok() before using the result.
 */
#include "eval/image_set.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace eval {
namespace {

namespace fs = std::filesystem;

// Keeps the dot, so "7_1.BMP" gives ".bmp". The unsigned char parameter matters: std::tolower is
// undefined for negative char values, which bytes outside ASCII can be.
std::string lower_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Returns a view into the caller's text, valid only as long as that text is. Dropping '\r' lets
// lists with Windows line ends read the same.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The tables keep one image a line with tab-separated fields: a path with a tab or a line break
// in it could not be read back.
bool refuse_unwritable_paths(ImageSet& set) {
    // Looks at the whole path, so a tab in a folder name is refused too.
    for (const ImageEntry& e : set.images) {
        if (e.path.string().find_first_of("\t\n\r") == std::string::npos) continue;
        // The message has to be built before the images are cleared, because e refers to one of
        // them.
        set.error = e.path.string() + ": a path with a tab or line break cannot be kept in the tables";
        set.images.clear();
        return false;
    }
    return true;
}

}  // namespace

bool is_image_extension(const fs::path& path) {
    static const std::set<std::string> kExtensions = {".png", ".bmp", ".pgm", ".tif", ".tiff", ".wsq", ".fir"};
    return kExtensions.count(lower_extension(path)) != 0;
}

bool is_raw_extension(const fs::path& path) { return lower_extension(path) == ".raw"; }

std::optional<ImageName> parse_image_name(std::string_view file_name) {
    const std::string_view base = file_name.substr(0, file_name.find('.'));
    const auto cut = base.rfind('_');
    // Refuses "101" (no '_'), "_3" (no finger) and "101_" (no number).
    if (cut == std::string_view::npos || cut == 0 || cut + 1 == base.size()) return std::nullopt;
    const std::string_view number = base.substr(cut + 1);
    long impression = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), impression);
    // from_chars stops at the first character that is not a digit, so "3a" parses as 3 and is
    // caught by the end check; it also accepts a minus sign, hence the test for negatives. A
    // number too large for long comes back as an error. Leading zeros vanish: "01" and "1" are the
    // same impression.
    if (ec != std::errc() || end != number.data() + number.size() || impression < 0)
        return std::nullopt;
    return ImageName{std::string(base.substr(0, cut)), impression};
}

ImageSet scan_image_folder(const fs::path& folder, bool raw_allowed) {
    ImageSet set;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        set.error = folder.string() + ": not a folder";
        return set;
    }
    std::vector<fs::path> files;
    // Uses the error_code forms, so a failure to open or step through the folder ends the loop and
    // is reported below instead of thrown.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) {
        set.error = folder.string() + ": " + ec.message();
        return set;
    }
    // Directory order is unspecified; sorting fixes the order of the notes and which of two
    // clashing files is named first.
    std::sort(files.begin(), files.end());

    std::size_t raw_skipped = 0;
    std::map<std::pair<std::string, long>, fs::path> seen;
    for (const fs::path& file : files) {
        const bool raw = is_raw_extension(file);
        if (raw && !raw_allowed) {
            ++raw_skipped;
            continue;
        }
        if (!raw && !is_image_extension(file)) {
            set.notes.push_back(file.filename().string() + ": not an image file, left out");
            continue;
        }
        const std::optional<ImageName> name = parse_image_name(file.filename().string());
        if (!name) {
            set.notes.push_back(file.filename().string() +
                                ": not named finger_impression, left out");
            continue;
        }
        // emplace keeps an existing entry, so on a clash at still points to the earlier file for
        // the message.
        const auto [at, fresh] = seen.emplace(std::pair{name->finger, name->impression}, file);
        if (!fresh) {
            set.error = file.string() + ": the same finger and impression as " +
                        at->second.string() + " (give a list file to choose)";
            set.images.clear();
            return set;
        }
        set.images.push_back({file, name->finger, name->impression});
    }
    if (raw_skipped != 0)
        set.notes.push_back(std::to_string(raw_skipped) +
                            " RAW files left out: they need --size WxH");
    // Fingers compare as text and impressions as numbers: finger "12" comes before "3", but
    // impression 2 before 10.
    std::stable_sort(set.images.begin(), set.images.end(),
                     [](const ImageEntry& a, const ImageEntry& b) {
                         return a.finger != b.finger ? a.finger < b.finger
                                                     : a.impression < b.impression;
                     });
    refuse_unwritable_paths(set);
    return set;
}

ImageSet read_image_list(const fs::path& list_file) {
    ImageSet set;
    std::ifstream in(list_file);
    if (!in) {
        set.error = list_file.string() + ": cannot be opened";
        return set;
    }
    // Empty for a bare file name, which leaves the listed paths relative to the working directory.
    const fs::path base = list_file.parent_path();
    std::map<std::string, std::size_t> finger_rank;
    std::map<std::string, long> impressions;
    std::map<fs::path, int> listed;
    std::vector<std::pair<std::size_t, ImageEntry>> ranked;
    auto fail = [&](int line_number, const std::string& why) {
        set.error = list_file.string() + ":" + std::to_string(line_number) + ": " + why;
        set.images.clear();
        return set;
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so that messages give the real line of the list.
        ++number;
        const std::string_view text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        // Splitting at the last blank allows blanks inside the path, but none in the finger id.
        const auto cut = text.find_last_of(" \t");
        if (cut == std::string_view::npos)
            return fail(number, "expected an image path and a finger id");
        const std::string finger(text.substr(cut + 1));
        const fs::path given(std::string(trim(text.substr(0, cut))));
        const fs::path path = given.is_absolute() ? given : base / given;
        // Makes "a.png" and "./a.png" the same key. It works on the text alone, so links are not
        // resolved and the image need not exist.
        const fs::path key = path.lexically_normal();
        if (const auto [at, fresh] = listed.emplace(key, number); !fresh)
            return fail(number, path.string() + " is already listed on line " +
                                    std::to_string(at->second));
        // The size is taken before the insertion, so new fingers get 0, 1, 2 and so on; a known
        // finger keeps its rank.
        const std::size_t rank = finger_rank.emplace(finger, finger_rank.size()).first->second;
        ranked.push_back({rank, ImageEntry{path, finger, impressions[finger]++}});
    }
    // getline ends the loop at the end of the file and on a failed read alike; bad() tells the
    // second apart, so a partly read list is not returned as complete.
    if (in.bad()) return fail(number, "read error");
    // Only the rank is compared, so the sort must be stable to keep a finger's impressions in
    // listed order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [rank, entry] : ranked) set.images.push_back(std::move(entry));
    refuse_unwritable_paths(set);
    return set;
}

}  // namespace eval
