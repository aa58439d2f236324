// What a directory holds, entry by entry (by inode, since a rename keeps it), and the check
// that a run lost nothing: every entry is still there under its old name or its new one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace no_loss {

struct Item {
    std::set<std::string> names;  // the entry's names (more than one only for a hard link)
    char kind = '?';              // f file, l link, d directory, p pipe, o other
    bool directory = false;       // a directory, or a link to one
    std::string contents;         // a file's bytes, a link's target
    bool operator==(const Item&) const = default;
};

using Census = std::map<ino_t, Item>;

Census take_census(const std::filesystem::path& dir);

// Which fallback of the rename was in force, and whether the run was killed part way.
struct RunConditions {
    bool link_fallback = false;         // RENAME_NOREPLACE refused
    bool placeholder_fallback = false;  // links refused too
    bool killed = false;
};

// Every difference from what a run may leave, one line each; empty when nothing was lost: the
// contents of the entries are the same multiset as before, and each entry is still there.
// The new name of an entry is the run's (characters 7-8 and 10-19 of its decoded name); an entry
// the listing passes over, or whose name does not decode exactly (or equals a name that did
// not), must keep its old name. A killed run may leave a file under both names (link fallback)
// or an empty placeholder under a new name (last fallback).
std::vector<std::string> losses(const Census& before, const Census& after, const RunConditions& conditions);

}  // namespace no_loss
