#include "app/command_line.h"

namespace app {

bool is_platform_help_switch(std::string_view argument) { return argument == "/?"; }

// Windows programs take options as "/x"; a directory starting with "/" comes after "--".
bool is_platform_option(std::string_view argument) { return !argument.empty() && argument[0] == '/'; }

}  // namespace app
