// Listing the entries of a directory that match a file-name mask.
#pragma once

#include <functional>
#include <string_view>

#include "core/value.h"

namespace files {

// The marks of an entry that decide whether a listing passes over it.
struct EntryMarks {
    bool directory = false;  // a link to a directory counts as one where the platform follows it
    bool hidden = false;
    bool system = false;
};

// What the platform search yields for one entry.
struct FoundEntry {
    core::Text name;    // decoded, without a directory part
    bool exact = true;  // the name came through decoding whole, so it encodes back to itself
    EntryMarks marks;
};

// Hands `each` every entry that the platform search yields for the mask, one at a time, in its
// order, each valid for the call only; none when the search cannot start. Implemented once per
// platform.
void search_directory(const core::Text& mask, const std::function<void(FoundEntry&)>& each);

// Directories, hidden and system entries are never listed.
bool passed_over(const EntryMarks& marks);

struct EntryRecord {
    std::string_view name;  // valid for the call it is handed to
};

// Hands `each` the entries matching `mask`, less directories, hidden and system entries, one at
// a time in listing order, so a listing holds one name at once whatever the directory's size.
// Every name that did not decode exactly, and every one passed over, is noted as refused for
// renaming.
void DIRECTORY(const core::Text& mask, const std::function<void(EntryRecord&)>& each);

// Count of matching entries; stores their names into `names` (when it is a list) at positions
// 1 up to the smaller of its capacity and the count. A mask that is not text gives 0.
int ADIR(const core::Value& mask, core::Value* names = nullptr);

}  // namespace files
