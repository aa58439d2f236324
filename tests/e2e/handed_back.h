// One check of "the terminal is handed back as found", shared by every end-to-end suite: every
// terminal mode (each termios field, control characters and speeds included), and from the bytes
// the terminal received, every DEC private mode the program touched (mouse reporting, cursor,
// Alt sends ESC, any mode added later) back in the state it was found in, and the graphic
// rendition reset.
#pragma once

#include <termios.h>

#include <gtest/gtest.h>

#include <string_view>

#include "e2e/pty_session.h"

namespace e2e {

// Every field of the two mode sets is the same; names the fields that differ.
testing::AssertionResult same_terminal_modes(const termios& found, const termios& left);

// The terminal's state that output set, judged from everything it received: for each private
// mode the program set, its last word puts it back (restores the saved state, or sets the state
// a terminal starts with: cursor shown, mouse reporting and the other input modes off); the
// last graphic rendition is a reset.
testing::AssertionResult output_hands_back(std::string_view received);

// Both of the above.
testing::AssertionResult handed_back_as_found(const termios& found, const termios& left, std::string_view received);

// Both, and the emulator agrees: cursor shown, no mouse reports, the pen back to the
// terminal's default colours without bold or reverse.
testing::AssertionResult handed_back_as_found(const termios& found, const termios& left, std::string_view received,
                                              const Screen& screen);

// The same for a finished session.
testing::AssertionResult handed_back_as_found(const Result& result);

}  // namespace e2e
