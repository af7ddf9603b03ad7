// The virtual scanner with its synthetic fingers: quality that follows the frames, rolled
// prints wider than flat ones, skin conditions. The capture protocol itself is tested in
// virtual_scanner_answers_test.cpp.
#include "virtual_scanner/virtual_scanner_testing.h"

namespace virtual_scanner {
namespace {

namespace fs = std::filesystem;
using scanner::CaptureProgress;
using testing::checksum;
using testing::print_width;
using testing::VirtualScanner;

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
    EXPECT_EQ(checksum(image_.data()), log_.checksums.back());
    EXPECT_GE(log_.qualities.back(), 50u);
    EXPECT_GT(print_width(image_), flat_width + 100) << "a roll shows the finger nail to nail";
    EXPECT_EQ(log_.late_callbacks, 0);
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

TEST_F(VirtualScanner, TimeOutWithoutCallbackLeavesAPrint) {
    ASSERT_EQ(sensor_->Open(0, 0), 0);
    sensor_->SetOption(scanner::kOptionRolled, 0);
    // Long enough for the first frame even on a loaded machine; the time-out still ends it.
    EXPECT_EQ(sensor_->Capture(image_.data(), 500, nullptr, scanner::kCaptureModeArgument),
              scanner::kCaptureStopped);
    EXPECT_GT(print_width(image_), 100);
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
