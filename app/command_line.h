// What the command line asks of the program, read before anything else happens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class Action { run, preview, undo, undo_preview, help, version };

struct Request {
    Action action = Action::run;
    // The directory to work in, as given (UTF-8 on Windows); none: the current one.
    std::optional<std::string> directory;
};

// A request, or the line that says which argument is not understood.
struct ParsedCommandLine {
    std::optional<Request> request;
    std::string complaint;
};

// `fotoren [OPTION] [DIR]`, from the arguments after the program's name. Options: `-n` or
// `--dry-run`, `--undo` (alone or with `-n`), `--help` or `-h`, `--version`; `--` ends them.
// Each at most once, help and version only alone, at most one directory.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

// The texts printed for `Action::help` and `Action::version`.
std::string help_text();
std::string version_text();

// Prints the text asked for on standard output, before anything else of the process happens.
// Returns the exit status: 0, or 1 when standard output cannot take the text.
int answer(Action action);

// Prints the complaint and a pointer to the help on standard error. Returns the exit status, 2.
int refuse_command_line(const std::string& complaint);

// The help's last lines, which differ per platform: the keys that cancel a run and where to
// read more. Implemented once per platform.
std::string_view platform_help_notes();

// Whether `argument` is the platform's own way to ask for help (`/?` on Windows; none on
// Linux, where it is an ordinary argument), and whether it has the form of an option there
// besides a leading "-" (on Windows a leading "/"). Implemented once per platform.
bool is_platform_help_switch(std::string_view argument);
bool is_platform_option(std::string_view argument);

}  // namespace app
