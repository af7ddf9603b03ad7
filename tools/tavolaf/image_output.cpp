/*
 * Turns a grey image into the bytes of a chosen file format and puts them on disk. write_image is
 * where the paths meet: PNG, PGM and RAW go straight to the images writers, while BMP, TIFF, WSQ
 * and FIR are first encoded into one byte vector that write_file_atomically then stores. Failures
 * travel back as strings, empty meaning success, and a failed encode returns before the target
 * file is touched. encode_wsq serves both a WSQ file and the compressed image inside a FIR.
 */
#include "image_output.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "images/image_files.h"
#include "interchange/finger_codes.h"
#include "interchange/finger_image_record.h"
#include "output_file.h"
#include "wsq/wsq.h"

namespace tavolaf {

namespace {

// Stores the low 16 bits of v, low byte first whatever the host's byte order: 296 (0x0128) becomes
// 28 01. The subscripts are unchecked, so out must already reach past at + 1.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Only the part from the last dot counts, so "a.wsq.png" is PNG, and a name without an extension
// gives nullopt.
std::optional<ImageFormat> image_format_of(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char of a non-ASCII name can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".bmp") return ImageFormat::Bmp;
    if (ext == ".pgm") return ImageFormat::Pgm;
    if (ext == ".tif" || ext == ".tiff") return ImageFormat::Tiff;
    if (ext == ".raw") return ImageFormat::Raw;
    if (ext == ".wsq") return ImageFormat::Wsq;
    if (ext == ".fir") return ImageFormat::Fir;
    return std::nullopt;
}

const char* image_extensions_text() { return ".wsq, .png, .bmp, .pgm, .tif, .raw or .fir"; }

std::vector<std::uint8_t> encode_tiff_grey(const images::GreyImage& image, int ppi) {
    // Little-endian header, one IFD of twelve entries in tag order, the two resolutions, then
    // the pixels as a single strip.
    constexpr std::size_t kEntries = 12;
    constexpr std::size_t kIfd = 8;
    // The directory is a 2-byte entry count, twelve 12-byte entries and a 4-byte offset of the
    // next directory: 8 + 2 + 144 + 4 = 158. The two 8-byte resolutions follow, so the pixels
    // begin at 174.
    constexpr std::size_t kRationals = kIfd + 2 + 12 * kEntries + 4;
    constexpr std::size_t kPixels = kRationals + 16;
    const std::size_t pixels = image.bytes.size();
    // The zero fill matters: the next-directory offset is never written and has to read 0, meaning
    // there is no further one, and so do the two unused bytes after each 16-bit value.
    std::vector<std::uint8_t> out(kPixels + pixels, 0);
    out[0] = 'I', out[1] = 'I';
    put16(out, 2, 42);
    put32(out, 4, kIfd);
    put16(out, kIfd, kEntries);
    enum Type : std::uint32_t { kShort = 3, kLong = 4, kRational = 5 };
    std::size_t at = kIfd + 2;
    // Appends one directory entry with a count of 1. A short sits in the first two bytes of the
    // 4-byte value field, a long fills it, and a rational does not fit, so its value is the file
    // offset of the fraction.
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
        put16(out, at, tag);
        put16(out, at + 2, type);
        put32(out, at + 4, 1);
        if (type == kShort) put16(out, at + 8, value);
        else put32(out, at + 8, value);
        at += 12;
    };
    // The calls must stay in ascending tag order, as TIFF demands, and their number must equal
    // kEntries, since the offsets behind the directory are computed from it and nothing checks
    // that at stays inside.
    entry(256, kLong, static_cast<std::uint32_t>(image.width));   // ImageWidth
    entry(257, kLong, static_cast<std::uint32_t>(image.height));  // ImageLength
    entry(258, kShort, 8);                                         // BitsPerSample
    entry(259, kShort, 1);                                         // Compression: none
    entry(262, kShort, 1);                                         // Photometric: black is zero
    entry(273, kLong, kPixels);                                    // StripOffsets
    entry(277, kShort, 1);                                         // SamplesPerPixel
    entry(278, kLong, static_cast<std::uint32_t>(image.height));  // RowsPerStrip
    entry(279, kLong, static_cast<std::uint32_t>(pixels));         // StripByteCounts
    entry(282, kRational, kRationals);                             // XResolution
    entry(283, kRational, kRationals + 8);                         // YResolution
    entry(296, kShort, 2);                                         // ResolutionUnit: inch
    for (std::size_t r = 0; r < 2; ++r) {
        // Each resolution is a fraction, numerator then denominator: 500 ppi is stored as 500/1.
        // An unknown resolution (0 or less) is written as 500.
        put32(out, kRationals + 8 * r, static_cast<std::uint32_t>(ppi > 0 ? ppi : 500));
        put32(out, kRationals + 8 * r + 4, 1);
    }
    std::copy(image.bytes.begin(), image.bytes.end(), out.begin() + kPixels);
    return out;
}

std::string encode_wsq(const images::GreyImage& image, int ppi, double rate,
                       std::vector<std::uint8_t>& out) {
    std::string error;
    const int rc = wsq::encode(image.bytes.data(), image.width, image.height, ppi, rate, out, &error);
    if (rc == wsq::kOk) return {};
    // After a failure the caller gets an empty vector rather than part of a stream.
    out.clear();
    return "WSQ: " + (error.empty() ? std::string(wsq::result_name(rc)) : error);
}

std::string write_image(const std::filesystem::path& path, ImageFormat format,
                        const images::GreyImage& image, const ImageOutput& output) {
    std::vector<std::uint8_t> bytes;
    switch (format) {
        case ImageFormat::Png: return images::write_png_grey(path, image.bytes, image.width, image.height);
        case ImageFormat::Pgm: return images::write_pgm(path, image.bytes, image.width, image.height);
        case ImageFormat::Raw: return images::write_raw(path, image.bytes, image.width, image.height);
        case ImageFormat::Bmp: bytes = images::encode_bmp24(image.bytes.data(), image.width, image.height); break;
        case ImageFormat::Tiff: bytes = encode_tiff_grey(image, output.ppi); break;
        case ImageFormat::Wsq:
            if (std::string e = encode_wsq(image, output.ppi, output.wsq_rate, bytes); !e.empty())
                return "cannot write " + quoted(path) + ": " + e;
            break;
        case ImageFormat::Fir: {
            // One finger of unknown position, plain impression, not graded.
            std::vector<std::uint8_t> data = image.bytes;
            // data starts as a copy of the raw pixels and is replaced by the stream when WSQ is
            // asked for. The encoder reads from image and writes into data, so its input and
            // output are separate buffers.
            if (output.fir_wsq) {
                if (std::string e = encode_wsq(image, output.ppi, output.wsq_rate, data); !e.empty())
                    return "cannot write " + quoted(path) + ": " + e;
            }
            // The compression code has to agree with what data now holds, which is why both depend
            // on fir_wsq.
            const interchange::FingerImageRecord record = interchange::single_finger_image_record(
                0, interchange::kLiveScanPlain, image.width, image.height, output.ppi,
                output.fir_wsq ? interchange::kFirWsq : interchange::kFirUncompressed, std::move(data), 0);
            const interchange::Result r = interchange::write_finger_image_record(record, bytes);
            if (!r.ok()) return "cannot write " + quoted(path) + ": " + r.message;
            break;
        }
    }
    // Reached only by the formats that filled bytes; the others have returned from the switch.
    return write_file_atomically(path, bytes);
}

}  // namespace tavolaf
