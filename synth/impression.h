// Impressions of a virtual finger on the 600 x 600 optical platen at 500 ppi: each capture
// lays the finger down anew (placement, rotation up to 20 degrees, which part of the tip
// touches, elastic skin distortion, pressure, skin moisture, sensor noise, the platen's own
// background and contrast). A flat impression shows the fingertip's outline; a rolled one is
// wider, nail to nail, and is built over the frames of the roll, each adding the strip of skin
// that touches the platen at that moment.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synth/elastic_distortion.h"
#include "synth/master_finger.h"

namespace synth {

inline constexpr int kPlatenSide = 600;
inline constexpr int kPlatenBytes = kPlatenSide * kPlatenSide;
inline constexpr double kMaxRotationDeg = 20.0;

enum class SkinCondition : int { Normal = 0, Dry = 1, Wet = 2 };

// One laying-down of the finger; fixed for all frames of a capture.
struct ImpressionParams {
    bool rolled = false;
    double offset_x_px = 0, offset_y_px = 0;  // the contact centre from the platen centre
    double rotation_rad = 0;
    // The part of the tip that touches: the contact centre moved over the finger (a finger
    // laid on flatter or held up on its tip), in finger pixels.
    double contact_shift_x_px = 0, contact_shift_y_px = 0;
    double pressure = 1.0;   // 0.7 light .. 1.35 heavy: contact size, ridge width, contrast
    double moisture = 0.0;   // -1 dry .. +1 wet
    double noise_grey = 4.0; // sensor noise, grey levels
    double background_grey = 248;  // the bare platen
    double ridge_grey = 40;        // a ridge pressed well down
    double shading = 0.0;          // uneven lighting across the platen, grey levels
    double shading_angle = 0.0;
    ElasticDistortion distortion;
    std::uint64_t texture_seed = 0;  // skin texture and sensor noise
    // Poorer captures of collected sets (all off for an attended capture): a finger that
    // moved or lay out of focus (smoothing across x and y, pixels), a faint capture (share of
    // the full contrast), pressure that varies over the skin (ridge width up to this much
    // thicker or thinner in patches), and moisture that merges ridges locally (thicker ridges,
    // narrowed valleys, small smudges) in place of the attended capture's pools.
    double blur_x_px = 0, blur_y_px = 0;
    double contrast = 1.0;
    double uneven_pressure = 0.0;
    bool local_wetness = false;
};

// A new impression of the given kind and skin condition, from seed, as an attended live
// capture gives it: the operator watches the preview, so the finger lies near the middle with
// ordinary pressure, and Normal skin is normal. Dry and Wet are skin that is clearly so.
ImpressionParams random_impression(std::uint64_t seed, SkinCondition condition, bool rolled);

// The same as a collected set of impressions has it (tavolaf synth): besides that, fingers
// off to a side and cut by the platen's edge, on the tip or laid flat, light or heavy
// pressure, pale or noisy captures, and Normal skin as it varies from day to day (now and
// then a little or markedly dry or moist).
ImpressionParams random_collected_impression(std::uint64_t seed, SkinCondition condition, bool rolled);

// What touches the platen in one frame. settle 0..1 grows the contact and its contrast while
// the finger comes down; for a rolled impression, the strip of the unrolled skin touching now
// (finger x coordinates about the contact centre), ignored for a flat one.
struct FrameContact {
    double settle = 1.0;
    double strip_from_px = -1e9;
    double strip_to_px = 1e9;
};

// Renders one frame into out (kPlatenBytes, row 0 at the top, 255 white). frame_seed varies
// the sensor noise from frame to frame.
void render_frame(const MasterFinger& master, const ImpressionParams& params,
                  const FrameContact& contact, std::uint64_t frame_seed, std::uint8_t* out);

// The rolled image in the making: the darkest value each pixel has shown so far.
class RollComposer {
public:
    RollComposer() : image_(kPlatenBytes, 255) {}
    void reset() { image_.assign(kPlatenBytes, 255); }
    void add(const std::uint8_t* frame);
    const std::uint8_t* image() const { return image_.data(); }

private:
    std::vector<std::uint8_t> image_;
};

// The strip of skin touching the platen at roll phase 0..1 (left edge of the nail to right).
FrameContact roll_contact(double phase);
inline constexpr int kRollFrames = 24;  // frames of one roll

// A whole, settled impression (flat) or a completed roll (rolled) into out.
void render_impression(const MasterFinger& master, const ImpressionParams& params,
                       std::uint8_t* out);

}  // namespace synth
