// Finger image records of ISO/IEC 19794-4:2005 (".fir"): a 32-byte general header (resolution,
// depth and compression shared by every image), then one 14-byte header and the image bytes
// per finger. Uncompressed images are one byte per pixel, rows top to bottom; WSQ images are
// the complete stream, taken already encoded (this folder has no codec).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "interchange/result.h"

namespace interchange {

// Compression codes of the general header.
inline constexpr int kFirUncompressed = 0;
inline constexpr int kFirBitPacked = 1;
inline constexpr int kFirWsq = 2;
inline constexpr int kFirJpeg = 3;
inline constexpr int kFirJpeg2000 = 4;
inline constexpr int kFirPng = 5;

// Scale units of the general header.
inline constexpr int kPixelsPerInch = 1;
inline constexpr int kPixelsPerCentimetre = 2;

// Image acquisition level of a 500 ppi 8-bit live-scan station. The design leaves the
// grey-range split between levels 30 and 31 open ("verify"); 31 is the value it recommends and
// the one receivers expect from certified 500 ppi scanners.
inline constexpr int kAcquisitionLevel500ppi = 31;

struct FingerImageBlock {
    int position = 0;     // 0..10 single fingers, 11..15 multi-finger, 20..36 palm
    int view_count = 1;   // views of this finger in the record
    int view_number = 1;  // counted from 1 in image records
    int quality = 254;    // 0..100; 254 = not computed (other values are kept as read)
    int impression = 0;   // kLiveScanPlain, kLiveScanRolled, ...
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> data;

    friend bool operator==(const FingerImageBlock&, const FingerImageBlock&) = default;
};

struct FingerImageRecord {
    int capture_device = 0;
    int acquisition_level = kAcquisitionLevel500ppi;
    int scale_units = kPixelsPerInch;
    int scan_x_resolution = 500;
    int scan_y_resolution = 500;
    int image_x_resolution = 500;
    int image_y_resolution = 500;
    int depth = 8;
    int compression = kFirUncompressed;
    std::vector<FingerImageBlock> images;

    friend bool operator==(const FingerImageRecord&, const FingerImageRecord&) = default;
};

// One finger at ppi (scan and image resolution alike), quality from the NFIQ grade (254
// without one); compression kFirUncompressed (width x height bytes) or kFirWsq.
FingerImageRecord single_finger_image_record(int position, int impression, int width, int height,
                                             int ppi, int compression,
                                             std::vector<std::uint8_t> data, int nfiq);

// Encodes the record into out (replaced; cleared on failure). kBadArgument when a value does
// not fit its field or an image does not agree with the header (size of raw data, FF A0).
Result write_finger_image_record(const FingerImageRecord& record, std::vector<std::uint8_t>& out);

// Parses a record (out replaced; left empty unless the result is kOk). Errors: too short,
// wrong magic, length field unlike the bytes, scale units other than 1 or 2, no image, a zero
// image size, a block
// length that does not fit or that leaves bytes over, raw data unlike width x height x depth,
// WSQ data not starting FF A0, image count unlike the blocks. Warnings: another version, a
// count of views or a quality out of range.
ReadResult read_finger_image_record(std::span<const std::uint8_t> bytes, FingerImageRecord& out);

}  // namespace interchange
