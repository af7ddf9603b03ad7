// File access, format recognition, RAW and the platen placement; the format decoders live in
// one file each (grey_image_<format>.cpp).
#include "images/grey_image_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "images/grey_image_codecs.h"
#include "images/image_files.h"

namespace images {
namespace codec {

// Returns the reason for refusing a size, or an empty string to accept it. The arguments are
// 64-bit so that decoders can pass header values on before narrowing them to int.
std::string check_dimensions(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
               ")";
    if (!within_limits(width, height))
        return "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels (at most " + std::to_string(kMaxImageSide) + " a side and " +
               std::to_string(kMaxImagePixels) + " in all)";
    return {};
}

}  // namespace codec

namespace {

using codec::failure;

std::string quoted(const std::filesystem::path& path) {
    std::string text = path.string();
    text.insert(text.begin(), '\'');
    text.push_back('\'');
    return text;
}


// The length is passed in because some of the magics contain a zero byte, where a string function
// would stop early. Input shorter than the magic simply does not match.
bool starts_with(std::span<const std::uint8_t> bytes, const char* magic, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// Chooses the decoder from the leading bytes alone; a file name's extension plays no part.
GreyImage decode_by_magic(std::span<const std::uint8_t> file) {
    if (file.empty()) return failure("file is empty");
    if (starts_with(file, "\x89PNG\r\n\x1a\n", 8)) return codec::decode_png(file);
    // II and MM mark little-endian and big-endian TIFF; '*' (42) is the classic format and '+'
    // (43) is BigTIFF.
    if (starts_with(file, "II*\0", 4) || starts_with(file, "MM\0*", 4) ||
        starts_with(file, "II+\0", 4) || starts_with(file, "MM\0+", 4))
        return codec::decode_tiff(file);
    if (starts_with(file, "BM", 2)) return codec::decode_bmp(file);
    if (starts_with(file, "P5", 2) || starts_with(file, "P2", 2)) return codec::decode_pgm(file);
    return failure("not a PNG, TIFF, BMP or PGM (P2/P5) file");
}

// The station's safe writer: a temporary file beside the target renamed into place, a new file
// with the umask's mode, an existing one keeping its mode, a link's target written.
std::string write_file_replacing(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes) {
    const WriteResult r = WriteFileBytes(path.string(), bytes.data(), bytes.size());
    if (!r) return "cannot write " + quoted(path) + ": " + r.reason;
    return {};
}

// Requires the buffer to match the size exactly, neither shorter nor longer: 600 x 600 with 3
// channels needs 1080000 bytes. The sides are tested first, so no negative int reaches the
// conversions to size_t.
std::string check_pixels(std::span<const std::uint8_t> pixels, int width, int height,
                         int channels) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return "bad image size " + std::to_string(width) + " x " + std::to_string(height);
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(channels);
    if (pixels.size() != needed)
        return "pixel buffer holds " + std::to_string(pixels.size()) + " bytes, " +
               std::to_string(width) + " x " + std::to_string(height) + " needs " +
               std::to_string(needed);
    return {};
}

// Puts the path in front of a decoder's message, which by itself does not say which file failed. A
// good image passes through unchanged.
GreyImage with_file_name(GreyImage image, const std::filesystem::path& path) {
    if (!image.ok()) image.error = quoted(path) + ": " + image.error;
    return image;
}

// Turns exceptions into a failed image, so that callers have one way to learn of a failure: ok()
// and the error text. The decoders size their buffers from file contents, so running out of memory
// gets a message of its own.
template <typename Function>
GreyImage guarded(Function&& decode) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return failure("out of memory");
    } catch (...) {
        return failure("unexpected failure while decoding");
    }
}

// The counterpart for writers, whose result is an error text that is empty on success.
template <typename Function>
std::string guarded_write(Function&& write) {
    try {
        return write();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (...) {
        return "unexpected failure while writing";
    }
}

// Encodes the whole image in memory before touching the disk, so a bad size or a failed encoding
// leaves an existing file at the path as it was.
std::string write_png(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                      int width, int height, int channels) {
    return guarded_write([&]() -> std::string {
        if (std::string bad = check_pixels(pixels, width, height, channels); !bad.empty())
            return "cannot write " + quoted(path) + ": " + bad;
        std::vector<std::uint8_t> encoded;
        if (std::string bad = codec::encode_png(pixels, width, height, channels, encoded);
            !bad.empty())
            return "cannot write " + quoted(path) + ": " + bad;
        return write_file_replacing(path, encoded);
    });
}

}  // namespace

// Gives either the complete contents or an error with no bytes. An empty file is not an error
// here; decode_by_magic refuses it later.
FileBytes read_file_bytes(const std::filesystem::path& path) {
    FileBytes result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        result.error = "cannot open " + quoted(path) + ": " + std::strerror(errno);
        return result;
    }
    // Read in blocks rather than trusting a size query, so that pipes and special files work
    // and a file that grows while it is read still stops at the limit.
    std::uint8_t block[64 * 1024];
    for (;;) {
        std::size_t n = std::fread(block, 1, sizeof block, f);
        if (n > 0) {
            // Tested before the block is appended, so the result never grows past the limit; a
            // file of exactly the limit is accepted.
            if (static_cast<std::int64_t>(result.bytes.size() + n) > kMaxImageFileBytes) {
                result.error = "file " + quoted(path) + " is larger than " +
                               std::to_string(kMaxImageFileBytes) + " bytes";
                break;
            }
            result.bytes.insert(result.bytes.end(), block, block + n);
        }
        // A short block means either the end of the file or a read error, and ferror tells them
        // apart. A file of exactly 65536 bytes fills the first block and ends on a second read of
        // 0 bytes.
        if (n < sizeof block) {
            if (std::ferror(f))
                result.error = "cannot read " + quoted(path) + ": " + std::strerror(errno);
            break;
        }
    }
    std::fclose(f);
    // Drops what was read before the failure, so that a partial file cannot be taken for a whole
    // one.
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

