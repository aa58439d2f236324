// The failure log as a file: opened for appending in the current directory, created if needed.
// Only a regular file of that name with no other name is ever written: never what a symbolic
// link (or a reparse point) points to, never a directory, device or pipe, and the opening never
// waits. Async-signal-safe on Linux, so the crash handler uses it too.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {

class FailureLogFile {
public:
    FailureLogFile();  // Implemented once per platform, as are the other members.
    ~FailureLogFile();
    FailureLogFile(const FailureLogFile&) = delete;
    FailureLogFile& operator=(const FailureLogFile&) = delete;

    // Does nothing when the file could not be opened or was not a file that may be written.
    void write(std::string_view bytes);

private:
    std::intptr_t handle_ = -1;  // a descriptor or a handle; -1 when not open
};

}  // namespace frame
