// Template assembly: turns what the extractor leaves behind into a FingerTemplate record. The
// extractor frame calls the three steps in this order on a record cleared to zeros:
//   1. AddMinutiae      finds, measures, filters, selects and orders the minutiae; writes the
//                       header and the entries (the frame then sets flag bit 0 and the quality);
//   2. AddCoreBlock     only when a core was found: the 20 core elements, flag bit 1;
//   3. AddFeatureVector always: the 48-byte pair-histogram descriptor, flag bit 2.
//
// template/ knows nothing of the extractor: everything arrives as plain views and numbers.
// The record is passed as exactly its template-size bytes: 256 bytes select the compact
// layout, any other size the standard 400-byte one (a shorter span is left untouched). Nothing
// is ever written outside the record, and no byte holds two fields:
//   - compact layout: at most 44 minutiae are kept (the nearest to the centre, as always), so
//     the entries stand at 32 + 4i and the feature vector right behind them, both inside the
//     256 bytes, and the header's reserved, flags and core bytes stay theirs alone. The used
//     length 80 + 4n then never exceeds the record either, and everything behind it is 0.
//     (Room for 62 would put entries 56..61 over the header and push the vector past the end.)
//   - standard layout: byte for byte as the format describes, at most 80 entries.
#pragma once

#include <cstdint>
#include <span>

#include "template/assembly_inputs.h"
#include "template/core_block.h"
#include "template/finger_template.h"

namespace tmpl {

// Entries the compact layout holds with the feature vector behind them: 32 + 4 x 44 + 48 = 256.
inline constexpr int kCompactEntryRoom = (kCompactSize - kHeaderSize - kFeatureVectorSize) / kEntrySize;
static_assert(kCompactEntryRoom == 44);

class TemplateAssembly {
public:
    // max_minutiae: 80 (standard) or 62 (compact); more than the layout holds is cut to it.
    static void AddMinutiae(LabelledSkeleton skeleton, ClassedBlockMap blocks,
                            ImagePlacement placement, std::span<std::uint8_t> record,
                            int max_minutiae);

    // snapshot: 36 rows of 31 block orientation codes (0..119, bit 7 = background, 128 = no
    // data), row r / column c standing for block row r and block column c of the caller's
    // image. core_block_x/y: the core's block position; core_direction: -60..179 in 1.5-degree
    // steps.
    static void AddCoreBlock(std::span<std::uint8_t> record,
                             std::span<const std::uint8_t, kSnapshotSize> snapshot,
                             int core_block_x, int core_block_y, int core_direction);

    static void AddFeatureVector(std::span<std::uint8_t> record);
};

}  // namespace tmpl
