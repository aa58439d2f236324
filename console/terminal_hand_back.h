// Handing a Linux terminal back as it was found: colours reset, cursor shown, mouse reporting
// off, modes restored. One async-signal-safe routine serves the normal release and every
// emergency path (terminating signals, crashes).
#pragma once

#include <termios.h>

namespace console {

// The terminal taken over: its descriptors and the modes it had.
void hold_terminal(int out_fd, int in_fd, const termios& found_modes);

// What the terminal was left with, so that only what was changed is undone.
void note_colour_set(bool set);
void note_cursor_hidden(bool hidden);
void note_mouse_reporting(bool on);

// Sends what undoes the noted changes and restores the modes. The normal release waits for the
// output to drain; an emergency never blocks: output the terminal has not taken yet is
// discarded, the writes do not wait, the modes are set at once.
// Does nothing when no terminal is held; forgets the terminal afterwards.
void hand_back_terminal(bool emergency);

}  // namespace console
