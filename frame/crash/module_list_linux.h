// The files mapped into this process, for the crash dump. Async-signal-safe.
#pragma once

#include "core/text_buffer.h"

namespace frame {

// One line per mapped file: "0x", its lowest address, " 0x", the size up to the end of its
// last mapping, a space and its path. Read from /proc/self/maps in fixed pieces.
void append_module_list(core::TextBuffer& out);

}  // namespace frame
