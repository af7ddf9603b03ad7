// The help layout every tavolaf command shares: usage lines, description, arguments, options,
// then what the command prints and its exit codes. The manual page and the shell completion
// read the same definitions through option_label and the option lists below.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tavolaf {

class HelpLayout : public CLI::Formatter {
public:
    std::string synopsis;  // usage lines without "tavolaf ", '\n' between forms

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

// "-o, --output DIR", "--overlay", "IMAGE..." (a positional).
std::string option_label(const CLI::Option* option);

// The value's placeholder ("DIR"), empty for a flag; a placeholder with '|' lists the only
// values accepted ("png|raw").
std::string value_name(const CLI::Option* option);

// In the order shown: the positionals, and the options with --version and -h/--help last.
std::vector<const CLI::Option*> positionals(const CLI::App& app);
std::vector<const CLI::Option*> options(const CLI::App& app);

}  // namespace tavolaf
