#include "core/unrecoverable.h"

#include <cstdlib>

namespace core {

namespace {
UnrecoverableHandler installed = nullptr;
}  // namespace

void set_unrecoverable_handler(UnrecoverableHandler handler) { installed = handler; }

void unrecoverable_error(unsigned long code, const char* text, std::string_view first, std::string_view second) {
    if (installed) installed(code, text, first, second);
    // The handler ends the process; without one there is nobody to tell.
    std::exit(1);
}

}  // namespace core
