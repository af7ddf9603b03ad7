#include "session_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "image_input.h"
#include "image_output.h"
#include "images/finger_position.h"

namespace tavolaf {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A label without case, spaces, '-' and '_': "Right Index" -> "rightindex".
std::string folded(const std::string& label) {
    std::string out;
    for (const char c : lower(label))
        if (c != ' ' && c != '-' && c != '_') out += c;
    return out;
}

bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<images::ImageKind> kind_of_word(const std::string& word) {
    if (word == "flat" || word == "plain") return images::ImageKind::Flat;
    if (word == "roll" || word == "rolled") return images::ImageKind::Roll;
    return std::nullopt;
}

// Until the interchange library lands here: its finger_codes mapping, standard position 1..10
// to station slot.
int station_slot(int position) {
    if (position >= 1 && position <= 5) return 5 - position;
    if (position >= 6 && position <= 10) return position - 1;
    return -1;
}

const char* kind_text(images::ImageKind kind) { return kind == images::ImageKind::Flat ? "flat" : "roll"; }

}  // namespace

std::optional<SlotName> slot_of_file_name(const fs::path& file) {
    std::string stem = lower(file.stem().string());
    std::size_t cut = stem.rfind('_');
    if (cut == std::string::npos) return std::nullopt;
    // "02_plain_2": a further image of 02_plain.
    if (const std::string tail = stem.substr(cut + 1); all_digits(tail) && tail.size() <= 2 && tail[0] != '0') {
        stem.resize(cut);
        cut = stem.rfind('_');
        if (cut == std::string::npos) return std::nullopt;
    }
    const std::optional<images::ImageKind> kind = kind_of_word(stem.substr(cut + 1));
    if (!kind) return std::nullopt;
    const std::string slot_part = stem.substr(0, cut);
    if (slot_part.size() == 2 && all_digits(slot_part)) {
        const int slot = station_slot(std::stoi(slot_part));
        if (slot < 0) return std::nullopt;
        return SlotName{*kind, slot};
    }
    const std::string label = folded(slot_part);
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        if (!label.empty() && folded(images::kFingerLabels[static_cast<std::size_t>(slot)]) == label)
            return SlotName{*kind, slot};
    return std::nullopt;
}

std::string position_file_stem(int position, bool rolled) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d_%s", position, rolled ? "rolled" : "plain");
    return text;
}

namespace {

std::string add_print(SessionFiles& out, SessionPrint print) {
    for (const SessionPrint& p : out.prints)
        if (p.kind == print.kind && p.slot == print.slot)
            return "two images of " + std::string(images::kFingerLabels[static_cast<std::size_t>(print.slot)]) +
                   " " + kind_text(print.kind) + ": " + p.source + " and " + print.source;
    out.prints.push_back(std::move(print));
    return {};
}

std::string read_folder(const fs::path& dir, const std::optional<std::pair<int, int>>& raw_size,
                        SessionFiles& out) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && image_format_of(it->path())) files.push_back(it->path());
    }
    if (ec) return "cannot read the folder '" + dir.string() + "': " + ec.message();
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::optional<SlotName> name = slot_of_file_name(file);
        if (!name)
            return "'" + file.string() +
                   "' is not named by slot (like 02_plain.png or RightIndex_flat.png; see --help)";
        SessionPrint print{name->kind, name->slot, file.string(), read_image_file(file, raw_size)};
        if (!print.image.ok()) return print.image.error;
        if (std::string e = add_print(out, std::move(print)); !e.empty()) return e;
    }
    if (out.prints.empty()) return "no images in '" + dir.string() + "'";
    return {};
}

}  // namespace

std::string read_session(const fs::path& path, const std::optional<std::pair<int, int>>& raw_size,
                         SessionFiles& out) {
    out = {};
    std::error_code ec;
    if (fs::is_directory(path, ec)) return read_folder(path, raw_size, out);
    if (!fs::exists(path, ec)) return "no such folder or file: '" + path.string() + "'";
    return "'" + path.string() + "' is not an ANSI/NIST-ITL transaction";
}

}  // namespace tavolaf
