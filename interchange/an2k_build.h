// The station's transactions: Type-1, a minimal Type-2 and one image record per finger image,
// Type-14 (or Type-4 for legacy receivers), every record's fields in ascending order, IDCs
// 00 for Type-2 and 01, 02, ... for the images in file order. The image bytes come in already
// encoded (raw pixels or a complete WSQ stream), so this folder never needs the codec.
//
// Typical use (the export of a session):
//     TransactionHeader header;
//     header.destination_agency = dai; header.originating_agency = ori;
//     set_creation_time(header, std::time(nullptr));
//     std::vector<An2kImage> images = ...;   // one per stored image, with its NFIQ grade
//     std::vector<std::uint8_t> bytes;
//     Result r = write_image_transaction(header, images, ImageRecordKind::Type14, bytes);
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "interchange/an2k_transaction.h"
#include "interchange/result.h"

namespace interchange {

// VER written by default: ANSI/NIST-ITL 1-2011. Every field written here exists with the same
// meaning in the 2011 base edition, so the update values 0501/0502 would claim content we do
// not send; 0600 is no version of this encoding at all.
inline constexpr const char* kDefaultVersion = "0500";

enum class ImageCompression { None, Wsq };
enum class ImageRecordKind { Type14, Type4 };

struct TransactionHeader {
    std::string version = kDefaultVersion;     // "0500"; "0501" or "0502" when a receiver asks
    std::string type_of_transaction = "TEST";  // TOT: 1..16 letters, set by the receiver's profile
    std::string date;                          // DAT, local YYYYMMDD (set_creation_time fills it)
    int priority = 0;                          // PRY 1..9; 0 leaves the field out
    std::string destination_agency;            // DAI
    std::string originating_agency;            // ORI; also each image's source agency by default
    std::string control_number;                // TCN, unique per transaction from this originator
    // NSR and NTR in pixels per millimetre. Type-14 images carry their own resolution, and a
    // Type-4 reader takes its resolution from NTR, so both stay at the 500 ppi value. Whether
    // a Type-14-only transaction may write 00.00 is not confirmed; 19.69 is what the reference
    // tools write and accept, and some receivers' profiles pin it. Type-4 requires 19.69.
    std::string native_resolution = "19.69";
    std::string transmitting_resolution = "19.69";
    std::string domain = "NORAM";                // DOM; empty leaves the field out
    std::string gmt;                             // GMT YYYYMMDDhhmmssZ; empty leaves it out
    std::string monitoring_mode = "CONTROLLED";  // Type-14 DMM: an operator guides the fingers
};

// Fills DAT (local date), GMT (UTC) and, when empty, TCN ("YYYYMMDD-hhmmss", local) from t.
void set_creation_time(TransactionHeader& header, std::time_t t);

struct An2kImage {
    int position = 0;    // finger position code (standard_finger_position of a slot)
    int impression = 0;  // kLiveScanPlain or kLiveScanRolled
    int width = 0;
    int height = 0;
    int ppi = 500;
    int scan_ppi = 0;  // SHPS/SVPS when the image was resampled after scanning; 0 leaves them out
    ImageCompression compression = ImageCompression::None;
    std::vector<std::uint8_t> data;  // width x height grey bytes, or the WSQ stream
    int nfiq = 0;               // NFIQ 1.0 grade 1..5; 0 writes 254 (not computed). Type-14 only
    std::string comment;        // COM, at most 126 characters; empty leaves it out
    std::string capture_date;   // FCD; empty takes the header's DAT
    std::string source_agency;  // SRC; empty takes the header's ORI
};

// The single records. The image builders check the image against its description (size of
// raw data, FF A0 at the start of WSQ, ranges of the codes) and fail with kBadArgument.
An2kRecord make_type1(const TransactionHeader& header);
An2kRecord make_type2();
Result make_type14(const TransactionHeader& header, const An2kImage& image, int idc,
                   An2kRecord& out);
// Type-4 takes only 500 ppi class images, impression 0..3, position 0..14 and sizes below
// 65536; it has no quality field.
Result make_type4(const An2kImage& image, int idc, An2kRecord& out);

// Type-1, Type-2 and one image record per image (at most 99).
Result build_transaction(const TransactionHeader& header, const std::vector<An2kImage>& images,
                         ImageRecordKind kind, An2kTransaction& out);

// build_transaction, write_transaction, then reads the bytes back with the reader and fails if
// it finds any error, so that nothing unreadable leaves the station.
Result write_image_transaction(const TransactionHeader& header,
                               const std::vector<An2kImage>& images, ImageRecordKind kind,
                               std::vector<std::uint8_t>& out);

}  // namespace interchange
