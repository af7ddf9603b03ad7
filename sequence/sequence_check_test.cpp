// The sequence check: the findings of sessions with the operator's usual errors, first over
// records whose identity a fake matcher reads (every rule on its own), then over real prints
// with the station's extractor and matcher.
#include "sequence/sequence_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "template/finger_template.h"

namespace sequence {
namespace {

using images::ImageKind;
constexpr ImageKind F = ImageKind::Flat;
constexpr ImageKind R = ImageKind::Roll;

// A record of finger `identity` with `minutiae` minutiae; the fake matcher compares identities.
PrintTemplate fake_print(int identity, int minutiae = 30) {
    // Fills in just what the check looks at: present, a minutiae count for is_comparable, and the
    // identity in byte 200 for fake_verify. extract_result keeps its default 0, a successful
    // extraction. The default of 30 minutiae lies well above the minimum of 8.
    PrintTemplate p;
    p.present = true;
    p.record[tmpl::kOffsetCount] = static_cast<std::uint8_t>(minutiae);
    p.record[200] = static_cast<std::uint8_t>(identity);
    return p;
}

// Only 0 counts as a match, so the other value merely has to differ from it. The level is ignored,
// which leaves the outcome to the identities alone.
int fake_verify(const unsigned char* a, const unsigned char* b, int) {
    return a[200] == b[200] ? 0 : 103;
}

// Finger i's flat and roll both show finger i.
SessionTemplates clean_session() {
    SessionTemplates s;
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        s.flat[static_cast<std::size_t>(slot)] = fake_print(slot);
        s.roll[static_cast<std::size_t>(slot)] = fake_print(slot);
    }
    return s;
}

TEST(SequenceCheck, CleanSessionReportsNothing) {
    const SequenceReport report = check_session(clean_session(), kDefaultLevel, fake_verify);
    EXPECT_FALSE(report.has_problem());
    EXPECT_TRUE(finding_texts(report).empty());
    for (const FingerAgreement a : report.fingers) EXPECT_EQ(a, FingerAgreement::Agree);
}

// make is a plain function pointer, so the lambdas in the table must not capture anything.
// findings is compared whole, in order, so a surplus line fails the case as surely as a missing
// one.
struct FaultCase {
    const char* name;
    void (*make)(SessionTemplates&);
    std::vector<std::string> findings;
    bool problem;
};

// In the swap, slot 3 ends up with flat 3 and roll 4, and slot 4 with flat 4 and roll 3: two
// disagreements, and each flat matches the other slot's roll. In the double capture, slot 7 shows
// finger 6 twice, so its own flat and roll agree and only the four pairs across slots tell. In the
// last case the flat has the identity of slot 0, and its 7 minutiae alone keep it from matching
// there.
const FaultCase kFaults[] = {
    {"rolls of two fingers swapped",
     [](SessionTemplates& s) { std::swap(s.roll[3], s.roll[4]); },
     {"Right Index: flat and roll do not agree", "Right Thumb: flat and roll do not agree",
      "Right Index flat matches Right Thumb roll: same finger in two slots?",
      "Right Index roll matches Right Thumb flat: same finger in two slots?"},
     true},
    {"a finger captured in two slots",
     [](SessionTemplates& s) { s.flat[7] = s.roll[7] = fake_print(6); },
     {"Left Index flat matches Left Middle flat: same finger in two slots?",
      "Left Index flat matches Left Middle roll: same finger in two slots?",
      "Left Index roll matches Left Middle flat: same finger in two slots?",
      "Left Index roll matches Left Middle roll: same finger in two slots?"},
     true},
    {"a missing roll", [](SessionTemplates& s) { s.roll[8] = {}; }, {"Left Ring: roll missing"},
     true},
    {"a missing flat", [](SessionTemplates& s) { s.flat[0] = {}; },
     {"Right Little: flat missing"}, true},
    {"a finger never captured", [](SessionTemplates& s) { s.flat[2] = s.roll[2] = {}; }, {},
     false},
    {"too few minutiae", [](SessionTemplates& s) { s.roll[5] = fake_print(5, 7); },
     {"Left Thumb: cannot tell (too few minutiae)"}, false},
    {"a failed extraction",
     [](SessionTemplates& s) { s.flat[1].extract_result = 106; },
     {"Right Ring: cannot tell (too few minutiae)"}, false},
    {"a print with too few minutiae never matches another slot",
     [](SessionTemplates& s) { s.flat[1] = fake_print(0, 7); },
     {"Right Ring: cannot tell (too few minutiae)"}, false},
};

TEST(SequenceCheck, EachFaultIsReportedExactly) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        SessionTemplates s = clean_session();
        c.make(s);
        // The copy is compared after the check to show that no record was written to.
        const SessionTemplates before = s;
        const SequenceReport report = check_session(s, kDefaultLevel, fake_verify);
        EXPECT_EQ(finding_texts(report), c.findings);
        EXPECT_EQ(report.has_problem(), c.problem);
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            EXPECT_EQ(s.flat[slot].record, before.flat[slot].record);
            EXPECT_EQ(s.roll[slot].record, before.roll[slot].record);
        }
    }
}

