// Sessions captured on the built-in virtual scanner through the scan page's logic, with the
// operator's usual errors: the page's note after a capture of the wrong finger, and the whole
// sequence check over the templates the station keeps of the stored images. Only the behaviour of the fingers is relied
// on (a finger's impressions match each other, different fingers do not), never their minutiae.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "capture/scan_page_logic.h"
#include "capture/testing_fakes.h"
#include "sequence/sequence_check.h"
#include "verify/kept_templates.h"

namespace capture {
namespace {

using testing::RecordingLinks;
using testing::RecordingView;
using testing::UiQueue;

// The operator's hand: which finger really lies on the platen when the page places a slot's
// finger. The virtual scanner library, but its placement goes through this map.
class OperatorsHand final : public SensorProvider {
  public:
    OperatorsHand() { std::iota(platen.begin(), platen.end(), 0); }
    ~OperatorsHand() override { current_ = nullptr; }
    int Load() override { return library_.Load(); }
    void Unload() override { library_.Unload(); }
    scanner::ISensor* sensor() const override { return library_.sensor(); }
    void* FindExport(const char* name) const override {
        void* found = library_.FindExport(name);
        if (found == nullptr || std::strcmp(name, scanner::kSetVirtualFingerExport) != 0)
            return found;
        place_ = reinterpret_cast<scanner::SetVirtualFingerFunction>(found);
        current_ = this;
        return reinterpret_cast<void*>(&place);
    }

    std::array<int, images::kFingerCount> platen{};  // slot the page asks for -> finger placed

  private:
    static int place(int slot, int condition) {
        const int finger = images::is_finger_position(slot)
                               ? current_->platen[static_cast<std::size_t>(slot)]
                               : slot;
        return place_(finger, condition);
    }
    LibrarySensorProvider library_;
    static inline scanner::SetVirtualFingerFunction place_ = nullptr;
    static inline const OperatorsHand* current_ = nullptr;
};

bool is_resemblance_note(const std::string& line) {
    return line.rfind("Looks like ", 0) == 0;
}

class SequenceCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        links.templates = [this] { return verify::session_templates(kept); };
        auto provider = std::make_unique<OperatorsHand>();
        hand = provider.get();
        page = std::make_unique<ScanPageLogic>(store, view, links, guard, ui.poster(),
                                               std::move(provider));
        page->findDevice();
        ASSERT_EQ(view.scannerList, std::vector<std::string>{"OMRA07 (ID:00)"})
            << "the virtual scanner library (libtvsens05.so) was not found beside the tests";
        page->initializeDevice();
        ASSERT_TRUE(page->deviceInitialized());
        ASSERT_TRUE(page->hasVirtualFinger());
    }

    // One capture of a slot with `finger` on the platen; the log lines it added.
    std::vector<std::string> capture(CaptureMode mode, int slot, int finger) {
        if (page->selection().mode() != mode) page->switchMode(mode);
        hand->platen[static_cast<std::size_t>(slot)] = finger;
        const std::size_t before = view.logLines().size();
        page->clickFinger(slot);
        page->preview();
        if (mode == Roll) {
            waitForFrames(view.liveFrames() + 3);
            page->grab();  // start rolling; the library completes the roll itself
        }
        ui.runOne();
        page->waitForWorker();
        const std::vector<std::string> lines = view.logLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
    }

