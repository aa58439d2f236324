// Taking a Linux terminal over and handing it back as it was found: its modes, mouse reporting,
// colours, the cursor, and xterm's Alt mode. One async-signal-safe routine hands it back on the
// normal release and on every emergency and stop path; the bytes that undo what was changed
// come from one pure function.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace console {

// What the program changed on the terminal. Each change is noted before it is sent, and
// forgotten only once its undoing was sent.
struct TerminalChanges {
    bool mouse_reporting = false;
    bool alt_sends_escape = false;  // xterm's "meta sends escape", saved, then set
    bool colours = false;
    bool cursor_hidden = false;
};

// A few escape sequences, built without allocating, so signal handlers can use them.
class TerminalBytes {
public:
    void append(std::string_view bytes);
    std::string_view view() const { return {bytes_, size_}; }

private:
    char bytes_[64];
    std::size_t size_ = 0;
};

// What undoes `changes`: mouse reporting off first, so no report follows, then colours reset,
// the cursor shown, the Alt mode restored.
TerminalBytes undo_bytes(const TerminalChanges& changes);
// What makes `changes` (the colours aside, which the writer sends itself): Alt mode saved and
// set, mouse reporting on, the cursor hidden.
TerminalBytes redo_bytes(const TerminalChanges& changes);

// Keys one by one, unechoed, Ctrl+C, Ctrl+Z and Ctrl+\ as keys; no output processing, so line
// breaks are sent as CR LF.
termios raw_modes(const termios& found_modes);

// Takes the terminal over: keeps the modes found, sets raw ones, asks for Alt as ESC and for
// mouse reports.
void take_terminal(int out_fd, int in_fd, const termios& found_modes);

void note_colour_set();
void note_cursor_hidden(bool hidden);

// How the terminal is handed back.
enum class HandBack {
    release,    // the normal end: waits for the terminal to take the bytes and the output to drain
    stop,       // before the process stops: waits a moment at most, the terminal stays held
    emergency,  // a terminating signal or a crash: waits only for a cursor report still owed;
                // output not yet taken is dropped
};

// The normal release, in two steps: the undoing bytes first, while the modes still hold (a late
// answer from the terminal can still be read), then the modes.
void undo_terminal_changes();
// Sends what undoes the noted changes, takes the mouse reports and the cursor reports still owed
// out of the input (waiting for an owed one until 2 s after its query), and restores the modes.
// Does nothing when no terminal is held or it is handed back for a stop already; forgets the
// terminal, except for a stop.
void hand_back_terminal(HandBack how);

// On continuing after a stop: takes the terminal again, with the modes it has now as the ones
// found, when it was handed back for the stop and the process is in the foreground.
void take_terminal_again();
// A cursor query goes out now: its report is awaited at most 2 s from now, at a hand-back too.
void note_query_sent();
// Keeps the count of cursor reports still owed in step with the reader's: `outstanding` is the
// reader's count; returns how many of them a hand-back took out of the input since the last
// call, which the reader is to count off.
int note_answers_due(int outstanding);

// Whether the terminal was taken again since the last call: others used it meanwhile, so its
// cursor, colours and contents are not what the program left. Clears the note.
bool terminal_taken_again();

}  // namespace console
