// How every tavolaf subcommand declares and reads its options: one CLI11 app per command, the
// same help layout for all (written by HelpLayout from the option definitions, which also give
// the manual page and the shell completion), and the same one-line errors with exit code 2.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavolaf {

constexpr int kExitUsage = 2;

// Runs a command once its options are parsed; returns the exit code. The options it reads
// live in the closure.
using CommandRun = std::function<int()>;

// Declares a command's text and options on app and returns what runs it.
using DefineCommand = CommandRun (*)(CLI::App& app);

// A fresh app for one subcommand, named as the subcommand ("match"), with -h/--help and the
// shared help layout; unknown arguments are kept for parse_command_line to name.
std::shared_ptr<CLI::App> make_command_app(const std::string& name);

// The help text of a command: its usage lines ("tavolaf " is put before each; '\n' between
// forms), a description and what follows the options (outputs, exit codes).
void describe(CLI::App& app, std::string synopsis, std::string description, std::string footer);
std::string synopsis_of(const CLI::App& app);

// Restricts an option's value: ok says whether the text is one, accepted is said in the error
// ("bad level '10': --level needs 0..9"). Returns the option for chaining.
CLI::Option* accept(CLI::Option* option, std::string accepted,
                    std::function<bool(const std::string&)> ok);
// A decimal integer lo..hi (no sign unless lo < 0, no other base, nothing after it).
CLI::Option* accept_integer(CLI::Option* option, long long lo, long long hi);

// One of a few words; the placeholder becomes "png|raw", which the completion offers.
CLI::Option* accept_one_of(CLI::Option* option, const std::vector<std::string>& words);

// Parses argv[1..] (argv[0] is the command's name). Returns the exit code to stop with (0 after
// --help, kExitUsage after a bad option, with its one-line message on stderr), or nothing.
std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv);

// "usage: tavolaf " and the first of the command's usage lines.
std::string usage_line(const CLI::App& app);

// Prints "tavolaf NAME: MESSAGE (see 'tavolaf NAME --help')" and returns kExitUsage.
int usage_error(const CLI::App& app, const std::string& message);

// Builds a command's app, parses argv and runs the command.
int run_command(const char* name, DefineCommand define, int argc, char** argv);

}  // namespace tavolaf
