#include "files/names_win32.h"

#include <windows.h>

namespace files {

namespace {
// The conversion may fill all but the last byte, which always stays a terminator.
constexpr int kDecodeBuffer = 264;
}  // namespace

core::Text decode_name(const wchar_t* name) {
    char buffer[kDecodeBuffer] = {};
    WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, kDecodeBuffer - 1, nullptr, nullptr);
    buffer[kDecodeBuffer - 1] = '\0';
    return core::Text(buffer);
}

std::wstring encode_name(const core::Text& text) {
    const char* bytes = text.c_str();  // read up to the first zero byte
    int units = MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring name(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes, -1, name.data(), units);
    name.resize(static_cast<std::size_t>(units) - 1);  // the string keeps its own terminator
    return name;
}

}  // namespace files
