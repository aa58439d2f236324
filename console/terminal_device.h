// The console device of a Linux terminal: the controlling terminal, drawn with escape sequences.
#pragma once

namespace console {

// Puts the terminal's modes, colours and cursor visibility back as they were found, with
// async-signal-safe calls only; for the crash handler. Does nothing when no terminal is held.
void restore_terminal_after_crash();

}  // namespace console
