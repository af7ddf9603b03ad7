// The virtual scanner as the station meets it: loaded as libtvsens05.so through SensorLibrary
// and driven through ISensor, with frames every 2 ms (TVSENS_VIRTUAL_FRAME_MS) so that every
// capture takes a fraction of a second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "images/grey_image_io.h"
#include "scanner/sensor_library.h"
#include "synth/impression.h"
#include "virtual_scanner/frame_quality.h"
#include "virtual_scanner/virtual_sensor.h"

namespace virtual_scanner {
namespace {

namespace fs = std::filesystem;
using scanner::CaptureProgress;

// Records every frame the callback saw and answers from a script.
struct FrameLog {
    std::vector<std::uint32_t> qualities;
    std::vector<std::int32_t> statuses;
    std::vector<std::uint64_t> checksums;  // of the caller's buffer when the callback ran
    std::function<int(int frame, const CaptureProgress&)> answer = [](int, const CaptureProgress&) {
        return scanner::kAnswerContinue;
    };
    const std::uint8_t* image = nullptr;
    std::atomic<bool> capture_returned{false};
    std::atomic<int> late_callbacks{0};

    void reset() {
        qualities.clear();
        statuses.clear();
        checksums.clear();
        answer = [](int, const CaptureProgress&) { return int{scanner::kAnswerContinue}; };
        capture_returned = false;
        late_callbacks = 0;
    }
};

std::uint64_t checksum(const std::uint8_t* image) {
    std::uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < scanner::kImageBytes; ++i) sum = (sum ^ image[i]) * 1099511628211ull;
    return sum;
}

int log_frame(void* context, const CaptureProgress* info) {
    auto* log = static_cast<FrameLog*>(context);
    if (log->capture_returned) ++log->late_callbacks;
    log->qualities.push_back(info->quality);
    log->statuses.push_back(info->status);
    log->checksums.push_back(checksum(log->image));
    return log->answer(static_cast<int>(log->qualities.size()) - 1, *info);
}

// Columns of the image that show any ridge: how wide the print is.
int print_width(const std::vector<std::uint8_t>& image) {
    int first = -1, last = -1;
    for (int x = 0; x < scanner::kImageSide; ++x) {
        for (int y = 0; y < scanner::kImageSide; ++y) {
            if (image[static_cast<std::size_t>(y) * scanner::kImageSide + x] < 200) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

class VirtualScanner : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TVSENS_VIRTUAL_DEVICES", "TVSENS_VIRTUAL_SEED", "TVSENS_VIRTUAL_IMAGES"})
            unsetenv(v);
        setenv("TVSENS_VIRTUAL_FINGER", "2", 1);  // one finger: made once for the whole test
        ASSERT_EQ(library_.Load(), scanner::kLoaded);
        sensor_ = library_.sensor();
        set_finger_ = reinterpret_cast<scanner::SetVirtualFingerFunction>(
            library_.FindExport(scanner::kSetVirtualFingerExport));
        ASSERT_NE(set_finger_, nullptr);
        ASSERT_EQ(set_finger_(-1, 0), 0);
        image_.assign(scanner::kImageBytes, 255);
        log_.image = image_.data();
    }
    void TearDown() override {
        unsetenv("TVSENS_VIRTUAL_FINGER");
        unsetenv("TVSENS_VIRTUAL_IMAGES");
        unsetenv("TVSENS_VIRTUAL_DEVICES");
    }

    // The station's capture sequence.
    int capture(bool rolled, int timeout_ms) {
        sensor_->SetOption(scanner::kOptionRolled, rolled ? 1 : 0);
        sensor_->SetCallback(scanner::kCallbackKind, log_frame, &log_);
        const int result = sensor_->Capture(image_.data(), timeout_ms, nullptr, scanner::kCaptureModeArgument);
        log_.capture_returned = true;
        sensor_->SetCallback(scanner::kCallbackKind, nullptr, nullptr);
        return result;
    }

    scanner::SensorLibrary library_;
    scanner::ISensor* sensor_ = nullptr;
    scanner::SetVirtualFingerFunction set_finger_ = nullptr;
    std::vector<std::uint8_t> image_;
    FrameLog log_;
};

TEST_F(VirtualScanner, DevicesFollowTheList) {
    // Default: one roll-capable scanner at index 0.
    EXPECT_EQ(sensor_->Open(0, 0), 0);
    EXPECT_EQ(sensor_->GetDeviceKind(), 7);
    scanner::SensorInfo info{};
    EXPECT_EQ(sensor_->QueryInfo(&info), 0);
    sensor_->Close();
    EXPECT_NE(sensor_->Open(1, 0), 0);

    setenv("TVSENS_VIRTUAL_DEVICES", "0:7,3:1", 1);
    std::vector<int> found;
    for (int i = 0; i <= 9; ++i)
        if (sensor_->Open(i, 0) == 0) {
            found.push_back(i);
            EXPECT_EQ(sensor_->GetDeviceKind(), i == 0 ? 7 : 1);
            sensor_->Close();
        }
    EXPECT_EQ(found, (std::vector<int>{0, 3}));
}

TEST_F(VirtualScanner, BadConfigurationFailsOpenWithOneLine) {
    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"TVSENS_VIRTUAL_DEVICES", "0:7;3:1"},
        {"TVSENS_VIRTUAL_IMAGES", "/nonexistent/tvf/folder"},
        {"TVSENS_VIRTUAL_SEED", "person"},
    };
    for (const Case& c : cases) {
        setenv(c.variable, c.value, 1);
        ::testing::internal::CaptureStderr();
        EXPECT_NE(sensor_->Open(0, 0), 0) << c.variable;
        const std::string err = ::testing::internal::GetCapturedStderr();
        unsetenv(c.variable);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.variable), std::string::npos) << err;
        // The failed Open leaves no device behind.
        EXPECT_NE(capture(false, 20), scanner::kCaptureStopped);
        EXPECT_TRUE(log_.qualities.empty());
    }
}

