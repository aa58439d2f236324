#include "files/taken_names.h"

#include <windows.h>

#include <memory>

#include "files/names_win32.h"

namespace files {

namespace {

// Upper case as the file system compares, trailing dots and spaces dropped, as UTF-8 bytes.
std::string key_of(std::wstring name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) return {};
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    std::string key(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), key.data(), size, nullptr, nullptr);
    return key;
}

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};

}  // namespace

std::string name_key(const core::Text& name) { return key_of(encode_name(name)); }

// A short 8.3 name, where the file system keeps one, is taken as much as the long one.
void each_entry_key(const std::function<void(std::string)>& each) {
    WIN32_FIND_DATAW data;
    HANDLE first = FindFirstFileW(L"*", &data);
    if (first == INVALID_HANDLE_VALUE) return;
    const std::unique_ptr<void, SearchCloser> search(first);
    do {
        each(key_of(data.cFileName));
        if (data.cAlternateFileName[0] != L'\0') each(key_of(data.cAlternateFileName));
    } while (FindNextFileW(search.get(), &data));
}

}  // namespace files
