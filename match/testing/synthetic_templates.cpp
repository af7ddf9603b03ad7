/*
 * Makes up fingerprints from a random engine that the caller owns. Points are first drawn around
 * an origin that stands for the image centre, with directions in 1/128 turns; a list can then be
 * moved, thinned and padded to imitate a second capture, and any list can be packed into a record,
 * where the centre is added through the header. Every draw advances the same engine, so a result
 * depends on the seed and on the order of all calls before it.
 */
#include "match/testing/synthetic_templates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace match::testing {

namespace {
// A record entry keeps the size of x and of y in one byte each, apart from their signs. Points
// drawn within kFingerRadius (230) fit; only moved ones can exceed it.
constexpr int kMaxEntryMagnitude = 255;
constexpr int kSteps = 128;

// The remainder of a negative number is negative in C++, hence the second step: -3 gives -3 + 128
// = 125, and 130 gives 2.
int reduce_direction(int d) { return ((d % kSteps) + kSteps) % kSteps; }

// Ridge flow of a loop: the direction turns around a core above the centre, so that nearby
// minutiae have similar directions as on a real finger.
int flow_direction(std::mt19937& rng, int x, int y) {
    const double core_x = 0, core_y = -60;
    const double angle = std::atan2(y - core_y, x - core_x);
    // Halving makes one full circle around the core turn the ridge by only half a turn. The
    // angle's jump from pi to -pi thus becomes a step from 64 to 0, the same ridge line read the
    // other way.
    double flow = angle / 2 + std::numbers::pi / 2;
    std::uniform_int_distribution<int> flip(0, 1);
    std::uniform_int_distribution<int> noise(-6, 6);
    int d = static_cast<int>(std::lround(flow * kSteps / (2 * std::numbers::pi)));
    // A ridge has no sense of its own, so either of the two opposite directions is equally likely.
    d += flip(rng) ? kSteps / 2 : 0;
    return reduce_direction(d + noise(rng));
}

bool inside_area(int x, int y) {
    return std::abs(x) <= kMaxEntryMagnitude && std::abs(y) <= kMaxEntryMagnitude;
}

// Draws from the square until a point falls inside the circle and clear of the taken ones.
// Crowding needs both axes below 14: offsets (13, 13) are refused, (14, 0) is accepted.
tmpl::Minutia random_minutia(std::mt19937& rng, const std::vector<tmpl::Minutia>& taken) {
    std::uniform_int_distribution<int> coord(-kFingerRadius, kFingerRadius);
    std::uniform_int_distribution<int> type(0, 1);
    for (int attempt = 0;; ++attempt) {
        const int x = coord(rng);
        const int y = coord(rng);
        if (x * x + y * y > kFingerRadius * kFingerRadius) continue;
        const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const tmpl::Minutia& m) {
            return std::abs(m.x - x) < kMinSpacing && std::abs(m.y - y) < kMinSpacing;
        });
        // Draws outside the circle count as attempts too. After 1000 of them spacing is given up,
        // so a full area cannot loop forever; the circle still holds.
        if (crowded && attempt < 1000) continue;
        return {x, y, flow_direction(rng, x, y), type(rng) == 1};
    }
}
}  // namespace

std::vector<tmpl::Minutia> random_minutiae(std::mt19937& rng, int count) {
    std::vector<tmpl::Minutia> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(random_minutia(rng, out));
    return out;
}

std::vector<tmpl::Minutia> distort(std::mt19937& rng, const std::vector<tmpl::Minutia>& in,
                                   const Distortion& d) {
    const double theta = d.rotation_degrees * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // The direction turns with the position, rounded to whole steps: 30 degrees give 10.67, so 11.
    const int turn = static_cast<int>(std::lround(d.rotation_degrees * kSteps / 360.0));
    std::uniform_int_distribution<int> jitter(-d.jitter_px, d.jitter_px);
    std::uniform_int_distribution<int> jitter_dir(-d.jitter_direction, d.jitter_direction);
    // Exactly the given share is lost, chosen at random.
    std::vector<std::size_t> order(in.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> lost(in.size(), false);
    // Truncated: 0.2 of 47 minutiae drops 9. The share must lie in 0..1, as dropped indexes order.
    const auto dropped = static_cast<std::size_t>(d.drop_fraction * static_cast<double>(in.size()));
    for (std::size_t k = 0; k < dropped; ++k) lost[order[k]] = true;
    std::vector<tmpl::Minutia> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (lost[i]) continue;
        const tmpl::Minutia& m = in[i];
        const int x = static_cast<int>(std::lround(c * m.x - s * m.y)) + d.shift_x + jitter(rng);
        const int y = static_cast<int>(std::lround(s * m.x + c * m.y)) + d.shift_y + jitter(rng);
        // Dropped rather than clamped, which would pile false points up on the border.
        if (!inside_area(x, y)) continue;
        out.push_back({x, y, reduce_direction(m.direction + turn + jitter_dir(rng)), m.ridge_ending});
    }
    // Spurious points keep their distance from the survivors and from each other, and come last in
    // the list.
    for (int k = 0; k < d.added; ++k) out.push_back(random_minutia(rng, out));
    return out;
}

tmpl::FingerTemplate make_record(std::vector<tmpl::Minutia> minutiae, int centre_x, int centre_y) {
    // Sorting comes before the cut, so a list that is too long loses its smallest x values; equal
    // x keep their given order.
    std::stable_sort(minutiae.begin(), minutiae.end(),
                     [](const tmpl::Minutia& p, const tmpl::Minutia& q) { return p.x > q.x; });
    if (minutiae.size() > tmpl::kStandardCapacity) minutiae.resize(tmpl::kStandardCapacity);
    tmpl::FingerTemplate rec{};
    tmpl::TemplateWriter w(rec, tmpl::Layout::Standard);
    w.clear();
    const int n = static_cast<int>(minutiae.size());
    w.write_header(n, centre_x, centre_y);
    for (int i = 0; i < n; ++i) w.write_minutia(i, minutiae[static_cast<std::size_t>(i)]);
    w.set_flags(tmpl::kFlagMinutiae);
    return rec;
}

Distortion random_distortion(std::mt19937& rng) {
    std::uniform_int_distribution<int> shift(-60, 60);
    std::uniform_real_distribution<double> rotation(-30.0, 30.0);
    std::uniform_int_distribution<int> added(2, 5);
    Distortion d;
    d.shift_x = shift(rng);
    d.shift_y = shift(rng);
    d.rotation_degrees = rotation(rng);
    d.drop_fraction = 0.2;
    d.added = added(rng);
    d.jitter_px = 2;
    d.jitter_direction = 2;
    return d;
}

}  // namespace match::testing
