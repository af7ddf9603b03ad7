// Removal steps that judge the shape of the contour around a single minutia: holes,
// malformations and pores.
#include <cmath>

#include "nfiq/contour.h"
#include "nfiq/false_minutia_removal.h"
#include "nfiq/list_editing.h"
#include "nfiq/minutia_math.h"
#include "nfiq/pixel_blocks.h"

namespace nfiq {
namespace {

constexpr int kHoleSteps = 15;
constexpr int kMalformationNear = 10;
constexpr int kMalformationFar = 20;
constexpr double kMalformationRatio = 2.0;
constexpr double kMalformationLowFlowWidth = 20.0;
constexpr double kPoreLookBehind = 3.0;
constexpr int kPoreSearchSteps = 12;
constexpr int kPoreForwardSteps = 10;
constexpr int kPoreBackwardSteps = 8;
constexpr double kPoreMinWidth2 = 0.5;
// Compared with a ratio of squared distances, so it stands for a width ratio of 1.5.
constexpr double kPoreRatio2 = 2.25;

ContourPoint element_of(const Minutia& m) {
    return {m.x, m.y, m.edge_x, m.edge_y};
}

// The last point of a full trace of `steps` elements that does not close on itself.
std::optional<ContourPoint> far_point(const BinaryImage& image, const ContourPoint& start,
                                      Sense sense, int steps, Contour& buffer) {
    // Giving the start pixel as the target makes a contour that returns to it end with a status
    // other than kNormal. The point is returned by value, so the caller can reuse the buffer for
    // its next trace.
    const TraceStatus status =
        trace_contour(image, start, sense, steps, Pixel{start.x, start.y}, buffer);
    if (status != TraceStatus::kNormal || static_cast<int>(buffer.size()) < steps) return {};
    return buffer.back();
}

// Compares the width between the two contour arms after 10 steps with that after 20. Arms that
// cannot be followed for the full 20 steps, or that meet at either distance, count as malformed.
bool is_malformed(const BinaryImage& image, const Minutia& m, const BlockMap& low_flow,
                  Contour& buffer) {
    const ContourPoint own = element_of(m);
    if (trace_contour(image, own, Sense::kCounterClockwise, kMalformationFar, Pixel{m.x, m.y},
                      buffer) != TraceStatus::kNormal ||
        static_cast<int>(buffer.size()) < kMalformationFar) {
        return true;
    }
    // Copied out before the second trace reuses the buffer. The size check above makes both
    // indices, 9 and 19, valid.
    const ContourPoint a1 = buffer[kMalformationNear - 1], b1 = buffer[kMalformationFar - 1];
    if (trace_contour(image, own, Sense::kClockwise, kMalformationFar, Pixel{m.x, m.y}, buffer) !=
            TraceStatus::kNormal ||
        static_cast<int>(buffer.size()) < kMalformationFar) {
        return true;
    }
    const ContourPoint a2 = buffer[kMalformationNear - 1], b2 = buffer[kMalformationFar - 1];
    const double a = distance(a1.x, a1.y, a2.x, a2.y);
    const double b = distance(b1.x, b1.y, b2.x, b2.y);
    // Also keeps the division b / a below away from zero.
    if (a == 0.0 || b == 0.0) return true;
    if (divided_value(low_flow, m.x, m.y) == 1 && b > kMalformationLowFlowWidth) return true;
    // The ratio matters only if the line between the far points leaves the minutia's colour. Then
    // widths 5 and 12 give 2.4 and remove it, while 6 and 12 give exactly 2 and keep it; a line
    // wholly in that colour keeps it at any ratio.
    for (const Pixel& p : digital_line(Pixel{b1.x, b1.y}, Pixel{b2.x, b2.y})) {
        if (image.at(p.x, p.y) != m.type) return quantise(b / a) > kMalformationRatio;
    }
    return false;
}

// Looks at the opposite-coloured area 3 pixels behind the minutia, finds its two sides p and q,
// and follows the contour from each both ways. The area is a pore if it does not widen enough
// towards the forward ends, or if a side or a full trace is missing. Only low-flow or
// high-curvature blocks with a direction are examined.
bool is_pore(const BinaryImage& image, const Minutia& m, const BlockMaps& maps, Contour& buffer) {
    const int bx = m.x / kBlockSize, by = m.y / kBlockSize;
    if (maps.low_flow.at(bx, by) != 1 && maps.high_curve.at(bx, by) != 1) return false;
    if (maps.direction.at(bx, by) == kInvalidDirection) return false;
    const double th = direction_radians(m.direction);
    const double sv = std::sin(th), cv = std::cos(th);
    const Pixel behind{quantised_round(m.x - sv * kPoreLookBehind),
                       quantised_round(m.y + cv * kPoreLookBehind)};
    // The earlier steps keep minutiae far enough from the border for this pixel to be inside;
    // a pixel off the image is kept rather than read.
    if (!image.inside(behind.x, behind.y) || image.at(behind.x, behind.y) == m.type) return false;

    // (-cv, -sv) and, for q, (cv, sv) are at right angles to the step behind the minutia, so the
    // searches go to opposite sides.
    const auto p = search_along(image, behind, -cv, -sv, kPoreSearchSteps, m.type);
    if (!p) return true;
    const auto bp = far_point(image, *p, Sense::kCounterClockwise, kPoreForwardSteps, buffer);
    if (!bp) return true;
    const auto dp = far_point(image, *p, Sense::kClockwise, kPoreBackwardSteps, buffer);
    if (!dp) return true;
    // The senses are mirrored on this side, so that ap pairs with bp, both after 10 steps, and cp
    // with dp, both after 8.
    const auto q = search_along(image, behind, cv, sv, kPoreSearchSteps, m.type);
    if (!q) return true;
    const auto ap = far_point(image, *q, Sense::kClockwise, kPoreForwardSteps, buffer);
    if (!ap) return true;
    const auto cp = far_point(image, *q, Sense::kCounterClockwise, kPoreBackwardSteps, buffer);
    if (!cp) return true;
    const double ab2 = squared_distance(ap->x, ap->y, bp->x, bp->y);
    const double cd2 = squared_distance(cp->x, cp->y, dp->x, dp->y);
    // The first test guards the division. With cd = 4, ab = 6 gives 36 / 16 = 2.25, a pore, while
    // ab = 7 gives 3.06 and is kept.
    return cd2 > kPoreMinWidth2 && ab2 / cd2 <= kPoreRatio2;
}

}  // namespace

// A bifurcation whose contour comes back to it within 15 steps sits on a small hole. Any status
// other than kNormal removes it, so a trace that is not possible does too.
void remove_holes(const BinaryImage& image, MinutiaList& list) {
    Contour buffer;
    remove_where(list, [&](const Minutia& m) {
        if (m.type != kBifurcation) return false;
        const TraceStatus status = trace_contour(image, element_of(m), Sense::kClockwise,
                                                 kHoleSteps, Pixel{m.x, m.y}, buffer);
        return status != TraceStatus::kNormal;
    });
}

void remove_malformations(const BinaryImage& image, MinutiaList& list, const BlockMap& low_flow) {
    Contour buffer;
    // Going backwards, an erase shifts only records already judged. The decrement inside the test
    // also handles an empty list with the unsigned index.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (is_malformed(image, list[i], low_flow, buffer))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void remove_pores(const BinaryImage& image, MinutiaList& list, const BlockMaps& maps) {
    Contour buffer;
    remove_where(list, [&](const Minutia& m) { return is_pore(image, m, maps, buffer); });
}

}  // namespace nfiq
