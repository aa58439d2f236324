#include <windows.h>

#include "console/win32_input_wait.h"
#include "frame/break_sources.h"
#include "frame/console_control_win32.h"
#include "frame/keyboard.h"

namespace frame {

BOOL WINAPI console_control_handler(DWORD event) {
    // With processed input off a console gives Ctrl+C as a key; a host that sends it as this
    // event all the same (a terminal that keeps its interrupt key) must not end the run by it.
    if (event == CTRL_C_EVENT) return TRUE;
    if (event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    set_break_flag();
    return TRUE;
}

void install_break_sources() { SetConsoleCtrlHandler(console_control_handler, TRUE); }

void remove_break_sources() { SetConsoleCtrlHandler(console_control_handler, FALSE); }

void pause_between_key_reads() { console::wait_for_console_input(20); }

}  // namespace frame
