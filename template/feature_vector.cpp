#include "template/feature_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "template/geometry_tables.h"

namespace tmpl {

namespace {
constexpr int kMinPairDistance = 20;
constexpr int kMaxPairDistance = 275;
constexpr int kDistanceClassWidth = 32;
constexpr int kSectorWidth = 16;  // 45 degrees in 1/128 of a turn
constexpr int kHalfTurn = 64;
constexpr int kTurnMask = 127;
constexpr std::int32_t kBinWeight = 32;
constexpr std::int64_t kSpreadScale = 1024;

constexpr int kFullTurn = 128;
}  // namespace

PairHistogram pair_histogram(std::span<const Minutia> m) {
    const GeometryTables& t = geometry_tables();
    PairHistogram bins{};
    const int n = static_cast<int>(m.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const int dx = m[j].x - m[i].x;
            const int dy = m[j].y - m[i].y;
            // Both halved together until they fit the tables; the distance is then scaled by
            // one more than the number of halvings (one halving doubles it, two triple it: a
            // deliberately coarse scale-up), and the direction is read from the same cell.
            int ax = std::abs(dx), ay = std::abs(dy), halvings = 0;
            while (ax > kGeometryTableMax || ay > kGeometryTableMax) {
                ax >>= 1;
                ay >>= 1;
                ++halvings;
            }
            const int dist = (halvings + 1) * t.distance[ax][ay];
            if (dist < kMinPairDistance || dist > kMaxPairDistance) continue;
            const int d = (dist - kMinPairDistance) / kDistanceClassWidth;
            // The direction of (dx, dy), as vector_direction() computes it.
            int a = t.angle[ax][ay];
            if (dx < 0) a = kHalfTurn - a;
            if (dy < 0) a = kFullTurn - a;
            if (a == kFullTurn) a = 0;
            const int p = ((a - m[i].direction) & kTurnMask) / kSectorWidth;
            const int q = ((((a + kHalfTurn) & kTurnMask) - m[j].direction) & kTurnMask) / kSectorWidth;
            ++bins[pair_bin(d, p, q)];
            ++bins[pair_bin(d, q, p)];
        }
    }
    for (std::int32_t& b : bins) b *= kBinWeight;
    return bins;
}

void normalise_histogram(PairHistogram& bins) {
    // 64-bit sums: with 80 minutiae the squared deviations pass 2^31.
    std::int64_t sum = 0;
    for (std::int32_t b : bins) sum += b;
    const std::int64_t mean = sum / kPairHistogramBins;
    std::int64_t squares = 0;
    for (std::int32_t b : bins) squares += (b - mean) * (b - mean);
    const std::int64_t variance = squares / kPairHistogramBins;
    if (variance == 0) return;
    auto spread = static_cast<std::int64_t>(std::sqrt(static_cast<double>(variance)));
    while (spread * spread > variance) --spread;
    while ((spread + 1) * (spread + 1) <= variance) ++spread;
    for (std::int32_t& b : bins) b = static_cast<std::int32_t>((b - mean) * kSpreadScale / spread);
    const std::int32_t lowest = *std::min_element(bins.begin(), bins.end());
    if (lowest < 0)
        for (std::int32_t& b : bins) b -= lowest;
}

std::array<std::uint8_t, kFeatureBytes> project_histogram(const PairHistogram& bins) {
    const DescriptorTables& t = descriptor_tables();
    std::array<std::uint8_t, kFeatureBytes> out{};
    for (int r = 0; r < kFeatureBytes; ++r) {
        // Stays inside 32 bits: the normalised bins of any histogram sum to less than 3e7.
        std::int32_t v = 0;
        for (int k = 0; k < kPairHistogramBins; ++k) v += t.feature_projection[r][k] * bins[k];
        out[r] = sign_magnitude(v, kFeatureVectorShift);
    }
    return out;
}

}  // namespace tmpl