TEST_F(VirtualScanner, CallbackAnswersEndTheCaptureAsAsked) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    struct Case {
        const char* name;
        int answer_frame;  // the frame that gets the answer
        int answer;
        int expected_result;
        std::size_t frames;
    };
    const Case cases[] = {
        {"stop and deliver", 3, scanner::kAnswerStop, scanner::kCaptureStopped, 4},
        {"abandon", 1, scanner::kAnswerAbandon, kVirtualAbandoned, 2},
        {"stop at the first frame", 0, scanner::kAnswerStop, scanner::kCaptureStopped, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.reset();
        log_.answer = [&](int frame, const CaptureProgress&) {
            return frame == c.answer_frame ? c.answer : scanner::kAnswerContinue;
        };
        EXPECT_EQ(capture(false, 60000), c.expected_result);
        EXPECT_EQ(log_.qualities.size(), c.frames);
        EXPECT_EQ(log_.late_callbacks, 0);
        if (c.expected_result == scanner::kCaptureStopped) {
            // The delivered image is the frame the callback saw last.
            EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
        }
        for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
    }
}

TEST_F(VirtualScanner, TimeOutStopsWithTheLastFrameDelivered) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    // A flat capture ignores the roll request and runs into its time-out.
    log_.answer = [](int, const CaptureProgress&) { return scanner::kAnswerStartRoll; };
    EXPECT_EQ(capture(false, 80), scanner::kCaptureStopped);
    ASSERT_FALSE(log_.qualities.empty());
    EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
    EXPECT_EQ(log_.late_callbacks, 0);
    for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);

    // Without a callback the time-out still ends it, with an image in the buffer.
    std::fill(image_.begin(), image_.end(), std::uint8_t{255});
    sensor_->SetOption(scanner::kOptionRolled, 0);
    EXPECT_EQ(sensor_->Capture(image_.data(), 40, nullptr, scanner::kCaptureModeArgument),
              scanner::kCaptureStopped);
    EXPECT_GT(print_width(image_), 100);
}

TEST_F(VirtualScanner, QualityRisesAsTheFingerSettles) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    log_.answer = [](int frame, const CaptureProgress&) {
        return frame == kSettleFrames + 3 ? scanner::kAnswerStop : scanner::kAnswerContinue;
    };
    ASSERT_EQ(capture(false, 60000), scanner::kCaptureStopped);
    ASSERT_EQ(log_.qualities.size(), static_cast<std::size_t>(kSettleFrames + 4));
    EXPECT_LT(log_.qualities.front(), 40u);
    EXPECT_GE(log_.qualities.back(), 60u);
    EXPECT_LE(log_.qualities.back(), 100u);
    EXPECT_LT(log_.qualities.front() + 20, log_.qualities.back());
    // A settled print measured again from the delivered image gives the reported value.
    EXPECT_EQ(static_cast<std::uint32_t>(frame_quality(image_.data(), false)), log_.qualities.back());
}

