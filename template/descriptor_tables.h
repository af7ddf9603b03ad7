// The fixed tables behind the two global descriptors of a template: the direction table, the
// feature projection, the two core weight windows and the core projection. Stored templates
// depend on every value here: a table must never change once templates exist. Each is built
// once from the rule written beside its builder in descriptor_tables.cpp, and a test pins both
// the values the format prescribes and a checksum of every table.
#pragma once

#include <cstdint>

namespace tmpl {

// Direction codes over a full turn in 1.5-degree steps.
inline constexpr int kDirectionSteps = 240;
inline constexpr int kDirectionScale = 8192;  // sine and cosine in 1/8192

struct DirectionTable {
    std::int16_t sine[kDirectionSteps];
    std::int16_t cosine[kDirectionSteps];
};
const DirectionTable& direction_table();

// Pair histogram: 8 distance classes x 8 x 8 angle sectors.
inline constexpr int kPairHistogramBins = 512;
inline constexpr int kFeatureBytes = 48;
// Core sampling grid: 36 rows x 31 columns, centred on row 18, column 15.
inline constexpr int kCoreGridRows = 36;
inline constexpr int kCoreGridColumns = 31;
inline constexpr int kCoreGridCells = kCoreGridRows * kCoreGridColumns;  // 1116
inline constexpr int kCoreFieldValues = 2 * kCoreGridCells;             // C field, then S field
inline constexpr int kCoreElements = 20;

struct DescriptorTables {
    std::int8_t feature_projection[kFeatureBytes][kPairHistogramBins];
    std::uint8_t core_window1[kCoreGridRows][kCoreGridColumns];
    std::uint8_t core_window2[kCoreGridRows][kCoreGridColumns];
    std::int8_t core_projection[kCoreElements][kCoreFieldValues];
};
const DescriptorTables& descriptor_tables();

}  // namespace tmpl
