#include "app/command_line.h"

namespace app {

// "/?" is a path pattern to a shell here, so it stays an ordinary argument.
bool is_platform_help_switch(std::string_view /*argument*/) { return false; }

}  // namespace app
