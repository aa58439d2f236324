// Putting back the names of the last run in the current directory.
#pragma once

#include "app/command_line.h"

namespace app {

// `Action::undo` or `Action::undo_preview`, in the directory the request names, which is
// already the current one. Returns the exit status.
int undo(const Request& request);

}  // namespace app
