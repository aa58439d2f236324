// Bringing the process up around the start routine, and ending it with the exit status.
#pragma once

#include "core/value.h"

namespace frame {

using StartRoutine = core::Value (*)(const core::List& arguments);

// Start-up (program path, crash handler, console writer, failure handler), one call of `start`
// with the arguments after the program's name, then the exit sequence. Returns the exit status.
int run_program(int argc, char** argv, StartRoutine start);

// Before anything else of the process: the platform's settings that no file, stream or signal
// may meet unprepared. Implemented once per platform.
void prepare_process();

// The program's full path as text. Implemented once per platform.
core::Text executable_path(const char* argv0);

}  // namespace frame
