// BMP, read by our own code: 1-, 4- and 8-bit palette images, 24-bit, and 32-bit (plain or with
// bit-field masks); bottom-up (positive height) or top-down (negative height). Compressed BMPs
// (RLE, embedded JPEG or PNG) are refused. The fourth byte of a 32-bit pixel is ignored: most
// writers leave it 0 or undefined, so it cannot be trusted as alpha.
#include <cstring>

#include "images/grey_image_codecs.h"

namespace images::codec {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // OS/2 1.x header: 16-bit sizes, 3-byte palette
constexpr std::uint32_t kInfoHeaderBytes = 40;  // and its later, longer versions
constexpr std::uint32_t kMaxHeaderBytes = 124;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

// Little-endian reads with no bounds check of their own: the caller must have compared the file's
// size with the offset first.
std::uint32_t u16(std::span<const std::uint8_t> f, std::size_t at) {
    return f[at] | (f[at + 1] << 8);
}
// The top byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or more
// shifted by 24 would not fit.
std::uint32_t u32(std::span<const std::uint8_t> f, std::size_t at) {
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (std::uint32_t{f[at + 3]} << 24);
}

// One colour channel of a bit-field pixel: mask position and width.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // The largest value the channel can hold once shifted down, which scales to 255. For mask
    // 0xf800 the shift is 11 and this is 31, so a channel value of 16 becomes (16 * 255 + 15) / 31
    // = 132.
    std::uint32_t max_value = 0;

    unsigned value(std::uint32_t pixel) const {
        return scale_to_byte((pixel & mask) >> shift, max_value);
    }
};

// Leaves the channel untouched when it returns false. The zero test must come first: the loop
// below looks for a set bit and would not find one.
bool make_channel(std::uint32_t mask, Channel& channel) {
    if (mask == 0) return false;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const std::uint32_t bits = mask >> shift;
    // Adding 1 to a run of ones carries past all of them, so nothing overlaps: 0b111 & 0b1000 is
    // 0. With a gap something remains: 0b1011 & 0b1100 is 0b1000.
    if ((bits & (bits + 1)) != 0) return false;  // not one run of ones
    channel = {mask, shift, bits};
    return true;
}

GreyImage bmp_failure(const std::string& why) {
    return failure("BMP: " + why);
}

}  // namespace

