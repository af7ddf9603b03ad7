// Test doubles for the capture workflow: a scripted sensor, a recording page view, recording
// station links and a user-interface queue that the test thread drains.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/scan_page_view.h"
#include "capture/sensor_provider.h"

namespace capture::testing {

// One frame the scripted sensor reports; `then` runs after the callback has answered (for
// example an operator pressing Grab between frames).
struct ScriptedFrame {
    // Not explicit, so a script can be written as {31} or {40, 62}. The default quality of 50
    // passes the page's default threshold of 30.
    ScriptedFrame(std::uint32_t q = 50, std::int32_t s = 0, std::function<void()> t = {})
        : quality(q), status(s), then(std::move(t)) {}
    std::uint32_t quality;
    std::int32_t status;
    std::function<void()> then;
};

// Plays the library on whichever thread calls Capture. Apart from the two atomics its fields have
// no lock, so a test sets them before Preview and reads them after the worker has been waited for.
class ScriptedSensor final : public scanner::ISensor {
public:
    std::vector<int> openable;  // device indexes that answer Open
    int queryInfoResult = 0;
    int deviceKind = 7;
    std::vector<ScriptedFrame> frames;
    int resultWhenFramesEnd = 54;  // what Capture returns when the script runs out (a time-out)
    int resultOnAbandon = 55;
    // Negative lets the script continue into the roll; 0 or more ends the capture as soon as the
    // roll has been started.
    int resultOnRollStart = -1;  // if >= 0: after answer 100, Capture returns this at once
    std::function<void()> beforeFrames;  // runs inside Capture before the first frame

    std::vector<std::string> calls;
    std::atomic<bool> inCapture{false};
    std::atomic<int> unloadsDuringCapture{0};
    int lastTimeoutMs = 0;
    int lastRolledOption = -1;
    // Not reset between captures, so it also tells which capture an image came from. It is one
    // byte: the 255th frame looks like a white image, and the next one wraps to 0.
    std::uint8_t frameValue = 0;

    int Open(int device_index, int) override {
        calls.push_back("Open " + std::to_string(device_index));
        // A device missing from the list gives 1, a failed open, so an empty list means that no
        // scanner answers.
        for (int i : openable)
            if (i == device_index) return 0;
        return 1;
    }
    int QueryInfo(scanner::SensorInfo*) override {
        calls.push_back("QueryInfo");
        return queryInfoResult;
    }
    int Prepare(std::uint8_t) override {
        calls.push_back("Prepare");
        return 0;
    }
    int SetOption(std::uint8_t, std::uint8_t value) override {
        // Keeps the last value and ignores which option it was for; 1 means rolled and 0 flat in
        // the tests.
        lastRolledOption = value;
        return 0;
    }
    int Capture(std::uint8_t* image, int timeout_ms, void*, int) override {
        // Clears the flag on each of the return paths below, so an unload after Capture has ended
        // is not counted as one during it.
        struct Inside {
            std::atomic<bool>& flag;
            explicit Inside(std::atomic<bool>& f) : flag(f) { flag = true; }
            ~Inside() { flag = false; }
        } inside(inCapture);
        lastTimeoutMs = timeout_ms;
        if (beforeFrames) beforeFrames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Raised before the image is filled, so the first frame holds 1, not 0.
            ++frameValue;
            std::memset(image, frameValue, scanner::kImageBytes);
            scanner::CaptureProgress info{};
            info.quality = frames[i].quality;
            info.status = frames[i].status;
            // Without a callback the answer is 0, which matches none of the checks below, and the
            // script runs on.
            const int answer = callback_ ? callback_(context_, &info) : 0;
            // Runs after the callback has answered but before that answer is acted on. A Grab
            // pressed here is therefore first seen by the next frame's callback, and it runs even
            // for a frame that was answered with stop.
            if (frames[i].then) frames[i].then();
            if (answer == scanner::kAnswerStop) return scanner::kCaptureStopped;
            if (answer == scanner::kAnswerAbandon) return resultOnAbandon;
            if (answer == scanner::kAnswerStartRoll && resultOnRollStart >= 0)
                return resultOnRollStart;
        }
        return resultWhenFramesEnd;
    }
    int SetCallback(int, scanner::CaptureProgressCallback cb, void* ctx) override {
        // Stored without a lock, so the callback has to be set before Capture starts on another
        // thread.
        callback_ = cb;
        context_ = ctx;
        return 0;
    }
    int Close() override {
        calls.push_back("Close");
        return 0;
    }
    int Control(int command, int, int, void*, int, void*) override {
        calls.push_back("Control " + std::to_string(command));
        return 0;
    }
    int GetDeviceKind() override { return deviceKind; }

private:
    scanner::CaptureProgressCallback callback_ = nullptr;
    void* context_ = nullptr;
};

