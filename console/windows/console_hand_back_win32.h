// Handing the Windows console back as it was found: buffer size, a window of the found size at
// the top of the buffer, and the input mode. Serves the normal release and the crash filter,
// which leaves the writer itself alone.
#pragma once

namespace console {

// Does nothing once the console has been handed back or was never taken.
void hand_back_console();

}  // namespace console
