// Ending (or stopping) the process the way a signal would have without our handler.
// Async-signal-safe.
#pragma once

namespace frame {

// Puts back the signal's default action and delivers it again: the process ends as that signal
// ends it (core dump included), since the handler has already done its part. For a stop signal
// it returns once the process is continued, with the default action still in place.
void take_default_action(int signal);

}  // namespace frame
