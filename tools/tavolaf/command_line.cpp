/*
 * Builds the CLI11 app behind a subcommand, attaches value checks to its options and turns parse
 * outcomes into an exit code or leave to go on. run_command is the path through it:
 * make_command_app creates the app, the command's define function fills it in through describe and
 * the accept helpers, parse_command_line reads the arguments, and the returned closure runs only
 * if parsing gave no exit code. The synopsis lives in the app's HelpLayout formatter, where
 * describe stores it and usage_line finds it again.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "help_layout.h"

namespace tavolaf {

std::shared_ptr<CLI::App> make_command_app(const std::string& name) {
    auto app = std::make_shared<CLI::App>("", name);
    app->set_help_flag("-h,--help", "show this help");
    app->set_version_flag("--version", "tavolaf " TAVOLAF_VERSION, "show the version of tavolaf");
    // Unknown options and extra arguments are named by parse_command_line in our own words.
    app->allow_extras();
    app->formatter(std::make_shared<HelpLayout>());
    return app;
}

void describe(CLI::App& app, std::string synopsis, std::string description, std::string footer) {
    app.description(std::move(description));
    app.footer(std::move(footer));
    // The cast gives null for any other formatter, so app must carry the HelpLayout that
    // make_command_app sets.
    std::dynamic_pointer_cast<HelpLayout>(app.get_formatter())->synopsis = std::move(synopsis);
}

std::string synopsis_of(const CLI::App& app) {
    const auto layout = std::dynamic_pointer_cast<HelpLayout>(app.get_formatter());
    return layout ? layout->synopsis : std::string();
}

CLI::Option* accept(CLI::Option* option, std::string accepted,
                    std::function<bool(const std::string&)> ok) {
    const std::string name = option->get_name();
    // The leading dashes go, so "--rate" is named "rate" in "bad rate '9': --rate needs ...".
    const std::string what = name.substr(name.find_first_not_of('-'));
    // CLI11 takes an empty string from a validator as success and any other text as the error. The
    // closure copies what it needs, because it runs at parse time, after this call has returned.
    option->check(CLI::Validator(
        [=](const std::string& value) {
            return ok(value) ? std::string()
                             : "bad " + what + " '" + value + "': " + name + " needs " + accepted;
        },
        std::string()));
    return option;
}

CLI::Option* accept_integer(CLI::Option* option, long long lo, long long hi) {
    const std::string name = option->get_name();
    const std::string what = name.substr(name.find_first_not_of('-'));
    const std::string accepted = std::to_string(lo) + ".." + std::to_string(hi);
    // A transform, so that the text handed on is plain decimal: "010" is ten here, and the
    // library's own conversion would read it as octal.
    option->transform(CLI::Validator(
        [=](std::string& value) {
            long long n = 0;
            const char* end = value.data() + value.size();
            // from_chars takes no leading space or plus sign and stops at the first character that
            // does not fit, so "12x" fails on stop != end and a number too big for long long fails
            // on ec.
            const auto [stop, ec] = std::from_chars(value.data(), end, n);
            if (value.empty() || ec != std::errc() || stop != end || n < lo || n > hi)
                return "bad " + what + " '" + value + "': " + name + " needs " + accepted;
            value = std::to_string(n);
            return std::string();
        },
        std::string()));
    return option;
}

std::string usage_line(const CLI::App& app) {
    const std::string synopsis = synopsis_of(app);
    // With a single form there is no '\n'; find then gives npos and substr keeps the whole
    // synopsis.
    return "usage: tavolaf " + synopsis.substr(0, synopsis.find('\n'));
}

CLI::Option* accept_one_of(CLI::Option* option, const std::vector<std::string>& words) {
    std::string bar, prose;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bar += (i == 0 ? "" : "|") + words[i];
        // Two words read "png or raw"; three would read "a, b or c".
        prose += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    option->type_name(bar);
    return accept(option, prose, [words](const std::string& value) {
        return std::find(words.begin(), words.end(), value) != words.end();
    });
}

int usage_error(const CLI::App& app, const std::string& message) {
    const std::string name = app.get_name();
    std::fprintf(stderr, "tavolaf %s: %s (see 'tavolaf %s --help')\n", name.c_str(), message.c_str(),
                 name.c_str());
    return kExitUsage;
}

namespace {

// The option a CLI11 message starts with ("--level: 1 required N missing").
std::string leading_name(const std::string& message) {
    return message.substr(0, message.find(": "));
}

std::string after_name(const std::string& message) {
    // Cuts at the first ": " only, so "--level: bad level '10': --level needs 0..9" keeps its
    // second colon.
    const std::size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace

std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv) {
    // CLI11 takes the arguments last first. "--level=" stands for an empty value, which CLI11
    // would otherwise take from the next argument.
    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) {
        const std::string a = argv[i];
        // The first '=' must also be the last character, so "--x=a=" is passed on whole. The value
        // is pushed before the name because the list runs backwards.
        if (a.size() > 3 && a.starts_with("--") && a.find('=') == a.size() - 1) {
            args.emplace_back();
            args.push_back(a.substr(0, a.size() - 1));
        } else {
            args.push_back(a);
        }
    }
    // The catch order matters: the specific classes derive from ParseError, so its handler has to
    // come last.
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ValidationError& e) {
        return usage_error(app, after_name(e.what()));
    } catch (const CLI::ArgumentMismatch& e) {
        // Said with the value's placeholder, which lists the words where there are only a few.
        const std::string name = leading_name(e.what());
        const CLI::Option* option = app.get_option_no_throw(name);
        const std::string value = option != nullptr ? value_name(option) : std::string();
        return usage_error(app, "bad options: " + name + " needs a value" + (value.empty() ? "" : " (" + value + ")"));
    } catch (const CLI::ParseError& e) {
        return usage_error(app, std::string("bad options: ") + e.what());
    }
    for (const std::string& extra : app.remaining()) {
        // A bare "--" only separates options from arguments. A lone "-" is too short to count as
        // an option and is reported as an unexpected argument.
        if (extra == "--") continue;
        if (extra.size() > 1 && extra[0] == '-')
            return usage_error(app, "bad options: unknown option '" + extra + "'");
        return usage_error(app, "bad arguments: unexpected '" + extra + "'");
    }
    return std::nullopt;
}

int run_command(const char* name, DefineCommand define, int argc, char** argv) {
    const std::shared_ptr<CLI::App> app = make_command_app(name);
    const CommandRun run = define(*app);
    // The app stays alive until run returns, which closures holding a reference to it rely on.
    if (const std::optional<int> stop = parse_command_line(*app, argc, argv)) return *stop;
    return run();
}

}  // namespace tavolaf
