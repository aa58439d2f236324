// Listing the entries of a directory that match a file-name mask.
#pragma once

#include <vector>

#include "frame/value.h"

namespace files {

// What the platform search yields for one entry.
struct FoundEntry {
    frame::Text name;  // decoded, without a directory part
    bool directory = false;
    bool hidden = false;
    bool system = false;
};

// Every entry that the platform search yields for the mask, in its order; empty when the
// search cannot start. Implemented once per platform.
std::vector<FoundEntry> search_directory(const frame::Text& mask);

struct EntryRecord {
    frame::Text name;
};

// Entries matching `mask` that pass the filter: with no attribute letters, directories, hidden
// and system entries are passed over; "HSD" admits all three.
std::vector<EntryRecord> DIRECTORY(const frame::Text& mask, const frame::Text& attributes = "");

// Count of matching entries; stores their names into `names` (when it is a list) at positions
// 1 up to the smaller of its capacity and the count. A mask that is not text gives 0.
int ADIR(const frame::Value& mask, frame::Value* names = nullptr);

}  // namespace files
