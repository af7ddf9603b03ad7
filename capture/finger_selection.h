// Which fingers the operator has picked and which have been captured, per kind, and the rules
// of the ten finger buttons in each capture mode. Toolkit-free: the page asks the operator its
// questions through SelectionPrompts and redraws the buttons from shownImage().
#pragma once

#include <array>

#include "capture/capture_mode.h"
#include "images/finger_position.h"

namespace capture {

inline constexpr const char* kRetryQuestion = "Already captured, do you retry ?";
inline constexpr const char* kFullTwoFingers = "Full selected two fingers";
inline constexpr const char* kFullOneFinger = "Full selected one finger";

// The three bitmaps of a finger button.
enum class ButtonImage { Plain, Flat, Roll };

// The message boxes of the selection rules.
class SelectionPrompts {
public:
    virtual bool askYesNo(const char* question) = 0;  // true only for "yes"
    virtual void inform(const char* message) = 0;

protected:
    ~SelectionPrompts() = default;
};

using FingerFlags = std::array<int, images::kFingerCount>;

class FingerSelection {
public:
    FingerSelection() { clearAll(); }

    // A click on the button of a finger: deselects a selected finger (asking first when it was
    // captured) or selects it unless the mode is full.
    void click(int slot, SelectionPrompts& prompts);

    // A click on a capture-mode radio button, also the one already checked.
    void switchMode(CaptureMode newMode);

    // A capture started in `runMode` stored an image for `slot`: the finger is captured (and
    // selected) in that kind. Its pending selection is done; a selection the operator made
    // meanwhile, for another finger or in another mode, stays pending for the next capture.
    void markCaptured(CaptureMode runMode, int slot);

    // Everything back to the initial state; the mode stays.
    void clearAll();

    CaptureMode mode() const { return mode_; }
    int pendingCount() const { return pendingCount_; }
    int currentFinger() const { return currentFinger_; }
    int firstSelected() const { return selectionList_[0]; }
    const FingerFlags& selectionList() const { return selectionList_; }
    const FingerFlags& flatSelected() const { return flatSelected_; }
    const FingerFlags& rollSelected() const { return rollSelected_; }
    const FingerFlags& flatCaptured() const { return flatCaptured_; }
    const FingerFlags& rollCaptured() const { return rollCaptured_; }
    ButtonImage shownImage(int slot) const { return shown_[slot]; }

private:
    bool isRoll() const { return mode_ == Roll; }
    FingerFlags& selectedOfKind() { return isRoll() ? rollSelected_ : flatSelected_; }
    FingerFlags& capturedOfKind() { return isRoll() ? rollCaptured_ : flatCaptured_; }
    void dropUncapturedPending();
    void refreshButtons();

    CaptureMode mode_ = FlatOne;
    FingerFlags flatSelected_{}, rollSelected_{}, flatCaptured_{}, rollCaptured_{};
    FingerFlags selectionList_{};
    int pendingCount_ = 0;
    int currentFinger_ = -1;
    std::array<ButtonImage, images::kFingerCount> shown_{};
};

}  // namespace capture
