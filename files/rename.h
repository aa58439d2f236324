// Renaming one file, never replacing an existing entry.
#pragma once

#include "core/value.h"

namespace files {

// Renames `from` to `to` in place; 0 on success, otherwise the file error code (5 when the
// target exists or access is denied). Never replaces an entry. Implemented once per platform.
int rename_entry(const core::Text& from, const core::Text& to);

// What refuses a rename from the names alone, before the file system is asked. The run (through
// FRENAME) and the preview both go by it.
enum class Refusal {
    none,
    inexact_name,  // the old name is one a listing decoded with a loss
    passed_over,   // the old name is an entry a listing passes over (a directory, hidden, system)
    empty_name,    // the new name is empty, which names no file
};
Refusal refusal_of_rename(const core::Text& from, const core::Text& to);

// 0 on success, -1 on failure; sets the file error code. Arguments that are not text give -1
// and code 2; a refusal gives code 123 (invalid name) for an inexact old name, 5 for an entry
// passed over and 2 for an empty new name, none of them renaming anything.
int FRENAME(const core::Value& from, const core::Value& to);

// The file error code of the last FRENAME, 0 at start.
int FERROR();

}  // namespace files
