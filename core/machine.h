// The run-time state every report reads: call trace, quit request, exit status, and the count
// of elementary operations that paces the key polls.
#pragma once

#include <cstdint>

#include "core/call_trace.h"

namespace core {

// Thrown once the quit request is set; unwinds every routine to the frame.
struct Quitting {};

inline constexpr std::int32_t kPollInterval = 65536;

struct Machine {
    CallTrace trace;
    int exit_status = 0;
    bool quit_requested = false;
    // Operations left before the next key poll; 1 at start, so the first operation polls.
    std::int32_t until_poll = 1;
    // Installed by the keyboard; core calls it and never knows what it does.
    void (*key_poll)() = nullptr;
};

Machine& machine();

// Counts `count` elementary operations with no effect of their own (count below the interval).
// Once the quit request is present, no further operation starts: the routine unwinds instead.
inline void operations(std::int32_t count) {
    Machine& m = machine();
    if (m.quit_requested) throw Quitting{};
    if ((m.until_poll -= count) <= 0) {
        m.until_poll += kPollInterval;
        if (m.key_poll) m.key_poll();
    }
}

// One active routine on the call trace for the lifetime of the object.
class Activation {
public:
    Activation(const char* name, const char* module);
    ~Activation();
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    // The statement's marker: one operation, after which the statement's number is current.
    void at(std::uint16_t statement) {
        operations(1);
        machine().trace.set_statement(statement);
    }
};

int ERRORLEVEL();
int ERRORLEVEL(int status);
// Sets the quit request.
void request_quit();
const char* PROCNAME(int level);
int PROCLINE(int level);

}  // namespace core