TEST_F(VirtualScanner, RolledCaptureIsBuiltOverTheRollAndCompletedByTheScanner) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    // Flat width first, for comparison.
    log_.answer = [](int frame, const CaptureProgress&) {
        return frame == kSettleFrames ? scanner::kAnswerStop : scanner::kAnswerContinue;
    };
    ASSERT_EQ(capture(false, 60000), scanner::kCaptureStopped);
    const int flat_width = print_width(image_);

    log_.reset();
    log_.answer = [](int frame, const CaptureProgress&) {
        return frame == 2 ? scanner::kAnswerStartRoll : scanner::kAnswerContinue;
    };
    EXPECT_EQ(capture(true, 60000), scanner::kCaptureCompleted);
    // Three frames before the roll starts, the roll's frames, then the processing frames.
    ASSERT_EQ(log_.statuses.size(), static_cast<std::size_t>(3 + synth::kRollFrames + kProcessingFrames));
    for (std::size_t i = 0; i < log_.statuses.size(); ++i) {
        const bool processing = i >= log_.statuses.size() - kProcessingFrames;
        EXPECT_EQ(log_.statuses[i], processing ? scanner::kFrameProcessingRoll : scanner::kFrameLive) << i;
    }
    EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
    EXPECT_GE(log_.qualities.back(), 50u);
    EXPECT_GT(print_width(image_), flat_width + 100) << "a roll shows the finger nail to nail";
    EXPECT_EQ(log_.late_callbacks, 0);
}

TEST_F(VirtualScanner, RollCanBeAbandonedOrStoppedOrTimedOut) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    struct Case {
        const char* name;
        int second_answer;  // given five frames into the roll
        int timeout_ms;
        int expected;
    };
    const Case cases[] = {
        {"second grab abandons", scanner::kAnswerAbandon, 60000, kVirtualAbandoned},
        {"stop delivers the partial roll", scanner::kAnswerStop, 60000, scanner::kCaptureStopped},
        {"time-out during the roll", scanner::kAnswerContinue, 30, scanner::kCaptureStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.reset();
        log_.answer = [&](int frame, const CaptureProgress&) {
            if (frame == 0) return int{scanner::kAnswerStartRoll};
            return frame == 5 ? c.second_answer : int{scanner::kAnswerContinue};
        };
        EXPECT_EQ(capture(true, c.timeout_ms), c.expected);
        for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
    }
}

TEST_F(VirtualScanner, FlatOnlyDeviceNeverRolls) {
    setenv("TVSENS_VIRTUAL_DEVICES", "4:1", 1);
    ASSERT_EQ(sensor_->Open(4, 0), 0);
    log_.answer = [](int frame, const CaptureProgress&) {
        return frame == 0 ? scanner::kAnswerStartRoll : scanner::kAnswerContinue;
    };
    EXPECT_EQ(capture(true, 60), scanner::kCaptureStopped);
    for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
}

TEST_F(VirtualScanner, RefusesCapturesItCannotServe) {
    // Not open.
    EXPECT_EQ(capture(false, 20), kVirtualFailed);
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    EXPECT_EQ(sensor_->Capture(nullptr, 20, nullptr, scanner::kCaptureModeArgument), kVirtualFailed);
    // A second capture on the same object while one runs (here: from its own callback).
    int nested = -1;
    log_.answer = [&](int, const CaptureProgress&) {
        std::vector<std::uint8_t> other(scanner::kImageBytes);
        nested = sensor_->Capture(other.data(), 20, nullptr, scanner::kCaptureModeArgument);
        return int{scanner::kAnswerStop};
    };
    EXPECT_EQ(capture(false, 60000), scanner::kCaptureStopped);
    EXPECT_EQ(nested, kVirtualBusy);
    EXPECT_TRUE(log_.qualities.size() == 1);
}

