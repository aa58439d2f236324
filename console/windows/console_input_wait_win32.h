// Waiting for keys on the Windows console: a console hosted by a terminal reads the terminal's
// keys only while somebody waits on its input, so a waiting key read waits there instead of
// sleeping.
#pragma once

namespace console {

// Returns once the console's input holds an event or after `milliseconds`; sleeps that long
// when no console has been taken.
void wait_for_console_input(unsigned milliseconds);

}  // namespace console
