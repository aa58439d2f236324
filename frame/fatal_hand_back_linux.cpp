/*
 * Hands the console back on Linux by asking the terminal layer for its emergency variant.
 */
#include "console/terminal/terminal_hand_back_linux.h"
#include "frame/fatal_hand_back.h"

namespace frame {

void hand_back_console_at_once() { console::hand_back_terminal(console::HandBack::emergency); }

}  // namespace frame
