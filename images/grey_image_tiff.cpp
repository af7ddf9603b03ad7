// TIFF through libtiff, read from memory. libtiff's RGBA interface covers every photometric
// kind and bit depth it knows (palette, min-is-white, YCbCr, 16-bit, tiles) and hands back
// 8-bit RGBA with associated (premultiplied) alpha; only the first image of the file is read.
// Error handlers are per handle, so concurrent decodes do not share any state.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "images/grey_image_codecs.h"

namespace images::codec {
namespace {

// libtiff's own allocations for one file (strip buffers, tables) stay below this.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{256} << 20;

struct TiffMemory {
    std::span<const std::uint8_t> file;
    std::uint64_t position = 0;
    char error[256] = {};
};

extern "C" tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (size <= 0 || m->position >= m->file.size()) return 0;
    const std::uint64_t available = m->file.size() - m->position;
    const std::uint64_t n = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
    std::memcpy(buffer, m->file.data() + m->position, n);
    m->position += n;
    return static_cast<tmsize_t>(n);
}

extern "C" tmsize_t tiff_write(thandle_t, void*, tmsize_t) {
    return -1;
}

extern "C" toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->position;
    else if (whence == SEEK_END)
        base = m->file.size();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets come from the file: refuse one that wraps around.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    m->position = base + offset;
    return m->position;
}

extern "C" int tiff_close(thandle_t) {
    return 0;
}

extern "C" toff_t tiff_size(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->file.size();
}

extern "C" int tiff_map(thandle_t, void**, toff_t*) {
    return 0;
}

extern "C" void tiff_unmap(thandle_t, void*, toff_t) {}

extern "C" int tiff_error(TIFF*, void* user_data, const char* module, const char* format,
                          va_list args) {
    auto* m = static_cast<TiffMemory*>(user_data);
    if (m->error[0] == '\0') {
        char message[200];
        std::vsnprintf(message, sizeof message, format, args);
        if (module != nullptr)
            std::snprintf(m->error, sizeof m->error, "%s: %s", module, message);
        else
            std::snprintf(m->error, sizeof m->error, "%s", message);
    }
    return 1;  // handled: keep libtiff from printing it too
}

extern "C" int tiff_ignore_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

struct TiffHandle {
    TIFF* tiff = nullptr;
    ~TiffHandle() {
        if (tiff != nullptr) TIFFClose(tiff);
    }
};

GreyImage tiff_failure(const TiffMemory& memory, const char* fallback) {
    return failure(std::string("TIFF: ") + (memory.error[0] != '\0' ? memory.error : fallback));
}

}  // namespace

GreyImage decode_tiff(std::span<const std::uint8_t> file) {
    TiffMemory memory;
    memory.file = file;
    TiffOptions options;
    if (options.options == nullptr) return failure("TIFF: cannot start the decoder");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, tiff_error, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, tiff_ignore_warning, &memory);

    TiffHandle handle;
    // "m": never map the memory again through the map procedure.
    handle.tiff = TIFFClientOpenExt("image", "rm", &memory, tiff_read, tiff_write, tiff_seek,
                                    tiff_close, tiff_size, tiff_map, tiff_unmap, options.options);
    if (handle.tiff == nullptr) return tiff_failure(memory, "not a readable TIFF file");

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(handle.tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(handle.tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        return tiff_failure(memory, "image size missing");
    if (!within_limits(width, height)) return failure("TIFF: " + check_dimensions(width, height));

    char why[1024] = {};
    if (TIFFRGBAImageOK(handle.tiff, why) != 1)
        return failure(std::string("TIFF: unsupported image: ") + why);

    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    if (TIFFReadRGBAImageOriented(handle.tiff, width, height, raster.data(), ORIENTATION_TOPLEFT,
                                  1) != 1)
        return tiff_failure(memory, "cannot decode the image data");

    GreyImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bytes.resize(raster.size());
    for (std::size_t i = 0; i < raster.size(); ++i) {
        const std::uint32_t p = raster[i];
        // Premultiplied: the colour is already scaled by alpha, white fills the rest.
        const unsigned grey = grey_from_rgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
        const unsigned over = grey + (255u - TIFFGetA(p));
        image.bytes[i] = static_cast<std::uint8_t>(over > 255u ? 255u : over);
    }
    return image;
}

}  // namespace images::codec
