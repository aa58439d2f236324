// The failure handler: what the frame answers a fault of the run with.
#pragma once

#include <initializer_list>

#include "core/fault.h"
#include "frame/faults/frame_module.h"

namespace frame {

// Puts the failure handler in force as the handler block.
void ERRORSYS();

// The failure handler. A few kinds of fault pass with a fixed answer; every other one is shown
// in the failure box with a button for each answer it permits, again after Esc. Retry gives
// true, Default false; Quit writes the failure report to the error stream, sets exit status 1
// and the quit request. A cancel while the box waits stops it without a report.
core::Value DEFERROR(core::Fault& fault);

// Whether a fault of shared access was let pass (set by the failure handler).
bool NETERR();

// Each value's text to the error stream, a space between two values.
void OUTERR(std::initializer_list<core::Value> values);

}  // namespace frame
