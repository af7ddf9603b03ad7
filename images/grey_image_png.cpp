// PNG through libpng. libpng reports errors by longjmp, so the functions that call setjmp keep
// every C++ object they touch in a state struct owned by their caller, construct none after
// setjmp, and the callbacks that libpng calls hold no objects with destructors.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "images/grey_image_codecs.h"

namespace images::codec {
namespace {

// Holds everything a decode has to keep across a longjmp. decode_png owns it, so its vectors are
// destroyed normally after decode_into returns, even when libpng has jumped out halfway through a
// row.
struct PngReadState {
    std::span<const std::uint8_t> file;
    std::size_t position = 0;
    // Doubles as the result flag: empty after decode_into means the image is complete.
    char error[256] = {};
    GreyImage image;
    std::vector<std::uint8_t> rows;  // one row, or the whole image when interlaced
};

// Keeps the first message, which is closest to the cause, and drops later ones. Taking the array
// by reference makes sizeof 256, so snprintf cuts a longer message to 255 characters and a
// terminator.
void record_error(char (&buffer)[256], const char* message) {
    if (buffer[0] == '\0') std::snprintf(buffer, sizeof buffer, "%s", message);
}

// libpng does not allow its error callback to return. The jump lands at the setjmp in decode_into,
// which frees the libpng structs.
extern "C" void png_error_to_state(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    record_error(state->error, message);
    png_longjmp(png, 1);
}

// Without a callback of our own, libpng would print its warnings to stderr.
extern "C" void png_ignore_warning(png_structp, png_const_charp) {}

extern "C" void png_read_from_state(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // position grows only by counts that passed this test, so the subtraction cannot wrap. With
    // 100 bytes and position 96, a request for 8 exceeds the 4 left; png_error does not return, so
    // the copy is not reached.
    if (count > state->file.size() - state->position) png_error(png, "file is truncated");
    std::memcpy(out, state->file.data() + state->position, count);
    state->position += count;
}

// Converts one decoded row of 8-bit samples (1 to 4 channels: G, GA, RGB, RGBA) to grey.
void row_to_grey(const std::uint8_t* in, int channels, int width, std::uint8_t* out) {
    if (channels == 1) {
        std::memcpy(out, in, static_cast<std::size_t>(width));
        return;
    }
    for (int x = 0; x < width; ++x, in += channels) {
        switch (channels) {
            case 1:
                out[x] = in[0];
                break;
            case 2:
                out[x] = grey_over_white(in[0], in[1]);
                break;
            case 3:
                out[x] = grey_from_rgb(in[0], in[1], in[2]);
                break;
            default:
                // PNG stores colour not multiplied by alpha, so the grey still has to be blended
                // with white here; the TIFF decoder gets premultiplied colour and only adds the
                // missing white.
                out[x] = grey_over_white(grey_from_rgb(in[0], in[1], in[2]), in[3]);
                break;
        }
    }
}

void decode_into(PngReadState& s) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, png_error_to_state, png_ignore_warning);
    if (png == nullptr) {
        record_error(s.error, "cannot start the PNG decoder");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        record_error(s.error, "cannot start the PNG decoder");
        return;
    }
    // setjmp returns 0 at first and nonzero when a later libpng error jumps back. Neither png nor
    // info is assigned between the two, so both still hold their values and can be freed; the
    // message is already in s.error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &s, png_read_from_state);
    // Makes png_read_info itself fail on a side above kMaxImageSide.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (!within_limits(width, height)) {
        record_error(s.error, check_dimensions(width, height).c_str());
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    // These transforms bring every colour type and depth to 8-bit samples in 1 to 4 channels, the
    // only layout row_to_grey understands. They must be requested before png_read_update_info.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Scales with rounding instead of dropping the low byte: sample 255 of 65535 becomes 1, not 0.
    if (bit_depth == 16) png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Asked only after the update, since the transforms change both answers: a palette image with
    // transparency goes from 1 channel to 4, and its rows to 4 * width bytes.
    const int channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);

    try {
        s.image.bytes.reserve(static_cast<std::size_t>(width) * (passes == 1 ? 1 : height));
        if (passes == 1) {
            // Row by row, so that a truncated file fails before the whole image is allocated.
            s.rows.resize(row_bytes);
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, s.rows.data(), nullptr);
                // An offset rather than a pointer, because the resize may move the buffer. At
                // width 500, row 3 starts at 1500.
                const std::size_t at = s.image.bytes.size();
                s.image.bytes.resize(at + width);
                row_to_grey(s.rows.data(), channels, static_cast<int>(width),
                            s.image.bytes.data() + at);
            }
        } else {
            // An interlaced image arrives in 7 passes, each filling in some pixels of rows that
            // earlier passes began, so all rows must stay in memory until the last pass.
            s.rows.resize(row_bytes * height);
            for (int pass = 0; pass < passes; ++pass)
                for (png_uint_32 y = 0; y < height; ++y)
                    png_read_row(png, s.rows.data() + row_bytes * y, nullptr);
            s.image.bytes.resize(static_cast<std::size_t>(width) * height);
            for (png_uint_32 y = 0; y < height; ++y)
                row_to_grey(s.rows.data() + row_bytes * y, channels, static_cast<int>(width),
                            s.image.bytes.data() + static_cast<std::size_t>(width) * y);
        }
        s.image.width = static_cast<int>(width);
        s.image.height = static_cast<int>(height);
    } catch (...) {
        record_error(s.error, "out of memory");
    }
    // Reached after success and after a caught exception alike; errors from libpng leave through
    // the setjmp branch instead.
    png_destroy_read_struct(&png, &info, nullptr);
}

