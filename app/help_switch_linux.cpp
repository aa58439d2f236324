#include "app/command_line.h"

namespace app {

std::string_view platform_help_notes() {
    return "Alt+C, or Ctrl+\\ on a terminal, Ctrl+Break on Windows, cancels the run; files\n"
           "renamed by then keep their new names.\n"
           "\n"
           "Manual: man fotoren\n";
}

// "/?" is a path pattern to a shell here, so it stays an ordinary argument.
bool is_platform_help_switch(std::string_view /*argument*/) { return false; }

}  // namespace app
