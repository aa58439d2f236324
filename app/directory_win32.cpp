/*
 * Changes the current directory through the wide-character call, so that names beyond the ANSI
 * code page work, and turns the error code into words.
 */
#include "app/directory.h"

#include <windows.h>

namespace app {

namespace {

std::wstring wide_of(const std::string& utf8) {
    // The first call only measures. The length is given explicitly, so no terminating zero is
    // counted; the wstring supplies its own for c_str().
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

}  // namespace

std::string enter_directory(const std::string& directory) {
    // An empty name would leave the process where it is; it names no directory.
    if (!directory.empty() && SetCurrentDirectoryW(wide_of(directory).c_str())) return {};
    // For an empty name no system call was made, so GetLastError would hold some older error.
    const DWORD error = directory.empty() ? ERROR_PATH_NOT_FOUND : GetLastError();
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "no such directory";
        case ERROR_DIRECTORY: return "not a directory";
        case ERROR_ACCESS_DENIED: return "permission denied";
        default: return "cannot be entered (error " + std::to_string(error) + ")";
    }
}

}  // namespace app
