// tavolaf seqcheck: the sequence check of a ten-print session from files, either a folder of
// images named by slot or one ANSI/NIST-ITL transaction. Each image is extracted once; the
// findings are the sequence library's own texts.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "image_input.h"
#include "image_output.h"
#include "images/finger_position.h"
#include "match/ziz.h"
#include "sequence/sequence_check.h"
#include "sequence/session_templates.h"
#include "session_files.h"

namespace tavolaf {
namespace {

namespace fs = std::filesystem;

// Filled by the option parser and read by the returned action, with the parse having to come
// first. input stays empty when no path was given, which the action checks for itself.
struct Options {
    std::string input;
    int level = sequence::kDefaultLevel;
    // Stays empty without --size. It is handed on untouched to the folder reader; a transaction's
    // images carry their own width and height, so it plays no part there.
    std::optional<std::pair<int, int>> raw_size;
};

// Kept apart from kExitUsage so that a script can tell a session with a fault from one that could
// not be read.
constexpr int kExitProblem = 1;

// Returns the exit code as well as printing, so a caller can report and leave in one statement.
// Standard output stays free for findings.
int bad_input(const std::string& message) {
    std::fprintf(stderr, "tavolaf seqcheck: %s\n", message.c_str());
    return kExitUsage;
}

}  // namespace

// Only declares the options and hands back the action; no file is touched until that action is
// called after parsing.
CommandRun define_seqcheck(CLI::App& app) {
    describe(app, "seqcheck DIR_OR_FILE [--level N] [--size WxH]",
             "Checks a ten-print session for the operator's usual errors: a finger captured in\n"
             "the wrong slot, the same finger in two slots, flats and rolls swapped. Every\n"
             "print is extracted once and matched against the others with the station's\n"
             "both-ways rule at --level; each finger's flat is matched with its own roll.\n\n"
             "DIR_OR_FILE is an ANSI/NIST-ITL transaction (its Type-14 and Type-4 images), or\n"
             "a folder of images (PNG, BMP, PGM, TIFF, WSQ, .fir; RAW with --size) named by\n"
             "slot in either form:\n"
             "  POS_IMPRESSION.png  POS the standard finger position 01..10 (01 right thumb ..\n"
             "                      05 right little, 06 left thumb .. 10 left little),\n"
             "                      IMPRESSION plain or rolled: 02_plain.png, 07_rolled.wsq\n"
             "                      (as tavolaf an2k images writes them)\n"
             "  SLOT_KIND.png       SLOT the station's slot label (Right Thumb .. Right\n"
             "                      Little, Left Thumb .. Left Little), case, spaces, '-' and\n"
             "                      '_' inside it ignored, KIND flat or roll:\n"
             "                      RightIndex_flat.png, right-index_roll.bmp\n"
             "Other files are left alone; two images for one slot and kind are refused.",
             "output: one line per finding, tab-separated: the first print's file (or record),\n"
             "the second's (- when there is none), the finding: \"Right Index: flat and roll do\n"
             "not agree\", \"Right Index: roll missing\", \"Right Index: cannot tell (too few\n"
             "minutiae)\", \"Right Index flat matches Left Index roll: same finger in two\n"
             "slots?\". Nothing for a clean session.\n"
             "Exit code 0 when nothing is wrong (cannot tell is not a fault), 1 when something\n"
             "is, 2 for bad options or input that cannot be read.");
    // The options must outlive this function: the parser keeps references to the fields and writes
    // them later, and the returned action reads them after that. The action's own copy of the
    // pointer keeps them alive.
    auto o = std::make_shared<Options>();
    app.add_option("DIR_OR_FILE", o->input, "the folder of images or the transaction")->type_name("DIR_OR_FILE");
    accept_integer(app.add_option("--level", o->level,
                                  "security level " + std::to_string(ZIZ_MIN_LEVEL) + ".." +
                                      std::to_string(ZIZ_MAX_LEVEL) +
                                      " at which two prints match (default " +
                                      std::to_string(sequence::kDefaultLevel) + ", \"Normal\")")
                       ->type_name("N"),
                   ZIZ_MIN_LEVEL, ZIZ_MAX_LEVEL);
    add_image_size_option(app, o->raw_size, "width and height of RAW images (8-bit, no header)");
    // app is held by reference, so it must still exist when the action runs; o is held by value.
    return [o, &app]() -> int {
        // The positional argument is not marked as required, so a call without it gets here with
        // an empty string and is answered with the usage line.
        if (o->input.empty()) return usage_error(app, "bad arguments: no folder or file; " + usage_line(app));
        SessionFiles session;
        // The whole session is read before anything is extracted or printed, so bad input ends
        // with exit code 2 and no partial findings.
        if (const std::string e = read_session(o->input, o->raw_size, session); !e.empty()) return bad_input(e);

        sequence::SessionTemplates templates;
        // read_session lets in at most one print for each slot and kind, so no template is written
        // twice. Templates without a print keep their initial state, which is how a missing flat
        // or roll shows.
        for (SessionPrint& print : session.prints) {
            sequence::PrintTemplate& t = templates.print(print.kind, print.slot);
            t = sequence::extract_print(print.image.bytes.data(), print.image.width, print.image.height);
            // Must follow the extraction, whose result replaces the whole template. It is set
            // however poor the print is, so that a blank roll is told as "cannot tell" and not as
            // "roll missing".
            t.present = true;
            // Frees the pixels one print at a time; kind, slot and source stay, because the
            // findings below look them up.
            print.image = {};  // the template is all the check needs
        }
        const sequence::SequenceReport report = sequence::check_session(templates, o->level);

        // Finds the text naming a print by its kind and slot, or "-" when the session has none, as
        // for a missing roll. A linear search will do for at most twenty prints.
        auto source = [&session](images::ImageKind kind, int slot) -> std::string {
            for (const SessionPrint& p : session.prints)
                if (p.kind == kind && p.slot == slot) return p.source;
            return "-";
        };
        // Lines about a finger's own flat and roll come first, in slot order, and matches across
        // slots follow; the tests compare the output line for line.
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            const sequence::FingerAgreement a = report.fingers[static_cast<std::size_t>(slot)];
            // Agreement and a finger with no prints are both silent; what remains, such as a
            // missing roll or "cannot tell", gets a line.
            if (a == sequence::FingerAgreement::Agree || a == sequence::FingerAgreement::NotCaptured) continue;
            std::printf("%s\t%s\t%s\n", source(images::ImageKind::Flat, slot).c_str(),
                        source(images::ImageKind::Roll, slot).c_str(), sequence::finger_text(slot, a).c_str());
        }
        for (const sequence::SlotMatch& m : report.slot_matches)
            std::printf("%s\t%s\t%s\n", source(m.first.kind, m.first.slot).c_str(),
                        source(m.second.kind, m.second.slot).c_str(), sequence::slot_match_text(m).c_str());
        // The report decides, not the number of lines printed: a session whose only line is
        // "cannot tell" still exits with 0.
        return report.has_problem() ? kExitProblem : 0;
    };
}

}  // namespace tavolaf
