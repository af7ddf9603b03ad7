/*
 * Reads an image file in any supported format into grey pixels, with a resolution where a WSQ file
 * or finger image record supplies one. A .raw extension selects the headerless reader, which needs
 * the size from --size; other files are loaded whole and told apart by their leading bytes.
 * Failures are not thrown: they travel as text in the image's error field, so callers check ok()
 * before using the pixels.
 */
#include "image_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "output_file.h"
#include "interchange/finger_image_record.h"
#include "wsq/wsq.h"

namespace tavolaf {

std::optional<std::pair<int, int>> parse_image_size(const char* text) {
    int w = 0, h = 0;
    char x = 0, tail = 0;
    // Exactly three conversions must succeed. "600x600" gives 3, "600x600px" gives 4 because tail
    // picks up the p, and "64by64" stops at 2.
    if (text == nullptr || std::sscanf(text, "%d%c%d%c", &w, &x, &h, &tail) != 3 ||
        (x != 'x' && x != 'X'))
        return std::nullopt;
    if (w < 1 || h < 1 || w > images::kMaxImageSide || h > images::kMaxImageSide)
        return std::nullopt;
    return std::pair{w, h};
}

void add_image_size_option(CLI::App& app, std::optional<std::pair<int, int>>& raw_size,
                           const std::string& description) {
    // The callback keeps a reference to raw_size, so that variable must outlive the parsing of the
    // command line.
    CLI::Option* size = app.add_option_function<std::string>(
        "--size", [&raw_size](const std::string& text) { raw_size = parse_image_size(text.c_str()); },
        description);
    size->type_name("WxH");
    // Check and callback share parse_image_size, so the two cannot disagree about which texts are
    // valid.
    accept(size, "WxH with sides 1.." + std::to_string(images::kMaxImageSide),
           [](const std::string& text) { return parse_image_size(text.c_str()).has_value(); });
}

bool is_raw_image(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".raw";
}

// FF A0 is the marker that opens a WSQ stream. The size test comes first so that shorter input is
// never indexed.
bool looks_like_wsq(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xA0;
}

namespace {

images::GreyImage failed(std::string message) {
    images::GreyImage image;
    image.error = std::move(message);
    return image;
}

InputImage decode_wsq_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    InputImage result;
    wsq::DecodedImage decoded;
    std::string error;
    const int rc = wsq::decode(bytes.data(), bytes.size(), decoded, &error,
                               static_cast<std::size_t>(images::kMaxImagePixels));
    if (rc != wsq::kOk) {
        // The name of the result code stands in when the decoder leaves no message.
        result.grey = failed(quoted(path) + ": WSQ: " +
                             (error.empty() ? std::string(wsq::result_name(rc)) : error));
        return result;
    }
    result.grey.width = decoded.width;
    result.grey.height = decoded.height;
    result.grey.bytes = std::move(decoded.pixels);
    // A resolution that is zero or negative is stored as 0.
    result.ppi = decoded.ppi > 0 ? decoded.ppi : 0;
    return result;
}

// The first image of an ISO/IEC 19794-4 finger image record, uncompressed or WSQ.
InputImage decode_fir_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    InputImage result;
    interchange::FingerImageRecord record;
    const interchange::ReadResult r = interchange::read_finger_image_record(bytes, record);
    if (!r.ok()) {
        result.grey = failed(quoted(path) + ": finger image record: " + r.message);
        return result;
    }
    const interchange::FingerImageBlock& block = record.images.front();
    if (record.compression == interchange::kFirWsq) {
        // The block holds a complete WSQ stream, so this replaces the whole result, error
        // included. If it succeeds, the resolution found there is overwritten below by the
        // record's own.
        result = decode_wsq_file(path, block.data);
    } else if (record.compression == interchange::kFirUncompressed && record.depth == 8) {
        result.grey.width = block.width;
        result.grey.height = block.height;
        result.grey.bytes = block.data;
    } else {
        result.grey = failed(quoted(path) + ": finger image record: compression " +
                             std::to_string(record.compression) + " at depth " + std::to_string(record.depth) +
                             " is not read (uncompressed 8-bit and WSQ are)");
        return result;
    }
    // Pixels per centimetre become pixels per inch, rounded to the nearest: 197 * 254 + 50 =
    // 50088, and / 100 gives 500.
    if (result.grey.ok())
        result.ppi = record.scale_units == interchange::kPixelsPerCentimetre
                         ? (record.image_x_resolution * 254 + 50) / 100
                         : record.image_x_resolution;
    return result;
}

// The fourth byte must be zero, so text that merely begins with "FIR" does not match.
bool looks_like_fir(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'F' && bytes[1] == 'I' && bytes[2] == 'R' && bytes[3] == 0;
}

}  // namespace

InputImage read_input_image(const std::filesystem::path& path,
                            const std::optional<std::pair<int, int>>& raw_size) {
    InputImage result;
    // Tested before any content, since RAW pixels have no header and could start with the bytes of
    // another format's signature.
    if (is_raw_image(path)) {
        if (!raw_size) {
            result.grey = failed(path.string() + ": a RAW image needs --size WxH");
            return result;
        }
        result.grey = images::read_raw_grey_image(path, raw_size->first, raw_size->second);
        return result;
    }
    FileBytes file = read_whole_file(path);
    if (!file.error.empty()) {
        result.grey = failed(file.error);
        return result;
    }
    if (looks_like_wsq(file.bytes)) return decode_wsq_file(path, file.bytes);
    if (looks_like_fir(file.bytes)) return decode_fir_file(path, file.bytes);
    result.grey = images::decode_grey_image(file.bytes);
    if (!result.grey.ok()) {
        // Widens the decoder's message with the two formats handled here. It depends on the
        // decoder's wording and must run before the path is put in front.
        if (result.grey.error.starts_with("not a PNG"))
            result.grey.error = "not a PNG, TIFF, BMP, PGM (P2/P5), WSQ or finger image record file";
        result.grey.error = quoted(path) + ": " + result.grey.error;
    }
    return result;
}

// For callers that need only the pixels; the resolution is dropped.
images::GreyImage read_image_file(const std::filesystem::path& path,
                                  const std::optional<std::pair<int, int>>& raw_size) {
    return read_input_image(path, raw_size).grey;
}

}  // namespace tavolaf
