#include "app/command_line.h"

namespace app {

// "/?" is a path pattern to a shell here, and "/x" a path: both stay ordinary arguments.
bool is_platform_help_switch(std::string_view /*argument*/) { return false; }
bool is_platform_option(std::string_view /*argument*/) { return false; }

}  // namespace app