    // Every flat, then every roll; `flat[slot]` / `roll[slot]` is the finger put down for the
    // slot, -1 to skip the slot. Each capture must succeed.
    void captureSession(const std::array<int, images::kFingerCount>& flat,
                        const std::array<int, images::kFingerCount>& roll) {
        for (CaptureMode mode : {FlatOne, Roll}) {
            const auto& fingers = mode == FlatOne ? flat : roll;
            for (int slot = 0; slot < images::kFingerCount; ++slot) {
                if (fingers[static_cast<std::size_t>(slot)] < 0) continue;
                const auto lines = capture(mode, slot, fingers[static_cast<std::size_t>(slot)]);
                ASSERT_GE(lines.size(), 2u);
                ASSERT_EQ(lines[lines.size() - 1 - (is_resemblance_note(lines.back()) ? 1 : 0)],
                          "Success")
                    << (mode == Roll ? "roll " : "flat ") << slot;
            }
        }
    }
    std::vector<std::string> findings() {
        return sequence::finding_texts(sequence::check_session(links.storedTemplates()));
    }
    std::vector<std::string> notes() {
        std::vector<std::string> found;
        for (const std::string& line : view.logLines())
            if (is_resemblance_note(line)) found.push_back(line);
        return found;
    }
    void waitForFrames(int frames) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (view.liveFrames() < frames && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    static constexpr std::array<int, images::kFingerCount> kOwn = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    images::FingerImageStore store;
    verify::KeptTemplates kept{store, verify::station_search_tools().extract};
    RecordingView view;
    RecordingLinks links;
    CaptureGuard guard;
    UiQueue ui;
    OperatorsHand* hand = nullptr;
    std::unique_ptr<ScanPageLogic> page;
};

TEST_F(SequenceCapture, CleanSessionReportsNothingAndNotesNothing) {
    captureSession(kOwn, kOwn);
    const sequence::SequenceReport report = sequence::check_session(links.storedTemplates());
    EXPECT_FALSE(report.has_problem());
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        EXPECT_EQ(report.fingers[static_cast<std::size_t>(slot)], sequence::FingerAgreement::Agree)
            << slot;
    EXPECT_EQ(findings(), std::vector<std::string>{});
    EXPECT_EQ(notes(), std::vector<std::string>{});

    // All Clear drops the kept templates with the images.
    page->allClear();
    const sequence::SessionTemplates cleared = links.storedTemplates();
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        EXPECT_FALSE(cleared.flat[static_cast<std::size_t>(slot)].present);
        EXPECT_FALSE(cleared.roll[static_cast<std::size_t>(slot)].present);
    }
}

TEST_F(SequenceCapture, TwoFingersSwappedBetweenFlatAndRoll) {
    std::array<int, images::kFingerCount> roll = kOwn;
    std::swap(roll[images::RightIndex], roll[images::RightThumb]);
    captureSession(kOwn, roll);
    EXPECT_EQ(
        findings(),
        (std::vector<std::string>{
            "Right Index: flat and roll do not agree", "Right Thumb: flat and roll do not agree",
            "Right Index flat matches Right Thumb roll: same finger in two slots?",
            "Right Index roll matches Right Thumb flat: same finger in two slots?"}));
}

TEST_F(SequenceCapture, AFingerCapturedTwiceInTwoSlots) {
    std::array<int, images::kFingerCount> fingers = kOwn;
    fingers[images::LeftMiddle] = images::LeftIndex;
    captureSession(fingers, fingers);
    EXPECT_EQ(findings(),
              (std::vector<std::string>{
                  "Left Index flat matches Left Middle flat: same finger in two slots?",
                  "Left Index flat matches Left Middle roll: same finger in two slots?",
                  "Left Index roll matches Left Middle flat: same finger in two slots?",
                  "Left Index roll matches Left Middle roll: same finger in two slots?"}));
}

TEST_F(SequenceCapture, AMissingRoll) {
    std::array<int, images::kFingerCount> roll = kOwn;
    roll[images::LeftRing] = -1;
    captureSession(kOwn, roll);
    EXPECT_EQ(findings(), std::vector<std::string>{"Left Ring: roll missing"});
}

TEST_F(SequenceCapture, CaptureOfTheWrongFingerAddsOneNoteAndKeepsThePrint) {
    const std::vector<std::string> success = {"Preview capturing...", "Success"};
    EXPECT_EQ(capture(FlatOne, images::LeftIndex, images::LeftIndex), success);
    EXPECT_EQ(capture(FlatOne, images::LeftThumb, images::LeftThumb), success);

    // The left index again, for the left middle: stored and marked as captured all the same.
    EXPECT_EQ(capture(FlatOne, images::LeftMiddle, images::LeftIndex),
              (std::vector<std::string>{"Preview capturing...", "Success",
                                        "Looks like Left Index (flat)"}));
    EXPECT_EQ(page->selection().flatCaptured()[images::LeftMiddle], 1);
    EXPECT_TRUE(links.storedTemplates().flat[images::LeftMiddle].present);

    // A roll of the thumb in its own slot resembles only its own flat, which is not noted.
    EXPECT_EQ(capture(Roll, images::LeftThumb, images::LeftThumb).back(), "Success");
    // The same wrong finger rolled for the left ring: the first resembling print is named.
    EXPECT_EQ(capture(Roll, images::LeftRing, images::LeftIndex).back(),
              "Looks like Left Index (flat)");
    EXPECT_EQ(notes().size(), 2u);
}

}  // namespace
}  // namespace capture
