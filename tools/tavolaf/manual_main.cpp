// tavolaf_manual MAN_PAGE COMPLETION: writes tavolaf's manual page and its bash completion
// from the same option definitions the commands parse with, so that neither can leave out or
// misname an option. Run by the build; both files are installed.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "help_layout.h"

namespace tavolaf {
namespace {

// A command together with its parsed-option definitions. The CLI::Option pointers used by the
// writers below belong to app, so it has to live until both texts are built.
struct DefinedCommand {
    const Command* command;
    std::shared_ptr<CLI::App> app;
};

std::vector<DefinedCommand> define_all() {
    std::vector<DefinedCommand> all;
    for (const Command& c : all_commands()) {
        std::shared_ptr<CLI::App> app = make_command_app(c.name);
        c.define(*app);  // what it would run is not needed
        // The address of c is kept after the loop, so all_commands() must hand out elements that
        // outlive this call, not a temporary list.
        all.push_back({&c, app});
    }
    return all;
}

// --- Manual page -----------------------------------------------------------------------------

// Text for roff: backslashes and dashes escaped, no line starting with a control character.
std::string roff(const std::string& text) {
    std::string out;
    // Starts true, so a leading dot or quote is guarded from the first character on. The guard \&
    // prints nothing: ".wsq -x" becomes "\&.wsq \-x".
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        line_start = c == '\n';
    }
    return out;
}

// The help's hand-wrapped lines as paragraphs that roff fills: a blank line parts them.
std::string paragraphs(const std::string& text) {
    // first means that no line break is owed before the next line; otherwise the break is written
    // ahead of it. "a\nb\n\nc" comes out as "a\nb\n.PP\nc\n".
    std::string out, line;
    std::istringstream in(text);
    bool first = true;
    while (std::getline(in, line)) {
        if (line.empty()) {
            out += "\n.PP\n";
            first = true;
            continue;
        }
        // An indented line is shown as it is written (the field lists of the help).
        if (line.starts_with("  ")) {
            // The .br on each side keeps roff from filling the row into its neighbours. The text
            // ends with a line break already, hence first is set again.
            out += (first ? "" : "\n") + std::string(".br\n") + roff(line) + "\n.br\n";
            first = true;
            continue;
        }
        out += (first ? "" : "\n") + roff(line);
        first = false;
    }
    return out + "\n";
}

// The forms are set unfilled, one per line. A form that begins with a space continues the one
// before it, so it is indented and gets no program name; "match [--level N]" gets a bold tavolaf
// in front.
std::string synopsis_lines(const CLI::App& app) {
    std::string out = ".nf\n";
    std::istringstream forms(synopsis_of(app));
    for (std::string form; std::getline(forms, form);)
        out += (form.starts_with(' ') ? "        " + roff(form) : "\\fBtavolaf\\fR " + roff(form)) + "\n";
    return out + ".fi\n";
}

// The fixed text here is escaped by hand, with \- for each dash that must stay a dash. Names,
// summaries and descriptions from the definitions go through roff() or paragraphs(), and must not
// be escaped beforehand or their backslashes would be printed.
std::string manual_page(const std::vector<DefinedCommand>& commands) {
    std::string page =
        ".TH TAVOLAF 1 \"\" \"tavolaf " TAVOLAF_VERSION "\" \"User Commands\"\n"
        ".SH NAME\n"
        "tavolaf \\- the fingerprint test station's command\\-line companion\n"
        ".SH SYNOPSIS\n"
        ".nf\n"
        "\\fBtavolaf\\fR \\fIcommand\\fR [\\fIoptions\\fR]\n"
        "\\fBtavolaf help\\fR [\\fIcommand\\fR]\n"
        "\\fBtavolaf \\-\\-version\\fR\n"
        ".fi\n"
        ".SH DESCRIPTION\n"
        "\\fBtavolaf\\fR extracts templates, compares them, grades images with NFIQ 1.0, makes "
        "synthetic impressions, evaluates the station's extractor and matcher over many images, "
        "converts images, makes and reads ANSI/NIST\\-ITL transactions and checks ten\\-print "
        "sessions, with the same code as the station \\fBtavolaf\\-test\\fR(1). Images are read as "
        "PNG, BMP, PGM, TIFF, WSQ, ISO/IEC 19794\\-4 finger image records or RAW (with "
        "\\fB\\-\\-size\\fR \\fIW\\fRx\\fIH\\fR).\n"
        ".PP\n"
        "\\fBtavolaf help\\fR lists the commands; \\fBtavolaf\\fR \\fIcommand\\fR \\fB\\-\\-help\\fR "
        "shows the options of one command, as they are given below.\n"
        ".SH COMMANDS\n";
    for (const DefinedCommand& d : commands) {
        const CLI::App& app = *d.app;
        // The full stop is added here, so a summary is expected to come without one.
        page += ".SS " + roff(d.command->name) + "\n" + roff(d.command->summary) + ".\n.PP\n";
        page += synopsis_lines(app) + ".PP\n" + paragraphs(app.get_description());
        for (const CLI::Option* o : positionals(app))
            page += ".TP\n\\fI" + roff(option_label(o)) + "\\fR\n" + paragraphs(o->get_description());
        for (const CLI::Option* o : options(app)) {
            const std::string value = value_name(o);
            std::string names = option_label(o);
            // Cuts the value and the one character before it off the label, so that names and
            // value can be set in different fonts: "--level N" has 9 characters, less 1 and 1
            // leaves "--level". This relies on option_label ending with exactly one separator and
            // the value name.
            if (!value.empty()) names.resize(names.size() - value.size() - 1);
            page += ".TP\n\\fB" + roff(names) + "\\fR" + (value.empty() ? "" : " \\fI" + roff(value) + "\\fR") +
                    "\n" + paragraphs(o->get_description());
        }
        if (!app.get_footer().empty()) page += ".PP\n" + paragraphs(app.get_footer());
    }
    page +=
        ".SH EXIT STATUS\n"
        "0 when everything asked for was done; 1 when an input could not be read or an output not "
        "written (the others are done); 2 for bad options, with one line on standard error naming "
        "the option and the values it accepts.\n"
        ".SH SEE ALSO\n"
        "\\fBtavolaf\\-test\\fR(1)\n";
    return page;
}

// --- Bash completion ---------------------------------------------------------------------------

// What follows an option that takes a value: a folder, one of its words, nothing to offer (a
// number, a rate, an agency identifier, a size), or else a file.
std::string value_completion(const CLI::Option* o) {
    // The kind of value is known only from its type name, so that name decides what bash offers.
    // The tests run in order, and a name with a bar is taken as a word list before the others are
    // tried.
    const std::string value = value_name(o);
    if (value.find('|') != std::string::npos) {
        std::string words = value;
        for (char& c : words)
            if (c == '|') c = ' ';
        // "png|raw" has become "png raw" here. The words land between single quotes in the script,
        // so a type name must not contain one.
        return "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))";
    }
    // DIR_OR_LIST also contains DIR but may be a file, so it passes on to the file completion at
    // the end; compgen -d would offer folders only.
    if (value.find("DIR") != std::string::npos && value != "DIR_OR_LIST") return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    // An exact list: a new type name for a number has to be added here, or bash will offer file
    // names for it.
    if (value == "N" || value == "M" || value == "S" || value == "R" || value == "ID" || value == "WxH")
        return "COMPREPLY=()";
    return "COMPREPLY=($(compgen -f -- \"$cur\"))";
}

// CLI11 keeps names without their dashes, so they are put back: one for short names, two for long
// ones.
std::vector<std::string> option_names(const CLI::Option* o) {
    std::vector<std::string> names;
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    return names;
}

// Builds the script in the order bash tries things: the command name, the argument of help, the
// value of the option before the cursor, the option names, and last plain file names. Each earlier
// case returns, so a later one need not exclude it.
std::string bash_completion(const std::vector<DefinedCommand>& commands) {
    std::string names;
    for (const DefinedCommand& d : commands) names += std::string(names.empty() ? "" : " ") + d.command->name;
    std::string script =
        "# bash completion for tavolaf, written from its option definitions by tavolaf_manual.\n"
        "_tavolaf()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W 'help " + names + " --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    local command=${COMP_WORDS[1]}\n"
        "    if [[ $command == help ]]; then\n"
        "        [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    # The value of the option before the cursor.\n"
        "    case \"$command $prev\" in\n";
    for (const DefinedCommand& d : commands)
        for (const CLI::Option* o : options(*d.app)) {
            // A flag takes no value. Without a branch for it, the word after it falls through to
            // option or file completion.
            if (value_name(o).empty()) continue;
            std::string patterns;
            for (const std::string& n : option_names(o))
                patterns += std::string(patterns.empty() ? "" : "|") + "'" + d.command->name + " " + n + "'";
            // The pattern joins command and option, as in 'synth --format'|..., because the same
            // option can take different words in different commands. All names of one option share
            // a branch.
            script += "        " + patterns + ")\n            " + value_completion(o) + "\n            return ;;\n";
        }
    script +=
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        local options\n"
        "        case $command in\n";
    // One branch per command. For a command the script does not know, options stays empty and
    // nothing is offered.
    for (const DefinedCommand& d : commands) {
        std::string all;
        for (const CLI::Option* o : options(*d.app))
            for (const std::string& n : option_names(o)) all += std::string(all.empty() ? "" : " ") + n;
        script += "            " + std::string(d.command->name) + ") options='" + all + "' ;;\n";
    }
    // A word that does not start with a dash gets file names, which suits the template and image
    // arguments.
    script +=
        "        esac\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "}\n"
        "complete -o filenames -F _tavolaf tavolaf\n";
    return script;
}

bool write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing comes before the test because buffered text may reach the disk only now, and a full
    // disk would show up here. A failed open has set the stream's error state too, so it ends in
    // the same message.
    out.close();
    if (out) return true;
    std::fprintf(stderr, "tavolaf_manual: cannot write %s\n", path);
    return false;
}

}  // namespace
}  // namespace tavolaf

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavolaf_manual MAN_PAGE COMPLETION\n");
        return 2;
    }
    const std::vector<tavolaf::DefinedCommand> commands = tavolaf::define_all();
    // If the page cannot be written, && skips the completion, and either failure makes the exit
    // status 1, which stops the build step.
    const bool ok = tavolaf::write(argv[1], tavolaf::manual_page(commands)) &&
                    tavolaf::write(argv[2], tavolaf::bash_completion(commands));
    return ok ? 0 : 1;
}
