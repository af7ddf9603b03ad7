/*
 * Imitates a fingerprint scanner behind the sensor interface, drawing each capture as a timed
 * series of frames in the caller's buffer. Open must succeed first, since it stores the
 * configuration and device that Capture needs; the roll option and callback are set before
 * Capture, which copies them under the mutex. Capture picks a folder image or a synthetic finger
 * as its source and hands it to run_capture on a separate thread. That loop renders a frame,
 * measures its quality, and lets the callback's answer decide whether to continue, stop, abandon
 * or start the roll. The chosen finger and the capture counter are shared by the whole process,
 * not held per sensor.
 */
#include "virtual_scanner/virtual_sensor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "images/grey_image_io.h"
#include "synth/impression.h"
#include "synth/master_finger.h"
#include "synth/random.h"
#include "virtual_scanner/frame_quality.h"

namespace virtual_scanner {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex& platen_mutex() {
    static std::mutex mutex;
    return mutex;
}
FingerOnPlaten& platen_state() {
    static FingerOnPlaten state;
    return state;
}
std::atomic<int>& capture_counter() {
    static std::atomic<int> counter{0};
    return counter;
}

// Each capture lays the finger down anew: a fresh impression seed per capture and process.
std::uint64_t impression_seed(std::uint64_t person, int slot, int capture_number) {
    // Taken once, at the first call, and then constant: within a process the capture number tells
    // the impressions of one finger apart, while this value separates one run from the next.
    static const std::uint64_t process_nonce = static_cast<std::uint64_t>(
        Clock::now().time_since_epoch().count());
    return synth::mix_seed(person ^ process_nonce, static_cast<std::uint64_t>(slot),
                           static_cast<std::uint64_t>(capture_number));
}

void report(const std::string& message) { std::fprintf(stderr, "tvsens05: %s\n", message.c_str()); }

}  // namespace

// Checks both values before taking the lock, so a rejected call leaves the earlier choice in
// place. Slot and condition are replaced together under the mutex, so a capture can't see a new
// slot with an old condition.
int set_finger_on_platen(int slot, int condition) {
    if (slot < -1 || slot > 9 || condition < scanner::kFingerNormal || condition > scanner::kFingerWet)
        return kVirtualFailed;
    std::lock_guard lock(platen_mutex());
    platen_state() = FingerOnPlaten{slot, condition};
    return 0;
}

FingerOnPlaten finger_on_platen() {
    std::lock_guard lock(platen_mutex());
    return platen_state();
}

int next_capture_number() { return capture_counter().fetch_add(1); }

// What a capture shows: a virtual finger's impression, or a folder image laid on the platen.
struct VirtualSensor::Source {
    // For a roll, render limits contact to the strip under the finger.
    bool rolled = false;
    // Null in image mode; render uses this to choose between the two kinds of source.
    std::shared_ptr<const synth::MasterFinger> master;
    synth::ImpressionParams impression;
    std::vector<std::uint8_t> picture;  // image mode: the image on the white platen

    void render(const synth::FrameContact& contact, std::uint64_t frame_seed, std::uint8_t* out) const {
        if (master) {
            synth::render_frame(*master, impression, contact, frame_seed, out);
            return;
        }
        // A folder image comes down like a finger: its contrast grows with the settling, and a
        // roll uncovers the strip under the finger (platen x = master x + half the platen).
        const double strength = 0.35 + 0.65 * std::clamp(contact.settle, 0.0, 1.0);
        // Strength runs from 0.35 to 1. A black pixel (0) is drawn as 166 at settle 0, from 255 -
        // 0.35 * 255 + 0.5 = 166.25, and as 0 once settled; white stays 255 throughout. The added
        // 0.5 makes the cast round instead of truncate.
        for (int y = 0; y < synth::kPlatenSide; ++y) {
            for (int x = 0; x < synth::kPlatenSide; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * synth::kPlatenSide + x;
                const double u = x - synth::kPlatenSide / 2.0;
                const bool touching = !rolled || (u >= contact.strip_from_px && u <= contact.strip_to_px);
                out[i] = touching ? static_cast<std::uint8_t>(255.0 - strength * (255 - picture[i]) + 0.5)
                                  : 255;
            }
        }
    }
};

int VirtualSensor::Open(int device_index, int flags) {
    (void)flags;
    std::string error;
    // Read anew at each Open, and before the lock, so other calls don't wait for it.
    std::optional<VirtualConfig> config = read_virtual_config(error);
    std::lock_guard lock(mutex_);
    // Any device opened earlier is given up first, so a failed Open leaves the sensor closed.
    device_index_ = -1;
    device_kind_ = 0;
    if (!config) {
        report(error);
        return kVirtualFailed;
    }
    const auto device = config->devices.find(device_index);
    if (device == config->devices.end()) return kVirtualFailed;
    config_ = std::move(config);
    device_index_ = device_index;
    device_kind_ = device->second;
    return 0;
}

