#include "synth/impression.h"

#include <algorithm>
#include <cmath>

#include "synth/random.h"

namespace synth {
namespace {

constexpr double kPi = Random::kPi;

// The skin that can touch the platen, in master coordinates: a flat fingertip's ellipse, or
// for a roll the wider one that reaches the nail's edges.
constexpr double kFlatHalfWidthPx = 135, kFlatHalfHeightPx = 185;
constexpr double kRolledHalfWidthPx = 250, kRolledHalfHeightPx = 205;
constexpr double kContactCentreYPx = 25;  // the pad lies a little below the core
constexpr double kRollStripHalfPx = 95;
constexpr int kGridStep = 8;              // the distortion is smooth: sampled every 8 px
constexpr int kBlotchCell = 6;            // skin texture cells (dry breaks, wet smears)
constexpr double kTextureMoisture = 0.5;

double smoothstep01(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

ImpressionParams random_impression(std::uint64_t seed, SkinCondition condition, bool rolled) {
    Random random(seed);
    ImpressionParams p;
    p.rolled = rolled;
    p.offset_x_px = random.uniform(-35, 35);
    p.offset_y_px = random.uniform(-35, 35);
    const double max_rotation = (rolled ? kMaxRotationDeg / 2 : kMaxRotationDeg) * kPi / 180;
    p.rotation_rad = random.uniform(-max_rotation, max_rotation);
    p.pressure = random.uniform(0.85, 1.15);
    switch (condition) {
        case SkinCondition::Normal: p.moisture = random.uniform(-0.15, 0.15); break;
        case SkinCondition::Dry: p.moisture = random.uniform(-1.0, -0.7); break;
        case SkinCondition::Wet: p.moisture = random.uniform(0.7, 1.0); break;
    }
    p.noise_grey = random.uniform(3, 7);
    for (DistortionWave& w : p.distortion) {
        const double wavelength = random.uniform(250, 600);
        const double angle = random.uniform(0, 2 * kPi);
        w.kx = 2 * kPi / wavelength * std::cos(angle);
        w.ky = 2 * kPi / wavelength * std::sin(angle);
        w.phase = random.uniform(0, 2 * kPi);
        w.amplitude_px = random.uniform(-3.0, 3.0);
    }
    p.texture_seed = random.next();
    return p;
}

FrameContact roll_contact(double phase) {
    const double centre = -kRolledHalfWidthPx + 60 + (2 * kRolledHalfWidthPx - 120) * std::clamp(phase, 0.0, 1.0);
    return FrameContact{1.0, centre - kRollStripHalfPx, centre + kRollStripHalfPx};
}

void render_frame(const MasterFinger& master, const ImpressionParams& params,
                  const FrameContact& contact, std::uint64_t frame_seed, std::uint8_t* out) {
    const double settle = std::clamp(contact.settle, 0.0, 1.0);
    // Contact grows as the finger comes down and with pressure.
    const double reach = std::sqrt(params.pressure) * (0.55 + 0.45 * settle);
    const double half_w = (params.rolled ? kRolledHalfWidthPx : kFlatHalfWidthPx) * reach;
    const double half_h = (params.rolled ? kRolledHalfHeightPx : kFlatHalfHeightPx) * reach;
    const double contrast = 0.35 + 0.65 * settle;

    // Wet skin widens the ridges and fills the valleys; dry skin thins and breaks them.
    const double wet = std::max(0.0, params.moisture), dry = std::max(0.0, -params.moisture);
    // Only really dry or wet skin leaves the patchy texture.
    const bool textured = std::abs(params.moisture) > kTextureMoisture;
    const float bias = static_cast<float>(0.3 * (params.pressure - 1.0) + 0.3 * params.moisture);
    const float valley_ink = static_cast<float>(20 + 55 * wet);
    const float ridge_ink = static_cast<float>(210 - 50 * dry - 20 * wet);

    // Skin texture: a coarse random grid, the same for every frame of the impression.
    constexpr int kCells = kPlatenSide / kBlotchCell + 2;
    std::vector<float> blotch(static_cast<std::size_t>(kCells) * kCells);
    Random texture(params.texture_seed);
    for (float& b : blotch) b = static_cast<float>(texture.uniform());

    // Platen pixel -> finger (master) coordinates: undo placement and rotation, then the skin's
    // stretch, which grows away from the pad's centre where the finger presses hardest.
    const double cs = std::cos(params.rotation_rad), sn = std::sin(params.rotation_rad);
    constexpr int kGrid = kPlatenSide / kGridStep + 2;
    std::vector<float> grid_u(static_cast<std::size_t>(kGrid) * kGrid), grid_v(grid_u.size());
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            const double px = gx * kGridStep - kPlatenSide / 2.0 - params.offset_x_px;
            const double py = gy * kGridStep - kPlatenSide / 2.0 - params.offset_y_px;
            const double u = cs * px + sn * py, v = -sn * px + cs * py;
            const double r2 = (u * u + (v - kContactCentreYPx) * (v - kContactCentreYPx)) / (130.0 * 130.0);
            const double weight = std::min(1.0, r2);
            double du = 0, dv = 0;
            for (const DistortionWave& w : params.distortion) {
                du += w.amplitude_px * std::sin(w.kx * u + w.ky * v + w.phase);
                dv += w.amplitude_px * std::cos(w.ky * u - w.kx * v + w.phase);
            }
            grid_u[gy * kGrid + gx] = static_cast<float>(u + weight * du);
            grid_v[gy * kGrid + gx] = static_cast<float>(v + weight * dv);
        }
    }

