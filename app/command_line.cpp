/*
 * Turns the argument list into one request or one complaint, and prints the answers that need no
 * further work. Parsing goes once from left to right, and the first argument that does not fit
 * ends it, so at most one complaint is reported. Flags gathered on the way become a single action
 * only after the last argument. The printing functions return the exit status and leave ending the
 * process to their caller.
 */
#include "app/command_line.h"

#include <cstdio>

#include "app/shown_name.h"

namespace app {

namespace {

enum class Option { none, preview, undo, help, version };

// Spellings of one option share a value, so the parser sees "-n" and "--dry-run" as the same
// option given twice.
Option option_named(std::string_view argument) {
    if (argument == "-n" || argument == "--dry-run") return Option::preview;
    if (argument == "--undo") return Option::undo;
    if (argument == "--help" || argument == "-h" || is_platform_help_switch(argument)) return Option::help;
    if (argument == "--version") return Option::version;
    return Option::none;
}

// "-" alone is a directory named so, as in GNU tools; "--" is handled before.
bool has_option_form(std::string_view argument) {
    return (argument.size() > 1 && argument[0] == '-') || is_platform_option(argument);
}

// Arguments are escaped before they enter a complaint, so a control byte typed on the command line
// does not reach the terminal raw.
std::string quoted(std::string_view argument) { return "'" + shown_name(argument) + "'"; }

// The empty request is what marks a refusal; callers test it, not the complaint.
ParsedCommandLine refused(std::string complaint) { return ParsedCommandLine{std::nullopt, std::move(complaint)}; }

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
    bool preview = false, undo = false, help = false, version = false, options_ended = false;
    std::optional<std::string> first_seen;  // the first argument taken, which a later one may not go with
    Request request;
    for (const std::string& argument : arguments) {
        // Only the first "--" ends the options: "-- --" asks for a directory named "--". It is not
        // recorded in first_seen, so "--" alone is still a plain run.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !has_option_form(argument)) {
            // Catches a second directory, and a directory after help or version: "--help DIR" ends
            // here, while "DIR --help" is refused by the option check below.
            if (request.directory || help || version) return refused("unexpected argument " + quoted(argument));
            request.directory = argument;
            if (!first_seen) first_seen = argument;
            continue;
        }
        const Option option = option_named(argument);
        if (option == Option::none) return refused("unknown option " + quoted(argument));
        // Option::none has returned already, so the last branch can only be version. The reference
        // lets one test and one assignment serve all four flags.
        bool& given = option == Option::preview ? preview
                      : option == Option::undo  ? undo
                      : option == Option::help  ? help
                                                : version;
        if (given) return refused("option " + quoted(argument) + " given twice");
        const bool alone_only = option == Option::help || option == Option::version;
        // Preview and undo pass in either order, as neither is alone_only. For "-n --help",
        // first_seen is "-n" and the complaint reads "'--help' cannot be combined with '-n'";
        // "--help -n" is refused because help is already set.
        if (first_seen && (alone_only || help || version))
            return refused(quoted(argument) + " cannot be combined with " + quoted(*first_seen));
        given = true;
        if (!first_seen) first_seen = argument;
    }
    // Help and version exclude everything else by now, so only undo and preview can meet here;
    // undo is tested first so that the pair gives undo_preview. With no flag set the action keeps
    // its default, run.
    if (help)
        request.action = Action::help;
    else if (version)
        request.action = Action::version;
    else if (undo)
        request.action = preview ? Action::undo_preview : Action::undo;
    else if (preview)
        request.action = Action::preview;
    return ParsedCommandLine{request, {}};
}

// Lines of at most 79 characters, so that an 80-column console never wraps them.
std::string help_text() {
    return std::string(
               "Usage: fotoren [OPTION] [DIR]\n"
               "Renames every *.JPG file of DIR (the current directory when none is given) at\n"
               "once, without asking: each one gets characters 7-8 and 10-19 of its old name.\n"
               "An existing file is never replaced: a file whose new name is taken keeps its\n"
               "name.\n"
               "\n"
               "  -n, --dry-run   lists what a run would rename, and why a file would keep its\n"
               "                  name, on standard output; changes nothing\n"
               "  --undo          puts back the names of the last run in DIR, where a file is\n"
               "                  still the one the run renamed; with -n, only lists them. The\n"
               "                  journal: $XDG_STATE_HOME/fotoren or %LOCALAPPDATA%\\fotoren\n"
               "  -h, --help      prints this text (on Windows, /? too)\n"
               "  --version       prints the version\n"
               "  --              ends the options: what follows is the directory\n"
               "\n"
               "Any other command line is refused with exit status 2, touching nothing.\n"
               "\n") +
           std::string(platform_help_notes());
}

// FOTOREN_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
std::string version_text() { return "fotoren " FOTOREN_VERSION "\n"; }

int answer(Action action) {
    const std::string text = action == Action::version ? version_text() : help_text();
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Output may still sit in the buffer after fwrite, so a full disk can show only at the flush;
    // both must succeed for status 0.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

int refuse_command_line(const std::string& complaint) {
    // The complaint is passed through %s, so a percent sign in it is printed and not read as a
    // format.
    std::fprintf(stderr, "fotoren: %s\nTry 'fotoren --help'.\n", complaint.c_str());
    return 2;
}

}  // namespace app
