// control_program.exe: calls the console control handler as the console's control thread
// would, since Wine cannot deliver Ctrl+Break, and checks what the key reader then reports.
// Exit code 0 when all holds, otherwise the number of the first check that failed.
#include <windows.h>

#include "console/key_codes.h"
#include "frame/console_control_win32.h"
#include "frame/keyboard.h"

int main() {
    struct Check {
        DWORD event;
        BOOL handled;
        int next_key;  // what the key reader reports afterwards (no console input is read)
    };
    const Check checks[] = {
        {CTRL_C_EVENT, TRUE, 0},
        {CTRL_BREAK_EVENT, TRUE, console::key::ctrl_break},
        {CTRL_CLOSE_EVENT, TRUE, console::key::ctrl_break},
        {CTRL_LOGOFF_EVENT, FALSE, 0},
        {CTRL_SHUTDOWN_EVENT, FALSE, 0},
    };
    int number = 0;
    for (const Check& check : checks) {
        ++number;
        if (frame::console_control_handler(check.event) != check.handled) return number;
        if (frame::read_key().code != check.next_key) return 100 + number;
    }
    // Two breaks before a key read merge into one.
    frame::console_control_handler(CTRL_BREAK_EVENT);
    frame::console_control_handler(CTRL_BREAK_EVENT);
    if (frame::read_key().code != console::key::ctrl_break || frame::read_key().code != 0) return 200;
    return 0;
}
