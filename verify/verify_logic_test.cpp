#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "capture/testing_fakes.h"
#include "verify/corner_mark.h"
#include "verify/verify_page_logic.h"

namespace verify {
namespace {

using capture::testing::ScriptedFrame;
using capture::testing::ScriptedSensor;
using capture::testing::UiQueue;

TEST(SecurityLevels, SliderPositionsNameLevelsOneToNine) {
    // Slider positions count from 0 and matcher levels from 1, while the names are indexed by
    // position: position 4 is level 5 and reads "Normal".
    EXPECT_EQ(matcher_level(0), 1);
    EXPECT_EQ(matcher_level(4), 5);
    EXPECT_EQ(matcher_level(8), 9);
    EXPECT_STREQ(kLevelNames[0], "Lowest");
    EXPECT_STREQ(kLevelNames[4], "Normal");
    EXPECT_STREQ(kLevelNames[8], "Highest");
}

TEST(CornerMark, OnlyTheFourCornersChange) {
    // Each pixel holds its own index in a 5 by 4 image, so a copied value tells where it came
    // from. Each corner takes its diagonal neighbour one step inwards: index 0 (row 0, column 0)
    // takes 6 (row 1, column 1), and 19 (row 3, column 4) takes 13 (row 2, column 3).
    std::vector<std::uint8_t> image(5 * 4);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> marked = image;
    apply_corner_mark(marked.data(), 5, 4);
    EXPECT_EQ(marked[0], image[6]);
    EXPECT_EQ(marked[4], image[8]);
    EXPECT_EQ(marked[15], image[11]);
    EXPECT_EQ(marked[19], image[13]);
    // Putting the four corners back must give the original image, which proves that no other pixel
    // was written.
    for (std::size_t i : {0u, 4u, 15u, 19u}) marked[i] = image[i];
    EXPECT_EQ(marked, image);
    std::uint8_t one = 9;
    apply_corner_mark(&one, 1, 1);  // too small: untouched, no read outside
    EXPECT_EQ(one, 9);
}

// The order of the decisions matters: status 62 answers 0 even when a stop is requested, and
// status 5 answers 54 with no request at all. The request counts in the rows with status 0.
TEST(VerifyCallback, AnswerTable) {
    struct Case {
        std::int32_t status;
        int request;
        CaptureKind kind;
        int answer;
        const char* result;
    };
    // Request 100 depends on the kind: it ends a flat capture with 54 but is passed on as 100 for
    // a rolled one, where it starts the rolling. Request 101 is passed on, and an unknown request
    // such as 7 gives 0. A null result means that the label keeps its text.
    const Case cases[] = {
        {62, 0, FlatCapture, 0, "Processing ..."},   {62, 101, RollCapture, 0, "Processing ..."},
        {5, 0, FlatCapture, 54, nullptr},            {0, 100, FlatCapture, 54, nullptr},
        {0, 100, RollCapture, 100, "Start rolling ..."}, {0, 101, FlatCapture, 101, nullptr},
        {0, 0, RollCapture, 0, nullptr},             {0, 7, FlatCapture, 0, nullptr},
    };
    for (const Case& c : cases) {
        const VerifyFrameAnswer a = answer_verify_frame(c.status, c.request, c.kind);
        EXPECT_EQ(a.answer, c.answer) << c.status << " " << c.request;
        EXPECT_STREQ(a.result, c.result);
    }
}

// Images told apart by their value at a pixel away from the corners; the scripted extractor
// writes that value and the top-left corner byte (the mark) into the template and "matches"
// equal values.
constexpr std::size_t kTagPixel = 1000;

// The returned tools capture this object by pointer, so it must outlive whatever holds them and
// must not be moved meanwhile.
struct ScriptedSearch {
    std::map<int, int> extractFails;  // tag -> result code
    std::vector<int> extracted;       // tags, in order
    std::vector<int> compared;        // candidate tags, in order
    std::vector<int> levels;

