// Fault records raised by the run's operations, and the failure message built from them.
#pragma once

#include <string>

#include "frame/value.h"

namespace frame {

struct Fault {
    List args;                 // the values the faulting operation received
    bool can_retry = false;
    bool can_substitute = false;
    bool can_default = false;
    Text description;
    Text filename;
    int gencode = 0;
    Text operation;
    int oscode = 0;
    int severity = 2;
    int subcode = 0;
    Text subsystem = "BASE";
    int tries = 0;

    static Fault bound_error(Text operation, List args);
    static Fault argument_error(int subcode, Text operation, List args);
};

// "Error BASE/1110  Argument error: SUBSTR"
Text failure_message(const Fault& fault);

// Module name of the frame's own routines in call traces.
inline constexpr const char* kFrameModule = "frame";

// The failure handler: writes the failure report (message and call trace) to the error
// stream, sets exit status 1 and the quit request.
void DEFERROR(const Fault& fault);

// Hands the fault to the failure handler; the run then stops.
[[noreturn]] void raise(Fault fault);

}  // namespace frame
