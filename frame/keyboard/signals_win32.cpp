#include "frame/keyboard/signals.h"

#include <windows.h>

#include "console/windows/console_input_wait_win32.h"
#include "frame/keyboard/console_control_win32.h"
#include "frame/keyboard/keyboard.h"

namespace frame {

BOOL WINAPI console_control_handler(DWORD event) {
    // With processed input off a console gives Ctrl+C as a key; a host that sends it as this
    // event all the same (a terminal that keeps its interrupt key) must not end the run by it.
    if (event == CTRL_C_EVENT) return TRUE;
    if (event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    set_break_flag();
    return TRUE;
}

namespace {

// The run's status, for a break that comes once the console is handed back.
volatile LONG status_at_end = 0;

BOOL WINAPI end_with_status(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    ExitProcess(static_cast<UINT>(status_at_end));
}

}  // namespace

void install_signal_handlers() { SetConsoleCtrlHandler(console_control_handler, TRUE); }

void remove_signal_handlers(int exit_status) {
    status_at_end = exit_status;
    SetConsoleCtrlHandler(end_with_status, TRUE);
    SetConsoleCtrlHandler(console_control_handler, FALSE);
}

void pause_between_key_reads() { console::wait_for_console_input(20); }

}  // namespace frame
