#include "template/geometry_tables.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>

namespace tmpl {

namespace {

constexpr int kQuarterTurn = 32;
constexpr int kHalfTurn = 64;
constexpr int kFullTurn = 128;
constexpr int kDiagonalAngle = 16;
// Straight down the y axis the table holds 31 for short vectors and 32 from this length on.
constexpr int kVerticalFullFrom = 31;

int isqrt(int v) {
    int r = static_cast<int>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// round(sqrt(v)) half up, in integers: r + 1 when v > (r + 1/2)^2, i.e. 4v > (2r + 1)^2.
int rounded_sqrt(int v) {
    const int r = isqrt(v);
    return 4 * v > (2 * r + 1) * (2 * r + 1) ? r + 1 : r;
}

void build(GeometryTables& t) {
    for (int i = 0; i < kGeometryTableSize; ++i) {
        for (int j = 0; j < kGeometryTableSize; ++j) {
            t.distance[i][j] = static_cast<std::uint8_t>(rounded_sqrt(i * i + j * j));
            int a;
            if (i == 0) {
                a = j == 0 ? kDiagonalAngle : (j < kVerticalFullFrom ? kQuarterTurn - 1 : kQuarterTurn);
            } else if (i == j) {
                a = kDiagonalAngle;  // atan(1) * 64 / pi is 16 exactly; keep floating error out
            } else {
                a = static_cast<int>(std::floor(std::atan(static_cast<double>(j) / i) *
                                                kHalfTurn / std::numbers::pi));
            }
            t.angle[i][j] = static_cast<std::uint8_t>(a);
        }
    }
}

}  // namespace

const GeometryTables& geometry_tables() {
    static GeometryTables tables;
    static std::once_flag once;
    std::call_once(once, [] { build(tables); });
    return tables;
}

int vector_direction(int dx, int dy) {
    int ax = std::abs(dx);
    int ay = std::abs(dy);
    while (ax > kGeometryTableMax || ay > kGeometryTableMax) {
        ax >>= 1;
        ay >>= 1;
    }
    int b = geometry_tables().angle[ax][ay];
    if (dx < 0) b = kHalfTurn - b;
    if (dy < 0) b = kFullTurn - b;
    return b == kFullTurn ? 0 : b;
}

}  // namespace tmpl
