/*
 * Keeps the selected and captured flags of the fingers separately for flat and roll, along with a
 * short list of selections waiting for capture. A click adds or removes a pending selection, a
 * stored capture marks its finger and may end the pending state, and a mode switch drops what was
 * not captured. The button images are set directly by clicks and captures, but rebuilt from the
 * captured flags alone after a mode click or a clear.
 */
#include "capture/finger_selection.h"

namespace capture {

void FingerSelection::click(int slot, SelectionPrompts& prompts) {
    if (!images::is_finger_position(slot)) return;
    FingerFlags& selected = selectedOfKind();
    FingerFlags& captured = capturedOfKind();

    if (selected[slot]) {
        // Answering no returns before anything is changed.
        if (captured[slot] && !prompts.askYesNo(kRetryQuestion)) return;
        // A captured finger may be deselected when nothing is pending, so the count must not go
        // below zero.
        if (pendingCount_ > 0) --pendingCount_;
        shown_[slot] = ButtonImage::Plain;
        selected[slot] = 0;
        captured[slot] = 0;  // the stored image stays until recaptured or cleared
        return;
    }

    if (mode_ == FlatTwo ? pendingCount_ >= 2 : pendingCount_ >= 1) {
        prompts.inform(mode_ == FlatTwo ? kFullTwoFingers : kFullOneFinger);
        return;
    }
    shown_[slot] = isRoll() ? ButtonImage::Roll : ButtonImage::Flat;
    selected[slot] = 1;
    ++pendingCount_;
    currentFinger_ = slot;
    if (pendingCount_ == 1) {
        selectionList_[0] = slot;
    } else if (selectionList_[0] <= slot) {
        selectionList_[1] = slot;
    } else {
        // The list stays in ascending slot order: picking 7 and then 2 gives 2, 7.
        selectionList_[1] = selectionList_[0];
        selectionList_[0] = slot;
    }
}

void FingerSelection::dropUncapturedPending() {
    if (pendingCount_ == 0) return;
    if (mode_ == Roll) {
        const int slot = selectionList_[0];
        // Only the selected flag is dropped; a captured finger stays selected.
        if (!rollCaptured_[slot] && rollSelected_[slot]) rollSelected_[slot] = 0;
        return;
    }
    const int entries = mode_ == FlatTwo ? pendingCount_ : 1;
    for (int i = 0; i < entries && i < 2; ++i) {
        const int slot = selectionList_[i];
        if (!flatCaptured_[slot] && flatSelected_[slot]) flatSelected_[slot] = 0;
    }
}

void FingerSelection::switchMode(CaptureMode newMode) {
    if (newMode != mode_) {
        // This must run before mode_ changes, because it uses the old mode to choose the flat or
        // roll flags.
        dropUncapturedPending();
        pendingCount_ = 0;
    }
    mode_ = newMode;
    refreshButtons();
}

void FingerSelection::markCaptured(CaptureMode runMode, int slot) {
    if (!images::is_finger_position(slot)) return;
    const bool roll = runMode == Roll;
    (roll ? rollCaptured_ : flatCaptured_)[slot] = 1;
    (roll ? rollSelected_ : flatSelected_)[slot] = 1;
    // The run may have started in another mode, so the button changes only when the kind on screen
    // matches. The two flat modes count as one kind.
    if (roll == isRoll()) shown_[slot] = roll ? ButtonImage::Roll : ButtonImage::Flat;
    if (runMode == mode_ && pendingCount_ > 0 && selectionList_[0] == slot) pendingCount_ = 0;
}

void FingerSelection::clearAll() {
    // Slot 0 is a real finger, so a zeroed list means nothing by itself; pendingCount_ tells
    // whether its entries count.
    flatSelected_ = rollSelected_ = flatCaptured_ = rollCaptured_ = selectionList_ = FingerFlags{};
    pendingCount_ = 0;
    currentFinger_ = -1;
    refreshButtons();
}

void FingerSelection::refreshButtons() {
    for (int s = 0; s < images::kFingerCount; ++s) {
        if (isRoll())
            shown_[s] = rollCaptured_[s] ? ButtonImage::Roll : ButtonImage::Plain;
        else
            shown_[s] = flatCaptured_[s] ? ButtonImage::Flat : ButtonImage::Plain;
    }
}

}  // namespace capture
