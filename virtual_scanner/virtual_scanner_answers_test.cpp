// The virtual scanner's capture protocol: results, callback answers, statuses, time-outs and
// its refusals. The platen shows a folder image here, so the frames cost almost nothing and
// the whole protocol also runs quickly under ThreadSanitizer; the synthetic fingers' frames
// go through the same capture thread (virtual_scanner_test.cpp).
#include "virtual_scanner/virtual_scanner_testing.h"

namespace virtual_scanner {
namespace {

namespace fs = std::filesystem;
using scanner::CaptureProgress;
using testing::checksum;
using testing::print_width;
using testing::VirtualScanner;

// One print-like picture (ridges in an ellipse) in a folder of its own.
class ImageFolderScanner : public VirtualScanner {
protected:
    // The folder variable has to be in place before a test calls Open, because the configuration
    // is read when a device is opened.
    void SetUp() override {
        VirtualScanner::SetUp();
        dir_ = fs::temp_directory_path() /
               ("tvf_vanswers_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::vector<std::uint8_t> print(300 * 400, 255);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 300; ++x) {
                // u and v run from -1 to 1 across the picture, so the test below keeps the pixels
                // inside the ellipse that touches its edges.
                const double u = (x - 150) / 150.0, v = (y - 200) / 200.0;
                // Each row repeats four dark and five light pixels, and the pattern moves by one
                // column every three rows. At x = 150, y = 200 the sum is 150 + 66 = 216, a
                // multiple of 9, so that pixel is dark.
                if (u * u + v * v < 1.0) print[y * 300 + x] = (x + y / 3) % 9 < 4 ? 30 : 220;
            }
        ASSERT_EQ(images::write_png_grey(dir_ / "print.png", print, 300, 400), "");
        setenv("TVSENS_VIRTUAL_IMAGES", dir_.c_str(), 1);
    }
    void TearDown() override {
        // The base class finishes first, while the folder still exists.
        VirtualScanner::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(ImageFolderScanner, DevicesFollowTheList) {
    // Default: one roll-capable scanner at index 0.
    EXPECT_EQ(sensor_->Open(0, 0), 0);
    EXPECT_EQ(sensor_->GetDeviceKind(), 7);
    scanner::SensorInfo info{};
    EXPECT_EQ(sensor_->QueryInfo(&info), 0);
    sensor_->Close();
    // The default list holds index 0 only.
    EXPECT_NE(sensor_->Open(1, 0), 0);

    // The same sensor object sees the new list, since each Open reads the environment again.
    setenv("TVSENS_VIRTUAL_DEVICES", "0:7,3:1", 1);
    std::vector<int> found;
    // Tries every index a list may contain, so a device that should not be there would show up as
    // well.
    for (int i = 0; i <= 9; ++i)
        if (sensor_->Open(i, 0) == 0) {
            found.push_back(i);
            EXPECT_EQ(sensor_->GetDeviceKind(), i == 0 ? 7 : 1);
            sensor_->Close();
        }
    EXPECT_EQ(found, (std::vector<int>{0, 3}));
}

TEST_F(ImageFolderScanner, BadConfigurationFailsOpenWithOneLine) {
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
        // Unset before the checks, so the next case has only its own bad value. The second case
        // replaces the fixture's folder, and the third therefore runs without one.
        unsetenv(c.variable);
        // Exactly one newline means exactly one complete line of complaint.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.variable), std::string::npos) << err;
        // The failed Open leaves no device behind.
        EXPECT_NE(capture(false, 20), scanner::kCaptureStopped);
        // No frame reached the callback either.
        EXPECT_TRUE(log_.qualities.empty());
    }
}

// Frames are numbered from 0, so an answer given at frame 3 means four callbacks in all. That is
// why each expected count is the answer frame plus one.
TEST_F(ImageFolderScanner, CallbackAnswersEndTheCaptureAsAsked) {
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
        // The lambda refers to the current case, so it is set anew in every pass.
        log_.answer = [&](int frame, const CaptureProgress&) {
            return frame == c.answer_frame ? c.answer : scanner::kAnswerContinue;
        };
        // The time-out is a full minute, so that the answer and not the clock ends the capture.
        EXPECT_EQ(capture(false, 60000), c.expected_result);
        EXPECT_EQ(log_.qualities.size(), c.frames);
        EXPECT_EQ(log_.late_callbacks, 0);
        // Only a stopped capture is held to its image; nothing is asked of the buffer after an
        // abandon.
        if (c.expected_result == scanner::kCaptureStopped) {
            // The delivered image is the frame the callback saw last.
            EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
        }
        for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
    }
}

// The first frame starts the roll, and the answer under test comes at frame 5. Stop and time-out
// share one result, so a caller cannot tell them apart by the return value.
TEST_F(ImageFolderScanner, RollCanBeAbandonedOrStoppedOrTimedOut) {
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
            // int{} gives both return statements the same type, which a lambda without a declared
            // return type needs.
            if (frame == 0) return int{scanner::kAnswerStartRoll};
            return frame == 5 ? c.second_answer : int{scanner::kAnswerContinue};
        };
        EXPECT_EQ(capture(true, c.timeout_ms), c.expected);
        // A roll that is cut short never reaches the processing status.
        for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
    }
}

