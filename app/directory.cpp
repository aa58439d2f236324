/*
 * Reports a directory that cannot be entered, with its name escaped for display.
 */
#include "app/directory.h"

#include <cstdio>

#include "app/shown_name.h"

namespace app {

int refuse_directory(const std::string& directory, const std::string& reason) {
    std::fprintf(stderr, "fotoren: cannot enter '%s': %s\n", shown_name(directory).c_str(), reason.c_str());
    return 2;
}

}  // namespace app
