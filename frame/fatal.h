// Last-resort reports: the unrecoverable-error report and the crash handler.
#pragma once

#include <string_view>

#include "frame/value.h"

namespace frame {

// Appends the report to the failure log, writes it to the error stream, releases the console
// writer and ends the process with status 1. `text` (or the code's own text when null) may
// hold `%s` places, filled in order with the parameters.
[[noreturn]] void unrecoverable_error(unsigned long code, const char* text = nullptr,
                                      std::string_view first = {}, std::string_view second = {});

// The program's full path, for the failure log; set once at start-up.
void set_program_path(const Text& path);
const Text& program_path();

// Installs the handler for processor faults; it stays until the process ends. Implemented once
// per platform.
void install_crash_handler();

}  // namespace frame
