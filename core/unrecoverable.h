// The unrecoverable error: the last resort when the program cannot go on. Core raises it; the
// frame installs what reports it.
#pragma once

#include <string_view>

namespace core {

using UnrecoverableHandler = void (*)(unsigned long code, const char* text, std::string_view first,
                                      std::string_view second);

// Installed once at start-up; it reports and ends the process.
void set_unrecoverable_handler(UnrecoverableHandler handler);

// Reports `code` with `text` (or the code's own text when null), whose `%s` places take the
// parameters, and ends the process with status 1.
[[noreturn]] void unrecoverable_error(unsigned long code, const char* text = nullptr, std::string_view first = {},
                                      std::string_view second = {});

}  // namespace core
