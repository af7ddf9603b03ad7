// The subcommands of `tavolaf`. Each lives in its own <name>_command.cpp and returns the
// process exit code; argv[0] is the subcommand's name.
#pragma once

namespace tavolaf {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

int run_eval(int argc, char** argv);
int run_extract(int argc, char** argv);
int run_match(int argc, char** argv);
int run_nfiq(int argc, char** argv);
int run_synth(int argc, char** argv);

}  // namespace tavolaf