    SearchTools tools() {
        SearchTools t;
        // Record layout: byte 0 is the tag, byte 1 is 1 for a written record, byte 2 is the
        // top-left pixel as the extractor saw it.
        t.extract = [this](const std::uint8_t* image, TemplateBuffer& out) {
            const int tag = image[kTagPixel];
            extracted.push_back(tag);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }))
                << "every record is zeroed before its extraction";
            // A scripted failure returns before anything is written, so the record stays all zero.
            // The call is logged all the same.
            if (auto f = extractFails.find(tag); f != extractFails.end()) return f->second;
            out[0] = static_cast<std::uint8_t>(tag);
            out[1] = 1;
            out[2] = image[0];
            return 0;
        };
        // Returns 0 for a match and 103 otherwise. Byte 1 must be set on both sides, or two zeroed
        // records would match through their equal tags of 0.
        t.verify = [this](const std::uint8_t* probe, const std::uint8_t* candidate, int level) {
            compared.push_back(candidate[0]);
            levels.push_back(level);
            return probe[1] == 1 && candidate[1] == 1 && probe[0] == candidate[0] ? 0 : 103;
        };
        return t;
    }
};

// Searches ten stored images directly, without the page. By default slots 0 to 9 carry the tags 10
// to 19 and the capture carries 255, so nothing matches until a test changes a tag.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            images_[slot].assign(images::kImageBytes, 255);
            images_[slot][kTagPixel] = static_cast<std::uint8_t>(10 + slot);
        }
        capture_.assign(images::kImageBytes, 255);
    }
    // Keeps each image's template, as the store's observer does when it is stored.
    SearchResult search(int level) {
        std::array<KeptTemplate, images::kFingerCount> kept;
        std::array<StoredFinger, images::kFingerCount> stored{};
        const SearchTools tools = script.tools();
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            kept[slot] = make_kept_template(tools.extract, images_[slot].data());
            stored[slot] = {images_[slot].data(), &kept[slot]};
        }
        // Making the kept templates has logged ten extractions; they are dropped so that the check
        // after the search sees only what the search itself extracted.
        script.extracted.clear();
        const SearchResult r = search_stored_fingers(capture_.data(), stored, level, tools);
        EXPECT_EQ(script.extracted, std::vector<int>{capture_[kTagPixel]}) << "only the probe";
        return r;
    }
    std::vector<std::uint8_t> images_[images::kFingerCount];
    std::vector<std::uint8_t> capture_;
    ScriptedSearch script;
};

TEST_F(Search, FirstMatchInSlotOrderWins) {
    // Two slots hold the probe's tag. The search must stop at slot 3, the right index, so the
    // right thumb in slot 4 is never compared, and the log ends after 10, 11, 12, 42.
    images_[images::RightThumb][kTagPixel] = 42;
    images_[images::RightIndex][kTagPixel] = 42;
    capture_[kTagPixel] = 42;
    const SearchResult r = search(5);
    EXPECT_EQ(r.matchedSlot, images::RightIndex);
    EXPECT_EQ(r.text, "Verify Success --- Right Index");
    EXPECT_EQ(script.compared, (std::vector<int>{10, 11, 12, 42}));
    EXPECT_EQ(script.levels.front(), 5);
}

// With no match the search goes through all ten slots and reports slot -1.
TEST_F(Search, NoMatchIsVerifyFail) {
    capture_[kTagPixel] = 99;
    const SearchResult r = search(1);
    EXPECT_EQ(r.matchedSlot, -1);
    EXPECT_EQ(r.text, "Verify Fail");
    EXPECT_EQ(script.compared.size(), 10u);
}

TEST_F(Search, FailedExtractionNeverMatchesUnderAnotherFinger) {
    // Slot 3's extraction fails after slot 2's template equals the probe's: the old record
    // must not be compared again under slot 3's name.
    capture_[kTagPixel] = 12;
    // Slots 0 to 2 do not match and slot 3 has no template, so the match has to come from slot 4
    // under its own name.
    images_[2][kTagPixel] = 50;  // slot 2 does not match
    images_[3][kTagPixel] = 60;
    script.extractFails[60] = 106;
    images_[4][kTagPixel] = 12;
    const SearchResult r = search(5);
    EXPECT_EQ(r.matchedSlot, 4);
    EXPECT_EQ(std::count(script.compared.begin(), script.compared.end(), 60), 0);

    // search() empties the log of extractions but not that of comparisons, so the first search's
    // entries are removed here.
    script.compared.clear();
    script.extractFails[12] = 106;  // the probe fails: nothing is compared, nothing matches
    EXPECT_EQ(search(5).text, "Verify Fail");
    EXPECT_TRUE(script.compared.empty());
}

