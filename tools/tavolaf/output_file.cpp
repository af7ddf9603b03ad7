#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "images/grey_image_io.h"

namespace tavolaf {

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes) {
    // mkstemp's name is unique, so two commands writing beside each other never share one.
    std::string temp = path.string();
    temp.append(".XXXXXX");
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return "cannot write " + quoted(path) + ": " + std::strerror(errno);
    // mkstemp creates the file 0600; an output file gets the mode the umask gives new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        std::remove(temp.c_str());
        return "cannot write " + quoted(path) + ": " + std::strerror(error);
    }
    return {};
}

FileBytes read_whole_file(const std::filesystem::path& path) {
    FileBytes result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        result.error = "cannot open " + quoted(path) + ": " + std::strerror(errno);
        return result;
    }
    std::uint8_t block[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f);
        if (static_cast<std::int64_t>(result.bytes.size() + n) > images::kMaxImageFileBytes) {
            result.error = quoted(path) + " is larger than " +
                           std::to_string(images::kMaxImageFileBytes) + " bytes";
            break;
        }
        result.bytes.insert(result.bytes.end(), block, block + n);
        if (n < sizeof block) {
            if (std::ferror(f)) result.error = "cannot read " + quoted(path) + ": " + std::strerror(errno);
            break;
        }
    }
    std::fclose(f);
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

}  // namespace tavolaf
