// The station's image file formats: a 24-bit uncompressed BMP (grey in blue, green and red,
// rows bottom-up, 54-byte header) and headerless RAW bytes, plus the rule that picks the format
// (also WSQ, which the caller encodes) and file name from what the operator typed in the save
// dialog, and the one safe way every saved file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace images {

enum class ImageFileFormat { Bmp, Raw, Wsq };

// The BMP file of a top-down grey image, byte for byte.
std::vector<std::uint8_t> encode_bmp24(const std::uint8_t* image, int width, int height);

// What a writer reports: ok, or why the file could not be written (the system's reason).
struct WriteResult {
    bool ok = false;
    std::string reason;
    explicit operator bool() const { return ok; }
};

// Both writers write a temporary file beside the target and rename it into place only when the
// whole file was written, so a failure never leaves a short file under the chosen name; the
// result tells the caller why, so that the operator can be told.
WriteResult WriteBmp24(const std::string& path, const std::uint8_t* image, int width, int height);
WriteResult WriteRaw(const std::string& path, const std::uint8_t* image, int width, int height);

// Any finished file (a WSQ image, a transaction) written the same way: the whole file or nothing
// under the chosen name, a new file with the umask's mode, an existing one keeping its mode, a
// link's target written.
WriteResult WriteFileBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size);

struct SaveTarget {
    std::string path;
    ImageFileFormat format = ImageFileFormat::Bmp;
};

// The extension alone decides: "raw" in any case gives a RAW file named .raw, "wsq" a WSQ file
// named .wsq, anything else a BMP file named .bmp ("finger.jpg" is written as "finger.bmp").
// The folder part of the path is kept as chosen.
SaveTarget resolve_save_target(const std::string& chosen_path);

}  // namespace images