int VirtualSensor::QueryInfo(scanner::SensorInfo* info) {
    std::lock_guard lock(mutex_);
    if (info == nullptr || device_index_ < 0) return kVirtualFailed;
    // Clears the whole block so that nothing of the caller's old content remains after the text;
    // snprintf cuts the text to fit and terminates it.
    std::memset(info->bytes, 0, sizeof info->bytes);
    std::snprintf(reinterpret_cast<char*>(info->bytes), sizeof info->bytes,
                  "virtual ten-print scanner %d, kind %d", device_index_, device_kind_);
    return 0;
}

int VirtualSensor::Prepare(std::uint8_t) {
    std::lock_guard lock(mutex_);
    return device_index_ >= 0 ? 0 : kVirtualFailed;
}

int VirtualSensor::SetOption(std::uint8_t option, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    if (option != scanner::kOptionRolled) return 0;  // other options change nothing here
    // A roll request on a device that can't roll becomes a flat capture, and the call still
    // returns 0. The device kind is looked at here and not again in Capture, so the option has to
    // be set after Open.
    rolled_ = value != 0 && scanner::is_roll_capable(device_kind_);
    return 0;
}

int VirtualSensor::SetCallback(int kind, scanner::CaptureProgressCallback callback, void* context) {
    if (kind != scanner::kCallbackKind) return kVirtualFailed;
    std::lock_guard lock(mutex_);
    callback_ = callback;
    callback_context_ = callback == nullptr ? nullptr : context;
    return 0;
}

// Keeps config_, so device_index_ is what marks the sensor as closed. A running capture works from
// its own copies and isn't ended by this.
int VirtualSensor::Close() {
    std::lock_guard lock(mutex_);
    device_index_ = -1;
    device_kind_ = 0;
    return 0;
}

int VirtualSensor::Control(int, int, int, void*, int, void*) {
    std::lock_guard lock(mutex_);
    return device_index_ >= 0 ? 0 : kVirtualFailed;
}

int VirtualSensor::GetDeviceKind() {
    std::lock_guard lock(mutex_);
    return device_kind_;
}

int VirtualSensor::Capture(std::uint8_t* image, int timeout_ms, void* preview_window, int mode) {
    (void)preview_window;  // the station draws the frames it finds in image
    (void)mode;
    if (image == nullptr) return kVirtualFailed;
    // A second caller leaves here, before the guard below exists, and so can't clear the flag of
    // the capture in progress. The guard clears it on every later way out.
    if (capturing_.exchange(true)) return kVirtualBusy;
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{capturing_};

    VirtualConfig config;
    Source source;
    scanner::CaptureProgressCallback callback;
    void* context;
    {
        // Copies what the capture needs and lets go of the lock before any frame is made. The
        // callback therefore runs without it and may call SetOption or SetCallback without
        // deadlock; such changes count from the next capture.
        std::lock_guard lock(mutex_);
        if (device_index_ < 0 || !config_) return kVirtualFailed;
        config = *config_;
        source.rolled = rolled_;
        callback = callback_;
        context = callback_context_;
    }

    // The number is used up even if the image then fails to load, so the next attempt moves on to
    // the next file. With three images, capture 4 takes index 1.
    const int number = next_capture_number();
    if (!config.images.empty()) {
        const std::string& file = config.images[static_cast<std::size_t>(number) % config.images.size()];
        images::GreyImage read = file.size() > 4 && (file.ends_with(".raw") || file.ends_with(".RAW"))
                                     ? images::read_raw_grey_image(file, synth::kPlatenSide, synth::kPlatenSide)
                                     : images::read_grey_image(file);
        images::GreyImage placed = images::place_on_platen(read);
        if (!placed.ok()) {
            report(placed.error);
            return kVirtualFailed;
        }
        source.picture = std::move(placed.bytes);
    } else {
        const FingerOnPlaten chosen = finger_on_platen();
        // A finger chosen through set_finger_on_platen wins over the configured one; with neither,
        // the slots take turns, so capture 13 shows slot 3. The condition applies in all three
        // cases.
        const int slot = chosen.slot >= 0                ? chosen.slot
                         : config.forced_finger >= 0     ? config.forced_finger
                                                         : number % 10;
        source.master = synth::master_finger(config.seed, slot);
        source.impression = synth::random_impression(impression_seed(config.seed, slot, number),
                                                     static_cast<synth::SkinCondition>(chosen.condition),
                                                     source.rolled);
    }

    // The frames come from a thread of the scanner's own; Capture waits for it, so no callback
    // can come after Capture has returned.
    int result = kVirtualFailed;
    std::thread frames([&] { result = run_capture(image, timeout_ms, source, callback, context); });
    frames.join();
    return result;
}

