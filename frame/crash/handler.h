// The crash handler for processor faults, and the console handed back from both crash paths.
// Implemented once per platform.
#pragma once

namespace frame {

// Installs the handler for processor faults; it stays until the process ends.
void install_crash_handler();

// Undoes what was changed on taking the console over, whatever state the console writer is in
// (before it was complete, in the middle of its work, or already released), without waiting on
// it; does nothing when it was handed back already or never taken.
void hand_back_console_at_once();

}  // namespace frame
