// The names of the current directory that a rename there would find taken, followed through
// renames that are only imagined: what a run would meet at each of its renames.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "core/value.h"

namespace files {

class TakenNames {
public:
    enum class Holder { none, entry, rename };

    // Every entry of the current directory, whatever its kind or name.
    TakenNames();

    // What holds `name` now: nothing, an entry that was there, or an earlier imagined rename.
    Holder holder(const core::Text& name) const;

    // The entry under `from` now holds `to`, and `from` is free.
    void rename(const core::Text& from, const core::Text& to);

private:
    std::unordered_map<std::string, Holder> names_;
};

// A name as the file system tells names apart: its bytes on Linux; on Windows letter case
// ignored, and trailing dots and spaces dropped as the path rules of Windows drop them.
// Implemented once per platform, with the listing of every entry's key.
std::string name_key(const core::Text& name);
void each_entry_key(const std::function<void(std::string)>& each);

}  // namespace files
