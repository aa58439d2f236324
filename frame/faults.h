// The failure handler: what the frame answers a fault of the run with.
#pragma once

#include "core/fault.h"

namespace frame {

// Module name of the frame's own routines in call traces.
inline constexpr const char* kFrameModule = "frame";

// Puts the failure handler in force as the handler block.
void ERRORSYS();

// The failure handler: writes the failure report (message and call trace) to the error
// stream, sets exit status 1 and the quit request.
core::Value DEFERROR(core::Fault& fault);

// Each value's text to the error stream, a space between two values.
void OUTERR(std::initializer_list<core::Value> values);

}  // namespace frame