// Usability depends on the result code, not on the record: codes 0 and 107 give a usable template,
// 102 does not, and the code is kept either way.
TEST(KeptTemplate, MadeFromAMarkedCopyOfTheImage) {
    ScriptedSearch script;
    std::vector<std::uint8_t> image(images::kImageBytes, 255);
    image[0] = 1;
    image[600 + 1] = 2;
    image[kTagPixel] = 30;
    const KeptTemplate kept = make_kept_template(script.tools().extract, image.data());
    EXPECT_TRUE(kept.usable());
    EXPECT_EQ(kept.record[0], 30);
    EXPECT_EQ(kept.record[2], 2);  // the corner mark was in the extracted copy
    EXPECT_EQ(image[0], 1);        // and never in the image
    script.extractFails[30] = 107;  // a template from an odd ridge period is still complete
    EXPECT_TRUE(make_kept_template(script.tools().extract, image.data()).usable());
    script.extractFails[30] = 102;
    const KeptTemplate failed = make_kept_template(script.tools().extract, image.data());
    EXPECT_FALSE(failed.usable());
    EXPECT_EQ(failed.code, 102);
}

// The page's logic with a scripted sensor and a recording view.
struct RecordingVerifyView final : VerifyPageView {
    // Guards results and liveFrames, which are updated while a capture runs. The other fields are
    // not locked, so tests read them once the capture has ended or from within the frame hook that
    // changed them.
    std::mutex mutex;
    std::vector<std::string> results;
    std::string grabText = "Grab...";
    bool controlsEnabled = true;
    int liveFrames = 0, comparisons = 0;
    SourceKind source = FlatSource;
    void setResult(const std::string& t) override {
        std::lock_guard lock(mutex);
        results.push_back(t);
    }
    void showLiveFrame(const std::uint8_t*) override {
        std::lock_guard lock(mutex);
        ++liveFrames;
    }
    void setGrabText(const std::string& t) override { grabText = t; }
    void setCaptureControlsEnabled(bool e) override { controlsEnabled = e; }
    void drawCaptureImage() override {}
    void showComparison(const std::uint8_t*) override { ++comparisons; }
    void showSource(SourceKind k) override { source = k; }
    std::string last() {
        std::lock_guard lock(mutex);
        return results.empty() ? "" : results.back();
    }
};

// Starts with no sensor and not ready, which is the state of a station without a device.
struct Scanner final : capture::SharedScanner {
    scanner::ISensor* sensor = nullptr;
    int ready = 0;
    scanner::ISensor* sensorObject() const override { return sensor; }
    int deviceReady() const override { return ready; }
};

// Pixel 601 is row 1, column 1 of an image 600 wide. With the corner mark applied, record byte 2
// becomes the tag plus one: tag 40 gives 41, and an extraction without the mark would give 255.
std::vector<std::uint8_t> tagged_image(int tag) {
    std::vector<std::uint8_t> image(images::kImageBytes, 255);
    image[kTagPixel] = static_cast<std::uint8_t>(tag);
    image[601] = static_cast<std::uint8_t>(tag + 1);  // what the corner mark takes
    return image;
}

