// A start routine for the test programs of both platforms: it reads a named value that is there
// only at the third look. Each look that finds nothing raises the fault that permits Retry, and
// the read looks again while the answer is Retry.
#pragma once

#include "console/screen/print.h"
#include "core/fault.h"
#include "core/machine.h"

namespace test_programs {

inline core::Value read_missing_variable(const char* module) {
    core::Activation routine("MAIN", module);
    routine.at(12);
    core::Fault fault = core::Fault::missing_variable("NOME");
    for (int look = 1; look < 3; ++look)
        if (core::raise(fault).kind != core::Decision::retry) throw core::Quitting{};
    console::QOUT({"found at the third look"});
    return core::Empty{};
}

}  // namespace test_programs