TEST(SequenceCheck, ResemblanceNamesTheFirstOtherFingerThatMatches) {
    SessionTemplates s = clean_session();
    // With this flat gone, slot 6 can answer only with its roll, which shows that the search
    // passes over a missing print and goes on.
    s.flat[6] = {};
    // A new capture for slot 2 that shows finger 6: its flat is missing, so its roll answers.
    std::optional<PrintRef> found = find_resemblance(s, 2, fake_print(6), kDefaultLevel, fake_verify);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (PrintRef{R, 6}));
    EXPECT_EQ(resemblance_text(*found), "Looks like Left Index (roll)");
    // The finger's own slot is never named, and a print the matcher refuses matches nothing.
    EXPECT_FALSE(find_resemblance(s, 6, fake_print(6), kDefaultLevel, fake_verify));
    // Identity 3 is stored in slot 3, so only the 5 minutiae, below the minimum of 8, prevent a
    // hit.
    EXPECT_FALSE(find_resemblance(s, 2, fake_print(3, 5), kDefaultLevel, fake_verify));
    // With both prints of slot 6 stored again, the flat must be named, as it comes before the
    // roll.
    s.flat[6] = fake_print(6);
    EXPECT_EQ(find_resemblance(s, 2, fake_print(6), kDefaultLevel, fake_verify),
              (PrintRef{F, 6}));
}

// Real prints of ten different fingers, two impressions each, through the station's extractor
// and matcher.
class RealSession : public ::testing::Test {
protected:
    static PrintTemplate load(int finger, int impression) {
        const std::string path = std::string(TVF_SHARED_DATA_DIR) + "/data/FVC2002_DB1_B/" +
                                 std::to_string(finger) + "_" + std::to_string(impression) +
                                 ".600.raw";
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> pixels{std::istreambuf_iterator<char>(in), {}};
        if (pixels.size() != 600u * 600u) return {};
        return extract_print(pixels.data(), 600, 600);
    }
    // A skip raised in SetUp also keeps the test body from running, so the tests can rely on a
    // full session.
    void SetUp() override {
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            session.flat[slot] = load(101 + slot, kFlatImpression);
            session.roll[slot] = load(101 + slot, kRollImpression);
            if (!session.flat[slot].present || !session.roll[slot].present) {
                GTEST_SKIP() << "../shared/data/FVC2002_DB1_B is missing";
            }
        }
    }
    // Two different impressions, so that a flat and its roll agree through real matching and not
    // because the records are identical.
    static constexpr int kFlatImpression = 1;
    static constexpr int kRollImpression = 2;
    SessionTemplates session;
};

TEST_F(RealSession, CleanSwappedAndTwiceAreTold) {
    const SequenceReport clean = check_session(session);
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(finding_texts(clean).empty()) << finding_texts(clean).front();

    SessionTemplates swapped = session;
    // Slots 0 and 9 are the ends of the range, so this also covers the first and last prints of
    // the pairing loops.
    std::swap(swapped.roll[0], swapped.roll[9]);
    EXPECT_EQ(finding_texts(check_session(swapped)),
              (std::vector<std::string>{
                  "Right Little: flat and roll do not agree",
                  "Left Little: flat and roll do not agree",
                  "Right Little flat matches Left Little roll: same finger in two slots?",
                  "Right Little roll matches Left Little flat: same finger in two slots?"}));

    SessionTemplates twice = session;
    // Slot 4 gets both prints of slot 3, so it agrees with itself just as slot 3 does. Two prints
    // against two give the four matches expected below, with slot 3 first in each.
    twice.flat[4] = session.flat[3];
    twice.roll[4] = session.roll[3];
    const SequenceReport report = check_session(twice);
    EXPECT_EQ(report.fingers[4], FingerAgreement::Agree);
    EXPECT_EQ(report.slot_matches.size(), 4u);
    for (const SlotMatch& m : report.slot_matches) {
        EXPECT_EQ(m.first.slot, 3);
        EXPECT_EQ(m.second.slot, 4);
    }
}

}  // namespace
}  // namespace sequence
