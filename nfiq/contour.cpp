/*
 * Follows the boundary between two pixel values in a binary image and examines straight lines
 * across it. contour_step does the ring search; trace_contour and contour_reaches feed each
 * element it returns back in as the next start, one recording the path, the other only asking
 * whether it meets a target. A returned element keeps the pixel and edge values of its start, so
 * steps can be chained. search_along passes its hit through fix_diagonal_edge, and has_free_path
 * reads the pixels that digital_line lays out.
 */
#include "nfiq/contour.h"

#include <cstdlib>

#include "nfiq/minutia_math.h"

namespace nfiq {
namespace {

constexpr int kRingX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kRingY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// One full turn of the ring; the eighth position is the starting edge pixel again.
constexpr int kRingBudget = 8;

int ring_index(int dx, int dy) {
    for (int i = 0; i < 8; ++i) {
        if (kRingX[i] == dx && kRingY[i] == dy) return i;
    }
    return -1;
}

// Adding 8 keeps the remainder from going negative: index 0 counter-clockwise gives (0 - 1 + 8) %
// 8 = 7.
int advance(int index, Sense sense) {
    return (index + static_cast<int>(sense) + 8) % 8;
}

}  // namespace

std::optional<ContourPoint> contour_step(const BinaryImage& image, const ContourPoint& from,
                                         Sense sense) {
    if (!image.inside(from.x, from.y) || !image.inside(from.edge_x, from.edge_y)) return {};
    const int feature = image.at(from.x, from.y);
    const int edge = image.at(from.edge_x, from.edge_y);
    int i = ring_index(from.edge_x - from.x, from.edge_y - from.y);
    // The edge must be one of the eight neighbours; the pixel itself or anything farther off has
    // no ring index.
    if (i < 0) return {};
    int prev_x = from.edge_x, prev_y = from.edge_y, prev_value = edge;
    int budget = kRingBudget;
    while (budget > 0) {
        i = advance(i, sense);
        const int px = from.x + kRingX[i], py = from.y + kRingY[i];
        // Meeting the image border ends the step at once, even if a boundary pixel lies further
        // round the ring.
        if (!image.inside(px, py)) return {};
        const int value = image.at(px, py);
        --budget;
        if (value == feature && prev_value == edge) {
            // Even ring indices are the sides N, E, S and W, odd ones the corners.
            if (i % 2 == 0) return ContourPoint{px, py, prev_x, prev_y};
            // A corner counts only when the side after it is also of the feature value;
            // otherwise it touches the pixel diagonally and is skipped.
            const int next = advance(i, sense);
            const int nx = from.x + kRingX[next], ny = from.y + kRingY[next];
            if (!image.inside(nx, ny)) return {};
            if (image.at(nx, ny) == feature) return ContourPoint{px, py, prev_x, prev_y};
            // The side after the skipped corner has just been read and has the edge value, so it
            // becomes the previous pixel and costs one more unit of the budget.
            i = next;
            prev_x = nx;
            prev_y = ny;
            prev_value = image.at(nx, ny);
            --budget;
        } else {
            prev_x = px;
            prev_y = py;
            prev_value = value;
        }
    }
    return {};
}

TraceStatus trace_contour(const BinaryImage& image, const ContourPoint& start, Sense sense,
                          int max_steps, Pixel stop, Contour& out) {
    out.clear();
    if (!image.inside(start.x, start.y) || !image.inside(start.edge_x, start.edge_y) ||
        image.at(start.x, start.y) == image.at(start.edge_x, start.edge_y)) {
        return TraceStatus::kNotPossible;
    }
    ContourPoint current = start;
    while (static_cast<int>(out.size()) < max_steps) {
        const auto next = contour_step(image, current, sense);
        // A trace cut short still reports kNormal and keeps its points, so only the size of out
        // shows that it ended early.
        if (!next) return TraceStatus::kNormal;
        // Only the pixel is compared, so arriving at it with a different edge also closes the
        // loop.
        if (next->same_pixel(stop.x, stop.y)) return TraceStatus::kLoop;
        out.push_back(*next);
        current = *next;
    }
    return TraceStatus::kNormal;
}

bool contour_reaches(const BinaryImage& image, const ContourPoint& start, Sense sense,
                     int max_steps, Pixel target) {
    // The start pixel itself is not tested; it counts as reached only if a later step returns to
    // it.
    ContourPoint current = start;
    for (int step = 0; step < max_steps; ++step) {
        const auto next = contour_step(image, current, sense);
        if (!next) return false;
        if (next->same_pixel(target.x, target.y)) return true;
        current = *next;
    }
    return false;
}

// The pixel and its diagonal edge share two side neighbours, p1 and p2. Whichever first differs
// from the pixel's value becomes the new edge.
ContourPoint fix_diagonal_edge(const BinaryImage& image, ContourPoint element) {
    const int dx = element.edge_x - element.x;
    const int dy = element.edge_y - element.y;
    if (std::abs(dx) != 1 || std::abs(dy) != 1) return element;
    const int feature = image.at(element.x, element.y);
    const Pixel p1{element.x, element.edge_y};
    const Pixel p2{element.edge_x, element.y};
    if (image.at(p1.x, p1.y) != feature) {
        element.edge_x = p1.x;
        element.edge_y = p1.y;
    } else if (image.at(p2.x, p2.y) != feature) {
        element.edge_x = p2.x;
        element.edge_y = p2.y;
    } else {
        // Both shared neighbours have the feature value, so the edge stays and the pixel moves to
        // p1, which is directly beside it.
        element.x = p1.x;
        element.y = p1.y;
    }
    return element;
}

std::vector<Pixel> digital_line(Pixel from, Pixel to) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    std::vector<Pixel> points;
    points.reserve(static_cast<std::size_t>(adx > ady ? adx : ady) + 1);
    points.push_back(from);
    if (adx > ady) {
        double ry = from.y;
        for (int i = 1; i <= adx; ++i) {
            // The quantised sum is carried on to the next step. From (0, 0) to (5, 2) it grows by
            // 0.4, giving y = 0, 1, 1, 2, 2.
            ry = quantise(ry + dy / static_cast<double>(adx));
            points.push_back({from.x + i * sx, static_cast<int>(ry + 0.5)});
        }
    } else if (ady > adx) {
        double rx = from.x;
        for (int i = 1; i <= ady; ++i) {
            rx = quantise(rx + dx / static_cast<double>(ady));
            points.push_back({static_cast<int>(rx + 0.5), from.y + i * sy});
        }
    } else {
        // Equal lengths need no slope; identical end points also come here and leave just the
        // first point.
        for (int i = 1; i <= adx; ++i) points.push_back({from.x + i * sx, from.y + i * sy});
    }
    return points;
}

// Both ends must lie inside the image, as no inside test is made here.
bool has_free_path(const BinaryImage& image, Pixel from, Pixel to) {
    constexpr int kMaxTransitions = 2;
    const auto line = digital_line(from, to);
    int current = image.at(line[0].x, line[0].y);
    int transitions = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const int value = image.at(line[i].x, line[i].y);
        if (value != current) {
            ++transitions;
            if (transitions > kMaxTransitions) return false;
            current = value;
        }
    }
    return true;
}

std::optional<ContourPoint> search_along(const BinaryImage& image, Pixel start, double step_x,
                                         double step_y, int max_steps, int value) {
    double fx = start.x, fy = start.y;
    Pixel prev = start;
    for (int step = 0; step < max_steps; ++step) {
        fx += step_x;
        fy += step_y;
        // The unrounded position is what accumulates, so fractional steps do not drift. The start
        // pixel is never tested for the value.
        const Pixel p{round_half_away(fx), round_half_away(fy)};
        if (!image.inside(p.x, p.y)) return {};
        if (image.at(p.x, p.y) == value) {
            return fix_diagonal_edge(image, ContourPoint{p.x, p.y, prev.x, prev.y});
        }
        prev = p;
    }
    return {};
}

}  // namespace nfiq
