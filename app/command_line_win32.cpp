#include "app/command_line.h"

namespace app {

std::string_view platform_help_notes() {
    return "Alt+C or Ctrl+Break cancels the run; files renamed by then keep their new\n"
           "names.\n"
           "\n"
           "More in README.txt, next to fotoren.exe.\n";
}

bool is_platform_help_switch(std::string_view argument) { return argument == "/?"; }

// Windows programs take options as "/x"; a directory starting with "/" comes after "--".
bool is_platform_option(std::string_view argument) { return !argument.empty() && argument[0] == '/'; }

}  // namespace app
