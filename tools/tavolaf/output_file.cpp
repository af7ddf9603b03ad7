#include "output_file.h"


#include "images/image_files.h"

namespace tavolaf {

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes) {
    // The station's own file writer: a temporary file renamed into place, an existing file's
    // mode and owner kept, a link's target written and a read-only file refused, as saving an
    // image from the station does.
    const images::WriteResult r = images::WriteFileBytes(path.string(), bytes.data(), bytes.size());
    if (!r) return "cannot write " + quoted(path) + ": " + r.reason;
    return {};
}

}  // namespace tavolaf
