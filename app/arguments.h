// The command line as the platform hands it over.
#pragma once

#include <string>
#include <vector>

namespace app {

// The arguments after the program's name: on Linux the bytes as given; on Windows from the
// process's wide command line in UTF-8, so a name beyond the ANSI code page comes through.
// Implemented once per platform.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace app
