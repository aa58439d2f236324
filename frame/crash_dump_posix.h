// The dump text of a processor fault on Linux x86-64, built without allocation.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include "frame/text_buffer.h"

namespace frame {

inline constexpr std::size_t kCrashDumpCapacity = 8191;

// Exception code (the signal number) and address, the registers,
// the bytes at the instruction pointer, the words at the stack top, the frame-pointer chain and
// the mapped files. Async-signal-safe.
void build_crash_dump(TextBuffer& dump, const siginfo_t& info, const ucontext_t& context);

}  // namespace frame
