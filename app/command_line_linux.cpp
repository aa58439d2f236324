#include "app/command_line.h"

namespace app {

std::string_view platform_help_notes() {
    return "Alt+C, or Ctrl+\\ on a terminal, Ctrl+Break on Windows, cancels the run; files\n"
           "renamed by then keep their new names.\n"
           "\n"
           "Manual: man fotoren\n";
}

// "/?" is a path pattern to a shell here, and "/x" a path: both stay ordinary arguments.
bool is_platform_help_switch(std::string_view /*argument*/) { return false; }
bool is_platform_option(std::string_view /*argument*/) { return false; }

}  // namespace app
