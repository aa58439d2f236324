#include "app/command_line.h"

#include <cstdio>

namespace app {

Request request_of(int argc, const char* const* argv) {
    if (argc != 2) return Request::run;
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h" || is_platform_help_switch(argument)) return Request::help;
    if (argument == "--version") return Request::version;
    return Request::run;
}

// Lines of at most 79 characters, so that an 80-column console never wraps them.
std::string help_text() {
    return std::string("Usage: fotoren\n"
           "Renames every *.JPG file of the current directory at once, without asking:\n"
           "each one gets characters 7-8 and 10-19 of its old name. An existing file is\n"
           "never replaced: a file whose new name is taken keeps its name.\n"
           "\n"
           "  fotoren --help, -h   prints this text (on Windows, /? too)\n"
           "  fotoren --version    prints the version\n"
           "\n"
           "fotoren takes no other arguments. Anything else on the command line (x, -n,\n"
           "--dry-run, or --help with more after it) is ignored and the files are renamed\n"
           "all the same: there is no dry run.\n"
           "\n") +
           std::string(platform_help_notes());
}

std::string version_text() { return "fotoren " FOTOREN_VERSION "\n"; }

int answer(Request request) {
    const std::string text = request == Request::version ? version_text() : help_text();
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace app
