// The console handed back from the last-resort paths, whatever state the console writer is in:
// before it was complete, in the middle of its work, or already released.
#pragma once

namespace frame {

// Undoes what was changed on taking the console over, without waiting on it; does nothing when
// it was handed back already or never taken. Implemented once per platform.
void hand_back_console_at_once();

}  // namespace frame
