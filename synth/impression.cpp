#include "synth/impression.h"

#include <algorithm>
#include <cmath>

#include "synth/random.h"

namespace synth {
namespace {

constexpr double kPi = Random::kPi;

// A rolled print reaches the nail's edges: its outline is this much wider than the flat one.
constexpr double kRolledWidening = 1.75;
constexpr double kMaxRolledHalfWidthPx = 250;
constexpr double kRollStripHalfPx = 95;
constexpr int kGridStep = 8;     // the finger-to-platen map is smooth: computed every 8 px
constexpr int kTextureCell = 4;  // skin texture cells, about half a ridge period
// Share of the contact radius over which the skin's pressure falls to nothing at the edge, and
// how much the ridges thin out there.
constexpr double kEdgeFalloff = 0.16;
constexpr double kEdgeThinning = 0.9;
// Skin texture of dry and wet skin: the share of the fine cells in it (the rest is patches of
// a few ridges), and how much of the skin at most lifts off (dry) or pools (wet). Finer or
// deeper breaks make many more false minutiae than real dry prints show, and the templates
// full of them are the ones that pair with other fingers' at the matcher's middle levels.
// Markedly wet skin of an attended capture pools into dark areas; a collected set's wet skin
// instead merges ridges locally (see local_wetness), as real wet prints show.
constexpr float kFineTexture = 0.14f;
constexpr double kDryBreaks = 0.34;
constexpr double kWetPools = 0.55;
// The outline is a rounded box: |x|^e + |y|^e = 1 with this exponent (2 is an ellipse).
constexpr double kOutlineExponent = 2.4;
// Share of the contact radius over which the skin's pressure falls to nothing at the edge.


double smoothstep01(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Normal skin: mostly ordinary, sometimes a little dry or moist, rarely markedly so (markedly
// moist a little more often than markedly dry: see kDryBreaks).
double normal_moisture(Random& random) {
    const double u = random.uniform();
    if (u < 0.42) return random.uniform(-0.2, 0.2);
    if (u < 0.62) return -random.uniform(0.3, 0.8);
    if (u < 0.70) return random.uniform(0.3, 0.7);
    return random.uniform() < 0.4 ? -random.uniform(0.8, 1.0) : random.uniform(0.7, 0.95);
}

}  // namespace

namespace {

// A collected set holds whatever came: besides the attended captures' variety, fingers laid
// off to a side (the platen's edge cuts them), on the tip or flat, pressed lightly or hard,
// skin of every day, noisy and pale captures.
ImpressionParams draw_impression(std::uint64_t seed, SkinCondition condition, bool rolled, bool collected) {
    Random random(seed);
    ImpressionParams p;
    p.rolled = rolled;
    // Most fingers land near the middle; now and then one lies off to a side and the platen's
    // edge cuts it. Not so far that little more than a strip of skin is left: templates of
    // few minutiae pair by chance with other fingers' far more often than full ones.
    const bool off_centre = collected && random.uniform() < 0.25;
    const double spread = off_centre ? 85 : 35;
    p.offset_x_px = random.uniform(-spread, spread);
    p.offset_y_px = random.uniform(-spread, spread) + (off_centre ? 0 : 10);
    const double max_rotation = (rolled ? kMaxRotationDeg / 2 : kMaxRotationDeg) * kPi / 180;
    p.rotation_rad = std::clamp(random.normal() * max_rotation / 2.2, -max_rotation, max_rotation);
    if (!rolled) {
        // A finger laid flatter shows more of its base, one held up on its tip less.
        p.contact_shift_x_px = random.uniform(-18, 18);
        p.contact_shift_y_px = collected && random.uniform() < 0.25 ? random.uniform(-60, 60) : random.uniform(-25, 25);
    }
    p.pressure = collected ? std::clamp(1.0 + 0.2 * random.normal(), 0.7, 1.35)
                           : std::clamp(1.0 + 0.1 * random.normal(), 0.8, 1.2);
    switch (condition) {
        case SkinCondition::Normal: p.moisture = collected ? normal_moisture(random) : random.uniform(-0.2, 0.2); break;
        case SkinCondition::Dry: p.moisture = random.uniform(-1.0, -0.7); break;
        case SkinCondition::Wet: p.moisture = random.uniform(0.7, 1.0); break;
    }
    const bool poor_capture = collected && random.uniform() < 0.4;
    p.noise_grey = poor_capture && random.uniform() < 0.6 ? random.uniform(6, 16) : random.uniform(2.5, 6);
    p.background_grey = random.uniform(236, 252);
    // Dry skin touches less and prints paler; light pressure too.
    p.ridge_grey = (poor_capture && random.uniform() < 0.65 ? random.uniform(55, 120) : random.uniform(15, 55)) +
                   40 * std::max(0.0, -p.moisture) + 60 * std::max(0.0, 1.0 - p.pressure);
    p.shading = random.uniform(0, 14);
    p.shading_angle = random.uniform(0, 2 * kPi);
    // Rolled prints are pulled sideways by the roll itself, not dragged as a flat one is.
    p.distortion = random_elastic_distortion(random, Point{0, 0}, rolled ? 0.5 : 1.0);
    p.texture_seed = random.next();
    if (collected) {
        // Poor captures as collected sets have them: the quality falls through smoothing,
        // faintness and uneven contact, which blur the ridges without breaking them into
        // false minutiae. A moved finger smears along one direction, a defocused one evenly.
        const double u = random.uniform();
        if (u < 0.06) {
            const double r = random.uniform(0.7, 1.6);
            p.blur_x_px = r;
            p.blur_y_px = r;
        } else if (u < 0.1) {
            const double r = random.uniform(1.0, 2.2);
            (random.uniform() < 0.5 ? p.blur_x_px : p.blur_y_px) = r;
        } else {
            random.uniform();
        }
        p.contrast = random.uniform() < 0.15 ? random.uniform(0.6, 0.85) : 1.0;
        p.uneven_pressure = random.uniform() < 0.6 ? random.uniform(0.4, 1.0) : 0.0;
        p.local_wetness = true;
    }
    return p;
}

}  // namespace

ImpressionParams random_impression(std::uint64_t seed, SkinCondition condition, bool rolled) {
    return draw_impression(seed, condition, rolled, false);
}

ImpressionParams random_collected_impression(std::uint64_t seed, SkinCondition condition, bool rolled) {
    return draw_impression(seed, condition, rolled, true);
}

FrameContact roll_contact(double phase) {
    const double centre = -kMaxRolledHalfWidthPx + 60 +
                          (2 * kMaxRolledHalfWidthPx - 120) * std::clamp(phase, 0.0, 1.0);
    return FrameContact{1.0, centre - kRollStripHalfPx, centre + kRollStripHalfPx};
}

void render_frame(const MasterFinger& master, const ImpressionParams& params,
                  const FrameContact& contact, std::uint64_t frame_seed, std::uint8_t* out) {
    const double settle = std::clamp(contact.settle, 0.0, 1.0);
    const FingertipOutline& outline = master.pattern.outline;
    // The contact grows as the finger comes down, and with pressure.
    const double reach = std::pow(params.pressure, 0.6) * (0.55 + 0.45 * settle);
    const double half_w = reach * (params.rolled ? std::min(kMaxRolledHalfWidthPx, kRolledWidening * outline.half_width_px)
                                                 : outline.half_width_px);
    const double top_h = reach * outline.top_half_height_px * (params.rolled ? 1.05 : 1.0);
    const double bottom_h = reach * outline.bottom_half_height_px * (params.rolled ? 1.05 : 1.0);
    const double contrast = (0.35 + 0.65 * settle) * params.contrast;

    // Ridge width: wet skin and heavy pressure widen the ridges and fill the valleys, dry skin
    // and light pressure thin and break them.
    const double wet = std::max(0.0, params.moisture), dry = std::max(0.0, -params.moisture);
    const float bias = static_cast<float>(0.35 * (params.pressure - 1.0) + 0.3 * params.moisture);
    // Moisture left in the valleys darkens them; where it merges ridges only locally, less so
    // overall.
    const float valley_grey = static_cast<float>(params.background_grey - 10 - (params.local_wetness ? 35 : 70) * wet * wet);
    const bool patches = dry > 0 || wet > 0 || params.uneven_pressure > 0;
    const float ridge_grey = static_cast<float>(params.ridge_grey);

    // Skin texture: a random grid, the same for every frame of the impression. Dry skin loses
    // contact in patches along the ridges; wet skin leaves moisture in the valleys.
    constexpr int kCells = kPlatenSide / kTextureCell + 2;
    std::vector<float> texture(static_cast<std::size_t>(kCells) * kCells);
    {
        Random random(params.texture_seed);
        for (float& t : texture) t = static_cast<float>(random.uniform());
    }
    // Larger patches of the same kind (a few ridges across).
    constexpr int kPatchCell = 24;
    constexpr int kPatches = kPlatenSide / kPatchCell + 2;
    std::vector<float> patch(static_cast<std::size_t>(kPatches) * kPatches);
    {
        Random random(params.texture_seed ^ 0x9E3779B97F4A7C15ull);
        for (float& t : patch) t = static_cast<float>(random.uniform());
    }

    // Platen pixel -> finger coordinates about the contact centre: undo placement and
    // rotation, then the skin's distortion. The master is sampled at the distorted point.
    const Point contact_centre{params.contact_shift_x_px, outline.centre_y_px + params.contact_shift_y_px};
    const double cs = std::cos(params.rotation_rad), sn = std::sin(params.rotation_rad);
    constexpr int kGrid = kPlatenSide / kGridStep + 2;
    std::vector<float> grid_u(static_cast<std::size_t>(kGrid) * kGrid), grid_v(grid_u.size());  // finger, from centre
    std::vector<float> grid_mx(grid_u.size()), grid_my(grid_u.size());  // master, distorted
    std::vector<float> grid_r(grid_u.size());  // outline radius: 1 on the outline
    const double inv_w = 1.0 / half_w, inv_top = 1.0 / top_h, inv_bottom = 1.0 / bottom_h;
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            const double px = gx * kGridStep - kPlatenSide / 2.0 - params.offset_x_px;
            const double py = gy * kGridStep - kPlatenSide / 2.0 - params.offset_y_px;
            const double u = cs * px + sn * py, v = -sn * px + cs * py;
            const Point moved = params.distortion.displace(Point{u, v});
            const std::size_t g = static_cast<std::size_t>(gy) * kGrid + gx;
            grid_u[g] = static_cast<float>(u);
            grid_v[g] = static_cast<float>(v);
            grid_mx[g] = static_cast<float>(moved.x + contact_centre.x);
            grid_my[g] = static_cast<float>(moved.y + contact_centre.y);
            const double ox = std::abs(u) * inv_w, oy = std::abs(v) * (v < 0 ? inv_top : inv_bottom);
            grid_r[g] = static_cast<float>(std::pow(std::pow(ox, kOutlineExponent) + std::pow(oy, kOutlineExponent),
                                                    1.0 / kOutlineExponent));
        }
    }

