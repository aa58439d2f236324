// Identities on Windows: the size, last write time and creation time of each entry as the
// directory search gives them (a rename keeps all three), and the volume and file index of the directory.
#include "files/journal_identity.h"

#include <windows.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "files/journal.h"
#include "files/names_win32.h"

namespace files {

namespace {

// A name's place in the table: a 64-bit hash of it in lower case, as names that differ in
// letter case only are one name to the file system; the table holds no copy of the names.
std::uint64_t key_of(std::wstring name) {
    if (!name.empty()) CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return std::hash<std::wstring>()(name);
}

unsigned long long joined(DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; }

std::string identity_of(const WIN32_FIND_DATAW& data) {
    return std::to_string(joined(data.nFileSizeHigh, data.nFileSizeLow)) + ":" +
           std::to_string(joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)) + ":" +
           std::to_string(joined(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime));
}

std::string directory_identity() {
    HANDLE dir = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(dir, &info);
    CloseHandle(dir);
    if (!known) return {};
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string(joined(info.nFileIndexHigh, info.nFileIndexLow));
}

}  // namespace

struct EntryIdentities::Entries {
    std::string directory;
    std::unordered_map<std::uint64_t, std::string> identities;
    long long taken_at = 0;
};

// The listing searches for the mask alone, so the identities take a pass of their own.
EntryIdentities::EntryIdentities(const core::List& /*listed*/) : EntryIdentities() {}

EntryIdentities::EntryIdentities() : entries_(std::make_unique<Entries>()) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(L"*", &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") entries_->identities.emplace(key_of(data.cFileName), identity_of(data));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    entries_->taken_at = journal_time();
    entries_->directory = directory_identity();
}

EntryIdentities::~EntryIdentities() = default;

const std::string& EntryIdentities::directory() const { return entries_->directory; }

long long EntryIdentities::taken_at() const { return entries_->taken_at; }

std::string EntryIdentities::of(const core::Text& name) const {
    const auto found = entries_->identities.find(key_of(encode_name(name)));
    return found == entries_->identities.end() ? std::string() : found->second;
}

std::string EntryIdentities::of_listed(std::size_t /*place*/, const core::Text& name) const { return of(name); }

void EntryIdentities::renamed(const core::Text& from, const core::Text& to) {
    auto node = entries_->identities.extract(key_of(encode_name(from)));
    if (node.empty()) return;
    node.key() = key_of(encode_name(to));
    entries_->identities.insert(std::move(node));
}

void EntryIdentities::removed(const core::Text& name) { entries_->identities.erase(key_of(encode_name(name))); }

long long journal_time() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // From 100-nanosecond steps since 1601 to nanoseconds since 1970.
    return (static_cast<long long>(joined(now.dwHighDateTime, now.dwLowDateTime)) - 116444736000000000ll) * 100;
}

// The creation time is part of the identity already.
void await_later_births(long long /*time*/) {}

bool made_after(const core::Text& /*name*/, long long /*time*/) { return false; }

namespace {

// The volume and file index of the entry `name`, or nothing.
std::optional<std::pair<DWORD, unsigned long long>> file_index_of(const core::Text& name) {
    HANDLE file =
        CreateFileW(encode_name(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow));
}

}  // namespace

bool same_file(const core::Text& name, const core::Text& other) {
    const auto one = file_index_of(name), two = file_index_of(other);
    return one && two && *one == *two;
}

// A rename on Windows has no placeholder fallback.
bool is_placeholder(const core::Text& /*name*/) { return false; }

bool remove_entry(const core::Text& name) { return DeleteFileW(encode_name(name).c_str()) != 0; }

std::filesystem::path journal_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0]) return {};
    return std::filesystem::path(local) / L"fotoren";
}

}  // namespace files
