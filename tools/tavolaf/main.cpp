/*
 * Picks what to run from the first argument: a general option, help, or a command name looked up
 * with find_command. run_command receives the arguments shifted by one, so the command's name
 * stands where a program name would. Help that was asked for goes to stdout with status 0, while a
 * missing or unknown command writes to stderr and returns kExitUsage.
 */
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace tavolaf {
namespace {

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tavolaf <command> [options]\n"
                 "       tavolaf help [<command>]\n"
                 "       tavolaf --version\n\n"
                 "The fingerprint test station's command-line companion.\n\ncommands:\n");
    std::fprintf(out, "  %-10s %s\n", "help", "show this list, or the help of one command");
    for (const Command& c : all_commands()) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'tavolaf <command> --help' shows the options of one command.\n");
}

int run_help(int argc, char** argv) {
    if (argc >= 2) {
        const Command* c = find_command(argv[1]);
        if (c == nullptr) {
            std::fprintf(stderr, "tavolaf: unknown command '%s' (see 'tavolaf help')\n", argv[1]);
            return kExitUsage;
        }
        // Argument vectors are char**, so the text needs a writable array rather than a string
        // literal. The count of 2 leaves out the closing null, as main's argc does.
        char help[] = "--help";
        char* args[] = {argv[1], help, nullptr};
        return run_command(c->name, c->define, 2, args);
    }
    print_usage(stdout);
    return 0;
}

}  // namespace
}  // namespace tavolaf

int main(int argc, char** argv) {
    using namespace tavolaf;
    if (argc < 2) {
        print_usage(stderr);
        return kExitUsage;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("tavolaf %s\n", TAVOLAF_VERSION);
        return 0;
    }
    // For `tavolaf help match` run_help sees argc 2 with "match" as argv[1].
    if (std::strcmp(first, "help") == 0) return run_help(argc - 1, argv + 1);
    const Command* c = find_command(first);
    if (c == nullptr) {
        std::fprintf(stderr, "tavolaf: unknown %s '%s' (see 'tavolaf help')\n",
                     first[0] == '-' ? "option" : "command", first);
        return kExitUsage;
    }
    return run_command(c->name, c->define, argc - 1, argv + 1);
}
