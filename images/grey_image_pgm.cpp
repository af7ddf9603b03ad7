// PGM, read by our own code: binary (P5) and plain text (P2), maximum value 1..65535 (a binary
// file with a maximum above 255 holds two bytes a sample, most significant first). Samples are
// scaled to 0..255. Comments (# to the end of the line) may stand wherever whitespace may.
// Only the first image of a file is read.
#include <cctype>
#include <vector>

#include "images/grey_image_codecs.h"

namespace images::codec {
namespace {

constexpr std::uint32_t kMaxSampleValue = 65535;

class PgmReader {
  public:
    explicit PgmReader(std::span<const std::uint8_t> file) : f_(file) {}

    // Skips whitespace and comments; false at the end of the file.
    bool skip_space() {
        while (at_ < f_.size()) {
            if (f_[at_] == '#') {
                while (at_ < f_.size() && f_[at_] != '\n' && f_[at_] != '\r') ++at_;
            } else if (std::isspace(f_[at_])) {
                ++at_;
            } else {
                return true;
            }
        }
        return false;
    }

    // Reads a decimal number of at most limit; false when there is none or it is too large.
    bool number(std::uint32_t limit, std::uint32_t& value) {
        if (!skip_space() || !std::isdigit(f_[at_])) return false;
        std::uint64_t v = 0;
        while (at_ < f_.size() && std::isdigit(f_[at_])) {
            v = v * 10 + (f_[at_++] - '0');
            if (v > limit) return false;
        }
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    std::size_t position() const { return at_; }
    void advance(std::size_t n) { at_ += n; }
    bool at_space() const { return at_ < f_.size() && std::isspace(f_[at_]); }
    std::size_t remaining() const { return f_.size() - at_; }

  private:
    std::span<const std::uint8_t> f_;
    std::size_t at_ = 0;
};

GreyImage pgm_failure(const std::string& why) {
    return failure("PGM: " + why);
}

}  // namespace

GreyImage decode_pgm(std::span<const std::uint8_t> f) {
    const bool binary = f.size() >= 2 && f[1] == '5';
    PgmReader reader(f);
    reader.advance(2);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t max_value = 0;
    if (!reader.at_space()) return pgm_failure("no whitespace after the magic number");
    if (!reader.number(kMaxImageSide, width) || !reader.number(kMaxImageSide, height))
        return pgm_failure("width and height missing or above " + std::to_string(kMaxImageSide));
    if (std::string bad = check_dimensions(width, height); !bad.empty()) return pgm_failure(bad);
    if (!reader.number(kMaxSampleValue, max_value) || max_value == 0)
        return pgm_failure("maximum value missing or outside 1.." +
                           std::to_string(kMaxSampleValue));

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Every sample value's byte, computed once rather than divided out per pixel.
    std::vector<std::uint8_t> scaled(max_value + 1);
    for (std::uint32_t v = 0; v <= max_value; ++v) scaled[v] = scale_to_byte(v, max_value);
    GreyImage image;
    if (binary) {
        // Exactly one whitespace byte separates the header from the samples.
        if (!reader.at_space()) return pgm_failure("no whitespace after the maximum value");
        reader.advance(1);
        const std::size_t sample_bytes = max_value > 255 ? 2 : 1;
        if (reader.remaining() < pixels * sample_bytes)
            return pgm_failure("file is truncated: " + std::to_string(pixels * sample_bytes) +
                               " bytes of samples needed, " + std::to_string(reader.remaining()) +
                               " present");
        const std::uint8_t* p = f.data() + reader.position();
        image.bytes.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint32_t v = sample_bytes == 2 ? (p[2 * i] << 8) | p[2 * i + 1] : p[i];
            if (v > max_value)
                return pgm_failure("sample " + std::to_string(v) + " above the maximum value " +
                                   std::to_string(max_value));
            image.bytes[i] = scaled[v];
        }
    } else {
        // Each sample takes a digit and a separator, so a short file fails before allocating.
        if (reader.remaining() / 2 + 1 < pixels) return pgm_failure("file is truncated");
        image.bytes.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint32_t v = 0;
            if (!reader.number(max_value, v))
                return pgm_failure("sample " + std::to_string(i) +
                                   " missing, not a number or above the maximum value " +
                                   std::to_string(max_value));
            image.bytes[i] = scaled[v];
        }
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    return image;
}

}  // namespace images::codec
