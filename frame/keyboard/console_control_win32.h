// The console control handler: Ctrl+Break and the closing of the console window set the break
// flag and count as handled; Ctrl+C counts as handled and does nothing; every other event goes
// on to the next handler.
#pragma once

#include <windows.h>

namespace frame {

BOOL WINAPI console_control_handler(DWORD event);

}  // namespace frame
