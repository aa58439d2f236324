// Directory search on Windows: whatever FindFirstFileW/FindNextFileW yield for the mask, in
// their order, with the entry's directory, hidden and system marks.
#include "files/listing.h"

#include <windows.h>

#include <memory>

#include "files/names_win32.h"

namespace files {

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
using Search = std::unique_ptr<void, SearchCloser>;

EntryMarks marks_from(DWORD attributes) {
    return EntryMarks{(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                      (attributes & FILE_ATTRIBUTE_SYSTEM) != 0};
}

// A look-alike or a "?" of the code page, or a name cut short, does not convert back to itself.
FoundEntry entry_of(const WIN32_FIND_DATAW& data) {
    core::Text name = decode_name(data.cFileName);
    const bool exact = encode_name(name) == data.cFileName;
    return FoundEntry{std::move(name), exact, marks_from(data.dwFileAttributes)};
}

}  // namespace

void search_directory(const core::Text& mask, const std::function<void(FoundEntry&)>& each) {
    WIN32_FIND_DATAW data;
    HANDLE first = FindFirstFileW(encode_name(mask).c_str(), &data);
    if (first == INVALID_HANDLE_VALUE) return;
    Search search(first);
    // FindNextFileW fails both at the end and on an error; either way the listing stops.
    do {
        FoundEntry found = entry_of(data);
        each(found);
    } while (FindNextFileW(search.get(), &data));
}

}  // namespace files
