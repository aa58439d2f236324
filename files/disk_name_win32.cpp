/*
 * Converts a name to UTF-8 by way of the wide form encode_name gives, measuring first and then
 * filling a string of exactly that size.
 */
#include "files/disk_name.h"

#include <windows.h>

#include "files/names_win32.h"

namespace files {

std::string disk_name(const core::Text& name) {
    const std::wstring wide = encode_name(name);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace files
