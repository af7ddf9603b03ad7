// Removal step 6: a well-formed minutia is the bottom of a bowl when its contour is rotated so
// that the minutia direction points up. The minutia moves to that bottom; a contour that is no
// bowl (a minutia on the flank of a ridge or valley) removes it.
#include <cmath>

#include "nfiq/contour.h"
#include "nfiq/false_minutia_removal.h"
#include "nfiq/list_editing.h"
#include "nfiq/minutia_math.h"
#include "nfiq/pixel_blocks.h"

namespace nfiq {
namespace {

constexpr int kSideHalfLength = 7;

int sign(int v) {
    return (v > 0) - (v < 0);
}

// The index the minutia moves to, or -1 to remove it.
int bowl_bottom(const std::vector<int>& rotated) {
    const auto extrema = local_extrema(rotated);
    if (extrema.size() == 1 && extrema[0].kind == ExtremumKind::kMinimum) return extrema[0].index;
    if (extrema.size() == 3 && extrema[0].kind == ExtremumKind::kMinimum) {
        return extrema[0].value < extrema[2].value ? extrema[0].index : extrema[2].index;
    }
    return -1;
}

}  // namespace

std::vector<Extremum> local_extrema(const std::vector<int>& v) {
    std::vector<Extremum> found;
    if (v.size() < 3) return found;
    int state = sign(v[1] - v[0]);
    int start = 0;
    const int n = static_cast<int>(v.size());
    for (int i = 1; i <= n - 2; ++i) {
        const int delta = v[static_cast<std::size_t>(i) + 1] - v[static_cast<std::size_t>(i)];
        if (delta == 0) continue;
        const int turn_to = delta > 0 ? 1 : -1;
        if (state == turn_to) {
            start = i;
            continue;
        }
        // Turning from the other direction, or leaving a plateau that is longer than one step.
        if (state == -turn_to || i - start > 1) {
            const int index = (start + i) / 2;
            found.push_back({index, v[static_cast<std::size_t>(index)],
                             turn_to > 0 ? ExtremumKind::kMinimum : ExtremumKind::kMaximum});
        }
        state = turn_to;
        start = i;
    }
    return found;
}

void relocate_or_remove_on_flank(const BinaryImage& image, MinutiaList& list,
                                 const BlockMap& direction) {
    Contour forward, backward;
    std::vector<int> rotated(2 * kSideHalfLength + 1);
    remove_where(list, [&](Minutia& m) {
        const ContourPoint own{m.x, m.y, m.edge_x, m.edge_y};
        TraceStatus status =
            trace_contour(image, own, Sense::kClockwise, kSideHalfLength, Pixel{m.x, m.y}, forward);
        if (status != TraceStatus::kNormal || static_cast<int>(forward.size()) < kSideHalfLength)
            return true;
        status = trace_contour(image, own, Sense::kCounterClockwise, kSideHalfLength,
                               Pixel{forward.back().x, forward.back().y}, backward);
        if (status != TraceStatus::kNormal || static_cast<int>(backward.size()) < kSideHalfLength)
            return true;
        Contour p(forward.rbegin(), forward.rend());
        p.push_back(own);
        p.insert(p.end(), backward.begin(), backward.end());
        const double th = direction_radians(m.direction);
        const double sv = std::sin(th), cv = std::cos(th);
        for (std::size_t j = 0; j < p.size(); ++j) {
            rotated[j] = quantised_round(static_cast<double>(p[j].x) * sv -
                                         static_cast<double>(p[j].y) * cv);
        }
        const int index = bowl_bottom(rotated);
        if (index < 0) return true;
        const ContourPoint& bottom = p[static_cast<std::size_t>(index)];
        m.x = bottom.x;
        m.y = bottom.y;
        m.edge_x = bottom.edge_x;
        m.edge_y = bottom.edge_y;
        return divided_value(direction, m.x, m.y) == kInvalidDirection;
    });
}

}  // namespace nfiq