class VerifyPage : public ::testing::Test {
protected:
    // The page is built from the members declared before it, and tools() already writes to script
    // here, so page must stay below them in the declaration order.
    VerifyPage() : page(store, view, scanner, guard, ui.poster(), tools()) {}
    SearchTools tools() {
        script.extractFails[255] = 102;  // a white image has no template
        return script.tools();
    }
    void storeImage(images::ImageKind kind, int slot, int tag) {
        store.storeCapture(kind, slot, tagged_image(tag).data());
    }
    // Every kept template is what extracting the stored image with its mark gives now.
    void expectKeptTemplatesExact() {
        // Covers the empty slots too. They are not extracted when the page is made, yet must hold
        // the same code 102 and the same zero record that extracting a white image gives.
        const std::size_t extractions = script.extracted.size();
        for (images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll}) {
            for (int slot = 0; slot < images::kFingerCount; ++slot) {
                const KeptTemplate& kept = page.keptTemplates().of(kind, slot);
                const KeptTemplate now = make_kept_template(tools().extract, store.image(kind, slot));
                EXPECT_EQ(kept.code, now.code) << slot;
                EXPECT_EQ(kept.record, now.record) << slot;
            }
        }
        script.extracted.resize(extractions);  // the checks' own extractions
    }
    // Runs one capture to its end. The posted function has to run before the view is checked, as
    // the controls come back through it.
    void capture() {
        page.preview();
        ui.runOne();
        page.waitForWorker();
    }
    images::FingerImageStore store;
    RecordingVerifyView view;
    Scanner scanner;
    capture::CaptureGuard guard;
    UiQueue ui;
    ScriptedSearch script;
    VerifyPageLogic page;
    ScriptedSensor sensor;
};

TEST_F(VerifyPage, PreviewNeedsADeviceAndTheSensor) {
    page.preview();
    EXPECT_EQ(view.last(), "Device not initialized.");
    scanner.sensor = &sensor;
    scanner.ready = 1;
    // With the guard held elsewhere, Preview must start nothing. The page stays idle and the label
    // ends up empty, without the device message.
    ASSERT_TRUE(guard.tryAcquire());  // the scan page captures
    page.preview();
    EXPECT_EQ(view.last(), "");
    EXPECT_TRUE(page.captureIdle());
    guard.release();
}

TEST_F(VerifyPage, FlatCaptureEndsOnGrabAndRestoresTheControls) {
    scanner.sensor = &sensor;
    scanner.ready = 1;
    // Grab is pressed during the second of four frames. The third is still shown and becomes the
    // stored image, and the fourth is not reached, hence three live frames.
    sensor.frames = {{10}, {10, 0, [&] { page.grab(); }}, {10}, {10}};
    page.preview();
    EXPECT_FALSE(view.controlsEnabled);
    ui.runOne();
    page.waitForWorker();
    EXPECT_EQ(sensor.lastTimeoutMs, 65535);
    EXPECT_EQ(sensor.lastRolledOption, 0);
    EXPECT_EQ(view.last(), "Successful to get image.");
    EXPECT_EQ(view.liveFrames, 3);
    EXPECT_TRUE(view.controlsEnabled);
    EXPECT_EQ(store.verifyCaptureImage()[0], 3);
    EXPECT_FALSE(guard.busy());
}

TEST_F(VerifyPage, RolledGrabTwiceStartsThenAbandons) {
    scanner.sensor = &sensor;
    scanner.ready = 1;
    page.setCaptureKind(RollCapture);
    std::vector<std::string> grabTexts;
    // In a rolled capture the first Grab starts the rolling and turns the button into "Stop"; the
    // second abandons it and restores "Grab...". The sensor then returns 55, which the page
    // reports as a failure.
    sensor.frames = {{10, 0, [&] { page.grab(); grabTexts.push_back(view.grabText); }},
                     {10, 0, [&] { page.grab(); grabTexts.push_back(view.grabText); }},
                     {10}};
    sensor.resultOnAbandon = 55;
    capture();
    EXPECT_EQ(grabTexts, (std::vector<std::string>{"Stop", "Grab..."}));
    EXPECT_EQ(view.last(), "Fail to get image.");
    EXPECT_EQ(view.grabText, "Grab...");

    // Grab while nothing runs changes the texts and the request only; Preview starts from 0.
    page.grab();
    EXPECT_EQ(page.grabRequest(), 100);
    EXPECT_EQ(view.last(), "Start Rolling...");
    // The request of 100 left by the idle Grab must not carry over into this capture, which ends
    // by itself with 54 and counts as a success.
    sensor.frames = {{10}};
    sensor.resultWhenFramesEnd = 54;
    capture();
    EXPECT_EQ(view.last(), "Successful to get image.");
}

