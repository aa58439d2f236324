// The directory argument: the process works there as if started there.
#pragma once

#include <string>

namespace app {

// Makes `directory` (UTF-8 on Windows) the current directory. Returns an empty text, or why it
// cannot be entered ("no such directory", "not a directory", ...). Implemented once per platform.
std::string enter_directory(const std::string& directory);

// Says on standard error that `directory` cannot be entered, and why. Returns the exit status, 2.
int refuse_directory(const std::string& directory, const std::string& reason);

}  // namespace app
