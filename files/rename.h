// Renaming one file, never replacing an existing entry.
#pragma once

#include "frame/value.h"

namespace files {

// Renames `from` to `to` in place; 0 on success, otherwise the file error code (5 when the
// target exists or access is denied). Never replaces an entry. Implemented once per platform.
int rename_entry(const frame::Text& from, const frame::Text& to);

// 0 on success, -1 on failure; sets the file error code. Arguments that are not text give -1
// and code 2 without touching the file system.
int FRENAME(const frame::Value& from, const frame::Value& to);

// The file error code of the last FRENAME, 0 at start.
int FERROR();

}  // namespace files
