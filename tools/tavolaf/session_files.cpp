/*
 * Turns a folder of images or one transaction into a list of decoded prints, at most one for each
 * slot and kind. read_session picks the reader by what the path is; a folder takes slot and kind
 * from file names, a transaction from each record's finger position and impression code. Both
 * decode the image and pass it through add_print, which refuses a second print for the same place.
 * Errors travel as text, an empty string meaning success, and the first one ends the reading. The
 * stems built here for written images follow the naming that slot_of_file_name reads back.
 */
#include "session_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "image_input.h"
#include "image_output.h"
#include "images/finger_position.h"
#include "interchange/interchange.h"
#include "output_file.h"
#include "wsq/wsq.h"

namespace tavolaf {

namespace {

namespace fs = std::filesystem;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can have for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A label without case, spaces, '-' and '_': "Right Index" -> "rightindex".
std::string folded(const std::string& label) {
    // Underscores inside a label have to go too: LEFT_THUMB_FLAT is cut at its last underscore,
    // and the remaining left_thumb becomes leftthumb, equal to the folded "Left Thumb".
    std::string out;
    for (const char c : lower(label))
        if (c != ' ' && c != '-' && c != '_') out += c;
    return out;
}

// The check for empty is needed because std::all_of is true for an empty range.
bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Expects lower case. Either word of a pair goes with either form of slot, so 02_flat is accepted
// as well as 02_plain.
std::optional<images::ImageKind> kind_of_word(const std::string& word) {
    if (word == "flat" || word == "plain") return images::ImageKind::Flat;
    if (word == "roll" || word == "rolled") return images::ImageKind::Roll;
    return std::nullopt;
}

const char* kind_text(images::ImageKind kind) { return kind == images::ImageKind::Flat ? "flat" : "roll"; }

}  // namespace

// Works from the right: first an optional number of a further image, then the kind word, and what
// is left is the slot, as a two-digit position or as a label.
std::optional<SlotName> slot_of_file_name(const fs::path& file) {
    std::string stem = lower(file.stem().string());
    std::size_t cut = stem.rfind('_');
    if (cut == std::string::npos) return std::nullopt;
    // "02_plain_2": a further image of 02_plain.
    if (const std::string tail = stem.substr(cut + 1); all_digits(tail) && tail.size() <= 2 && tail[0] != '0') {
        // For 02_plain_2 this leaves 02_plain and finds the underscore before plain. The number
        // has one or two digits and no leading zero; in 02_plain_0 the 0 stays, is then taken for
        // the kind and refused.
        stem.resize(cut);
        cut = stem.rfind('_');
        if (cut == std::string::npos) return std::nullopt;
    }
    const std::optional<images::ImageKind> kind = kind_of_word(stem.substr(cut + 1));
    if (!kind) return std::nullopt;
    const std::string slot_part = stem.substr(0, cut);
    // Exactly two digits, which also keeps std::stoi within range. A lone 2 falls through to the
    // labels and matches none.
    if (slot_part.size() == 2 && all_digits(slot_part)) {
        // Position 02 becomes slot 3, the right index. A negative slot means the position belongs
        // to no single finger, as with 00 or 11.
        const int slot = interchange::station_slot(std::stoi(slot_part));
        if (slot < 0) return std::nullopt;
        return SlotName{*kind, slot};
    }
    const std::string label = folded(slot_part);
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        if (!label.empty() && folded(images::kFingerLabels[static_cast<std::size_t>(slot)]) == label)
            return SlotName{*kind, slot};
    return std::nullopt;
}

// The two-digit padding matters, since slot_of_file_name does not take a one-digit position.
std::string position_file_stem(int position, bool rolled) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d_%s", position, rolled ? "rolled" : "plain");
    return text;
}

namespace {

// Impression codes outside these two pairs are neither plain nor rolled, so "not plain" must not
// be taken to mean rolled.
bool is_plain(int impression) { return impression == 0 || impression == 2; }   // live-scan, nonlive
bool is_rolled(int impression) { return impression == 1 || impression == 3; }

}  // namespace

std::string record_file_stem(const interchange::An2kImageInfo& info) {
    // A record without positions is named with 00, which slot_of_file_name refuses when the folder
    // is read back.
    const int position = info.positions.empty() ? 0 : info.positions[0];
    if (is_plain(info.impression) || is_rolled(info.impression))
        return position_file_stem(position, is_rolled(info.impression));
    // Position 2 with impression 8 gives 02_imp8. Such a name has no kind word, so a folder
    // holding it is refused by the sequence check.
    char text[32];
    std::snprintf(text, sizeof text, "%02d_imp%d", position, info.impression);
    return text;
}

