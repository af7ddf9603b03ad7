// The extractor's minutiae in the standard minutiae records. The source is the station's own
// template record (template/finger_template.h): entries of x, y relative to the image centre
// (y down), a direction in 1/128 of a turn and a type bit. The record has no per-minutia
// reliability, so minutia quality is 0 ("not given"); the finger quality comes from the
// image's NFIQ grade when the caller has one.
//
// Direction: the template measures a direction from +x towards +y with y pointing down the
// image, i.e. clockwise as displayed; the standard angle is counter-clockwise as displayed. So
//     theta = (128 - d) mod 128 turns/128 = (360 - d x 2.8125) mod 360 degrees
//     ISO  = (256 - 2d) mod 256                   (exact: 1/128 turn is 2 ISO units)
//     ANSI = floor(theta / 2 + 0.5) mod 180
// The meaning needs no change: the template's ending direction points from the ending along
// its own ridge, and its bifurcation direction is the bisector of the two branches that fork
// from the stem, i.e. into the valley between them, which is what both standards ask.
//
// Position: x = entry x + header centre x (the image width / 2), likewise y. The template
// writer stores a magnitude above 255 as 255, so an entry at magnitude 255 on either axis may
// stand anywhere beyond it: such minutiae are dropped, not written at a wrong place.
#pragma once

#include <cstdint>
#include <span>

#include "interchange/minutiae_record.h"
#include "interchange/result.h"

namespace interchange {

// Standard angle, in degrees and in each record's unit, of a template direction 0..127.
double standard_degrees_from_direction128(int direction);
int iso_angle_from_direction128(int direction);
int ansi_angle_from_direction128(int direction);

struct TemplateSource {
    int width = 600;  // the image the template was extracted from
    int height = 600;
    int ppi = 500;
    int position = 0;    // finger position 0..10 (standard_finger_position of the slot)
    int impression = 0;  // kLiveScanPlain or kLiveScanRolled
    int nfiq = 0;        // NFIQ 1.0 grade 1..5 of the image; 0 = none (finger quality 0)
};

// One view from a template record of 400 (standard) or 256 (compact) bytes. Fails with
// kInvalidValue when the source image is outside 1..16384 pixels a side (the records' 14-bit
// coordinates), the record is of another size, its count exceeds what its layout holds, or
// its centre is not that of the source image. dropped (optional) receives the number of
// entries left out because their position was clamped.
Result minutiae_view_from_template(std::span<const std::uint8_t> template_record,
                                   const TemplateSource& source, MinutiaeFormat format,
                                   MinutiaeView& out, int* dropped = nullptr);

// A whole record of one view: image size and resolution (ppcm) from the source.
Result minutiae_record_from_template(std::span<const std::uint8_t> template_record,
                                     const TemplateSource& source, MinutiaeFormat format,
                                     MinutiaeRecord& out);

}  // namespace interchange
