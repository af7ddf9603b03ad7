#include "extract/orientation_tables.h"

#include <cmath>
#include <mutex>

namespace extract {

namespace {

constexpr double kTablePi = 3.14159;  // the value the doubled-angle tables are defined with
constexpr double kScale = 10000.0;
constexpr double kDegreesPerStep = 1.5;
constexpr int kQuarterTurnSteps = 60;
constexpr int kEighthTurnSteps = 30;

DoubledAngleTables build_doubled_angle_tables() {
    DoubledAngleTables t;
    for (int k = 0; k < kOrientationSteps; ++k) {
        const double radians = 2.0 * kDegreesPerStep * k * kTablePi / 180.0;
        t.sine[k] = static_cast<std::int16_t>(std::trunc(kScale * std::sin(radians)));
        t.cosine[k] = static_cast<std::int16_t>(std::trunc(kScale * std::cos(radians)));
    }
    return t;
}

ArctangentTable build_arctangent_table() {
    ArctangentTable t{};
    for (int dy = 0; dy < kArctangentSize; ++dy) {
        for (int dx = 0; dx < kArctangentSize; ++dx) {
            int steps = 0;
            // The only exact multiples of 1.5 degrees with integer legs are 0, 45 and 90
            // degrees; they are set directly so that rounding in atan2 cannot truncate them a
            // step short.
            if (dy == 0) {
                steps = 0;
            } else if (dx == 0) {
                steps = kQuarterTurnSteps;
            } else if (dx == dy) {
                steps = kEighthTurnSteps;
            } else {
                const double degrees = std::atan2(dy, dx) * 180.0 / M_PI;
                steps = static_cast<int>(degrees / kDegreesPerStep);
            }
            t[dy][dx] = static_cast<std::uint8_t>(steps);
        }
    }
    return t;
}

}  // namespace

const DoubledAngleTables& doubled_angle_tables() {
    static std::once_flag once;
    static DoubledAngleTables tables;
    std::call_once(once, [] { tables = build_doubled_angle_tables(); });
    return tables;
}

const ArctangentTable& arctangent_table() {
    static std::once_flag once;
    static ArctangentTable table;
    std::call_once(once, [] { table = build_arctangent_table(); });
    return table;
}

}  // namespace extract
