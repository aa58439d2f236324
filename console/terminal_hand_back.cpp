#include "console/terminal_hand_back.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "console/vt.h"
#include "core/posix_write.h"

namespace console {

namespace {

// Written when the terminal is taken over and changed, read by signal handlers.
struct Held {
    volatile sig_atomic_t out_fd = -1, in_fd = -1;
    termios modes{};
    volatile sig_atomic_t colour_set = 0, cursor_hidden = 0, mouse_on = 0;
};
Held held;


}  // namespace

void hold_terminal(int out_fd, int in_fd, const termios& found_modes) {
    held.modes = found_modes;
    held.in_fd = in_fd;
    held.out_fd = out_fd;
}

void note_colour_set(bool set) { held.colour_set = set; }
void note_cursor_hidden(bool hidden) { held.cursor_hidden = hidden; }
void note_mouse_reporting(bool on) { held.mouse_on = on; }

void hand_back_terminal(bool emergency) {
    const int out_fd = held.out_fd, in_fd = held.in_fd;
    if (out_fd < 0) return;
    held.out_fd = -1;
    if (emergency) {
        // What the terminal has not taken yet would hold up the resets, and a terminal that
        // stopped reading may never take it: it gives way to them.
        fcntl(out_fd, F_SETFL, fcntl(out_fd, F_GETFL) | O_NONBLOCK);
        tcflush(out_fd, TCOFLUSH);
    }
    if (held.mouse_on) core::write_all(out_fd, vt::kMouseReportingOff);
    // An emergency may have cut a write short, colours included: reset them whatever was noted.
    if (held.colour_set || emergency) core::write_all(out_fd, vt::kResetAttributes);
    if (held.cursor_hidden) core::write_all(out_fd, vt::kShowCursor);
    tcsetattr(in_fd, emergency ? TCSANOW : TCSADRAIN, &held.modes);
    held.mouse_on = 0;
    held.colour_set = 0;
    held.cursor_hidden = 0;
}

}  // namespace console
