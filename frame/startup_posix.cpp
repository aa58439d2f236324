#include <unistd.h>

#include "files/names_posix.h"
#include "frame/startup.h"

namespace frame {

namespace {
constexpr std::size_t kMaxPath = 259;
}

Text executable_path(const char* argv0) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    Text path = files::decode_name(n > 0 ? std::string_view(buffer, static_cast<std::size_t>(n)) : argv0);
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    return path;
}

}  // namespace frame
