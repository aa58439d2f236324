// The console writer from writer start to writer release; the frame's reports and the printing
// operations reach it through here.
#pragma once

#include "console/screen/writer.h"

namespace frame {

// Takes the console over; an unrecoverable error 10001 when no console can be had.
void start_console_writer();
// A last send and the console handed back; safe to call when nothing is held.
void release_console_writer();
// The writer while started, otherwise null.
console::Writer* active_writer();

}  // namespace frame