// The device at index 4 is of kind 1. Its capture is asked for a roll at the first frame but stays
// live until the 60 ms run out, so it ends as stopped and not as completed.
TEST_F(ImageFolderScanner, FlatOnlyDeviceNeverRolls) {
    setenv("TVSENS_VIRTUAL_DEVICES", "4:1", 1);
    ASSERT_EQ(sensor_->Open(4, 0), 0);
    log_.answer = [](int frame, const CaptureProgress&) {
        return frame == 0 ? scanner::kAnswerStartRoll : scanner::kAnswerContinue;
    };
    EXPECT_EQ(capture(true, 60), scanner::kCaptureStopped);
    for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
}

TEST_F(ImageFolderScanner, RefusesCapturesItCannotServe) {
    // Not open.
    EXPECT_EQ(capture(false, 20), kVirtualFailed);
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    // The device is open now, so the null buffer is the only reason left to refuse.
    EXPECT_EQ(sensor_->Capture(nullptr, 20, nullptr, scanner::kCaptureModeArgument), kVirtualFailed);
    // A second capture on the same object while one runs (here: from its own callback).
    int nested = -1;
    // The inner call gets a valid buffer of its own, so it can be refused only because the outer
    // capture is still running. The callback then stops the outer one, which must still deliver
    // normally.
    log_.answer = [&](int, const CaptureProgress&) {
        std::vector<std::uint8_t> other(scanner::kImageBytes);
        nested = sensor_->Capture(other.data(), 20, nullptr, scanner::kCaptureModeArgument);
        return int{scanner::kAnswerStop};
    };
    EXPECT_EQ(capture(false, 60000), scanner::kCaptureStopped);
    EXPECT_EQ(nested, kVirtualBusy);
    // One entry shows that the refused inner capture sent no frames of its own.
    EXPECT_TRUE(log_.qualities.size() == 1);
}