// For bytes already in memory: there is no path, so the messages carry no file name.
GreyImage decode_grey_image(std::span<const std::uint8_t> file_bytes) {
    return guarded([&] { return decode_by_magic(file_bytes); });
}

// RAW has no header, so the size must come from the caller, and the byte count is the one thing to
// check it against. That cannot reveal swapped sides: 300 x 400 and 400 x 300 both need 120000
// bytes.
GreyImage decode_raw_grey_image(std::span<const std::uint8_t> file_bytes, int width, int height) {
    return guarded([&]() -> GreyImage {
        if (std::string bad = codec::check_dimensions(width, height); !bad.empty())
            return failure(bad);
        const std::size_t needed =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (file_bytes.size() != needed)
            return failure("RAW file holds " + std::to_string(file_bytes.size()) + " bytes, " +
                           std::to_string(width) + " x " + std::to_string(height) + " needs " +
                           std::to_string(needed));
        GreyImage image;
        image.width = width;
        image.height = height;
        image.bytes.assign(file_bytes.begin(), file_bytes.end());
        return image;
    });
}

GreyImage read_grey_image(const std::filesystem::path& path) {
    return guarded([&]() -> GreyImage {
        FileBytes file = read_file_bytes(path);
        // Messages from read_file_bytes already name the file, so they bypass with_file_name,
        // which would add the path a second time.
        if (!file.error.empty()) return failure(file.error);
        return with_file_name(decode_by_magic(file.bytes), path);
    });
}

GreyImage read_raw_grey_image(const std::filesystem::path& path, int width, int height) {
    return guarded([&]() -> GreyImage {
        FileBytes file = read_file_bytes(path);
        if (!file.error.empty()) return failure(file.error);
        // The decoder has its own guard; the outer one covers reading the file and building the
        // messages.
        return with_file_name(decode_raw_grey_image(file.bytes, width, height), path);
    });
}

std::string write_png_grey(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                           int width, int height) {
    return write_png(path, pixels, width, height, 1);
}

std::string write_png_rgb(const std::filesystem::path& path, std::span<const std::uint8_t> rgb,
                          int width, int height) {
    return write_png(path, rgb, width, height, 3);
}

std::string write_pgm(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                      int width, int height) {
    return guarded_write([&]() -> std::string {
        if (std::string bad = check_pixels(pixels, width, height, 1); !bad.empty())
            return "cannot write " + quoted(path) + ": " + bad;
        // Binary PGM: magic, size and largest grey value as text, and after the final newline the
        // pixels, one byte each. For 600 x 600 the header takes 15 bytes and the file 360015.
        const std::string header =
            "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::vector<std::uint8_t> file(header.begin(), header.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return write_file_replacing(path, file);
    });
}

// Writes the pixels alone. Width and height serve only to check the buffer and are not stored, so
// whoever reads the file back must know them.
std::string write_raw(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                      int width, int height) {
    return guarded_write([&]() -> std::string {
        if (std::string bad = check_pixels(pixels, width, height, 1); !bad.empty())
            return "cannot write " + quoted(path) + ": " + bad;
        return write_file_replacing(path, pixels);
    });
}

// Centres an image on a white square of kPlatenSide without scaling it. Each axis is handled by
// itself, so a long thin image can be cropped in one direction and padded in the other.
GreyImage place_on_platen(const GreyImage& image) {
    return guarded([&]() -> GreyImage {
        if (!image.ok()) return failure(image.error);
        // GreyImage is a plain struct that a caller can fill in by hand; this makes sure its bytes
        // match its size before the row copies rely on that.
        if (std::string bad = check_pixels(image.bytes, image.width, image.height, 1); !bad.empty())
            return failure(bad);
        GreyImage platen;
        platen.width = kPlatenSide;
        platen.height = kPlatenSide;
        platen.bytes.assign(static_cast<std::size_t>(kPlatenSide) * kPlatenSide, kWhite);
        // Offsets of the image's first column and row on the platen (negative: cropped).
        auto offset = [](int size) {
            // An odd difference puts the extra pixel on the right or bottom. An image 101 narrower
            // than the platen gets 50 white columns on the left and 51 on the right; one 101 wider
            // has offset -50 and loses 50 columns on the left and 51 on the right.
            return size <= kPlatenSide ? (kPlatenSide - size) / 2 : -((size - kPlatenSide) / 2);
        };
        const int left = offset(image.width);
        const int top = offset(image.height);
        // The part of the platen that the image covers, as half-open ranges clipped to the
        // platen's edges.
        const int x0 = std::max(0, left);
        const int x1 = std::min(kPlatenSide, left + image.width);
        const int y0 = std::max(0, top);
        const int y1 = std::min(kPlatenSide, top + image.height);
        for (int y = y0; y < y1; ++y) {
            // Subtracting the offsets turns platen positions back into image positions: with left
            // = -50, x0 is 0 and the copy starts at image column 50.
            const std::uint8_t* src =
                image.bytes.data() + static_cast<std::size_t>(y - top) * image.width + (x0 - left);
            std::copy(src, src + (x1 - x0),
                      platen.bytes.data() + static_cast<std::size_t>(y) * kPlatenSide + x0);
        }
        return platen;
    });
}

}  // namespace images
