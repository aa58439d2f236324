// The rest of the process's signal handling on Linux, for the start-up and the crash handler.
#pragma once

#include <signal.h>

namespace frame {

// A write to a closed pipe fails with EPIPE instead of ending the process; an inherited ignore
// stays.
void ignore_broken_pipe();

// Puts `handler` in charge of the processor faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE) on an
// alternate stack, once: a second fault inside it ends the process at once.
void install_fault_signal_handler(void (*handler)(int, siginfo_t*, void*));

// Ending (or stopping) the process the way a signal would have without our handler: puts back
// the signal's default action and delivers it again, so the process ends as that signal ends
// it (core dump included), since the handler has already done its part. For a stop signal it
// returns once the process is continued, with the default action still in place.
// Async-signal-safe.
void take_default_action(int signal);

}  // namespace frame
