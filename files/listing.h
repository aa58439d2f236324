// Listing the entries of a directory that match a file-name mask.
#pragma once

#include <vector>

#include "core/value.h"

namespace files {

// What the platform search yields for one entry.
struct FoundEntry {
    core::Text name;  // decoded, without a directory part
    bool directory = false;
    bool hidden = false;
    bool system = false;
};

// Every entry that the platform search yields for the mask, in its order; empty when the
// search cannot start. Implemented once per platform.
std::vector<FoundEntry> search_directory(const core::Text& mask);

struct EntryRecord {
    core::Text name;
};

// Entries matching `mask`, less directories, hidden and system entries.
std::vector<EntryRecord> DIRECTORY(const core::Text& mask);

// Count of matching entries; stores their names into `names` (when it is a list) at positions
// 1 up to the smaller of its capacity and the count. A mask that is not text gives 0.
int ADIR(const core::Value& mask, core::Value* names = nullptr);

}  // namespace files
