/*
 * Builds the virtual scanner's configuration from environment variables, checking each value
 * strictly. read_virtual_config takes the variables one after another and stops at the first bad
 * one, leaving a message that names it. Unset variables keep the defaults of VirtualConfig. The
 * numbers all pass through one range-checked parser, while the image folder is listed once and
 * handed on as sorted paths.
 */
#include "virtual_scanner/virtual_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace virtual_scanner {
namespace {

// Accepts only text that is a number from end to end: from_chars skips no blanks, and ptr must
// reach the end, so "7x" fails. value may be overwritten even when the result is false; "12abc"
// leaves 12 in it.
bool parse_int(std::string_view text, long long lo, long long hi, long long& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<std::map<int, int>> parse_device_list(std::string_view text, std::string& error) {
    std::map<int, int> devices;
    std::size_t start = 0;
    // Each pass takes the text up to the next comma, or the rest. Empty text and a trailing comma
    // both yield an empty item, which has no colon and is refused: "0:7," gives "0:7" and then "".
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const std::size_t colon = item.find(':');
        long long index = 0, kind = 0;
        if (colon == std::string_view::npos || !parse_int(item.substr(0, colon), 0, 9, index) ||
            !parse_int(item.substr(colon + 1), 0, 255, kind)) {
            error = "TVSENS_VIRTUAL_DEVICES: '" + std::string(item) +
                    "' is not index:kind with index 0..9 and kind 0..255";
            return std::nullopt;
        }
        // emplace leaves an existing entry alone and reports false, which reveals a repeated
        // index.
        if (!devices.emplace(static_cast<int>(index), static_cast<int>(kind)).second) {
            error = "TVSENS_VIRTUAL_DEVICES: index " + std::to_string(index) + " is listed twice";
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return devices;
}

std::optional<std::vector<std::string>> list_image_folder(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        error = "TVSENS_VIRTUAL_IMAGES: cannot read folder '" + dir + "': " + ec.message();
        return std::nullopt;
    }
    std::vector<std::string> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // A separate code, so an entry whose type cannot be read is skipped without ending the
        // listing.
        std::error_code type_error;
        if (!it->is_regular_file(type_error)) continue;
        const std::string ext = lower(it->path().extension().string());
        if (ext == ".png" || ext == ".bmp" || ext == ".raw") files.push_back(it->path().string());
    }
    // A failed increment also ends the loop, so ec must be looked at again; a partial list is
    // refused.
    if (ec) {
        error = "TVSENS_VIRTUAL_IMAGES: cannot read folder '" + dir + "': " + ec.message();
        return std::nullopt;
    }
    if (files.empty()) {
        error = "TVSENS_VIRTUAL_IMAGES: folder '" + dir + "' holds no PNG, BMP or RAW image";
        return std::nullopt;
    }
    // Directory order is unspecified. The comparison is by character code, so "B.png" comes before
    // "a.png".
    std::sort(files.begin(), files.end());
    return files;
}

// A variable that is set but empty is not the same as an unset one: for the device list and the
// numbers it is an error.
std::optional<VirtualConfig> read_virtual_config(std::string& error) {
    VirtualConfig config;
    if (const char* devices = std::getenv("TVSENS_VIRTUAL_DEVICES"); devices != nullptr) {
        auto parsed = parse_device_list(devices, error);
        if (!parsed) return std::nullopt;
        config.devices = std::move(*parsed);
    }
    long long value = 0;
    if (const char* seed = std::getenv("TVSENS_VIRTUAL_SEED"); seed != nullptr) {
        if (!parse_int(seed, 0, (1LL << 62), value)) {
            error = std::string("TVSENS_VIRTUAL_SEED: '") + seed + "' is not a non-negative number";
            return std::nullopt;
        }
        config.seed = static_cast<std::uint64_t>(value);
    }
    if (const char* finger = std::getenv("TVSENS_VIRTUAL_FINGER"); finger != nullptr) {
        if (!parse_int(finger, 0, 9, value)) {
            error = std::string("TVSENS_VIRTUAL_FINGER: '") + finger + "' is not a finger slot 0..9";
            return std::nullopt;
        }
        config.forced_finger = static_cast<int>(value);
    }
    if (const char* frame_ms = std::getenv("TVSENS_VIRTUAL_FRAME_MS"); frame_ms != nullptr) {
        if (!parse_int(frame_ms, 1, 1000, value)) {
            error = std::string("TVSENS_VIRTUAL_FRAME_MS: '") + frame_ms + "' is not 1..1000";
            return std::nullopt;
        }
        config.frame_ms = static_cast<int>(value);
    }
    if (const char* dir = std::getenv("TVSENS_VIRTUAL_IMAGES"); dir != nullptr) {
        auto files = list_image_folder(dir, error);
        if (!files) return std::nullopt;
        config.images = std::move(*files);
    }
    return config;
}

}  // namespace virtual_scanner
