// Contour tools of minutia detection and removal: following the boundary between a ridge (or
// valley) and its surroundings one pixel at a time, and a few line helpers.
//
// A contour element is a pixel together with an edge pixel, a 4-neighbour with the other binary
// value. A contour step walks the 8-neighbour ring of the pixel from the edge, in the chosen
// sense, to the next boundary pixel of the same value.
#pragma once

#include <optional>
#include <vector>

#include "nfiq/binary_image.h"

namespace nfiq {

struct ContourPoint {
    int x = 0;
    int y = 0;
    int edge_x = 0;
    int edge_y = 0;

    bool same_pixel(int px, int py) const { return x == px && y == py; }
    friend bool operator==(const ContourPoint&, const ContourPoint&) = default;
};

using Contour = std::vector<ContourPoint>;

struct Pixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Clockwise on screen (y down) is the ring order N, NE, E, SE, S, SW, W, NW.
enum class Sense { kClockwise = 1, kCounterClockwise = -1 };

enum class TraceStatus { kNormal, kLoop, kNotPossible };

// One contour step, or nothing when it leaves the image or finds no boundary pixel.
std::optional<ContourPoint> contour_step(const BinaryImage& image, const ContourPoint& from,
                                         Sense sense);

// Up to max_steps contour steps from start, appended to out (which is cleared first). Ends with
// kLoop (the element is not appended) when a step reaches the stop pixel, with kNotPossible
// when start's pixel and edge have the same value.
TraceStatus trace_contour(const BinaryImage& image, const ContourPoint& start, Sense sense,
                          int max_steps, Pixel stop, Contour& out);

// True when up to max_steps contour steps from start reach target.
bool contour_reaches(const BinaryImage& image, const ContourPoint& start, Sense sense,
                     int max_steps, Pixel target);

// Makes a diagonal edge a 4-neighbour edge (or moves the pixel) so that the element is usable
// by the contour steps.
ContourPoint fix_diagonal_edge(const BinaryImage& image, ContourPoint element);

// Points of the digital line from `from` to `to`, both included.
std::vector<Pixel> digital_line(Pixel from, Pixel to);

// True when the binary value changes at most twice along the digital line.
bool has_free_path(const BinaryImage& image, Pixel from, Pixel to);

// Steps from `start` by (step_x, step_y) up to max_steps times until a pixel of `value`; the
// found element has the previous pixel as its edge, made a 4-neighbour.
std::optional<ContourPoint> search_along(const BinaryImage& image, Pixel start, double step_x,
                                         double step_y, int max_steps, int value);

}  // namespace nfiq
