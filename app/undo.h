// The journal of the run and the undo that reads it: putting back the names of the last run in
// the current directory.
#pragma once

#include "app/command_line.h"
#include "core/value.h"

namespace app {

// `Action::undo` or `Action::undo_preview`, in the directory the request names, which is
// already the current one. Returns the exit status: 0 when every rename of the journal is
// undone (or was never made), 1 otherwise.
int undo(const Request& request);

// Before the run's first rename: the journal of the renames it is about to attempt, the first
// `count` names of `names` with the new names the run gives them.
void journal_renames(const core::Value& names, const core::Value& count);

// After the console is handed back: says on standard error, once, that the run cannot be
// undone, when its journal could not be written.
void warn_if_not_undoable();

}  // namespace app
