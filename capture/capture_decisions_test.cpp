/*
 * Checks the per-frame answers and the final outcome with tables of cases, using a threshold of 30
 * throughout. Answers, statuses and results appear as plain numbers, so a changed constant in the
 * sensor codes shows up as a failure here. The first test feeds whole frame sequences through one
 * set of counters, while the other two set the counters directly and judge a single call.
 */
#include "capture/capture_decisions.h"

#include <gtest/gtest.h>

#include <vector>

namespace capture {
namespace {

// In the second sequence the counter runs 0, 1, 0, 1, 2, 3, 4, so the stop answer 54 comes only
// with the seventh frame. The third shows that bad frames at zero leave no debt: four good ones
// still suffice.
TEST(FrameAnswers, AutomaticFlatEndsAfterFourNetGoodFrames) {
    struct Case {
        std::vector<std::uint32_t> qualities;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {{31, 31, 31, 31}, {0, 0, 0, 54}},
        // A frame at the threshold is bad: it takes one back, never below zero.
        {{30, 31, 30, 31, 31, 31, 31}, {0, 0, 0, 0, 0, 0, 54}},
        {{0, 0, 31, 31, 31, 31}, {0, 0, 0, 0, 0, 54}},
    };
    for (const Case& c : cases) {
        // Fresh counters for each sequence; the count would otherwise carry over and end the next
        // one early.
        FrameCounters counters;
        std::vector<int> answers;
        for (std::uint32_t q : c.qualities)
            answers.push_back(answer_frame(q, 0, kNoRequest, false, FlatOne, 30, counters).answer);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(counters.lastQuality, static_cast<int>(c.qualities.back()));
    }
}

// A case starting with three good frames is one short of the limit, so a single counted good frame
// must turn the answer into 54. Where frames are not counted, the same start must leave the answer
// at 0.
TEST(FrameAnswers, RequestsStatusesAndModes) {
    struct Case {
        std::uint32_t quality;
        std::int32_t status;
        int request;
        bool manual;
        CaptureMode mode;
        int good_before;
        int answer;
        StatusChange change;
    };
    // Status 62 reports roll processing and hides a stop request, while 7 stands for a status with
    // no special handling and stops the capture.
    const Case cases[] = {
        {10, 0, kGrabRequested, false, FlatOne, 0, 54, StatusChange::None},
        {10, 0, kGrabRequested, true, FlatOne, 0, 54, StatusChange::None},
        {10, 0, kGrabRequested, false, Roll, 0, 100, StatusChange::StartRolling},
        {10, 0, kStopRequested, false, Roll, 0, 101, StatusChange::None},
        {10, 62, kNoRequest, false, Roll, 0, 0, StatusChange::Processing},
        {10, 62, kStopRequested, false, Roll, 0, 0, StatusChange::Processing},
        {10, 7, kNoRequest, false, FlatOne, 0, 54, StatusChange::None},
        // Four good frames override even an abandon request.
        {90, 0, kStopRequested, false, FlatOne, 3, 54, StatusChange::None},
        // Manual and roll captures count no frames.
        {90, 0, kNoRequest, true, FlatOne, 3, 0, StatusChange::None},
        {90, 0, kNoRequest, false, Roll, 3, 0, StatusChange::None},
        // A quality above 2^31 compares as unsigned: a good frame, not a bad one.
        {0x80000000u, 0, kNoRequest, false, FlatOne, 3, 54, StatusChange::None},
    };
    for (const Case& c : cases) {
        FrameCounters counters{0, c.good_before};
        const FrameAnswer a =
            answer_frame(c.quality, c.status, c.request, c.manual, c.mode, 30, counters);
        EXPECT_EQ(a.answer, c.answer) << c.status << " " << c.request << " " << c.mode;
        EXPECT_EQ(a.status, c.change);
    }
}

// With result 57 the manual flag alone decides between stored and failed, and four good frames do
// not help an automatic scan. With 54 an automatic flat scan needs four good frames, and a roll
// times out even with them.
TEST(CaptureOutcomes, DecisionTableThenQualityCheck) {
    struct Case {
        int result;
        bool manual;
        CaptureMode mode;
        int good, last_quality;
        CaptureOutcome outcome;
    };
    const Case cases[] = {
        {0, false, Roll, 0, 80, CaptureOutcome::Stored},
        {0, false, Roll, 0, 29, CaptureOutcome::LowQuality},
        {0, false, FlatOne, 0, 30, CaptureOutcome::Stored},  // equal to the threshold passes
        {54, false, FlatOne, 4, 31, CaptureOutcome::Stored},
        {54, false, FlatOne, 2, 31, CaptureOutcome::TimeOut},  // Grab before four good frames
        {54, false, Roll, 4, 31, CaptureOutcome::TimeOut},
        {54, true, FlatOne, 0, 0, CaptureOutcome::Stored},  // manual: no quality needed
        {57, true, FlatOne, 0, 0, CaptureOutcome::Stored},
        {57, false, FlatOne, 4, 90, CaptureOutcome::Failed},
        {3, true, FlatOne, 0, 90, CaptureOutcome::Failed},
        {0, false, FlatTwo, 0, 50, CaptureOutcome::Stored},
    };
    for (const Case& c : cases) {
        // The aggregate takes the last quality first, the reverse of the order in Case.
        const FrameCounters counters{c.last_quality, c.good};
        EXPECT_EQ(decide_capture(c.result, c.manual, c.mode, 30, counters), c.outcome)
            << c.result << " manual " << c.manual << " mode " << c.mode;
    }
}

}  // namespace
}  // namespace capture