// Uses the base fixture, because this test needs a folder with its own three files instead of the
// single print.
TEST_F(VirtualScanner, ImageFolderServesItsImagesInNameOrder) {
    const fs::path dir = fs::temp_directory_path() / ("tvf_vimages_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::uint8_t> second(300 * 200, 40), first(scanner::kImageBytes);
    // 251 does not divide the row length of 600, so neighbouring rows differ: row 0 starts with 0
    // and row 1 with 600 % 251 = 98. A shifted or swapped row would not compare equal.
    for (int i = 0; i < scanner::kImageBytes; ++i) first[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(images::write_png_grey(dir / "b.png", second, 300, 200), "");
    ASSERT_EQ(images::write_raw(dir / "a.raw", first, 600, 600), "");
    // The name has an image's extension, so the file is listed and fails only when it is to be
    // served.
    std::ofstream(dir / "c.png") << "not a png";
    setenv("TVSENS_VIRTUAL_IMAGES", dir.c_str(), 1);
    ASSERT_EQ(sensor_->Open(0, 0), 0);

    // Lets kSettleFrames frames pass and stops on the one after them, so the images compared below
    // come from a settled capture.
    auto settled = [&]() {
        log_.reset();
        log_.answer = [](int frame, const CaptureProgress&) {
            return frame == kSettleFrames ? scanner::kAnswerStop : scanner::kAnswerContinue;
        };
        return capture(false, 60000);
    };
    // The count of captures is the library's, shared with the other tests: find a.raw first.
    int result = -1;
    // Each capture moves on to the next of the three files, even a failed one, so three attempts
    // reach a.raw from any starting point. Starting at b.png, for instance, the order is b.png,
    // c.png, a.raw.
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = settled();
        if (result == scanner::kCaptureStopped && image_ == first) break;
    }
    ASSERT_EQ(image_, first);
    // The capture after a.raw has to serve b.png.
    ASSERT_EQ(settled(), scanner::kCaptureStopped);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            // The 300 x 200 picture sits in the middle of the 600 x 600 frame: (600 - 300) / 2 =
            // 150 columns and (600 - 200) / 2 = 200 rows are left free on each side, and stay
            // white.
            const bool inside = x >= 150 && x < 450 && y >= 200 && y < 400;
            ASSERT_EQ(image_[static_cast<std::size_t>(y) * 600 + x], inside ? 40 : 255) << x << "," << y;
        }
    // The broken file: the capture fails with one line, and the buffer keeps what it had.
    const std::vector<std::uint8_t> before = image_;
    ::testing::internal::CaptureStderr();
    log_.reset();
    // c.png is next in order.
    EXPECT_EQ(capture(false, 60000), kVirtualFailed);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(log_.qualities.empty());
    EXPECT_EQ(image_, before);
    fs::remove_all(dir);
}

TEST_F(ImageFolderScanner, TimeOutStopsWithTheLastFrameDelivered) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    // A flat capture ignores the roll request and runs into its time-out.
    log_.answer = [](int, const CaptureProgress&) { return scanner::kAnswerStartRoll; };
    EXPECT_EQ(capture(false, 80), scanner::kCaptureStopped);
    // Has to hold before back() is used below, which is undefined on an empty vector.
    ASSERT_FALSE(log_.qualities.empty());
    EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
    EXPECT_EQ(log_.late_callbacks, 0);
    for (std::int32_t status : log_.statuses) EXPECT_EQ(status, scanner::kFrameLive);
}

TEST_F(ImageFolderScanner, RolledCaptureEndsWithProcessingFramesAndResultZero) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    log_.answer = [](int frame, const CaptureProgress&) {
        // The roll is asked for at frame 2, so frames 0, 1 and 2 come before it.
        return frame == 2 ? scanner::kAnswerStartRoll : scanner::kAnswerContinue;
    };
    // No answer here ever says stop, so the capture must end by itself, with the result for a
    // completed roll.
    EXPECT_EQ(capture(true, 60000), scanner::kCaptureCompleted);
    // Three frames before the roll starts, the roll's frames, then the processing frames.
    ASSERT_EQ(log_.statuses.size(), static_cast<std::size_t>(3 + synth::kRollFrames + kProcessingFrames));
    for (std::size_t i = 0; i < log_.statuses.size(); ++i) {
        // The processing frames form one block at the end, whose first index is 3 +
        // synth::kRollFrames; a live frame after that point would fail.
        const bool processing = i >= log_.statuses.size() - kProcessingFrames;
        EXPECT_EQ(log_.statuses[i], processing ? scanner::kFrameProcessingRoll : scanner::kFrameLive) << i;
    }
    // The delivered image equals the last processing frame, not the last live one.
    EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
    EXPECT_EQ(log_.late_callbacks, 0);
    // The roll has uncovered the whole picture.
    EXPECT_GE(print_width(image_), 295);
}

}  // namespace
}  // namespace virtual_scanner
