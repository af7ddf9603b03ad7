// The subcommands of `tavolaf`. Each lives in its own <name>_command.cpp with one function that
// declares its text and options (define_<name>) and returns what runs it. To add a command:
// write that file, declare its function here, add it to kCommands in commands.cpp and to the
// sources in CMakeLists.txt; its help, manual page section and completion follow from the
// options it declares.
#pragma once

#include <span>

#include "command_line.h"

namespace tavolaf {

struct Command {
    const char* name;
    const char* summary;  // one line in `tavolaf help`
    DefineCommand define;
};

CommandRun define_an2k(CLI::App& app);
CommandRun define_convert(CLI::App& app);
CommandRun define_eval(CLI::App& app);
CommandRun define_extract(CLI::App& app);
CommandRun define_match(CLI::App& app);
CommandRun define_nfiq(CLI::App& app);
CommandRun define_seqcheck(CLI::App& app);
CommandRun define_synth(CLI::App& app);

// In the order `tavolaf help` lists them.
std::span<const Command> all_commands();
const Command* find_command(const char* name);

// The nfiq command run in-process (its test grades images without starting tavolaf).
int run_nfiq(int argc, char** argv);

}  // namespace tavolaf
