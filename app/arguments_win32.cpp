#include "app/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

namespace app {

namespace {

std::string utf8_of(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

struct LocalFreer {
    void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};

}  // namespace

// The narrow argv went through the ANSI code page, which turns what it lacks into "?".
std::vector<std::string> command_line_arguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(utf8_of(wide.get()[i]));
    return arguments;
}

}  // namespace app
