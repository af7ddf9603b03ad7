// Finger minutiae records of ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004: writer, reader and
// the conversion between the two. Both share magic ("FMR\0"), version (" 20\0"), the view and
// the 6-byte minutia layouts; they differ in the header (ISO 24 bytes with a 4-byte length;
// ANSI 26 bytes with a 2-byte length, or 30 with 00 00 and a 4-byte length above 65535 bytes,
// and a 4-byte CBEFF product identifier) and in the angle unit.
//
// Conventions (both formats): pixels of the source image, origin at the top-left pixel, y
// downwards; resolution in pixels per centimetre (500 ppi = 197). The angle is counter-
// clockwise from +x as the image is displayed (90 degrees points up the image, towards smaller
// y); it points into the ridge that ends at a ridge ending and into the valley between the
// branches of a bifurcation. ISO stores it in units of 360/256 degrees (0..255), ANSI in units
// of 2 degrees (0..179). Minutia quality 0 means "not given".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "interchange/result.h"

namespace interchange {

enum class MinutiaeFormat { Iso19794_2_2005, Ansi378_2004 };

// Minutia type: the 2-bit code of the record (3 is not used).
inline constexpr int kMinutiaOther = 0;
inline constexpr int kMinutiaRidgeEnding = 1;
inline constexpr int kMinutiaBifurcation = 2;

struct RecordMinutia {
    int type = kMinutiaOther;
    int x = 0;
    int y = 0;
    int angle = 0;    // in the record's unit: ISO 0..255, ANSI 0..179
    int quality = 0;  // 1..100; 0 = not given

    friend bool operator==(const RecordMinutia&, const RecordMinutia&) = default;
};

struct MinutiaeView {
    int position = 0;                     // finger position 0 (unknown), 1..10
    int view_number = 0;                  // 0 for a finger's first view
    int impression = 0;                   // kLiveScanPlain, kLiveScanRolled, ...
    int quality = 0;                      // 0..100
    std::vector<RecordMinutia> minutiae;  // at most 255
    // The extended data block (ridge counts, cores and deltas, vendor areas), kept verbatim
    // and not decoded: the two texts disagree on what an area's length counts, and the
    // core/delta layouts and ridge-count indexing are not confirmed for either format. The
    // reader accepts either area-length reading (header counted first); the station writes
    // no extended data.
    std::vector<std::uint8_t> extended_data;

    friend bool operator==(const MinutiaeView&, const MinutiaeView&) = default;
};

struct MinutiaeRecord {
    MinutiaeFormat format = MinutiaeFormat::Iso19794_2_2005;
    std::uint32_t cbeff_product = 0;  // ANSI only: owner << 16 | type; 0 = not given
    int capture_equipment = 0;        // 16 bits: compliance/certification 15..12, device 11..0
    int width = 0;
    int height = 0;
    int x_resolution = 197;  // pixels per centimetre
    int y_resolution = 197;
    std::vector<MinutiaeView> views;  // at most 255
    // ANSI: the 4-byte length form even where the 2-byte one would do. The writer takes the
    // long form on its own above 65535 bytes; this keeps a record read in the long form so.
    bool ansi_long_form = false;

    friend bool operator==(const MinutiaeRecord&, const MinutiaeRecord&) = default;
};

// Encodes the record into out (replaced; cleared on failure). kBadArgument names the value
// that does not fit its field.
Result write_minutiae_record(const MinutiaeRecord& record, std::vector<std::uint8_t>& out);

// Parses a record of the given format (out replaced; left empty unless the result is kOk).
// Errors: too short, wrong magic, another version (kUnsupportedVersion), a length field that
// disagrees with the bytes, zero resolution or size, a view or its minutiae cut short, a finger
// position above 10, a quality above 100, type bits 11, an ANSI angle above 179, bytes after
// the last view. Warnings: reserved bits set, a minutia outside the image, extended data whose
// areas fill the block under neither reading of the area length.
ReadResult read_minutiae_record(std::span<const std::uint8_t> bytes, MinutiaeFormat format,
                                MinutiaeRecord& out);

// The format of a record whose exact size is known, from its length field (the magic and
// version are the same in both); nullopt when neither length form matches.
std::optional<MinutiaeFormat> detect_minutiae_format(std::span<const std::uint8_t> bytes);

// Angle units: ANSI = round(ISO x 180 / 256) mod 180, ISO = round(ANSI x 256 / 180) mod 256.
int ansi_angle_from_iso(int iso_angle);
int iso_angle_from_ansi(int ansi_angle);
double angle_degrees(MinutiaeFormat format, int angle);

// The same record in the other format: every angle converted, the CBEFF product identifier
// set (ANSI) or dropped (ISO). Nothing else changes.
MinutiaeRecord convert_minutiae_record(const MinutiaeRecord& record, MinutiaeFormat to,
                                       std::uint32_t cbeff_product = 0);

}  // namespace interchange
