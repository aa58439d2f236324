// Telling files apart for the journal: the identity of each entry of the current directory,
// taken from a pass over the directory, as a listing takes it (no look at each file), so that
// the journal costs a run almost nothing and the undo compares like with like.
#pragma once

#include <memory>
#include <string>

#include "core/list.h"
#include "core/value.h"

namespace files {

class EntryIdentities {
public:
    // From a pass of its own over the current directory.
    EntryIdentities();
    // From what the last listing of the current directory saw, where the platform keeps that and
    // that listing handed on exactly the names of `listed` (up to its first entry that is not
    // text), in that order; otherwise from a pass of its own.
    explicit EntryIdentities(const core::List& listed);
    ~EntryIdentities();
    EntryIdentities(const EntryIdentities&) = delete;
    EntryIdentities& operator=(const EntryIdentities&) = delete;

    // Of the directory itself; empty when it could not be read.
    const std::string& directory() const;
    // When the pass they came from was over (journal_time): every file they tell of was born
    // no later.
    long long taken_at() const;
    // Of the entry named `name`; empty when there is none.
    std::string of(const core::Text& name) const;
    // Of the entry named `name` at `place` (from 0) of the names the identities were made from.
    std::string of_listed(std::size_t place, const core::Text& name) const;
    // Keeps the pass up to date with what the caller changed since.
    void renamed(const core::Text& from, const core::Text& to);
    void removed(const core::Text& name);

private:
    struct Entries;
    std::unique_ptr<Entries> entries_;
};

// The present time for the journal, in nanoseconds since 1970: every file made before has a
// birth time no later. Implemented once per platform.
long long journal_time();

// Returns once every file made from then on has a birth time later than `time` (made_after),
// as a file system may stamp a birth with a clock that lags a little behind. A few milliseconds
// at most, of which the run's own work since `time` takes most.
void await_later_births(long long time);

// Whether the entry `name` came into being after `time` (nanoseconds since 1970), as far as the
// file system tells; false when it does not. On Windows the creation time is part of the
// identity already, so always false.
bool made_after(const core::Text& name, long long time);

// Whether the two names are links to one and the same file, as the file system proves it; so
// removing either loses nothing.
bool same_file(const core::Text& name, const core::Text& other);

// An empty regular file with no permissions at all: what the last fallback of a rename leaves
// on the new name when the process dies between reserving it and renaming over it.
bool is_placeholder(const core::Text& name);

// Removes the entry `name` of the current directory (a file or a link, never a directory).
bool remove_entry(const core::Text& name);

}  // namespace files