// Failure is reported in the image's error field; callers must test ok() before using the pixels.
images::GreyImage decode_record_image(const interchange::An2kImageInfo& info) {
    images::GreyImage image;
    if (info.compression == "NONE") {
        // The copy below takes one byte as one pixel, which holds at 8 bits only.
        if (info.bits_per_pixel != 8) {
            image.error = "uncompressed images of " + std::to_string(info.bits_per_pixel) +
                          " bits per pixel are not read";
            return image;
        }
        // Widened before multiplying so that large sizes do not overflow int. A negative size
        // would turn into a huge number here, so the next line tests the signs as well: 388 x 374
        // needs exactly 145112 bytes, and neither more nor fewer will do.
        const std::size_t needed = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
        if (info.width <= 0 || info.height <= 0 || info.data.size() != needed) {
            image.error = "image data unlike its size " + std::to_string(info.width) + " x " + std::to_string(info.height);
            return image;
        }
        image.width = info.width;
        image.height = info.height;
        image.bytes.assign(info.data.begin(), info.data.end());
        return image;
    }
    if (info.compression == "WSQ20") {
        wsq::DecodedImage decoded;
        std::string error;
        // The pixel limit goes to the decoder so that a record claiming a huge picture is held to
        // the same bound the image library sets.
        const int rc = wsq::decode(info.data.data(), info.data.size(), decoded, &error,
                                   static_cast<std::size_t>(images::kMaxImagePixels));
        // The decoder's own text is preferred; the name of the result code stands in when it gave
        // none.
        if (rc != wsq::kOk) {
            image.error = "WSQ: " + (error.empty() ? std::string(wsq::result_name(rc)) : error);
            return image;
        }
        image.width = decoded.width;
        image.height = decoded.height;
        image.bytes = std::move(decoded.pixels);
        return image;
    }
    image.error = "images compressed as " + info.compression + " are not read";
    return image;
}

namespace {

// Adds the print, or names both sources when its slot and kind are taken. The search runs before
// the move, since the message still needs the new print's source.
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
    // The increment that takes an error code is used because ++ would throw. Subfolders are not
    // entered. An entry whose type cannot be read sets only type_ec and is passed over, while an
    // error of the listing itself ends the loop and is reported.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && image_format_of(it->path())) files.push_back(it->path());
    }
    if (ec) return "cannot read the folder '" + dir.string() + "': " + ec.message();
    // Directory order is unspecified; sorting makes the first error reported, and the order of
    // names in a clash, the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // An image with an unfit name ends the reading instead of being skipped: a print left out
        // unseen would later be told as missing.
        const std::optional<SlotName> name = slot_of_file_name(file);
        if (!name)
            return quoted(file) +
                   " is not named by slot (like 02_plain.png or RightIndex_flat.png; see --help)";
        SessionPrint print{name->kind, name->slot, file.string(), read_image_file(file, raw_size)};
        if (!print.image.ok()) return print.image.error;
        if (std::string e = add_print(out, std::move(print)); !e.empty()) return e;
    }
    if (out.prints.empty()) return "no images in " + quoted(dir);
    return {};
}

std::string read_transaction_file(const fs::path& path, SessionFiles& out) {
    const FileBytes file = read_whole_file(path);
    if (!file.error.empty()) return file.error;
    static constexpr char kStart[] = "1.001:";
    // The size is tested first so that the comparison does not run past a short file. Six
    // characters are compared, leaving out the literal's closing zero.
    if (file.bytes.size() < 6 || !std::equal(kStart, kStart + 6, file.bytes.begin()))
        return quoted(path) + " is not an ANSI/NIST-ITL transaction";
    interchange::An2kTransaction t;
    const interchange::An2kReadResult r = interchange::read_transaction(file.bytes, t);
    if (!r.ok()) return quoted(path) + ": " + r.message;
    for (const interchange::An2kImageInfo& info : interchange::image_records(t)) {
        // Records are counted from 1 in messages: the first image of a transaction made by an2k is
        // record 3.
        const std::string source = path.string() + " record " + std::to_string(info.record_index + 1);
        // Only the first position counts; a record without any gets -1 and is left out below.
        const int slot = info.positions.empty() ? -1 : interchange::station_slot(info.positions[0]);
        // Multi-finger and palm images, and unknown fingers, have no slot to be checked in.
        if (slot < 0 || (!is_plain(info.impression) && !is_rolled(info.impression))) {
            // A notice and not an error: a transaction may properly hold slaps or palms beside its
            // single fingers. The exit code does not change.
            std::fprintf(stderr, "tavolaf seqcheck: %s: not a single finger's plain or rolled image, left out\n",
                         source.c_str());
            continue;
        }
        // The check above let through plain and rolled only, so what is not rolled here is plain.
        SessionPrint print{is_rolled(info.impression) ? images::ImageKind::Roll : images::ImageKind::Flat, slot,
                           source, decode_record_image(info)};
        if (!print.image.ok()) return source + ": " + print.image.error;
        if (std::string e = add_print(out, std::move(print)); !e.empty()) return e;
    }
    // Also reached when the transaction has images but all of them were left out above.
    if (out.prints.empty()) return "no finger images in " + quoted(path);
    return {};
}

}  // namespace

std::string read_session(const fs::path& path, const std::optional<std::pair<int, int>>& raw_size,
                         SessionFiles& out) {
    // Clears what the caller passed in, so prints of an earlier session cannot clash with new
    // ones. After an error, out may hold the prints read up to then.
    out = {};
    std::error_code ec;
    // With an error code, is_directory gives false instead of throwing for a path that is not
    // there, and the next line then names it as missing.
    if (fs::is_directory(path, ec)) return read_folder(path, raw_size, out);
    if (!fs::exists(path, ec)) return "no such folder or file: " + quoted(path);
    return read_transaction_file(path, out);
}

}  // namespace tavolaf