// Counterpart of PngReadState for encoding. The output vector belongs to encode_png's caller and
// is only borrowed.
struct PngWriteState {
    std::vector<std::uint8_t>* out = nullptr;
    char error[256] = {};
    bool out_of_memory = false;
};

extern "C" void png_write_error_to_state(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    record_error(state->error, message);
    png_longjmp(png, 1);
}

// Appends each block libpng produces. An exception must not travel through libpng's C frames, so a
// failed insert is turned into a flag and then into a libpng error.
extern "C" void png_write_to_state(png_structp png, png_bytep data, std::size_t count) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    try {
        state->out->insert(state->out->end(), data, data + count);
    } catch (...) {
        state->out_of_memory = true;
    }
    // Outside the handler: longjmp must not leave a catch block.
    if (state->out_of_memory) png_error(png, "out of memory");
}

// Has to exist although there is nothing to flush: given a null flush function, libpng falls back
// to its default, which treats the io pointer as a FILE.
extern "C" void png_flush_nothing(png_structp) {}

// Expects rows packed without padding, top row first, with 1 channel for grey or 3 for RGB.
void encode_into(PngWriteState& s, const std::uint8_t* pixels, int width, int height,
                 int channels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, png_write_error_to_state,
                                              png_ignore_warning);
    if (png == nullptr) {
        record_error(s.error, "cannot start the PNG encoder");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        record_error(s.error, "cannot start the PNG encoder");
        return;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_set_write_fn(png, &s, png_write_to_state, png_flush_nothing);
    // A zero or negative side is rejected here by libpng and comes back through the setjmp above.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At width 500 with 3 channels a row is 1500 bytes, so row 2 starts at byte 3000.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + row_bytes * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace

GreyImage decode_png(std::span<const std::uint8_t> file) {
    PngReadState state;
    state.file = file;
    decode_into(state);
    if (state.error[0] != '\0') return failure(std::string("PNG: ") + state.error);
    // The move is explicit because a member of a local is not moved implicitly on return; without
    // it the pixels would be copied.
    return std::move(state.image);
}

// Returns an empty string on success, otherwise the reason. Earlier contents of out are discarded
// in both cases.
std::string encode_png(std::span<const std::uint8_t> pixels, int width, int height, int channels,
                       std::vector<std::uint8_t>& out) {
    out.clear();
    PngWriteState state;
    state.out = &out;
    encode_into(state, pixels.data(), width, height, channels);
    if (state.error[0] != '\0') {
        // Blocks written before the error are dropped, so a failure leaves no partial PNG behind.
        out.clear();
        return std::string("PNG: ") + state.error;
    }
    return {};
}

}  // namespace images::codec