// Hands out one ScriptedSensor (owned by the test) or fails to load.
class ScriptedProvider final : public SensorProvider {
public:
    // The sensor is borrowed, so it must outlive the provider. A nonzero loadResult makes each
    // Load fail.
    explicit ScriptedProvider(ScriptedSensor* sensor, int loadResult = 0)
        : sensor_(sensor), loadResult_(loadResult) {}
    int Load() override {
        ++loads;
        loaded_ = loadResult_ == 0;
        return loadResult_;
    }
    void Unload() override {
        // Counted before the loaded check, so any Unload call during a capture shows up, even one
        // that has nothing to unload.
        if (sensor_->inCapture) ++sensor_->unloadsDuringCapture;
        if (loaded_) ++unloads;
        loaded_ = false;
    }
    // Null before a successful Load and after Unload, as the page would see with no library in
    // memory.
    scanner::ISensor* sensor() const override { return loaded_ ? sensor_ : nullptr; }
    void* FindExport(const char* name) const override {
        const bool known = std::strcmp(name, scanner::kSetVirtualFingerExport) == 0;
        // Answers for one export name only, and only while loaded; left null, the pointer plays a
        // library without a virtual finger.
        return loaded_ && known ? virtualFingerExport : nullptr;
    }
    void* virtualFingerExport = nullptr;  // a SetVirtualFingerFunction, or null (a vendor library)
    int loads = 0;
    int unloads = 0;

private:
    ScriptedSensor* sensor_;
    int loadResult_;
    bool loaded_ = false;
};

// Records what the page would show. The first four calls may come from other threads.
class RecordingView final : public ScanPageView {
public:
    // Returns a copy made under the lock, so a test can walk the lines while the worker is still
    // adding more.
    std::vector<std::string> logLines() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::string status() {
        std::lock_guard lock(mutex_);
        return status_;
    }
    // Keeps each status in order, because a short-lived one such as "Processing ..." is soon
    // replaced in status().
    std::vector<std::string> statuses() {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    int progress() {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    int liveFrames() {
        std::lock_guard lock(mutex_);
        return liveFrames_;
    }

    void log(const std::string& line) override {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
    }
    void setStatus(const std::string& text) override {
        std::lock_guard lock(mutex_);
        status_ = text;
        statuses_.push_back(text);
    }
    void setProgress(int q) override {
        std::lock_guard lock(mutex_);
        progress_ = q;
    }
    // Counts the frames without keeping the pointer, whose bytes the sensor overwrites with the
    // next frame.
    void showLiveFrame(const std::uint8_t*) override {
        std::lock_guard lock(mutex_);
        ++liveFrames_;
    }
    bool askYesNo(const char* q) override {
        questions.push_back(q);
        // False unless a test sets it, so a question counts as answered with no.
        return answerYes;
    }
    void inform(const char* m) override { questions.push_back(m); }
    // These setters take no lock, because the page calls them on the user-interface thread only,
    // which is the test thread here.
    void setGrabEnabled(bool e) override { grabEnabled = e; }
    void setAllClearEnabled(bool e) override { allClearEnabled = e; }
    void setRollCaptureEnabled(bool e) override { rollEnabled = e; }
    void checkMode(CaptureMode m) override { checkedMode = m; }
    void refreshFingerButtons() override { ++buttonRefreshes; }
    void setScannerList(const std::vector<std::string>& entries) override {
        // Keeps the order it is given, with no sorting, so a test sees the probing order itself.
        // Selecting the first entry copies the real list's behaviour.
        scannerList = entries;
        scannerText = entries.empty() ? "" : entries.front();
    }
    std::string scannerListText() override { return scannerText; }
    void drawCaptureImage() override { ++draws; }

    bool answerYes = false;
    std::vector<std::string> questions;
    bool grabEnabled = false, allClearEnabled = true, rollEnabled = true;
    CaptureMode checkedMode = FlatOne;
    int buttonRefreshes = 0, draws = 0;
    std::vector<std::string> scannerList;
    // A test may overwrite this to imitate text that the operator typed.
    std::string scannerText;

private:
    std::mutex mutex_;
    std::vector<std::string> log_;
    std::string status_;
    std::vector<std::string> statuses_;
    int progress_ = 0;
    int liveFrames_ = 0;
};

// Holds the last values passed and counts the clearing calls. verifyRoll starts as true, so a test
// can see it being turned off.
class RecordingLinks final : public StationLinks {
public:
    void setScanner(scanner::ISensor* s, int ready) override {
        sensorObject = s;
        deviceReady = ready;
    }
    void setVerifyRollEnabled(bool e) override { verifyRoll = e; }
    void clearVerifyResult() override { ++verifyCleared; }
    void hideReviewGrades() override { ++gradesHidden; }
    scanner::ISensor* sensorObject = nullptr;
    int deviceReady = 0;
    bool verifyRoll = true;
    int verifyCleared = 0, gradesHidden = 0;
};

// The user-interface thread's queue: other threads post, the test thread runs.
class UiQueue {
public:
    UiPoster poster() {
        // The returned function points back to this queue, so the queue must outlive every page
        // and worker that may still post.
        return [this](std::function<void()> f) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(f));
            ready_.notify_one();
        };
    }
    // Waits for one posted call and runs it on the calling (test) thread.
    void runOne() {
        std::function<void()> f;
        {
            std::unique_lock lock(mutex_);
            // The condition is checked before sleeping, so a call posted before runOne is not
            // missed. There is no time limit: if nothing is posted, the test hangs.
            ready_.wait(lock, [this] { return !tasks_.empty(); });
            f = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Run after the lock is released: the call may post again, and locking the same mutex
        // twice on one thread would deadlock.
        f();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace capture::testing
