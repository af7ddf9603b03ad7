/*
 * Matches the prints of a session against each other and turns the findings into lines of text.
 * check_session first judges each slot's flat against its own roll, then pairs prints of different
 * slots; find_resemblance runs one new print past the stored ones and stops at the first hit. Both
 * walk the order set by prints_in_order and reach the matcher through match, where a null verify
 * has already been replaced by the library's own. No state is kept between calls: finding_texts
 * works from the finished report alone.
 */
#include "sequence/sequence_check.h"

#include "match/ziz.h"

namespace sequence {
namespace {

int default_verify(const unsigned char* a, const unsigned char* b, int level) {
    return ZIZ_VerifyOne2One(a, b, level);
}

// The && stops before verify when either print is not comparable, so the matcher never sees such a
// record. False therefore means "no match" or "could not be compared"; a caller that must tell
// them apart asks is_comparable first, as agreement does.
bool match(const PrintTemplate& a, const PrintTemplate& b, int level, VerifyBothWays verify) {
    return is_comparable(a) && is_comparable(b) &&
           verify(a.record.data(), b.record.data(), level) == ZIZ_OK;
}

FingerAgreement agreement(const PrintTemplate& flat, const PrintTemplate& roll, int level,
                          VerifyBothWays verify) {
    // Absence is tested before comparability because a missing print is not comparable either:
    // with the tests the other way round, a missing roll would come out as CannotTell.
    if (!flat.present && !roll.present) return FingerAgreement::NotCaptured;
    if (!flat.present) return FingerAgreement::FlatMissing;
    if (!roll.present) return FingerAgreement::RollMissing;
    if (!is_comparable(flat) || !is_comparable(roll)) return FingerAgreement::CannotTell;
    return match(flat, roll, level, verify) ? FingerAgreement::Agree : FingerAgreement::Disagree;
}

// The session's prints in report order: slot by slot, flat before roll.
std::vector<PrintRef> prints_in_order() {
    std::vector<PrintRef> order;
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        order.push_back({images::ImageKind::Flat, slot});
        order.push_back({images::ImageKind::Roll, slot});
    }
    return order;
}

}  // namespace

bool SequenceReport::has_problem() const {
    if (!slot_matches.empty()) return true;
    for (const FingerAgreement a : fingers) {
        if (a == FingerAgreement::Disagree || a == FingerAgreement::FlatMissing ||
            a == FingerAgreement::RollMissing) {
            return true;
        }
    }
    return false;
}

SequenceReport check_session(const SessionTemplates& session, int level, VerifyBothWays verify) {
    if (verify == nullptr) verify = default_verify;
    SequenceReport report;
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        report.fingers[static_cast<std::size_t>(slot)] =
            agreement(session.flat[static_cast<std::size_t>(slot)],
                      session.roll[static_cast<std::size_t>(slot)], level, verify);
    }
    const std::vector<PrintRef> order = prints_in_order();
    // j starts after i, so each pair is tried once and the earlier print becomes SlotMatch::first.
    // With ten slots that is 190 pairs, less the 10 within a slot: at most 180 matcher calls.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PrintTemplate& a = session.print(order[i].kind, order[i].slot);
        if (!is_comparable(a)) continue;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            // A flat and roll of one slot are expected to match and were judged above; without
            // this skip each agreeing finger would be listed as one finger in two slots.
            if (order[j].slot == order[i].slot) continue;
            if (match(a, session.print(order[j].kind, order[j].slot), level, verify)) {
                report.slot_matches.push_back({order[i], order[j]});
            }
        }
    }
    return report;
}

std::optional<PrintRef> find_resemblance(const SessionTemplates& session, int new_slot,
                                         const PrintTemplate& new_print, int level,
                                         VerifyBothWays verify) {
    if (verify == nullptr) verify = default_verify;
    if (!is_comparable(new_print)) return std::nullopt;
    for (const PrintRef& other : prints_in_order()) {
        // A second capture of the same finger would otherwise resemble its own stored print.
        if (other.slot == new_slot) continue;
        if (match(new_print, session.print(other.kind, other.slot), level, verify)) return other;
    }
    return std::nullopt;
}

const char* kind_name(images::ImageKind kind) {
    return kind == images::ImageKind::Flat ? "flat" : "roll";
}

std::string print_name(const PrintRef& print) {
    return std::string(images::kFingerLabels.at(static_cast<std::size_t>(print.slot))) + " " +
           kind_name(print.kind);
}

std::string finger_text(int slot, FingerAgreement agreement) {
    const char* what = "";
    // There is no default case, so a compiler can warn when a new enumerator has no text.
    switch (agreement) {
        case FingerAgreement::Agree: what = "flat and roll agree"; break;
        case FingerAgreement::Disagree: what = "flat and roll do not agree"; break;
        case FingerAgreement::CannotTell: what = "cannot tell (too few minutiae)"; break;
        case FingerAgreement::FlatMissing: what = "flat missing"; break;
        case FingerAgreement::RollMissing: what = "roll missing"; break;
        case FingerAgreement::NotCaptured: what = "not captured"; break;
    }
    return std::string(images::kFingerLabels.at(static_cast<std::size_t>(slot))) + ": " + what;
}

std::string slot_match_text(const SlotMatch& match) {
    return print_name(match.first) + " matches " + print_name(match.second) +
           ": same finger in two slots?";
}

std::string resemblance_text(const PrintRef& print) {
    return std::string("Looks like ") +
           images::kFingerLabels.at(static_cast<std::size_t>(print.slot)) + " (" +
           kind_name(print.kind) + ")";
}

std::vector<std::string> finding_texts(const SequenceReport& report) {
    std::vector<std::string> lines;
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        const FingerAgreement a = report.fingers[static_cast<std::size_t>(slot)];
        // CannotTell gets a line here although has_problem does not count it, so a report can have
        // lines to show and still have no problem.
        if (a != FingerAgreement::Agree && a != FingerAgreement::NotCaptured) {
            lines.push_back(finger_text(slot, a));
        }
    }
    for (const SlotMatch& m : report.slot_matches) lines.push_back(slot_match_text(m));
    return lines;
}

}  // namespace sequence
