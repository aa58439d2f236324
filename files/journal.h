// The journal of a run: what it is about to rename in a directory, written outside that
// directory before the first rename, so that the renames can be undone later, even after the
// process was killed half way. One journal per directory, the last run's.
//
// The journal is a text file of ASCII lines:
//   fotoren journal 1
//   directory <path>
//   identity <identity of the directory>
//   written <nanoseconds since 1970, when the identities below were taken>
//   <identity> <identity at the new name before the run, or -> <old name> <new name>
//   ...
// one line per rename in the order of the run. An identity tells one file from another (on
// Linux the inode, on Windows the size, last write time and creation time); as an inode freed
// by a deletion is soon given to a new file, a file made after the journal is never taken for
// one the run renamed. Names and the path keep every
// printable ASCII byte but "\" as it is and write any other byte as "\xHH".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace files {

struct JournalEntry {
    std::string identity;              // of the file under its old name
    std::string identity_at_new_name;  // of what held the new name before the run; empty: nothing
    core::Text old_name, new_name;

    bool operator==(const JournalEntry&) const = default;
};

struct Journal {
    std::string directory;           // the directory's path, as bytes
    std::string directory_identity;  // so that another directory at the same path is told apart
    long long written = 0;           // nanoseconds since 1970
    std::vector<JournalEntry> entries;

    bool operator==(const Journal&) const = default;
};

std::string format_journal(const Journal& journal);
// Nothing when the text is not a journal of this version.
std::optional<Journal> parse_journal(std::string_view text);

// Where the journal of `directory` (an absolute path without links) lives: a name made from the
// path in the folder of the platform's per-user state. Empty when there is no such folder.
std::filesystem::path journal_path(const std::filesystem::path& directory);

// The folder for the journals: $XDG_STATE_HOME/fotoren (or ~/.local/state/fotoren) on Linux,
// %LOCALAPPDATA%\fotoren on Windows; empty when the environment names none. Once per platform.
std::filesystem::path journal_folder();

// Writes the journal whole into a file beside `path` and moves that into place, so whoever
// reads `path` finds either the old journal or the new one, never a part. False on failure.
bool save_journal(const std::filesystem::path& path, const Journal& journal);

// How a run makes a new name from an old one.
using NewNameRule = core::Text (*)(const core::Text& old_name);

// The journal of the renames a run is about to attempt in the current directory: the first `count`
// entries of `names` (as the last listing of the directory filled it, in its order), up to the
// first that is not text, each to the name `new_name` makes of it. Written in one go before the
// first rename. Renames that cannot happen (an empty new name, an old name the listing refused or
// that names nothing) are left out; when none is left, the last run's journal stays. False when the
// journal cannot be written; the last run's journal is then removed, as it would no longer tell
// what the last run did.
bool journal_renames(const core::List& names, std::size_t count, NewNameRule new_name);

// The current directory as the journal knows it: absolute, without links.
std::filesystem::path current_directory();

// The file's contents; nothing when it cannot be read.
std::optional<std::string> read_journal_file(const std::filesystem::path& path);

}  // namespace files
