// The entropy-coded data of one block: Huffman codes of run-length symbols with their extra bits,
// 0xFF bytes stuffed with 0x00. The data ends at the first marker met while reading a code.
#pragma once

#include <cstdint>
#include <vector>

#include "wsq/byte_cursor.h"
#include "wsq/huffman.h"
#include "wsq/status.h"

namespace wsq {

// Appends the block's integers to `values`, never beyond `limit` values in all. On success the
// cursor stands after the marker that ended the block, which is returned in `marker`.
Status decode_block(ByteCursor& in, const DecodingTable& table, std::size_t limit,
                    std::vector<std::int32_t>& values, std::uint16_t& marker);

}  // namespace wsq
