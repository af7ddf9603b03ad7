// The sequence check of a ten-print session: catches the operator's usual errors, a finger put
// on the platen for the wrong slot, the same finger captured twice, two fingers swapped between
// the flat and the rolled set. It matches the session's prints against each other with the
// station's both-ways rule (ZIZ_VerifyOne2One: A with B and B with A must both pass the level)
// and only reads the templates it is given.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sequence/session_templates.h"

namespace sequence {

// "Normal" on the verify page's slider.
inline constexpr int kDefaultLevel = 5;

// What a finger's own flat and roll say about each other.
enum class FingerAgreement {
    Agree,        // both comparable, and they match
    Disagree,     // both comparable, and they do not match
    CannotTell,   // both present, at least one with too few minutiae or no template
    FlatMissing,  // only the roll is stored
    RollMissing,  // only the flat is stored
    NotCaptured,  // neither is stored: nothing to check
};

struct PrintRef {
    images::ImageKind kind = images::ImageKind::Flat;
    int slot = 0;
    bool operator==(const PrintRef&) const = default;
};

// Two prints of different slots that match: the same finger in two slots, most likely.
struct SlotMatch {
    PrintRef first;   // the earlier in slot order (flat before roll within a slot)
    PrintRef second;
    bool operator==(const SlotMatch&) const = default;
};

struct SequenceReport {
    std::array<FingerAgreement, images::kFingerCount> fingers{};
    std::vector<SlotMatch> slot_matches;

    // A disagreeing or one-sided finger, or a match across slots. "Cannot tell" and fingers
    // never captured are reported but are not faults of the sequence.
    bool has_problem() const;
};

// The matcher's both-ways decision: 0 means both directions pass the level.
using VerifyBothWays = int (*)(const unsigned char* a, const unsigned char* b, int level);

// Every pair of prints of different slots, and each finger's flat with its roll.
SequenceReport check_session(const SessionTemplates& session, int level = kDefaultLevel,
                             VerifyBothWays verify = nullptr);

// The first stored print of another finger (slot order, flat before roll) that matches a new
// print, for the scan page's note after a capture; the new print's own slot is skipped.
std::optional<PrintRef> find_resemblance(const SessionTemplates& session, int new_slot,
                                         const PrintTemplate& new_print,
                                         int level = kDefaultLevel, VerifyBothWays verify = nullptr);

// "flat" / "roll"
const char* kind_name(images::ImageKind kind);
// "Right Index flat"
std::string print_name(const PrintRef& print);
// "Right Index: flat and roll do not agree"
std::string finger_text(int slot, FingerAgreement agreement);
// "Right Index flat matches Left Index roll: same finger in two slots?"
std::string slot_match_text(const SlotMatch& match);
// "Looks like Left Index (flat)"
std::string resemblance_text(const PrintRef& print);

// Every line worth showing, in slot order: fingers that do not agree, cannot tell or miss one
// print, then the matches across slots. Empty for a clean session.
std::vector<std::string> finding_texts(const SequenceReport& report);

}  // namespace sequence