TEST_F(VirtualScanner, SetFingerAcceptsSlotsAndConditionsOnly) {
    struct Case {
        int slot, condition, expected;
    };
    const Case cases[] = {{0, 0, 0}, {9, 2, 0}, {4, 1, 0}, {-1, 0, 0},
                          {10, 0, kVirtualFailed}, {-2, 0, kVirtualFailed},
                          {3, 3, kVirtualFailed}, {3, -1, kVirtualFailed}};
    for (const Case& c : cases)
        EXPECT_EQ(set_finger_(c.slot, c.condition), c.expected) << c.slot << "," << c.condition;
    // A dry finger on the platen gives a lower live quality than the same finger in normal
    // condition once both have settled.
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    auto settled_quality = [&](int condition) {
        EXPECT_EQ(set_finger_(2, condition), 0);
        log_.reset();
        log_.answer = [](int frame, const CaptureProgress&) {
            return frame == kSettleFrames + 1 ? scanner::kAnswerStop : scanner::kAnswerContinue;
        };
        EXPECT_EQ(capture(false, 60000), scanner::kCaptureStopped);
        return log_.qualities.back();
    };
    const std::uint32_t normal = settled_quality(0);
    const std::uint32_t dry = settled_quality(1);
    EXPECT_LT(dry, normal);
}

TEST_F(VirtualScanner, ImageFolderServesItsImagesInNameOrder) {
    const fs::path dir = fs::temp_directory_path() / ("tvf_vimages_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::uint8_t> second(300 * 200, 40), first(scanner::kImageBytes);
    for (int i = 0; i < scanner::kImageBytes; ++i) first[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(images::write_png_grey(dir / "b.png", second, 300, 200), "");
    ASSERT_EQ(images::write_raw(dir / "a.raw", first, 600, 600), "");
    std::ofstream(dir / "c.png") << "not a png";
    setenv("TVSENS_VIRTUAL_IMAGES", dir.c_str(), 1);
    ASSERT_EQ(sensor_->Open(0, 0), 0);

    auto settled = [&]() {
        log_.reset();
        log_.answer = [](int frame, const CaptureProgress&) {
            return frame == kSettleFrames ? scanner::kAnswerStop : scanner::kAnswerContinue;
        };
        return capture(false, 60000);
    };
    // The count of captures is the library's, shared with the other tests: find a.raw first.
    int result = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = settled();
        if (result == scanner::kCaptureStopped && image_ == first) break;
    }
    ASSERT_EQ(image_, first);
    ASSERT_EQ(settled(), scanner::kCaptureStopped);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const bool inside = x >= 150 && x < 450 && y >= 200 && y < 400;
            ASSERT_EQ(image_[static_cast<std::size_t>(y) * 600 + x], inside ? 40 : 255) << x << "," << y;
        }
    // The broken file: the capture fails with one line, and the buffer keeps what it had.
    const std::vector<std::uint8_t> before = image_;
    ::testing::internal::CaptureStderr();
    log_.reset();
    EXPECT_EQ(capture(false, 60000), kVirtualFailed);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(log_.qualities.empty());
    EXPECT_EQ(image_, before);
    fs::remove_all(dir);
}

TEST(FrameQuality, ComesFromContrastAndCoveredArea) {
    std::vector<std::uint8_t> white(scanner::kImageBytes, 255), grey(scanner::kImageBytes, 128);
    EXPECT_EQ(frame_quality(white.data(), false), 0);
    EXPECT_EQ(frame_quality(grey.data(), false), 0);
    // Stripes of period 9 over a region: full contrast; a quarter of the region scores lower.
    auto stripes = [](int half_w, int half_h, int dark) {
        std::vector<std::uint8_t> image(scanner::kImageBytes, 255);
        for (int y = 300 - half_h; y < 300 + half_h; ++y)
            for (int x = 300 - half_w; x < 300 + half_w; ++x)
                image[static_cast<std::size_t>(y) * 600 + x] = (x % 9) < 4 ? static_cast<std::uint8_t>(dark) : 230;
        return image;
    };
    const int full = frame_quality(stripes(150, 200, 20).data(), false);
    const int small = frame_quality(stripes(75, 100, 20).data(), false);
    const int faint = frame_quality(stripes(150, 200, 170).data(), false);
    EXPECT_GE(full, 80);
    EXPECT_LT(small, full - 20);
    EXPECT_LT(faint, full - 20);
    // The same print judged as a roll lacks area.
    EXPECT_LT(frame_quality(stripes(150, 200, 20).data(), true), full);
}

}  // namespace
}  // namespace virtual_scanner
