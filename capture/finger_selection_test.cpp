#include "capture/finger_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capture {
namespace {

using images::LeftThumb;
using images::RightThumb;

// Questions and notices go into one list in the order they appear, and the list is never emptied
// here. An expected list therefore covers everything shown since the test began.
struct ScriptedPrompts : SelectionPrompts {
    bool answer = false;
    std::vector<std::string> shown;
    bool askYesNo(const char* q) override {
        shown.push_back(q);
        return answer;
    }
    void inform(const char* m) override { shown.push_back(m); }
};

// The refused second click must leave no trace: the list, the flags and the image of the other
// thumb stay as they were.
TEST(FingerSelection, OneFingerModeIsFullAfterOneSelection) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.click(RightThumb, prompts);
    sel.click(LeftThumb, prompts);
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"Full selected one finger"});
    EXPECT_EQ(sel.pendingCount(), 1);
    EXPECT_EQ(sel.firstSelected(), RightThumb);
    EXPECT_EQ(sel.flatSelected()[LeftThumb], 0);
    EXPECT_EQ(sel.shownImage(RightThumb), ButtonImage::Flat);
    EXPECT_EQ(sel.shownImage(LeftThumb), ButtonImage::Plain);
}

TEST(FingerSelection, CapturedFingerAsksBeforeRetryAndKeepsItsBitmap) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.click(RightThumb, prompts);
    // The capture ran in the current mode and its slot is first in the list, so the pending count
    // falls back to 0 and the next finger can be selected.
    sel.markCaptured(FlatOne, RightThumb);
    // With nothing pending, another finger is selected at once; the thumb keeps its bitmap.
    sel.click(LeftThumb, prompts);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(sel.shownImage(RightThumb), ButtonImage::Flat);
    EXPECT_EQ(sel.currentFinger(), LeftThumb);

    // Uncaptured: deselected without a question.
    sel.click(LeftThumb, prompts);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(sel.pendingCount(), 0);

    // Captured, answer no: nothing changes.
    prompts.answer = false;
    sel.click(RightThumb, prompts);
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"Already captured, do you retry ?"});
    EXPECT_EQ(sel.flatCaptured()[RightThumb], 1);
    EXPECT_EQ(sel.flatSelected()[RightThumb], 1);

    // Answer yes: deselected and uncaptured; the next click selects it again.
    prompts.answer = true;
    // Nothing is pending here, so deselecting leaves the count at 0; the click after it raises the
    // count to 1.
    sel.click(RightThumb, prompts);
    EXPECT_EQ(sel.flatCaptured()[RightThumb], 0);
    EXPECT_EQ(sel.flatSelected()[RightThumb], 0);
    EXPECT_EQ(sel.shownImage(RightThumb), ButtonImage::Plain);
    sel.click(RightThumb, prompts);
    EXPECT_EQ(sel.flatSelected()[RightThumb], 1);
    EXPECT_EQ(sel.pendingCount(), 1);
}

// Slot 7 is clicked before 2, so the second click has to move 7 to the back. The third finger is
// refused and the count stays at 2.
TEST(FingerSelection, TwoFingerListIsInAscendingSlotOrder) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.switchMode(FlatTwo);
    sel.click(7, prompts);
    sel.click(2, prompts);
    EXPECT_EQ(sel.selectionList()[0], 2);
    EXPECT_EQ(sel.selectionList()[1], 7);
    sel.click(4, prompts);
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"Full selected two fingers"});
    EXPECT_EQ(sel.pendingCount(), 2);
}

TEST(FingerSelection, ModeSwitchDropsUncapturedPendingOnly) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.click(RightThumb, prompts);
    sel.markCaptured(FlatOne, RightThumb);
    sel.click(LeftThumb, prompts);  // pending, uncaptured
    // The left thumb is the only pending entry and has no flat capture, so its flag is cleared.
    // The right thumb is no longer pending and is not touched.
    sel.switchMode(Roll);
    EXPECT_EQ(sel.flatSelected()[LeftThumb], 0);
    EXPECT_EQ(sel.flatSelected()[RightThumb], 1);  // captured: kept
    EXPECT_EQ(sel.pendingCount(), 0);
    // No roll image has been captured yet, so the flat capture must not show in roll mode.
    for (int s = 0; s < images::kFingerCount; ++s) EXPECT_EQ(sel.shownImage(s), ButtonImage::Plain);

    // In roll mode any finger can be selected, deselected and selected again.
    sel.click(LeftThumb, prompts);
    EXPECT_EQ(sel.shownImage(LeftThumb), ButtonImage::Roll);
    // The finger is not captured, so this click deselects it without a question and brings the
    // count back to 0, which lets the next click select it again.
    sel.click(LeftThumb, prompts);
    sel.click(LeftThumb, prompts);
    EXPECT_EQ(sel.rollSelected()[LeftThumb], 1);
    EXPECT_TRUE(prompts.shown.empty());

    // Back to flat: the captured thumb shows its flat bitmap again.
    sel.switchMode(FlatOne);
    EXPECT_EQ(sel.shownImage(RightThumb), ButtonImage::Flat);
    // The roll selection was still pending and uncaptured, so switching back dropped it.
    EXPECT_EQ(sel.rollSelected()[LeftThumb], 0);
}

// Clicking the mode already active skips the dropping step but still rebuilds the images from the
// captured flags. Slot 3 is selected and not captured, so it stays pending while its button turns
// plain.
TEST(FingerSelection, SameModeClickKeepsPendingButShowsPlain) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.click(3, prompts);
    sel.switchMode(FlatOne);
    EXPECT_EQ(sel.pendingCount(), 1);
    EXPECT_EQ(sel.flatSelected()[3], 1);
    EXPECT_EQ(sel.shownImage(3), ButtonImage::Plain);
}

TEST(FingerSelection, ClearAllResetsEverythingButTheMode) {
    FingerSelection sel;
    ScriptedPrompts prompts;
    sel.switchMode(Roll);
    sel.click(5, prompts);
    // Marks the finger as captured first, so the zero flags checked below come from clearAll and
    // not from the initial state.
    sel.markCaptured(Roll, 5);
    sel.clearAll();
    EXPECT_EQ(sel.mode(), Roll);
    EXPECT_EQ(sel.rollCaptured()[5], 0);
    EXPECT_EQ(sel.rollSelected()[5], 0);
    EXPECT_EQ(sel.currentFinger(), -1);
    EXPECT_EQ(sel.shownImage(5), ButtonImage::Plain);
}

}  // namespace
}  // namespace capture
