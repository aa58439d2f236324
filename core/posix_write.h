// Writing all of a buffer to a file descriptor, retrying interrupted and partial writes.
// Async-signal-safe, so the emergency paths use it too.
#pragma once

#include <string_view>

namespace core {

// False when the descriptor stops taking bytes (an error, or a full non-blocking one).
bool write_all(int fd, std::string_view bytes);

}  // namespace core
