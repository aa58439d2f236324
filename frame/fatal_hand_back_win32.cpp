/*
 * Hands the console back on Windows by passing the request to the console layer.
 */
#include "console/windows/console_hand_back_win32.h"
#include "frame/fatal_hand_back.h"

namespace frame {

void hand_back_console_at_once() { console::hand_back_console(); }

}  // namespace frame
