#include <windows.h>

#include "frame/break_sources.h"
#include "frame/console_control_win32.h"
#include "frame/keyboard.h"

namespace frame {

BOOL WINAPI console_control_handler(DWORD event) {
    if (event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    set_break_flag();
    return TRUE;
}

void install_break_sources() { SetConsoleCtrlHandler(console_control_handler, TRUE); }

void remove_break_sources() { SetConsoleCtrlHandler(console_control_handler, FALSE); }

void pause_between_key_reads() { Sleep(20); }

}  // namespace frame
