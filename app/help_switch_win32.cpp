/*
 * Recognises exactly "/?" as the request for help.
 */
#include "app/command_line.h"

namespace app {

bool is_platform_help_switch(std::string_view argument) { return argument == "/?"; }

}  // namespace app