    // How firmly the skin at outline radius r and finger x u touches: 1 well inside the
    // outline, falling to 0 at its edge; a roll touches only within its strip.
    auto touch_at = [&](double r, double u) {
        double touch = smoothstep01((1.0 - r) / kEdgeFalloff);
        if (params.rolled && touch > 0.0) {
            touch *= smoothstep01((u - contact.strip_from_px) / 15.0) *
                     smoothstep01((contact.strip_to_px - u) / 15.0);
        }
        return touch;
    };
    // Grid cells that no skin can reach are bare platen: most of a flat frame, and more of a
    // roll's. A cell counts as reached when any corner is within a cell's diagonal of the skin.
    std::vector<std::uint8_t> reached(static_cast<std::size_t>(kGrid) * kGrid, 0);
    const double margin_px = 1.5 * kGridStep;
    for (int gy = 0; gy + 1 < kGrid; ++gy) {
        for (int gx = 0; gx + 1 < kGrid; ++gx) {
            bool any = false;
            for (int corner = 0; corner < 4 && !any; ++corner) {
                const std::size_t g = static_cast<std::size_t>(gy + corner / 2) * kGrid + gx + corner % 2;
                const double u = grid_u[g], v = grid_v[g];
                const double ax = std::max(0.0, std::abs(u) - margin_px) * inv_w;
                const double ay = std::max(0.0, std::abs(v) - margin_px) * (v < 0 ? inv_top : inv_bottom);
                const bool in_outline = ax < 1.0 && ay < 1.0;
                const bool in_strip = !params.rolled || (u > contact.strip_from_px - margin_px &&
                                                         u < contact.strip_to_px + margin_px);
                any = in_outline && in_strip;
            }
            reached[static_cast<std::size_t>(gy) * kGrid + gx] = any ? 1 : 0;
        }
    }

