// The keyboard as the frame sees it: key polls paced by the elementary operations, the break
// flag, the type-ahead buffer, the waiting key read and the cancel.
#pragma once

#include <csignal>

#include "console/screen/device.h"

namespace frame {

// Puts the key poll in force and makes Ctrl+Break (and its platform equivalents) set the
// break flag; undone by `stop_keyboard`, after which a break ends the process with the exit
// status as it is then. Called around the console writer's life.
void start_keyboard();
void stop_keyboard();

// Async-signal-safe: what Ctrl+Break does. The next key read reports it as 256.
void set_break_flag();

// One key: 256 when the break flag was set (it is cleared), otherwise the console's next key,
// code 0 when there is none. A mouse event comes with its position in the screen model.
console::KeyEvent read_key();

// The next key, waiting for one: keys typed earlier come first, in order; code 0 once the quit
// request is present.
console::KeyEvent wait_key();

// Whether the console holds input not read yet.
bool input_waiting();

}  // namespace frame
