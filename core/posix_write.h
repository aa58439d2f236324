// Writing all of a buffer to a file descriptor, retrying interrupted and partial writes.
// Async-signal-safe, so the emergency paths use it too.
#pragma once

#include <string_view>

namespace core {

// False when the descriptor stops taking bytes (an error, or a full non-blocking one).
bool write_all(int fd, std::string_view bytes);

// The same, but waiting for room at most `patience_ms` in all: false when the descriptor took
// not everything in that time (a full pipe that nobody reads). Its flags are as they were after.
bool write_all_within(int fd, std::string_view bytes, int patience_ms);

}  // namespace core