    Random noise(frame_seed ^ params.texture_seed);
    std::uint64_t bits = 0;
    int bits_left = 0;
    const float noise_scale = static_cast<float>(params.noise_grey / 147.2);  // triangular sd 147.2
    auto next_noise = [&]() {  // triangular, -255..255
        if (bits_left == 0) {
            bits = noise.next();
            bits_left = 4;
        }
        const int a = static_cast<int>(bits & 0xFF), b = static_cast<int>((bits >> 8) & 0xFF);
        bits >>= 16;
        --bits_left;
        return static_cast<float>(a + b - 255);
    };
    // Uneven lighting: a gentle slope across the platen.
    const float shade_x = static_cast<float>(params.shading * std::cos(params.shading_angle) / kPlatenSide);
    const float shade_y = static_cast<float>(params.shading * std::sin(params.shading_angle) / kPlatenSide);
    const float background = static_cast<float>(params.background_grey);
    const float bare_noise = noise_scale * 0.4f;

    for (int y = 0; y < kPlatenSide; ++y) {
        const int gy = y / kGridStep;
        const float ay = static_cast<float>(y - gy * kGridStep) / kGridStep;
        std::uint8_t* row = out + static_cast<std::size_t>(y) * kPlatenSide;
        const float shade_row = shade_y * (y - kPlatenSide / 2);
        for (int x = 0; x < kPlatenSide; ++x) {
            const int gx = x / kGridStep;
            const std::size_t g = static_cast<std::size_t>(gy) * kGrid + gx;
            const float bare = background + shade_row + shade_x * (x - kPlatenSide / 2);
            if (!reached[g]) {
                const float grey = bare + bare_noise * next_noise();
                row[x] = static_cast<std::uint8_t>(std::clamp(grey, 0.0f, 255.0f) + 0.5f);
                continue;
            }
            const float ax = static_cast<float>(x - gx * kGridStep) / kGridStep;
            auto lerp = [&](const std::vector<float>& m) {
                return (1 - ay) * ((1 - ax) * m[g] + ax * m[g + 1]) +
                       ay * ((1 - ax) * m[g + kGrid] + ax * m[g + kGrid + 1]);
            };
            const double touch = touch_at(lerp(grid_r), params.rolled ? lerp(grid_u) : 0.0);
            float grey = bare;
            if (touch > 0.0) {
                const float ridge = master.sample(lerp(grid_mx), lerp(grid_my));
                // Towards the edge of the contact the skin presses less: ridges thin out.
                const float edge_bias = static_cast<float>(kEdgeThinning * (touch - 1.0));
                float local_bias = bias + edge_bias;
                float faint = 0;
                float ink = 0;
                if (patches) {
                    const int cy = y / kTextureCell, cx = x / kTextureCell;
                    const float ty = static_cast<float>(y - cy * kTextureCell) / kTextureCell;
                    const float tx = static_cast<float>(x - cx * kTextureCell) / kTextureCell;
                    const float* t = &texture[static_cast<std::size_t>(cy) * kCells + cx];
                    const float fine = (1 - ty) * ((1 - tx) * t[0] + tx * t[1]) + ty * ((1 - tx) * t[kCells] + tx * t[kCells + 1]);
                    const int py = y / kPatchCell, px = x / kPatchCell;
                    const float sy = static_cast<float>(y - py * kPatchCell) / kPatchCell;
                    const float sx = static_cast<float>(x - px * kPatchCell) / kPatchCell;
                    const float* q = &patch[static_cast<std::size_t>(py) * kPatches + px];
                    const float coarse = (1 - sy) * ((1 - sx) * q[0] + sx * q[1]) + sy * ((1 - sx) * q[kPatches] + sx * q[kPatches + 1]);
                    const float texture_value = kFineTexture * fine + (1 - kFineTexture) * coarse;
                    // Pressed harder in some patches than in others: ridges wider there, and
                    // where the skin barely touches they print faintly.
                    local_bias += static_cast<float>(0.3 * params.uneven_pressure) * (1.0f - 2.0f * coarse);
                    faint = static_cast<float>(0.9 * params.uneven_pressure * smoothstep01((coarse - 0.58) / 0.25));
                    // Moist skin spreads its ridges where the moisture lies: they thicken and
                    // the valleys between them narrow.
                    if (wet > 0 && params.local_wetness) {
                        local_bias += static_cast<float>(0.3 * wet) * static_cast<float>(smoothstep01((0.75 - coarse) / 0.4));
                    }
                    ink = std::clamp(0.5f + 1.1f * (ridge + local_bias), 0.0f, 1.0f);
                    // Dry: ink missing where the skin does not touch; wet: ink pooling, or in
                    // a collected set small smudges a ridge or two across.
                    if (dry > 0) ink *= static_cast<float>(smoothstep01((texture_value - kDryBreaks * dry + 0.1) / 0.12));
                    if (wet > 0 && !params.local_wetness) {
                        ink = std::max(ink, static_cast<float>(smoothstep01((kWetPools * wet - texture_value) / 0.12)));
                    } else if (wet > 0) {
                        ink = std::max(ink, 0.8f * static_cast<float>(smoothstep01((0.05 * wet - fine) / 0.05)));
                    }
                } else {
                    ink = std::clamp(0.5f + 1.1f * (ridge + local_bias), 0.0f, 1.0f);
                }
                const float dark = (bare - valley_grey) + (valley_grey - ridge_grey) * ink;
                grey = bare - static_cast<float>(touch * contrast) * (1.0f - faint) * dark;
            }
            grey += noise_scale * static_cast<float>(0.4 + 0.6 * touch) * next_noise();
            row[x] = static_cast<std::uint8_t>(std::clamp(grey, 0.0f, 255.0f) + 0.5f);
        }
    }
}

void RollComposer::add(const std::uint8_t* frame) {
    for (int i = 0; i < kPlatenBytes; ++i) image_[i] = std::min(image_[i], frame[i]);
}

namespace {

// Box mean of the given radius along one direction (stride 1: rows, kPlatenSide: columns),
// the edges repeated. A fractional radius weighs the outermost pixels by its fraction.
void box_pass(std::vector<float>& image, double radius, bool columns) {
    if (radius <= 0) return;
    const int whole = static_cast<int>(radius);
    const float part = static_cast<float>(radius - whole);
    const float norm = 1.0f / (2 * whole + 1 + 2 * part);
    std::vector<float> line(kPlatenSide), result(kPlatenSide);
    for (int k = 0; k < kPlatenSide; ++k) {
        auto at = [&](int i) -> float& {
            return columns ? image[static_cast<std::size_t>(i) * kPlatenSide + k] : image[static_cast<std::size_t>(k) * kPlatenSide + i];
        };
        for (int i = 0; i < kPlatenSide; ++i) line[i] = at(i);
        auto clamped = [&](int i) { return line[std::clamp(i, 0, kPlatenSide - 1)]; };
        for (int i = 0; i < kPlatenSide; ++i) {
            float sum = 0;
            for (int d = -whole; d <= whole; ++d) sum += clamped(i + d);
            sum += part * (clamped(i - whole - 1) + clamped(i + whole + 1));
            result[i] = sum * norm;
        }
        for (int i = 0; i < kPlatenSide; ++i) at(i) = result[i];
    }
}

// Smoothing of a moved or defocused capture: two box passes each way, close to a Gaussian.
void smooth(std::uint8_t* image, double radius_x, double radius_y) {
    if (radius_x <= 0 && radius_y <= 0) return;
    std::vector<float> f(image, image + kPlatenBytes);
    for (int pass = 0; pass < 2; ++pass) {
        box_pass(f, radius_x, false);
        box_pass(f, radius_y, true);
    }
    for (int i = 0; i < kPlatenBytes; ++i) image[i] = static_cast<std::uint8_t>(std::clamp(f[i], 0.0f, 255.0f) + 0.5f);
}

}  // namespace

void render_impression(const MasterFinger& master, const ImpressionParams& params,
                       std::uint8_t* out) {
    if (!params.rolled) {
        render_frame(master, params, FrameContact{}, 0, out);
        smooth(out, params.blur_x_px, params.blur_y_px);
        return;
    }
    RollComposer composer;
    std::vector<std::uint8_t> frame(kPlatenBytes);
    for (int i = 0; i < kRollFrames; ++i) {
        render_frame(master, params, roll_contact(static_cast<double>(i) / (kRollFrames - 1)),
                     static_cast<std::uint64_t>(i), frame.data());
        composer.add(frame.data());
    }
    std::copy(composer.image(), composer.image() + kPlatenBytes, out);
    smooth(out, params.blur_x_px, params.blur_y_px);
}

}  // namespace synth