// Validates everything that can be known from the headers before it allocates the image: header
// size, dimensions, pixel format, masks, palette, and last the extent of the pixel data. The row
// loop can then read without checking the file's size again. The one failure left for the loop is
// a palette index that is too large.
GreyImage decode_bmp(std::span<const std::uint8_t> f) {
    // 18 bytes reach to the end of the header-size field at offset 14, the furthest field read
    // before the next size check.
    if (f.size() < kFileHeaderBytes + 4) return bmp_failure("file is truncated in its header");
    const std::uint32_t pixel_offset = u32(f, 10);
    const std::uint32_t header_bytes = u32(f, 14);
    if (header_bytes != kCoreHeaderBytes &&
        (header_bytes < kInfoHeaderBytes || header_bytes > kMaxHeaderBytes))
        return bmp_failure("unknown header of " + std::to_string(header_bytes) + " bytes");
    // Covers the fixed fields read below: the core header ends at byte 26 and the last field read
    // there ends at 26; the longer ones reach at least byte 54 and the last field read ends at 50.
    if (f.size() < kFileHeaderBytes + header_bytes)
        return bmp_failure("file is truncated in its header");

    const bool core = header_bytes == kCoreHeaderBytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t colours_used = 0;
    if (core) {
        width = u16(f, 18);
        height = u16(f, 20);
        bits = u16(f, 24);
    } else {
        width = static_cast<std::int32_t>(u32(f, 18));
        height = static_cast<std::int32_t>(u32(f, 22));
        bits = u16(f, 28);
        compression = u32(f, 30);
        colours_used = u32(f, 46);
    }
    const bool top_down = height < 0;
    // Height is held in 64 bits, so even -2147483648 can be negated without overflow.
    if (top_down) height = -height;
    if (std::string bad = check_dimensions(width, height); !bad.empty()) return bmp_failure(bad);

    const bool palette_image = bits == 1 || bits == 4 || bits == 8;
    if (!palette_image && bits != 24 && bits != 32)
        return bmp_failure(std::to_string(bits) + "-bit pixels are not supported");
    if (compression != kCompressionNone && !(compression == kCompressionBitFields && bits == 32))
        return bmp_failure("compression " + std::to_string(compression) + " is not supported");

    // Bit-field masks follow a 40-byte header, or sit inside the longer ones at the same place.
    std::size_t palette_offset = kFileHeaderBytes + header_bytes;
    // The layout of a plain 32-bit pixel, blue in the lowest byte. With a maximum of 255, scaling
    // returns each value unchanged, so plain and masked pixels share one path in the loop.
    Channel red{0x00ff0000u, 16, 255}, green{0x0000ff00u, 8, 255}, blue{0x000000ffu, 0, 255};
    if (compression == kCompressionBitFields) {
        const std::size_t masks = kFileHeaderBytes + kInfoHeaderBytes;
        if (header_bytes == kInfoHeaderBytes) palette_offset += 12;
        if (f.size() < masks + 12) return bmp_failure("file is truncated in its colour masks");
        if (!make_channel(u32(f, masks), red) || !make_channel(u32(f, masks + 4), green) ||
            !make_channel(u32(f, masks + 8), blue))
            return bmp_failure("colour masks are not usable");
    }

    std::uint8_t palette_grey[256] = {};
    std::uint32_t palette_size = 0;
    if (palette_image) {
        const std::uint32_t full = 1u << bits;
        // Zero colours used means a full palette, for example 16 entries for 4-bit pixels. The
        // check below also keeps the fill inside palette_grey's 256 entries.
        palette_size = colours_used == 0 ? full : colours_used;
        if (palette_size > full)
            return bmp_failure("palette of " + std::to_string(palette_size) + " colours for " +
                               std::to_string(bits) + "-bit pixels");
        const std::size_t entry = core ? 3 : 4;  // blue, green, red (, unused)
        if (f.size() < palette_offset + entry * palette_size)
            return bmp_failure("file is truncated in its palette");
        for (std::uint32_t i = 0; i < palette_size; ++i) {
            const std::uint8_t* e = f.data() + palette_offset + entry * i;
            palette_grey[i] = grey_from_rgb(e[2], e[1], e[0]);
        }
    }

    // Rows are padded to whole 32-bit words; the last row's padding may be missing.
    const std::uint64_t row_bits = static_cast<std::uint64_t>(width) * bits;
    const std::uint64_t stride = (row_bits + 31) / 32 * 4;
    // The last row counts only its real bytes. A 24-bit row of 5 pixels has 120 bits, so the
    // stride is 16 bytes, but the last row needs just 15.
    const std::uint64_t needed = std::uint64_t{pixel_offset} +
                                 stride * static_cast<std::uint64_t>(height - 1) +
                                 (row_bits + 7) / 8;
    if (pixel_offset < kFileHeaderBytes + header_bytes)
        return bmp_failure("pixels said to start at byte " + std::to_string(pixel_offset) +
                           ", inside the header");
    if (needed > f.size())
        return bmp_failure("file is truncated: its pixels need " + std::to_string(needed) +
                           " bytes, it holds " + std::to_string(f.size()));

    GreyImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bytes.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        // Output is always top row first. In a bottom-up file of 3 rows, output row 0 comes from
        // file row 2.
        const std::int64_t file_row = top_down ? y : height - 1 - y;
        const std::uint8_t* row = f.data() + pixel_offset + stride * file_row;
        std::uint8_t* out = image.bytes.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            if (palette_image) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. For 4-bit pixels, x = 3
                // gives bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
                // A file may declare fewer colours than its pixel width can address, so an index
                // can pass the mask and still have no entry.
                if (index >= palette_size)
                    return bmp_failure("pixel colour " + std::to_string(index) +
                                       " is outside the palette of " +
                                       std::to_string(palette_size));
                out[x] = palette_grey[index];
            } else if (bits == 24) {
                const std::uint8_t* p = row + 3 * x;
                out[x] = grey_from_rgb(p[2], p[1], p[0]);
            } else {
                const std::uint32_t p = u32(std::span(row + 4 * x, 4), 0);
                out[x] = grey_from_rgb(red.value(p), green.value(p), blue.value(p));
            }
        }
    }
    return image;
}

}  // namespace images::codec