    Random noise(frame_seed ^ params.texture_seed);
    std::uint64_t bits = 0;
    int bits_left = 0;
    const float noise_scale = static_cast<float>(params.noise_grey / 0.408 / 255.0);
    auto next_noise = [&]() {  // triangular, variance 1/6 before scaling
        if (bits_left == 0) {
            bits = noise.next();
            bits_left = 4;
        }
        const int a = static_cast<int>(bits & 0xFF), b = static_cast<int>((bits >> 8) & 0xFF);
        bits >>= 16;
        --bits_left;
        return static_cast<float>(a + b - 255);
    };

    const double inv_w2 = 1.0 / (half_w * half_w), inv_h2 = 1.0 / (half_h * half_h);
    const double edge = 0.12;  // width of the soft contact edge, in units of the radius
    auto touch_at = [&](double u, double v) {
        const double dv = v - kContactCentreYPx;
        double touch = smoothstep01((1.0 - std::sqrt(u * u * inv_w2 + dv * dv * inv_h2)) / edge);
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
    const double grow_w = (half_w + margin_px) / half_w, grow_h = (half_h + margin_px) / half_h;
    for (int gy = 0; gy + 1 < kGrid; ++gy) {
        for (int gx = 0; gx + 1 < kGrid; ++gx) {
            bool any = false;
            for (int corner = 0; corner < 4 && !any; ++corner) {
                const std::size_t g = static_cast<std::size_t>(gy + corner / 2) * kGrid + gx + corner % 2;
                const double u = grid_u[g] / grow_w, dv = (grid_v[g] - kContactCentreYPx) / grow_h;
                const bool in_ellipse = u * u * inv_w2 + dv * dv * inv_h2 < 1.0;
                const bool in_strip = !params.rolled || (grid_u[g] > contact.strip_from_px - margin_px &&
                                                         grid_u[g] < contact.strip_to_px + margin_px);
                any = in_ellipse && in_strip;
            }
            reached[static_cast<std::size_t>(gy) * kGrid + gx] = any ? 1 : 0;
        }
    }

    const float bare_noise = noise_scale * 0.3f;
    for (int y = 0; y < kPlatenSide; ++y) {
        const int gy = y / kGridStep;
        const float ay = static_cast<float>(y - gy * kGridStep) / kGridStep;
        std::uint8_t* row = out + static_cast<std::size_t>(y) * kPlatenSide;
        for (int x = 0; x < kPlatenSide; ++x) {
            const int gx = x / kGridStep;
            const std::size_t g = static_cast<std::size_t>(gy) * kGrid + gx;
            if (!reached[g]) {
                // Less noise on the bare platen, so a composed roll keeps a white background.
                const float grey = 255.0f + bare_noise * next_noise();
                row[x] = static_cast<std::uint8_t>(std::clamp(grey, 0.0f, 255.0f) + 0.5f);
                continue;
            }
            const float ax = static_cast<float>(x - gx * kGridStep) / kGridStep;
            const float u = (1 - ay) * ((1 - ax) * grid_u[g] + ax * grid_u[g + 1]) +
                            ay * ((1 - ax) * grid_u[g + kGrid] + ax * grid_u[g + kGrid + 1]);
            const float v = (1 - ay) * ((1 - ax) * grid_v[g] + ax * grid_v[g + 1]) +
                            ay * ((1 - ax) * grid_v[g + kGrid] + ax * grid_v[g + kGrid + 1]);
            const double touch = touch_at(u, v);
            float grey = 255.0f;
            if (touch > 0.0) {
                const float ridge = master.sample(u, v);
                float ink = std::clamp(0.5f + 0.9f * (ridge + bias), 0.0f, 1.0f);
                if (textured) {
                    const int cy = y / kBlotchCell, cx = x / kBlotchCell;
                    const float ty = static_cast<float>(y - cy * kBlotchCell) / kBlotchCell;
                    const float tx = static_cast<float>(x - cx * kBlotchCell) / kBlotchCell;
                    const float* t = &blotch[static_cast<std::size_t>(cy) * kCells + cx];
                    const float texture_value = (1 - ty) * ((1 - tx) * t[0] + tx * t[1]) +
                                                ty * ((1 - tx) * t[kCells] + tx * t[kCells + 1]);
                    // Dry: ink missing where the skin does not touch; wet: ink pooling.
                    if (dry > 0) ink *= static_cast<float>(smoothstep01((texture_value - 0.3 * dry) / 0.12));
                    if (wet > 0) ink = std::max(ink, static_cast<float>(smoothstep01((0.25 * wet - texture_value) / 0.1)));
                }
                const float dark = valley_ink + (ridge_ink - valley_ink) * ink;
                grey = 255.0f - static_cast<float>(touch * contrast) * dark;
            }
            grey += noise_scale * static_cast<float>(0.3 + 0.7 * touch) * next_noise();
            row[x] = static_cast<std::uint8_t>(std::clamp(grey, 0.0f, 255.0f) + 0.5f);
        }
    }
}

void RollComposer::add(const std::uint8_t* frame) {
    for (int i = 0; i < kPlatenBytes; ++i) image_[i] = std::min(image_[i], frame[i]);
}

void render_impression(const MasterFinger& master, const ImpressionParams& params,
                       std::uint8_t* out) {
    if (!params.rolled) {
        render_frame(master, params, FrameContact{}, 0, out);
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
}

}  // namespace synth
