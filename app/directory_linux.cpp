/*
 * Changes the process's working directory and turns the failure into words.
 */
#include "app/directory.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace app {

std::string enter_directory(const std::string& directory) {
    if (chdir(directory.c_str()) == 0) return {};
    switch (errno) {
        // An empty name ends here too, as chdir reports ENOENT for it.
        case ENOENT: return "no such directory";
        case ENOTDIR: return "not a directory";
        case EACCES: return "permission denied";
        default: return std::strerror(errno);
    }
}

}  // namespace app
