// The distance and angle tables that template assembly, the matcher and the fake-finger test
// share: 150 x 150 bytes each, indexed [|dx|][|dy|]. One definition, built once, so that every
// reader sees the same values (stored templates depend on the angle table through the
// minutia directions).
//
//   distance [i][j] = round(sqrt(i^2 + j^2)), half up (no entry is exactly half-way); max 211.
//   angle    [i][j] = floor(atan(j / i) * 64 / pi) for i >= 1: the direction of (i, j) in
//                     1/128 of a turn, 0..31 (a quarter turn is 32); the diagonal is exactly 16.
//            [0][0] = 16, [0][j] = 31 for j = 1..30 and 32 for j >= 31.
#pragma once

#include <cstdint>

namespace tmpl {

inline constexpr int kGeometryTableSize = 150;
inline constexpr int kGeometryTableMax = kGeometryTableSize - 1;

struct GeometryTables {
    std::uint8_t distance[kGeometryTableSize][kGeometryTableSize];
    std::uint8_t angle[kGeometryTableSize][kGeometryTableSize];
};

// Built on the first call (thread-safe), read-only afterwards.
const GeometryTables& geometry_tables();

// Direction of the vector (dx, dy) in 1/128 of a turn, 0..127, from +x towards +y (y down):
// |dx| and |dy| are halved together until both fit the table, then the quarter-turn angle is
// mirrored into the vector's quadrant; 128 (a vector just below the +x axis) becomes 0.
int vector_direction(int dx, int dy);

}  // namespace tmpl
