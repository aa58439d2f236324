#include <windows.h>

#include "files/names_win32.h"
#include "frame/startup.h"

namespace frame {

namespace {
constexpr std::size_t kMaxPath = 259;
}

// The module's own path; argv[0] is not needed on Windows.
Text executable_path(const char* /*argv0*/) {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    Text path = files::decode_name(buffer);
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    return path;
}

}  // namespace frame
