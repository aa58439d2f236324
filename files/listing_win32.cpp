// Directory search on Windows: whatever FindFirstFileW/FindNextFileW yield for the mask, in
// their order, with the entry's directory, hidden and system marks.
#include <windows.h>

#include <memory>

#include "files/listing.h"
#include "files/names_win32.h"

namespace files {

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
using Search = std::unique_ptr<void, SearchCloser>;

FoundEntry entry_of(const WIN32_FIND_DATAW& data) {
    const DWORD marks = data.dwFileAttributes;
    return FoundEntry{decode_name(data.cFileName), (marks & FILE_ATTRIBUTE_DIRECTORY) != 0,
                      (marks & FILE_ATTRIBUTE_HIDDEN) != 0, (marks & FILE_ATTRIBUTE_SYSTEM) != 0};
}

}  // namespace

std::vector<FoundEntry> search_directory(const core::Text& mask) {
    std::vector<FoundEntry> found;
    WIN32_FIND_DATAW data;
    HANDLE first = FindFirstFileW(encode_name(mask).c_str(), &data);
    if (first == INVALID_HANDLE_VALUE) return found;
    Search search(first);
    // FindNextFileW fails both at the end and on an error; either way the listing stops.
    do {
        found.push_back(entry_of(data));
    } while (FindNextFileW(search.get(), &data));
    return found;
}

}  // namespace files
