#include <cstdio>
#include <cstring>
#include <span>

#include "commands.h"

namespace tavolaf {
namespace {

int run_help(int argc, char** argv);

// Add a subcommand here and in CMakeLists.txt; `tavolaf help` lists them in this order.
const Command kCommands[] = {
    {"help", "show this list, or the help of one command", run_help},
    {"extract", "extract fingerprint templates from image files", run_extract},
    {"match", "compare template files with the station's matcher", run_match},
    {"nfiq", "grade images with NFIQ 1.0; dump its maps and minutiae", run_nfiq},
    {"synth", "write impressions of virtual fingers to image files", run_synth},
    {"eval", "judge the extractor and matcher over many images: error rates, quality", run_eval},
};

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tavolaf <command> [options]\n\n"
                 "The fingerprint test station's command-line companion.\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'tavolaf <command> --help' shows the options of one command.\n");
}

const Command* find_command(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int run_help(int argc, char** argv) {
    if (argc >= 2) {
        const Command* c = find_command(argv[1]);
        if (c == nullptr) {
            std::fprintf(stderr, "tavolaf: unknown command '%s'\n", argv[1]);
            return 2;
        }
        if (c->run != run_help) {
            char help[] = "--help";
            char* args[] = {argv[1], help, nullptr};
            return c->run(2, args);
        }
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
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        print_usage(stdout);
        return 0;
    }
    const Command* c = find_command(argv[1]);
    if (c == nullptr) {
        std::fprintf(stderr, "tavolaf: unknown command '%s' (see 'tavolaf help')\n", argv[1]);
        return 2;
    }
    return c->run(argc - 1, argv + 1);
}
