#include "images/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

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

constexpr int kMaxLinkHops = 40;  // as the kernel allows when it follows links itself
constexpr int kTempNameTries = 100;

// The file a save really writes. A symbolic link is followed to the file it names, as a plain
// open would, so that the link stays a link and its target gets the new contents; a link to a
// file that does not exist yet creates that file.
WriteResult follow_links(const std::string& path, std::string& target) {
    namespace fs = std::filesystem;
    fs::path at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error))) {
            target = at.string();
            return {true, {}};
        }
        const fs::path link = fs::read_symlink(at, error);
        if (error) return failure(error.value());
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return failure(ELOOP);
}

// A fresh temporary file "<target>.XXXXXX" beside the target, so that the rename stays on one
// file system. Unlike mkstemp it takes the mode to create with: the umask then applies to it
// exactly as it would to a plain create.
int create_temp(const std::string& target, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        // Not secret, only unlikely to clash: O_EXCL refuses a name that exists.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::uint64_t seed = static_cast<std::uint64_t>(now) ^
                             (static_cast<std::uint64_t>(::getpid()) << 20) ^
                             (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        temp = target + ".";
        for (int i = 0; i < 6; ++i, seed /= 36) temp += digits[seed % 36];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes a temporary file beside the target, then renames it over the target: the rename is
// atomic, so the chosen name holds either the old file or the whole new one. The saved file has
// the rights a plain write would leave: a new file the mode the umask gives, an existing one
// its own mode (and, where the process may set them, its owner and group), since a fingerprint
// image saved privately must not become readable by everyone.
WriteResult write_all(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::string target;
    if (WriteResult followed = follow_links(path, target); !followed) return followed;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // The rename needs only the folder's permission; a file that may not be written is refused
    // as writing it in place would refuse it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return failure(errno);

    std::string temp;
    const int fd = create_temp(target, exists ? S_IRUSR | S_IWUSR : 0666, temp);
    if (fd < 0) return failure(errno);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failure(error);
    };
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (exists) {
        // Owner first: changing it may clear set-id bits that the mode then restores.
        // A file the process may not give away stays the saver's; its mode is still kept.
        const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        (void)owned;
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failure(error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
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

WriteResult WriteFileBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    return write_all(path, bytes, size);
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
    if (extension == "wsq") return {stem + ".wsq", ImageFileFormat::Wsq};
    return {stem + ".bmp", ImageFileFormat::Bmp};
}

}  // namespace images
