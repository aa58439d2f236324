// Rename on Windows: the plain MoveFileW, which never replaces an existing target.
#include "files/rename.h"

#include <windows.h>

#include "files/file_error.h"
#include "files/names_win32.h"

namespace files {

namespace {

// Windows error number -> file error code: an existing target or a missing privilege count as
// access denied, everything else keeps its number.
int file_error_from(DWORD error) {
    switch (error) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_PRIVILEGE_NOT_HELD: return kAccessDenied;
        default: return static_cast<int>(error);
    }
}

}  // namespace

int rename_entry(const core::Text& from, const core::Text& to) {
    if (MoveFileW(encode_name(from).c_str(), encode_name(to).c_str())) return kNoError;
    return file_error_from(GetLastError());
}

}  // namespace files
