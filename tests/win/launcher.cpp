// launcher.exe COMMAND...: runs COMMAND in a console of its own without a window, so that the
// console calls work with no terminal at all, and ends with COMMAND's exit code.
#include <windows.h>

#include <string>

#include "win_handle.h"

namespace {

// The command line after this program's own name, as it was typed.
std::wstring command_after_own_name() {
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"') quoted = !quoted;
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

}  // namespace

int main() {
    std::wstring command = command_after_own_name();
    if (command.empty()) return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return 3;
    Process child = own(process);
    WaitForSingleObject(child.process.get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.process.get(), &code);
    return static_cast<int>(code);
}
