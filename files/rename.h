// Renaming one file, never replacing an existing entry.
#pragma once

#include "core/value.h"

namespace files {

// Renames `from` to `to` in place; 0 on success, otherwise the file error code (5 when the
// target exists or access is denied). Never replaces an entry. Implemented once per platform.
int rename_entry(const core::Text& from, const core::Text& to);

// 0 on success, -1 on failure; sets the file error code. Arguments that are not text give -1
// and code 2, an old name that a listing decoded with a loss code 123 (invalid name), and an
// entry that the listing passes over (a directory, a hidden or system entry) code 5, none of
// them renaming anything.
int FRENAME(const core::Value& from, const core::Value& to);

// The file error code of the last FRENAME, 0 at start.
int FERROR();

}  // namespace files
