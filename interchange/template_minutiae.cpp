/*
 * Turns the extractor's template into a record view, and a view into a one-view record. The view
 * function validates size, source dimensions, count and centre in that order, then converts the
 * entries one by one, shifting them to image coordinates and turning their angles into the unit of
 * the format. The record function delegates to it and adds image size and resolution. No state is
 * kept between calls.
 */
#include "interchange/template_minutiae.h"

#include "interchange/finger_codes.h"
#include "template/finger_template.h"
#include "template/template_assembly.h"

namespace interchange {

namespace {

constexpr int kDirectionSteps = 128;
constexpr int kClampedMagnitude = 255;  // the template writer's limit
constexpr int kMaxSide = 16384;

// The outer modulo folds direction 0 back to 0 instead of 128; direction 32 gives 96 steps, three
// quarters of a turn.
int counter_clockwise_steps(int direction) {
    return (kDirectionSteps - (direction % kDirectionSteps)) % kDirectionSteps;
}

}  // namespace

double standard_degrees_from_direction128(int direction) {
    return counter_clockwise_steps(direction) * 360.0 / kDirectionSteps;
}

// The largest result is 2 x 127 = 254, so it fits one byte.
int iso_angle_from_direction128(int direction) {
    return 2 * counter_clockwise_steps(direction);
}

// Direction 16 gives 112 steps: (112 x 45 + 16) / 32 = 5056 / 32 = 158, where the exact half angle
// is 157.5.
int ansi_angle_from_direction128(int direction) {
    // theta / 2 = steps x 180 / 128 = steps x 45 / 32, rounded half up.
    return (counter_clockwise_steps(direction) * 45 + 16) / 32 % 180;
}

Result minutiae_view_from_template(std::span<const std::uint8_t> rec, const TemplateSource& source,
                                   MinutiaeFormat format, MinutiaeView& out, int* dropped) {
    // Both outputs are reset before the first check, so a refused template leaves an empty view
    // and a zero count.
    out = {};
    if (dropped != nullptr) *dropped = 0;
    if (rec.size() != tmpl::kStandardSize && rec.size() != tmpl::kCompactSize)
        return failure(kInvalidValue, "template record of " + std::to_string(rec.size()) +
                                          " bytes is neither 400 nor 256");
    // Minutia coordinates have 14 bits; the extractor takes no larger image either.
    if (source.width < 1 || source.width > kMaxSide || source.height < 1 ||
        source.height > kMaxSide)
        return failure(kInvalidValue, "image size " + std::to_string(source.width) + " x " +
                                          std::to_string(source.height) + " is outside 1..16384");
    const bool compact = rec.size() == tmpl::kCompactSize;
    // The header is read only now that the size is known to be one of the two layouts.
    const int count = tmpl::minutiae_count(rec.data());
    const int room = compact ? tmpl::kCompactEntryRoom : tmpl::kStandardCapacity;
    // The loop below trusts count for its entry offsets, so this bound must come first.
    if (count > room)
        return failure(kInvalidValue, "template holds " + std::to_string(count) +
                                          " minutiae, its layout has room for " +
                                          std::to_string(room));
    const int cx = tmpl::centre_x(rec.data());
    const int cy = tmpl::centre_y(rec.data());
    // Halves are truncated: a width of 601 expects centre 300, as 600 does.
    if (cx != source.width / 2 || cy != source.height / 2)
        return failure(kInvalidValue, "template centre (" + std::to_string(cx) + ", " +
                                          std::to_string(cy) + ") is not that of a " +
                                          std::to_string(source.width) + " x " +
                                          std::to_string(source.height) + " image");
    const tmpl::Layout layout = compact ? tmpl::Layout::Compact : tmpl::Layout::Standard;
    out.position = source.position;
    out.impression = source.impression;
    out.quality = minutiae_record_quality(source.nfiq);
    for (int i = 0; i < count; ++i) {
        const tmpl::Minutia m = tmpl::unpack_entry(rec.data() + tmpl::entry_offset(layout, i));
        const int x = cx + m.x;
        const int y = cy + m.y;
        // The bounds test alone would miss these: with centre 300, an entry at -255 lands at x =
        // 45, inside the image.
        const bool clamped = m.x == kClampedMagnitude || m.x == -kClampedMagnitude ||
                             m.y == kClampedMagnitude || m.y == -kClampedMagnitude;
        if (clamped || x < 0 || y < 0 || x >= source.width || y >= source.height) {
            // Entries that fall outside the image are counted here too, not only clamped ones.
            if (dropped != nullptr) ++*dropped;
            continue;
        }
        RecordMinutia r;
        r.type = m.ridge_ending ? kMinutiaRidgeEnding : kMinutiaBifurcation;
        r.x = x;
        r.y = y;
        r.angle = format == MinutiaeFormat::Ansi378_2004 ? ansi_angle_from_direction128(m.direction)
                                                         : iso_angle_from_direction128(m.direction);
        r.quality = 0;  // the template keeps no per-minutia reliability
        out.minutiae.push_back(r);
    }
    return {};
}

Result minutiae_record_from_template(std::span<const std::uint8_t> rec,
                                     const TemplateSource& source, MinutiaeFormat format,
                                     MinutiaeRecord& out) {
    out = {};
    out.format = format;
    MinutiaeView view;
    // On failure out keeps the requested format but has no views.
    if (Result r = minutiae_view_from_template(rec, source, format, view); !r.ok()) return r;
    out.width = source.width;
    out.height = source.height;
    out.x_resolution = ppcm_from_ppi(source.ppi);
    out.y_resolution = out.x_resolution;
    out.views.push_back(std::move(view));
    return {};
}

}  // namespace interchange
