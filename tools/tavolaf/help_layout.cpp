/*
 * Builds the help text of a command from its CLI11 definitions. make_help prints the usage forms
 * and the description, then measures every label to find one column shared by arguments and
 * options, and prints each entry through put_entry. Labels come from option_label, which adds the
 * placeholder from value_name, so the width measured is the width printed.
 */
#include "help_layout.h"

#include <algorithm>
#include <sstream>

namespace tavolaf {

namespace {

// Upper limit for the description column, counted from the line start with the two-space indent
// included.
constexpr std::size_t kWidestLabel = 22;

// "  LABEL  description", the description's own lines indented to its column; a label too
// wide for the column puts the description on the next line.
void put_entry(std::ostringstream& out, const std::string& label, const std::string& text,
               std::size_t column) {
    out << "  " << label;
    // At column 22 a label of 19 characters still fits with one space after it; one of 20 moves
    // its description to the next line.
    if (label.size() + 2 >= column) {
        out << "\n" << std::string(column, ' ');
    } else {
        out << std::string(column - label.size() - 2, ' ');
    }
    for (const char c : text) {
        out.put(c);
        if (c == '\n') out << std::string(column, ' ');
    }
    out << "\n";
}

}  // namespace

std::string value_name(const CLI::Option* option) {
    // CLI11 gives a flag a type size of 0, as it takes no value.
    if (option->get_type_size() == 0) return {};
    return option->get_option_text().empty() ? option->get_type_name() : option->get_option_text();
}

std::string option_label(const CLI::Option* option) {
    if (option->get_positional()) {
        const bool many = option->get_expected_max() > 1;
        return option->get_name(true) + (many ? "..." : "");
    }
    std::string names = option->get_name(false, true);
    // Searching on from comma + 2 steps over the inserted ", "; starting at comma would find the
    // same one forever.
    for (std::size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2))
        names.replace(comma, 1, ", ");
    const std::string value = value_name(option);
    return value.empty() ? names : names + " " + value;
}

std::vector<const CLI::Option*> positionals(const CLI::App& app) {
    return app.get_options([](const CLI::Option* o) { return o->get_positional(); });
}

std::vector<const CLI::Option*> options(const CLI::App& app) {
    const CLI::Option* help = app.get_help_ptr();
    const CLI::Option* version = app.get_version_ptr();
    std::vector<const CLI::Option*> list = app.get_options([=](const CLI::Option* o) {
        return o->nonpositional() && o != help && o != version;
    });
    // Either pointer is null when the app does not define that option.
    for (const CLI::Option* last : {version, help})
        if (last != nullptr) list.push_back(last);
    return list;
}

std::string HelpLayout::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
    std::ostringstream out;
    const std::string name = app->get_name();
    std::istringstream forms(synopsis.empty() ? name + " [OPTIONS]" : synopsis);
    bool first = true;
    // A line that starts with a space goes on the form above it.
    for (std::string form; std::getline(forms, form); first = false)
        out << (first ? "usage: " : "       ") << (form.starts_with(' ') ? "        " : "tavolaf ")
            << form << "\n";
    if (!app->get_description().empty()) out << "\n" << app->get_description() << "\n";

    const std::vector<const CLI::Option*> args = positionals(*app), opts = options(*app);
    // The longest label plus 4 covers the indent and a gap of two spaces, unless the cap below
    // applies.
    std::size_t column = 0;
    for (const auto* list : {&args, &opts})
        for (const CLI::Option* o : *list) column = std::max(column, option_label(o).size() + 4);
    column = std::min(column, kWidestLabel);
    if (!args.empty()) {
        out << "\narguments:\n";
        for (const CLI::Option* o : args) put_entry(out, option_label(o), o->get_description(), column);
    }
    out << "\noptions:\n";
    for (const CLI::Option* o : opts) put_entry(out, option_label(o), o->get_description(), column);
    if (!app->get_footer().empty()) out << "\n" << app->get_footer() << "\n";
    return out.str();
}

}  // namespace tavolaf
