/*
 * Gets the program's path from the kernel's /proc link, or from argv0 when that cannot be read.
 */
#include <unistd.h>

#include "files/names_posix.h"
#include "frame/startup.h"

namespace frame {

core::Text executable_path(const char* argv0) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return files::decode_name(n > 0 ? std::string_view(buffer, static_cast<std::size_t>(n)) : argv0);
}

}  // namespace frame
