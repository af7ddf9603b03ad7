/*
 * Holds the table that ties a subcommand's name to its summary and define function. all_commands
 * gives a view of it in written order, and find_command looks up an exact, case-sensitive name and
 * returns null when there is none.
 */
#include "commands.h"

#include <cstring>

namespace tavolaf {

namespace {

const Command kCommands[] = {
    {"extract", "extract fingerprint templates from image files", define_extract},
    {"match", "compare template files with the station's matcher", define_match},
    {"nfiq", "grade images with NFIQ 1.0; dump its maps and minutiae", define_nfiq},
    {"synth", "write impressions of virtual fingers to image files", define_synth},
    {"convert", "convert an image between PNG, BMP, PGM, TIFF, RAW, WSQ and .fir", define_convert},
    {"an2k", "make ANSI/NIST-ITL transactions, dump them, write their images out", define_an2k},
    {"seqcheck", "check a ten-print session for fingers in the wrong slot or twice", define_seqcheck},
    {"eval", "judge the extractor and matcher over many images: error rates, quality", define_eval},
};

}  // namespace

// The table has static storage, so the span and the pointers from find_command stay valid
// throughout the run.
std::span<const Command> all_commands() { return kCommands; }

const Command* find_command(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace tavolaf