TEST_F(VerifyPage, VerifySearchesTheChosenKindAtTheSliderLevel) {
    store.verifyCaptureImage()[kTagPixel] = 77;
    storeImage(images::ImageKind::Roll, images::LeftRing, 77);
    storeImage(images::ImageKind::Flat, images::LeftRing, 50);
    page.setSliderPosition(0);
    EXPECT_EQ(page.verify().text, "Verify Fail");  // no flat image matches
    // One level logged means one comparison: the other nine flat slots are white, have no usable
    // template and are skipped.
    ASSERT_EQ(script.levels, std::vector<int>{1});
    page.setSourceKind(RollSource);
    EXPECT_EQ(view.source, RollSource);
    page.setSliderPosition(8);
    EXPECT_EQ(page.verify().text, "Verify Success --- Left Ring");
    EXPECT_EQ(script.levels.back(), 9);
    EXPECT_EQ(view.last(), "Verify Success --- Left Ring");
    EXPECT_EQ(page.comparisonImage()[kTagPixel], 77);  // the matched image stays shown
}

// The stored images' templates are made when they are stored and dropped by All Clear; Verify
// extracts the capture alone and runs to its end inside the call.
TEST_F(VerifyPage, VerifyExtractsOnlyTheCaptureAgainstTemplatesKeptAtStoring) {
    // Three images stored means three extractions, in storing order. Making the page on an empty
    // store adds none.
    storeImage(images::ImageKind::Flat, images::RightIndex, 20);
    storeImage(images::ImageKind::Flat, images::LeftMiddle, 21);
    storeImage(images::ImageKind::Roll, images::RightIndex, 22);
    EXPECT_EQ(script.extracted, (std::vector<int>{20, 21, 22}));
    expectKeptTemplatesExact();

    store.verifyCaptureImage()[kTagPixel] = 21;
    script.extracted.clear();
    EXPECT_EQ(page.verify().text, "Verify Success --- Left Middle");
    EXPECT_EQ(script.extracted, std::vector<int>{21});
    // The left middle finger is slot 7, so slots 0 to 7 are shown, the empty ones included, before
    // the search stops at the match.
    EXPECT_EQ(view.comparisons, 8);
    EXPECT_EQ(page.comparisonImage()[kTagPixel], 21);

    // A capture taken again replaces its slot's template at once.
    storeImage(images::ImageKind::Flat, images::RightIndex, 21);
    // The first 21 is the probe of the search above, the second the template of the image just
    // stored. The right index now matches in slot 3, ahead of slot 7.
    EXPECT_EQ(script.extracted, (std::vector<int>{21, 21}));
    expectKeptTemplatesExact();
    script.extracted.clear();
    EXPECT_EQ(page.verify().text, "Verify Success --- Right Index");
    EXPECT_EQ(script.extracted, std::vector<int>{21});

    // All Clear drops them all without extracting anything: every slot is white again.
    store.clearAll();
    EXPECT_EQ(script.extracted, std::vector<int>{21});
    expectKeptTemplatesExact();
    // The probe gets a usable tag, so the failure can only come from the emptied slots.
    store.verifyCaptureImage()[kTagPixel] = 21;
    EXPECT_EQ(page.verify().text, "Verify Fail");
}

// A page made after captures takes the templates of what the store already holds.
TEST(KeptTemplates, TakeWhatTheStoreHoldsAndDetachWhenDestroyed) {
    images::FingerImageStore store;
    ScriptedSearch script;
    store.storeCapture(images::ImageKind::Roll, images::LeftLittle, tagged_image(40).data());
    {
        KeptTemplates kept(store, script.tools().extract);
        // Only the slot that holds an image is extracted; the other nineteen cost nothing.
        EXPECT_EQ(script.extracted, std::vector<int>{40});
        EXPECT_EQ(kept.of(images::ImageKind::Roll, images::LeftLittle).record[0], 40);
        EXPECT_EQ(kept.of(images::ImageKind::Roll, images::LeftLittle).record[2], 41);
        EXPECT_EQ(store.observer(), &kept);
    }
    // The destructor has to detach itself, or the clearAll below would call an observer that no
    // longer exists.
    EXPECT_EQ(store.observer(), nullptr);
    store.clearAll();  // nobody is told
}

}  // namespace
}  // namespace verify
