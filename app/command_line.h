// What the command line asks of the program: the renaming run, or only a text about it.
#pragma once

#include <string>
#include <string_view>

namespace app {

enum class Request { run, help, version };

// `--help`, `-h` (and the platform's own help switch) or `--version` as the first and only
// argument asks for that text. Any other command line asks for the run, which ignores it.
Request request_of(int argc, const char* const* argv);

// The texts printed for `Request::help` and `Request::version`.
std::string help_text();
std::string version_text();

// Prints the text asked for on standard output, before anything else of the process happens.
// Returns the exit status: 0, or 1 when standard output cannot take the text.
int answer(Request request);

// The help's last lines, which differ per platform: the keys that cancel a run and where to
// read more. Implemented once per platform.
std::string_view platform_help_notes();

// Whether `argument` is the platform's own way to ask for help (`/?` on Windows; none on
// Linux, where it is an ordinary argument). Implemented once per platform.
bool is_platform_help_switch(std::string_view argument);

}  // namespace app
