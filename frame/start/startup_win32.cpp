#include "frame/start/startup.h"

#include <windows.h>

#include "files/names_win32.h"

namespace frame {

// Windows has no broken-pipe signal, and a missing standard handle is never reused for a file.
void prepare_process() {}

// The module's own path; argv[0] is not needed on Windows.
core::Text executable_path(const char* /*argv0*/) {
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return files::decode_name(buffer);
}

}  // namespace frame
