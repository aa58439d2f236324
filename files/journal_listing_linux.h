// What the directory listing saw of every entry, kept for the journal: the journal of a run then
// takes each file's inode from the run's own last listing instead of a pass of its own. An entry
// the listing handed on is kept by its place (the run's list holds the names in that order), 8
// bytes each; by name only the entries whose names are short enough to be a run's new name.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace files {

// A listing of the current directory starts: what the one before saw is forgotten.
void start_listing_record();

// One entry of that listing, whatever its name, as it is on disk.
void record_listed(std::string_view name_on_disk, ino_t inode);

// The entry just recorded is one the listing hands on, the next in its order, under the name it
// hands on (decoded).
void record_handed_on(std::string_view name, ino_t inode);

// The listing is over: every entry it saw was born no later than now.
void end_listing_record();

}  // namespace files
