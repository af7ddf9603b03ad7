// The image records of a transaction (Type-14 and Type-4) as plain descriptions, for callers
// that write the images out or check them: where each one is, what it shows and its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "interchange/an2k_transaction.h"

namespace interchange {

struct An2kImageInfo {
    std::size_t record_index = 0;  // 0-based place in An2kTransaction::records
    int type = 0;                  // 14 or 4
    int idc = 0;
    int impression = 0;
    std::vector<int> positions;  // FGP: one per subfield (Type-14), the used bytes (Type-4)
    int width = 0;
    int height = 0;
    int bits_per_pixel = 8;
    int ppi = 0;              // 0 when the record gives only an aspect ratio
    std::string compression;  // "NONE", "WSQ20", ... (Type-4 codes 0 and 1 named the same)
    int nfiq = 0;             // the NQM grade of the record's first position; 0 if none
    std::span<const std::uint8_t> data;  // into the transaction: valid while it lives
};

// Every Type-14 and Type-4 record in file order. Expects a transaction that read without
// errors; fields that do not parse give 0.
std::vector<An2kImageInfo> image_records(const An2kTransaction& transaction);

}  // namespace interchange
