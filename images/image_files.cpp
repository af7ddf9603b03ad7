#include "images/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace images {

namespace {

constexpr int kBmpHeaderBytes = 54;
constexpr int kBmpInfoHeaderBytes = 40;

void put_u16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::uint8_t* at, std::uint32_t v) {
    put_u16(at, v & 0xFFFF);
    put_u16(at + 2, v >> 16);
}

WriteResult failure(int error) {
    return {false, std::strerror(error)};
}

// Writes to "<path>.XXXXXX" beside the target, then renames: the rename is atomic, so the
// chosen name holds either the old file or the whole new one.
WriteResult write_all(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return failure(errno);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temp.c_str());
            return failure(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file for its owner only; a saved image is an ordinary readable file.
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failure(error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failure(error);
    }
    return {true, {}};
}

}  // namespace

std::vector<std::uint8_t> encode_bmp24(const std::uint8_t* image, int width, int height) {
    const std::size_t stride = ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
    std::vector<std::uint8_t> file(kBmpHeaderBytes + stride * static_cast<std::size_t>(height), 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put_u32(h + 2, static_cast<std::uint32_t>(file.size()));
    put_u32(h + 10, kBmpHeaderBytes);
    put_u32(h + 14, kBmpInfoHeaderBytes);
    put_u32(h + 18, static_cast<std::uint32_t>(width));
    put_u32(h + 22, static_cast<std::uint32_t>(height));  // positive: rows run bottom-up
    put_u16(h + 26, 1);
    put_u16(h + 28, 24);
    // Compression, image size, resolutions and colour counts stay 0.
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = image + static_cast<std::size_t>(height - 1 - row) * width;
        std::uint8_t* dst = file.data() + kBmpHeaderBytes + stride * row;
        for (int x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    }
    return file;
}

WriteResult WriteBmp24(const std::string& path, const std::uint8_t* image, int width, int height) {
    const std::vector<std::uint8_t> file = encode_bmp24(image, width, height);
    return write_all(path, file.data(), file.size());
}

WriteResult WriteRaw(const std::string& path, const std::uint8_t* image, int width, int height) {
    return write_all(path, image,
                     static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

SaveTarget resolve_save_target(const std::string& chosen_path) {
    const std::size_t slash = chosen_path.find_last_of('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = chosen_path.find_last_of('.');
    // A dot in a folder name, or a leading dot of a hidden file's name, starts no extension.
    if (dot == std::string::npos || dot <= name_start) dot = chosen_path.size();

    std::string extension = chosen_path.substr(std::min(dot + 1, chosen_path.size()));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = chosen_path.substr(0, dot);
    if (extension == "raw") return {stem + ".raw", ImageFileFormat::Raw};
    return {stem + ".bmp", ImageFileFormat::Bmp};
}

}  // namespace images
