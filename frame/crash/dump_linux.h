// The crash dump of a processor fault on Linux x86-64, built without allocation.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include "frame/crash/dump.h"

namespace frame {

// The dump for the signal `info` that interrupted `context`: the exception code is the signal
// number. Async-signal-safe.
void build_crash_dump(TextBuffer& dump, const siginfo_t& info, const ucontext_t& context);

}  // namespace frame