int VirtualSensor::run_capture(std::uint8_t* image, int timeout_ms, Source& source,
                               scanner::CaptureProgressCallback callback, void* context) {
    enum class Phase { Settling, Rolling, Processing };
    int frame_ms;
    {
        std::lock_guard lock(mutex_);
        frame_ms = config_ ? config_->frame_ms : kDefaultFrameMs;
    }
    const auto start = Clock::now();
    // A negative time-out counts as zero, which ends the capture before its first frame.
    const auto deadline = start + std::chrono::milliseconds(std::max(0, timeout_ms));
    const auto interval = std::chrono::milliseconds(frame_ms);

    Phase phase = Phase::Settling;
    synth::RollComposer composer;
    int frame = 0, roll_frame = 0, processing_left = kProcessingFrames;
    std::vector<std::uint8_t> scratch(synth::kPlatenBytes);
    bool delivered = false;  // the buffer holds a frame of this capture

    for (;; ++frame) {
        // Frame times are counted from the start, not from the previous frame, so time spent in
        // rendering and in the callback doesn't add up. At 2 ms per frame, frame 4 is due at 10
        // ms.
        std::this_thread::sleep_until(start + interval * (frame + 1));
        // Once the roll is complete, the time-out no longer applies and the processing frames run
        // to their end.
        if (phase != Phase::Processing && Clock::now() >= deadline) {
            // Without a frame the caller gets a white platen, not whatever the buffer held before.
            if (!delivered) std::fill(image, image + synth::kPlatenBytes, std::uint8_t{255});
            return scanner::kCaptureStopped;  // time-out: the last frame stays delivered
        }

        scanner::CaptureProgress info{};
        info.status = scanner::kFrameLive;
        const std::uint64_t frame_seed = static_cast<std::uint64_t>(frame);
        switch (phase) {
            case Phase::Settling: {
                // Ease in: the finger touches lightly, then presses down and stays.
                const double t = std::min(1.0, static_cast<double>(frame) / kSettleFrames);
                synth::FrameContact contact{1.0 - (1.0 - t) * (1.0 - t)};
                // Before a roll starts, the finger rests on the strip where the roll will begin,
                // so the first rolling frame continues from the same place.
                if (source.rolled) {
                    const synth::FrameContact strip = synth::roll_contact(0.0);
                    contact.strip_from_px = strip.strip_from_px;
                    contact.strip_to_px = strip.strip_to_px;
                }
                source.render(contact, frame_seed, image);
                break;
            }
            case Phase::Rolling: {
                // Dividing by kRollFrames - 1 makes the position run from exactly 0 on the first
                // rolling frame to exactly 1 on the last. The frame goes to scratch because the
                // caller is to see the composed roll, not the single strip.
                source.render(synth::roll_contact(static_cast<double>(roll_frame) / (synth::kRollFrames - 1)),
                              frame_seed, scratch.data());
                composer.add(scratch.data());
                std::copy(composer.image(), composer.image() + synth::kPlatenBytes, image);
                break;
            }
            case Phase::Processing:
                std::copy(composer.image(), composer.image() + synth::kPlatenBytes, image);
                info.status = scanner::kFrameProcessingRoll;
                break;
        }
        delivered = true;
        // While settling, even a roll is judged as a flat print, since only the starting strip is
        // down and the roll measure expects more area.
        info.quality = static_cast<std::uint32_t>(
            frame_quality(image, source.rolled && phase != Phase::Settling));

        const int answer = callback != nullptr ? callback(context, &info) : scanner::kAnswerContinue;
        if (answer == scanner::kAnswerStop) return scanner::kCaptureStopped;
        if (answer == scanner::kAnswerAbandon) return kVirtualAbandoned;
        // In a flat capture, or once the roll has begun, this answer has the same effect as
        // continue. The jump skips the counting below, so the first rolling frame is still
        // roll_frame 0, while the frame number and its timing run on.
        if (answer == scanner::kAnswerStartRoll && source.rolled && phase == Phase::Settling) {
            phase = Phase::Rolling;
            roll_frame = 0;
            composer.reset();
            continue;
        }
        // Counted after the callback, so the last rolling frame and the last processing frame are
        // both reported before the phase changes or the capture completes.
        if (phase == Phase::Rolling && ++roll_frame == synth::kRollFrames) {
            phase = Phase::Processing;
        } else if (phase == Phase::Processing && --processing_left == 0) {
            return scanner::kCaptureCompleted;  // the roll is finished: the composed image stays
        }
    }
}

}  // namespace virtual_scanner
